#!/usr/bin/env python3
"""Makes the built site an installable, offline app.

Usage: tools/web_pwa.py BUILD_DIR

Writes the manifest link and the service worker's registration into the marked block of the built
index.html, then stamps the built service worker with the list of files to keep offline and the
build's name.

The name is a hash of every served file's path and bytes, so any change to the game, its assets or
its page gives a new name, and the browser fetches the new build on the next visit; the same files
give the same name. Build-system files that share the folder (CMake's own) are not served files
and are left out.
"""

import hashlib
import json
import re
import sys
from pathlib import Path
from urllib.parse import quote

SERVED = {
    ".html", ".js", ".mjs", ".wasm", ".webmanifest", ".json", ".css", ".png", ".svg", ".webp", ".ico",
    ".ogg", ".mp3", ".woff2", ".woff", ".ttf", ".otf", ".data", ".txt",
}
SKIPPED_DIRS = {"CMakeFiles", "Testing", "_deps"}
SKIPPED_FILES = {"sw.js", "CMakeCache.txt", "install_manifest.txt", "compile_commands.json"}
WORKER = "sw.js"

BEGIN = re.compile(r"^([ \t]*)<!-- BEGIN installable app.*?-->[ \t]*$", re.M)
END = re.compile(r"^[ \t]*<!-- END installable app -->", re.M)
# Browsers offer service workers only to secure pages: HTTPS, or this machine. On a plain http
# address on the local network there is no navigator.serviceWorker, and the game runs without its
# offline cache. The worker fetches only the sound encoding the browser decodes, as the game does,
# and only once the game has drawn its first frame, so that filling the cache never slows the start.
REGISTRATION = """<link rel="manifest" href="manifest.webmanifest">
<link rel="apple-touch-icon" sizes="180x180" href="icons/apple-touch-icon-180.png">
<script>
  if ('serviceWorker' in navigator) {
    window.addEventListener('load', function () {
      var ogg = document.createElement('audio').canPlayType('audio/ogg; codecs="vorbis"') !== '';
      var register = function () {
        navigator.serviceWorker.register('sw.js?audio=' + (ogg ? 'ogg' : 'mp3')).catch(function (e) {
          console.warn('ozrith: playing without the offline cache: ' + e.message);
        });
      };
      Promise.resolve(window.ozrith && window.ozrith.ready).then(register, register);
    });
  }
</script>"""


def served_files(root: Path) -> list[str]:
    files = []
    for path in root.rglob("*"):
        rel = path.relative_to(root)
        if not path.is_file() or any(part in SKIPPED_DIRS or part.startswith(".") for part in rel.parts):
            continue
        if rel.as_posix() in SKIPPED_FILES or path.suffix.lower() not in SERVED:
            continue
        files.append(rel.as_posix())
    return sorted(files)


def build_name(root: Path, files: list[str]) -> str:
    digest = hashlib.sha256()
    for rel in files:
        data = (root / rel).read_bytes()
        digest.update(f"{rel}\0{len(data)}\0".encode())
        digest.update(data)
    return digest.hexdigest()[:16]


def stamp(source: str, name: str, urls: list[str]) -> str:
    lines = {
        "build": f"const BUILD = {json.dumps(name)}; // @build",
        "files": f"const FILES = {json.dumps(urls)}; // @files",
    }
    for mark, line in lines.items():
        source, count = re.subn(rf"^const \w+ = .*; // @{mark}$", lambda _: line, source, flags=re.M)
        if count != 1:
            raise ValueError(f"the line marked @{mark} is missing")
    return source


def install(page: str) -> str:
    begin = BEGIN.search(page)
    end = END.search(page, begin.end()) if begin else None
    if not begin or not end:
        raise ValueError("the installable app's marked block is missing")
    indent = begin.group(1)
    block = "".join(f"{indent}{line}\n" if line else "\n" for line in REGISTRATION.split("\n"))
    return page[: begin.end()] + "\n" + block + page[end.start():]


def main(argv: list[str]) -> int:
    if len(argv) != 2:
        print("usage: tools/web_pwa.py BUILD_DIR", file=sys.stderr)
        return 2
    root = Path(argv[1])
    worker = root / WORKER
    if not worker.is_file():
        print(f"web_pwa: no {WORKER} in {root}", file=sys.stderr)
        return 1
    index = root / "index.html"
    if not index.is_file():
        print(f"web_pwa: no index.html in {root}", file=sys.stderr)
        return 1
    try:
        index.write_text(install(index.read_text(encoding="utf-8")), encoding="utf-8")
        files = served_files(root)
        name = build_name(root, files)
        urls = ["./"] + [quote(f) for f in files]
        worker.write_text(stamp(worker.read_text(encoding="utf-8"), name, urls), encoding="utf-8")
    except ValueError as e:
        print(f"web_pwa: {root}: {e}", file=sys.stderr)
        return 1
    print(f"web_pwa: build {name}, {len(files)} files")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
