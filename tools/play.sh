#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the release
# preset and starts the game. Arguments go to the game, e.g. tools/play.sh --fullscreen
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES
cmake --preset release -DOZRITH_BENCHMARKS=OFF -DOZRITH_TESTS=OFF >/dev/null
cmake --build --preset release -j"$(nproc)"
exec build/release/ozrith "$@"
