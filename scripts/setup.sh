#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when something is missing.
# Usage: scripts/setup.sh [--product]
#   --product: only what building the plug-in, the standalone and the command line and making
#              the demo song's drums need (scripts/run.sh); without it, also everything the
#              tests, the benchmarks and the fuzzers need (scripts/test.sh).
set -euo pipefail

product_packages=(
    build-essential cmake ninja-build pkg-config ccache
    juce-modules-source
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libfftw3-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libcli11-dev libfluidsynth-dev fluid-soundfont-gm
)

test_packages=(
    clang libclang-rt-14-dev
    libgtest-dev libgmock-dev googletest libbenchmark-dev libaubio-dev
    python3-mido
    lilv-utils
    xvfb xauth fonts-inter
    xdotool x11-utils imagemagick
    ardour
    # scripts/package.sh's Debian package and its test (tests/hosts/check_debian_package.sh)
    chrpath python3 lintian desktop-file-utils man-db bash-completion
)

packages=("${product_packages[@]}")
[ "${1:-}" = "--product" ] || packages+=("${test_packages[@]}")

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
