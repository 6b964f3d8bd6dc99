#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the dev preset
# (debug, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES $OZRITH_TEST_PACKAGES
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
# The sanitizers watch every test; any report fails it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --preset dev -j"$(nproc)"
