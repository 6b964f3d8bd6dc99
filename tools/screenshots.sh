#!/usr/bin/env bash
# The README's gallery, taken from the pictures the test run draws of every screen: the screenshot
# test is run again on the dev build (headless, through the game's own driver) and a phone's set
# is copied into docs/.
# Usage: tools/screenshots.sh [shape]   (default 720x1280; any folder the test writes, e.g.
#        1080x2340, 1536x2048, 2160x4680, 1080x2340-notch)
set -euo pipefail
cd "$(dirname "$0")/.."
shape=${1:-720x1280}
tests=build/dev/tests
[ -x "$tests/ozrith_tests" ] || { echo "build the dev preset first (cmake --build --preset dev)" >&2; exit 1; }
(cd "$tests" && ./ozrith_tests --gtest_filter='Sizes/ScreenshotsTest.*' >/dev/null)
from=$tests/screenshots/$shape
[ -d "$from" ] || { echo "no screenshots at $shape in $tests/screenshots" >&2; exit 1; }
mkdir -p docs
for shot in title drag popup pause options leaderboard tutorial-1 game-over; do
    cp "$from/$shot.png" "docs/$shot.png"
done
echo "copied 8 screenshots from $from to docs/"
