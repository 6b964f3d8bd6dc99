#!/usr/bin/env bash
# Screenshots of the game scene at three phone and tablet shapes, taken headless by the game's own
# driver: a drag in progress, a bonus popup, the pause menu and the game-over screen.
# Usage: tools/gallery.sh [path/to/ozrith] [output folder]   (default output: build/gallery)
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/find_game.sh "${1:-}"
out=${2:-build/gallery}
mkdir -p "$out"
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT

# Seed 2 (the default below) makes its fourth placement a same-colour line, so a popup shows.
start='frames 10
tap button:Play
until PLAY'
for size in 1080x2340 1080x1920 1536x2048; do
    shoot() {  # shoot NAME SCRIPT [SEED]
        rm -rf "$data" && mkdir -p "$data"
        "$game" --headless --seed "${3:-2}" --size "$size" --data-dir "$data" --script - <<<"$start
$2
screenshot $out/$1-$size.png" 2>/dev/null
    }
    # Seed 4 leaves a die in slot 2 after a dozen placements; it is lifted over the board.
    shoot drag 'autoplay 12
until PLAY
down deck:2
move 0 -2
move 0.2 0.3
frames 8' 4
    shoot popup 'autoplay 3
until PLAY
autoplay 1
frames 45'
    shoot pause 'autoplay 6
until PLAY
tap button:pause
frames 45'
    shoot gameover 'autoplay
frames 90'
done
echo "wrote $(ls "$out" | wc -l) screenshots to $out"
