# Debian 12 packages the game needs; sourced by play.sh, test.sh, web.sh and the asset tools.
# Installs what is missing, with apt-get as root or through sudo.

OZRITH_BUILD_PACKAGES="cmake make g++ pkg-config libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev
  libsdl2-mixer-dev libcli11-dev nlohmann-json3-dev fonts-lato fonts-dosis
  libcpp-httplib-dev libsqlite3-dev libpqxx-dev libssl-dev"
# postgresql: the leaderboard service's tests start a server of their own from it; libbenchmark-dev:
# the release build that plays the replay agreement games configures the benchmarks too.
OZRITH_TEST_PACKAGES="googletest libgtest-dev libgmock-dev libbenchmark-dev mono-mcs mono-runtime postgresql"
# The browser build (web.sh, and test.sh for the browser tests): the compiler and the font subsetter.
OZRITH_WEB_PACKAGES="emscripten python3 python3-fonttools python3-brotli"
# The three browser engines the browser tests drive (test.sh): Chromium headless; Firefox ESR and
# WebKitGTK's MiniBrowser (with its WebDriver) in windows on a private X display, Mesa's software
# OpenGL for their WebGL, and a PulseAudio null sink for Firefox's sound.
OZRITH_BROWSER_TEST_PACKAGES="chromium firefox-esr webkit2gtk-driver xvfb libgl1-mesa-dri pulseaudio"
# The tools that remake committed assets (make_audio.sh, make_icons.sh).
OZRITH_ASSET_PACKAGES="sox libsox-fmt-all lame librsvg2-bin"

# Debian's node and npm, unless a node is already on PATH (its own npm would clash with Debian's).
ozrith_node_packages() {
    command -v node >/dev/null 2>&1 || echo nodejs
    command -v npm >/dev/null 2>&1 || echo npm
}

ozrith_install_packages() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing Debian packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null 2>&1; then
            echo "ozrith: these packages are missing and there is no sudo: ${missing[*]}" >&2
            return 1
        fi
        sudo=(sudo)
    fi
    # Another apt-get (a freshly booted machine's own updates) may hold the lock: wait for it.
    local wait=(-o DPkg::Lock::Timeout=600)
    "${sudo[@]}" apt-get "${wait[@]}" update -qq &&
        DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -qq \
            --no-install-recommends "${missing[@]}"
}
