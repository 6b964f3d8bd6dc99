#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the dev preset
# (debug, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and runs every test;
# then builds the web preset and runs the browser tests in headless chromium.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2046,SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES $OZRITH_TEST_PACKAGES $OZRITH_WEB_PACKAGES \
    $(ozrith_node_packages)
cmake --preset dev >/dev/null
cmake --build --preset dev -j"$(nproc)"
# The sanitizers watch every test; any report fails it.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --preset dev -j"$(nproc)"

# The agreement between the game scene and the pure replayer over its full count of games, in an
# optimised build (the dev build above plays a sample of them under the sanitizers).
cmake --preset release >/dev/null
cmake --build --preset release -j"$(nproc)" --target ozrith_agreement
ctest --test-dir build/release -R '^Shards/AgreementTest' -j"$(nproc)" --output-on-failure

# The browser build, driven through playwright-core (pinned in package-lock.json) in Debian's
# chromium; nothing but the build is served, on 127.0.0.1.
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
npm ci --no-audit --no-fund --loglevel=error
node --test tests/web/*.test.mjs
