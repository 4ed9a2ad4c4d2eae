#!/usr/bin/env bash
# Builds the plug-in formats and the command line, and makes the release archive
# dist/groovesmith-<version>-linux-x86_64.tar.gz (packaging/README.md lists what it holds) and the
# Debian package dist/groovesmith_<version>_amd64.deb (packaging/debian/build_deb.sh).
# Usage: scripts/package.sh [output folder] [build folder]
#   The build folder, when given, must be a configured Release build (the tests pass their own);
#   by default scripts/build.sh builds in build/release.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dist="$(realpath -m "${1:-$root/dist}")"
targets=(Groovesmith_VST3 Groovesmith_LV2 Groovesmith_Standalone groovesmith)

if [ -n "${2:-}" ]; then
    build="$(realpath "$2")"
    if ! grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' "$build/CMakeCache.txt" 2>/dev/null; then
        echo "$build is not a configured Release build" >&2
        exit 1
    fi
    cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"
else
    build="$root/build/release"
    "$root/scripts/build.sh" Release --target "${targets[@]}"
fi

version=$(sed -n 's/^project(Groovesmith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
name="groovesmith-$version-linux-x86_64"
artefacts="$build/Groovesmith_artefacts/Release"
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
top="$stage/$name"
mkdir -p "$top"/{standalone,cli,third-party-licenses}

cp -R "$artefacts/VST3/Groovesmith.vst3" "$artefacts/LV2/Groovesmith.lv2" "$top/"
# Each program with the libraries it finds beside itself (the build puts them there).
shipped=(libogg.so.0 libpng16.so.16 libjpeg.so.62)
cp "$artefacts/Standalone/Groovesmith" "${shipped[@]/#/$artefacts/Standalone/}" "$top/standalone/"
cp "$build/cli/groovesmith" "${shipped[@]/#/$build/cli/}" "$top/cli/"
cp "$root/packaging/README.md" "$root/LICENSE" "$top/"

# The licences of everything built in or shipped: (file name in the archive, source).
juce=/usr/share/juce/modules/juce_audio_processors/format_types
while read -r file source; do
    cp "$source" "$top/third-party-licenses/$file"
done <<LICENSES
JUCE.txt /usr/share/doc/juce-modules-source/copyright
VST3_SDK.txt $juce/VST3_SDK/LICENSE.txt
LV2_SDK-lv2.txt $juce/LV2_SDK/lv2/COPYING
LV2_SDK-lilv.txt $juce/LV2_SDK/lilv/COPYING
LV2_SDK-serd.txt $juce/LV2_SDK/serd/COPYING
LV2_SDK-sord.txt $juce/LV2_SDK/sord/COPYING
LV2_SDK-sratom.txt $juce/LV2_SDK/sratom/COPYING
FFTW.txt /usr/share/doc/libfftw3-single3/copyright
FLAC.txt /usr/share/doc/libflac12/copyright
Ogg.txt /usr/share/doc/libogg0/copyright
Vorbis.txt /usr/share/doc/libvorbis0a/copyright
libpng.txt /usr/share/doc/libpng16-16/copyright
libjpeg-turbo.txt /usr/share/doc/libjpeg62-turbo/copyright
CLI11.txt /usr/share/doc/libcli11-dev/copyright
Inter.txt $root/editor/resources/Inter-OFL.txt
LICENSES

# Binaries without their symbol tables: a release has no use for them.
find "$top" -type f \( -name '*.so' -o -name '*.so.*' -o -path '*/standalone/Groovesmith' -o -path '*/cli/groovesmith' \) \
    -exec strip --strip-unneeded {} +

mkdir -p "$dist"
tar -C "$stage" --owner=0 --group=0 -czf "$dist/$name.tar.gz" "$name"
echo "Release archive: $dist/$name.tar.gz ($(du -h "$dist/$name.tar.gz" | cut -f1))"

"$root/packaging/debian/build_deb.sh" "$build" "$dist"
