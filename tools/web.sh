#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine (installs the packages when missing), builds the web preset and
# serves build/web on this machine, printing the address to open.
#   tools/web.sh [--host ADDRESS] [--port N]
# --host serves on another address, e.g. this machine's address on the local network for a phone
# beside it. Browsers allow the offline cache only on localhost or over HTTPS, so there the game
# runs without it.
set -euo pipefail
cd "$(dirname "$0")/.."
host=127.0.0.1
port=8080
while [ $# -gt 0 ]; do
    case $1 in
        --host) [ $# -ge 2 ] || { echo "web.sh: --host needs an address" >&2; exit 2; }; host=$2; shift 2 ;;
        --port) [ $# -ge 2 ] || { echo "web.sh: --port needs a number" >&2; exit 2; }; port=$2; shift 2 ;;
        -h|--help) sed -n '2,7s/^# \{0,1\}//p' "$0"; exit 0 ;;
        *) echo "web.sh: unknown option $1 (try --help)" >&2; exit 2 ;;
    esac
done
. tools/packages.sh
# shellcheck disable=SC2046,SC2086
ozrith_install_packages $OZRITH_BUILD_PACKAGES $OZRITH_WEB_PACKAGES $(ozrith_node_packages)
cmake --preset web >/dev/null
cmake --build --preset web -j"$(nproc)"
case $host in
    127.*|localhost|::1) ;;
    *) echo "Served on $host: the game runs, but without the offline cache (that needs localhost or HTTPS)." ;;
esac
exec node tools/serve.mjs --host "$host" --port "$port" build/web
