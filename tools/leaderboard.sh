#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the leaderboard
# service (release) and starts it. Arguments go to the service, e.g.
#   tools/leaderboard.sh --sqlite leaderboard.db
#   tools/leaderboard.sh --postgres "host=/run/postgresql dbname=ozrith"
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
. "$root/tools/packages.sh"
# shellcheck disable=SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES
cmake -S "$root" --preset release -DOZRITH_BENCHMARKS=OFF -DOZRITH_TESTS=OFF >/dev/null
cmake --build "$root/build/release" --target ozrith-leaderboard -j"$(nproc)"
exec "$root/build/release/server/ozrith-leaderboard" "$@"
