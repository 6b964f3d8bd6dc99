# Sourced by the screenshot tools: sets $game to the program given as $1, else the release build,
# else the dev build; stops with a hint when there is none.
game=${1:-}
if [ -z "$game" ]; then
    for candidate in build/release/ozrith build/dev/ozrith; do
        [ -x "$candidate" ] && game=$candidate && break
    done
fi
[ -n "$game" ] || { echo "build the game first (tools/play.sh or tools/test.sh)" >&2; exit 1; }
