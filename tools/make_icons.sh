#!/usr/bin/env bash
# Renders the web app's home-screen icons from the game's icon art, dist/ozrith.svg, into
# web/icons: 192 and 512 px as drawn, a 512 px "maskable" one where the art sits inside the
# middle 80 % on a full square of the icon's plum, so a launcher may crop it to any shape, and the
# iPhone's 180 px home-screen icon: the art on a full square (iOS rounds the corners itself and
# would show transparent ones as black).
# Installs Debian's librsvg2-bin (rsvg-convert) when it is missing. Usage: tools/make_icons.sh
set -euo pipefail
cd "$(dirname "$0")/.."
. tools/packages.sh
# shellcheck disable=SC2086
ozrith_install_packages $OZRITH_ASSET_PACKAGES
if ! command -v rsvg-convert >/dev/null; then
    echo "rsvg-convert is missing: apt-get install librsvg2-bin" >&2
    exit 1
fi

OUT=web/icons
ART=dist/ozrith.svg
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$OUT"

for size in 192 512; do
    rsvg-convert -w "$size" -h "$size" "$ART" -o "$OUT/icon-$size.png"
done

# The art's own first shape is its backdrop; the maskable icon takes that colour to the edges.
plum=$(grep -o 'fill="#[0-9a-fA-F]\{6\}"' "$ART" | head -1 | cut -d'"' -f2)
inner=$(grep -v -e "<svg" -e "</svg>" "$ART")
cat >"$WORK/maskable.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">
  <rect x="0" y="0" width="256" height="256" fill="$plum"/>
  <g transform="translate(25.6 25.6) scale(0.8)">
$inner
  </g>
</svg>
SVG
rsvg-convert -w 512 -h 512 "$WORK/maskable.svg" -o "$OUT/icon-maskable-512.png"
cat >"$WORK/square.svg" <<SVG
<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 256 256" width="256" height="256">
  <rect x="0" y="0" width="256" height="256" fill="$plum"/>
$inner
</svg>
SVG
rsvg-convert -w 180 -h 180 --background-color="$plum" "$WORK/square.svg" -o "$OUT/apple-touch-icon-180.png"

for f in "$OUT"/*.png; do
    printf '%-32s %7d bytes\n' "$f" "$(stat -c %s "$f")"
done
