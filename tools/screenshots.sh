#!/usr/bin/env bash
# Regenerates the README's screenshots headless, through the game's own driver.
# Usage: tools/screenshots.sh [path/to/ozrith]   (default: build/release/ozrith, else build/dev/ozrith)
set -euo pipefail
cd "$(dirname "$0")/.."
game=${1:-}
if [ -z "$game" ]; then
    for candidate in build/release/ozrith build/dev/ozrith; do
        [ -x "$candidate" ] && game=$candidate && break
    done
fi
[ -n "$game" ] || { echo "build the game first (tools/play.sh or tools/test.sh)" >&2; exit 1; }
mkdir -p docs
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# A game a dozen placements in, with a die lifted over the board.
"$game" --headless --seed 4 --size 540x1170 --data-dir "$data" --script - <<SCRIPT
until PLAY
autoplay 12
until PLAY
down deck:2
move 0 -2
move 0.2 0.3
frames 8
screenshot docs/game.png
SCRIPT
echo "wrote docs/game.png"
