#!/usr/bin/env bash
# Builds the fuzz target and runs it, seeded with the committed fixtures and the committed hostile
# inputs (fuzz/corpus). Arguments go to
# libFuzzer (default: ten minutes). The growing corpus stays in build/fuzz/corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$(nproc)"
mkdir -p build/fuzz/corpus
if [ $# -eq 0 ]; then
    set -- -max_total_time=600
fi
exec build/fuzz/fuzz/ozrith_fuzz_saves -dict=fuzz/saves.dict -artifact_prefix=build/fuzz/ "$@" \
    build/fuzz/corpus fuzz/corpus tests/nrbf/fixtures
