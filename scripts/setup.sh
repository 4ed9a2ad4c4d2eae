#!/usr/bin/env bash
# Installs the Debian packages the project needs, only when something is missing.
# Usage: scripts/setup.sh [--product]
#   --product: only what building the plug-in, the standalone and the command line and making
#              the demo song's drums need (scripts/run.sh); without it, also everything the
#              tests, the benchmarks and the fuzzers need (scripts/test.sh).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

product_packages=(
    g++ cmake ninja-build pkg-config ccache
    juce-modules-source-data
    libflac-dev libvorbis-dev libogg-dev libpng-dev libjpeg-dev zlib1g-dev libfftw3-dev
    libasound2-dev libfreetype-dev libfontconfig1-dev
    libx11-dev libxtst-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libxcomposite-dev
    libcli11-dev
)

test_packages=(
    build-essential juce-modules-source
    # generate --preview's FluidSynth and soundfont, and FluidSynth's header for its test
    libfluidsynth-dev fluid-soundfont-gm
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

# JUCE's CMake support and its two build tools come in juce-modules-source, which also depends on
# the development packages of every optional JUCE feature (WebKit, GTK, OpenGL, curl: about 290
# packages and 180 MB more than the build needs, none of which it builds against). Without it,
# the build takes those files from the package itself, unpacked into build/juce-cmake, where
# CMakeLists.txt looks after the system; the modules' sources come from juce-modules-source-data,
# installed above.
unpack_juce_cmake() {
    local into="$root/build/juce-cmake" version multiarch download
    version="$(dpkg-query -W -f='${Version}' juce-modules-source-data)"
    [ "$(cat "$into/stamp" 2>/dev/null)" = "$version $into" ] && return
    multiarch="$(gcc -print-multiarch)"
    download="$(mktemp -d)"
    [ "$(id -u)" -ne 0 ] || chown _apt "$download" # as root, apt downloads as its own user
    (cd "$download" && apt-get download -q "juce-modules-source=$version")
    rm -rf "$into"
    mkdir -p "$into"
    dpkg-deb -x "$download"/juce-modules-source_*.deb "$into"
    rm -rf "$download"
    # Its CMake files name their neighbours and the tools by their installed paths.
    sed -i "s|/usr/lib/$multiarch/|$into/usr/lib/$multiarch/|g" "$into/usr/lib/$multiarch/cmake/JUCE-"*/*.cmake
    echo "$version $into" >"$into/stamp"
    echo "Unpacked JUCE's CMake support into $into"
}
dpkg-query -W -f='${Status}' juce-modules-source 2>/dev/null | grep -q "install ok installed" || unpack_juce_cmake
