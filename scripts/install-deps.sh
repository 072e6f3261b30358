#!/usr/bin/env bash
# Installs every Debian package the game, its tools, tests and benchmarks need.
# Installs only what is missing, so a machine that has everything is left alone.
set -euo pipefail

packages=(
    build-essential cmake pkg-config git
    libsdl2-dev libsdl2-image-dev libsdl2-mixer-dev libsdl2-ttf-dev
    libfontconfig-dev fonts-noto-cjk
    libzip-dev libsodium-dev libhidapi-dev libmp3lame-dev
    libegl-dev libgl1-mesa-dri
    libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev llvm clang-format
    # release tests: the Windows cross-compile check, the desktop file check, and the installed game's
    # window on a virtual display
    g++-mingw-w64-x86-64-posix desktop-file-utils xvfb xdotool x11-utils
    # the Windows build: its libraries from Debian's source packages, the bundled font subset, and
    # its tests under Wine
    dpkg-dev autoconf automake libtool python3-fonttools wine64
    # the browser build (its libraries from the same source packages) and its tests in headless Chromium
    emscripten chromium
)
# The browser tests' driver comes from npm (tests/web/package-lock.json); a Node.js from elsewhere that
# brings its own npm is fine.
command -v node >/dev/null 2>&1 || packages+=(nodejs)
command -v npm >/dev/null 2>&1 || packages+=(npm)

if ! command -v apt-get >/dev/null 2>&1 || ! command -v dpkg-query >/dev/null 2>&1; then
    echo "No apt-get here. Install these packages (Debian names) with your system's tools:" >&2
    printf '  %s\n' "${packages[@]}" >&2
    exit 0
fi

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
