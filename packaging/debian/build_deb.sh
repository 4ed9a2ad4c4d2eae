#!/usr/bin/env bash
# Makes the Debian package groovesmith_<version>_amd64.deb from a Release build of the plug-in
# formats and the command line (scripts/package.sh calls it after the release archive).
#
# The binaries are the release archive's, resolved against Debian's own libraries: the copies of
# libogg, libpng and libjpeg the build puts beside each binary are left out, and so is the
# $ORIGIN run path that finds them there (cmake/StaticLibraries.cmake), so each binary loads the
# system's libogg0, libpng16-16 and libjpeg62-turbo, which the package depends on.
#
#   build_deb.sh <build folder> <output folder>
set -euo pipefail
umask 022
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(realpath "$1")
dist=$(realpath -m "$2")
artefacts="$build/Groovesmith_artefacts/Release"

version=$(sed -n 's/^project(Groovesmith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
changelog_version=$(dpkg-parsechangelog -l "$here/changelog" -S Version)
if [ "$changelog_version" != "$version" ]; then
    echo "packaging/debian/changelog ends at $changelog_version but the project is at $version: add an entry for it" >&2
    exit 1
fi
# Dates in the package come from its changelog, so the same sources make the same package.
SOURCE_DATE_EPOCH=$(dpkg-parsechangelog -l "$here/changelog" -S Timestamp)
export SOURCE_DATE_EPOCH
date=$(date -u -d "@$SOURCE_DATE_EPOCH" +%Y-%m-%d)

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
pkg="$stage/groovesmith"
doc="$pkg/usr/share/doc/groovesmith"
install -d "$pkg/DEBIAN" "$pkg/usr/bin" "$pkg/usr/lib/vst3" "$pkg/usr/lib/lv2" "$doc" \
    "$pkg/usr/share/man/man1" "$pkg/usr/share/applications" "$pkg/usr/share/bash-completion/completions" \
    "$pkg/usr/share/icons/hicolor/256x256/apps"

# The binaries, without the libraries beside them.
cp -R "$artefacts/VST3/Groovesmith.vst3" "$pkg/usr/lib/vst3/"
cp -R "$artefacts/LV2/Groovesmith.lv2" "$pkg/usr/lib/lv2/"
find "$pkg/usr/lib" -name 'lib*.so.*' -delete
install -m 0755 "$artefacts/Standalone/Groovesmith" "$pkg/usr/bin/groovesmith-standalone"
install -m 0755 "$build/cli/groovesmith" "$pkg/usr/bin/groovesmith"
plugins=("$pkg/usr/lib/vst3/Groovesmith.vst3/Contents/x86_64-linux/Groovesmith.so" "$pkg/usr/lib/lv2/Groovesmith.lv2/libGroovesmith.so")
programs=("$pkg/usr/bin/groovesmith" "$pkg/usr/bin/groovesmith-standalone")
chmod 0644 "${plugins[@]}"
chrpath --delete "${plugins[@]}" "${programs[@]}" >/dev/null
# As Debian's dh_strip does: no symbols, no compiler notes.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "${plugins[@]}"
strip --remove-section=.comment --remove-section=.note "${programs[@]}"

# The manual pages: the command's from its own --help, the application's written by hand.
python3 "$here/make_manpage.py" "$pkg/usr/bin/groovesmith" "$version" "$date" >"$stage/groovesmith.1"
sed -e "s/@DATE@/$date/" -e "s/@VERSION@/$version/" "$here/groovesmith-standalone.1" >"$stage/groovesmith-standalone.1"
for page in groovesmith groovesmith-standalone; do
    gzip -9n <"$stage/$page.1" >"$pkg/usr/share/man/man1/$page.1.gz"
done

install -m 0644 "$here/groovesmith.desktop" "$pkg/usr/share/applications/"
install -m 0644 "$here/groovesmith.png" "$pkg/usr/share/icons/hicolor/256x256/apps/"
install -m 0644 "$here/groovesmith.bash-completion" "$pkg/usr/share/bash-completion/completions/groovesmith"
install -m 0644 "$here/copyright" "$doc/"
# A version without a Debian revision makes a native package, whose changelog is changelog.gz.
gzip -9n <"$here/changelog" >"$doc/changelog.gz"

# Depends: what dpkg-shlibdeps finds the binaries linked against, and the X libraries JUCE opens
# when it shows a window (it loads them at run time, so they are in no binary's NEEDED list).
# FluidSynth is loaded only for `groovesmith generate --preview`: it and the soundfont are
# recommended.
mkdir "$stage/debian"
printf 'Source: groovesmith\n\nPackage: groovesmith\nArchitecture: amd64\n' >"$stage/debian/control"
shlibs=$(cd "$stage" && dpkg-shlibdeps -O -e "${plugins[@]}" -e "${programs[@]}" 2>"$stage/shlibdeps.log") ||
    { cat "$stage/shlibdeps.log" >&2; exit 1; }
depends="${shlibs#shlibs:Depends=}, libx11-6, libxext6"
rm -r "$stage/debian"

maintainer=$(dpkg-parsechangelog -l "$here/changelog" -S Maintainer)
installed_size=$(du -sk --exclude=DEBIAN "$pkg" | cut -f1)
sed -e "s/@VERSION@/$version/" -e "s/@MAINTAINER@/$maintainer/" -e "s/@INSTALLED_SIZE@/$installed_size/" \
    -e "s/@DEPENDS@/$depends/" "$here/control.in" >"$pkg/DEBIAN/control"
(cd "$pkg" && find usr -type f -print0 | LC_ALL=C sort -z | xargs -0 md5sum) >"$pkg/DEBIAN/md5sums"
chmod 0644 "$pkg/DEBIAN/control" "$pkg/DEBIAN/md5sums"
find "$pkg" -exec touch --no-dereference -d "@$SOURCE_DATE_EPOCH" {} +

mkdir -p "$dist"
deb="$dist/groovesmith_${version}_amd64.deb"
# xz at level 2: a tenth larger than dpkg-deb's default level 6, in a third of the time.
dpkg-deb --build --root-owner-group -Zxz -z2 "$pkg" "$deb" >/dev/null
echo "Debian package: $deb ($(du -h "$deb" | cut -f1))"
