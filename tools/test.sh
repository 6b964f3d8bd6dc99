#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the dev preset
# (debug, AddressSanitizer and UndefinedBehaviorSanitizer, warnings as errors) and runs every test;
# then builds the web preset and runs the browser tests in Chromium, Firefox ESR and WebKitGTK.
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2046,SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES $OZRITH_TEST_PACKAGES $OZRITH_WEB_PACKAGES \
    $OZRITH_BROWSER_TEST_PACKAGES $(ozrith_node_packages)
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

# The browser build, driven through playwright-core (Chromium, headless) and puppeteer-core
# (Firefox ESR), both pinned in package-lock.json, and through WebKitGTK's own WebDriver; nothing
# but the build is served, on 127.0.0.1. The harness (tests/web/browser.mjs) starts a private X
# display for Firefox and WebKitGTK and a PulseAudio null sink for Firefox, and ends them. The
# three engines run side by side, two test files at a time each.
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
npm ci --no-audit --no-fund --loglevel=error
node --test tests/web/site_tools.test.mjs
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
engine_tests=()
for f in tests/web/*.test.mjs; do
    [ "$f" = tests/web/site_tools.test.mjs ] || engine_tests+=("$f")
done
pids=()
for engine in chromium firefox webkit; do
    OZRITH_WEB_ENGINES=$engine node --test --test-concurrency=2 "${engine_tests[@]}" >"$logs/$engine.log" 2>&1 &
    pids+=("$!")
done
failed=()
i=0
for engine in chromium firefox webkit; do
    if ! wait "${pids[$i]}"; then
        failed+=("$engine")
    fi
    echo "---- browser tests in $engine"
    cat "$logs/$engine.log"
    i=$((i + 1))
done
if [ ${#failed[@]} -gt 0 ]; then
    echo "browser tests failed in: ${failed[*]}" >&2
    exit 1
fi
