#!/usr/bin/env bash
# Builds the fuzz targets and runs one, seeded with its committed inputs. `fuzz/run.sh` fuzzes the
# save reader (with the committed fixtures and hostile inputs in fuzz/corpus); `fuzz/run.sh
# leaderboard` the record parser and the leaderboard service's API. Further arguments go to
# libFuzzer (default: ten minutes). The growing corpus stays in build/fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
target=saves
if [ "${1:-}" = leaderboard ]; then
    target=leaderboard
    shift
fi
if [ $# -eq 0 ]; then
    set -- -max_total_time=600
fi
if [ "$target" = leaderboard ]; then
    mkdir -p build/fuzz/corpus-leaderboard
    exec build/fuzz/fuzz/ozrith_fuzz_leaderboard -dict=fuzz/leaderboard.dict \
        -artifact_prefix=build/fuzz/ "$@" build/fuzz/corpus-leaderboard fuzz/corpus-leaderboard
fi
mkdir -p build/fuzz/corpus
exec build/fuzz/fuzz/ozrith_fuzz_saves -dict=fuzz/saves.dict -artifact_prefix=build/fuzz/ "$@" \
    build/fuzz/corpus fuzz/corpus tests/nrbf/fixtures
