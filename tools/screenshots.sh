#!/usr/bin/env bash
# The README's screenshots, regenerated headless through the game's own driver: the title, a game
# in play and a tutorial page.
# Usage: tools/screenshots.sh [path/to/ozrith]   (default: build/release/ozrith, else build/dev/ozrith)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/find_game.sh "${1:-}"
mkdir -p docs
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

shoot() {  # shoot SEED SCRIPT: a fresh data folder for each picture
    rm -rf "$data" && mkdir -p "$data"
    "$game" --headless --seed "$1" --size 540x1170 --data-dir "$data" --script - <<<"$2"
}

shoot 1 'frames 60
screenshot docs/title.png'

# A game a dozen placements in, with a die lifted over the board.
shoot 4 'frames 10
tap button:Play
until PLAY
autoplay 12
until PLAY
down deck:2
move 0 -2
move 0.2 0.3
frames 8
screenshot docs/game.png'

shoot 1 'frames 10
tap button:How To Play
frames 60
screenshot docs/tutorial.png'

echo "wrote docs/title.png docs/game.png docs/tutorial.png"
