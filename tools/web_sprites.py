#!/usr/bin/env python3
"""Packs the game's sprites into one file for the browser build.

Usage: tools/web_sprites.py OUT ROOT SPRITE...

Writes OUT as a JSON object from each SPRITE's path (relative to ROOT, as the game names it) to its
SVG text. The page fetches this one file in place of one request per picture.
"""

import json
import sys
from pathlib import Path


def main(argv: list[str]) -> int:
    if len(argv) < 3:
        print("usage: web_sprites.py OUT ROOT SPRITE...", file=sys.stderr)
        return 2
    out, root, sprites = Path(argv[0]), Path(argv[1]), argv[2:]
    pack = {}
    for rel in sprites:
        try:
            pack[rel] = (root / rel).read_text(encoding="utf-8")
        except (OSError, UnicodeDecodeError) as e:
            print(f"web_sprites: cannot read {rel}: {e}", file=sys.stderr)
            return 1
    text = json.dumps(pack, ensure_ascii=False, separators=(",", ":"), sort_keys=True)
    # Written only when it changed, so the site's other steps see an unchanged file as unchanged.
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.parent.mkdir(parents=True, exist_ok=True)
        tmp = out.with_name(out.name + ".tmp")
        tmp.write_text(text, encoding="utf-8")
        tmp.replace(out)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
