#!/usr/bin/env bash
# The Debian package as apt gets it: made by scripts/package.sh from the given Release build, it
# holds exactly the files it promises, owned by root; it depends on the package of every library
# its binaries are linked against and recommends, never depends on, FluidSynth and the soundfont;
# lintian finds no errors. Unpacked into an empty folder, its binaries load Debian's libraries (no
# run path, nothing beside them), the command line makes drums for the demo song, the VST3 bundle
# loads and passes audio through JUCE's VST3 hosting (the processor tests' Vst3Host cases), the
# LV2 bundle reads as it should, the manual pages render without a warning and, with the
# completion, cover the command's --help, and the desktop entry is valid.
#
#   check_debian_package.sh <Release build folder> <processor_tests program> <work folder>
set -euo pipefail
build=$(realpath "$1")
processor_tests=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/unpacked"
work=$(realpath "$work")
unpacked="$work/unpacked"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$root/scripts/package.sh" "$work/dist" "$build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
version=$(sed -n 's/^project(Groovesmith VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
deb="$work/dist/groovesmith_${version}_amd64.deb"
[ -f "$deb" ] || { ls "$work/dist"; echo "FAIL: no $(basename "$deb")"; exit 1; }
dpkg-deb -x "$deb" "$unpacked"

# Every file the package installs, and nothing else (no library copies beside the binaries).
expected=$(
    cat <<'FILES'
./usr/bin/groovesmith
./usr/bin/groovesmith-standalone
./usr/lib/lv2/Groovesmith.lv2/dsp.ttl
./usr/lib/lv2/Groovesmith.lv2/libGroovesmith.so
./usr/lib/lv2/Groovesmith.lv2/manifest.ttl
./usr/lib/lv2/Groovesmith.lv2/ui.ttl
./usr/lib/vst3/Groovesmith.vst3/Contents/x86_64-linux/Groovesmith.so
./usr/share/applications/groovesmith.desktop
./usr/share/bash-completion/completions/groovesmith
./usr/share/doc/groovesmith/changelog.gz
./usr/share/doc/groovesmith/copyright
./usr/share/icons/hicolor/256x256/apps/groovesmith.png
./usr/share/man/man1/groovesmith-standalone.1.gz
./usr/share/man/man1/groovesmith.1.gz
FILES
)
contents=$(dpkg-deb -c "$deb")
actual=$(awk '$1 !~ /^d/ { print $6 }' <<<"$contents" | LC_ALL=C sort)
missing=$(LC_ALL=C comm -23 <(echo "$expected") <(echo "$actual") | xargs)
extra=$(LC_ALL=C comm -13 <(echo "$expected") <(echo "$actual") | xargs)
[ -z "$missing" ] || fail "the package lacks $missing"
[ -z "$extra" ] || fail "the package holds files it should not: $extra"
not_root=$(awk '$2 != "root/root"' <<<"$contents")
[ -z "$not_root" ] || fail "entries not owned by root: $not_root"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = groovesmith ] || fail "Package is $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version is $(field Version), the project is at $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is $(field Architecture)"
# The package names of a field, one a line, without versions or alternatives.
names() { field "$1" | tr ',|' '\n\n' | sed 's/(.*//; s/ //g' | sed '/^$/d'; }
depends=$(names Depends)
recommends=$(names Recommends)

binaries=("$unpacked/usr/bin/groovesmith" "$unpacked/usr/bin/groovesmith-standalone"
    "$unpacked/usr/lib/vst3/Groovesmith.vst3/Contents/x86_64-linux/Groovesmith.so"
    "$unpacked/usr/lib/lv2/Groovesmith.lv2/libGroovesmith.so")
for binary in "${binaries[@]}"; do
    name=${binary#"$unpacked"}
    dynamic=$(readelf -d "$binary")
    if grep -qE 'R(UN)?PATH' <<<"$dynamic"; then fail "$name has a run path"; fi
    resolved=$(env -u LD_LIBRARY_PATH ldd "$binary")
    if grep -q 'not found' <<<"$resolved"; then fail "$name: a library is not found"; fi
    # The package that holds each library it is linked against, as the loader finds it, must be
    # a dependency (dpkg may know the file under /lib or /usr/lib).
    for soname in $(sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' <<<"$dynamic"); do
        path=$(awk -v soname="$soname" '$1 == soname && $2 == "=>" { print $3 } $1 ~ "/" soname "$" { print $1 }' <<<"$resolved")
        [ -n "$path" ] || { fail "$name: $soname does not resolve"; continue; }
        owner=$({ dpkg -S "$path" || dpkg -S "${path#/usr}" || dpkg -S "/usr$path" || true; } 2>/dev/null | head -1 | cut -d: -f1)
        [ -n "$owner" ] || { fail "$name: no installed package holds $soname ($path)"; continue; }
        grep -qx "$owner" <<<"$depends" || fail "$name is linked against $soname but $owner is not in Depends"
    done
done

# JUCE opens the X libraries itself when it shows a window; FluidSynth is opened only for
# --preview, so a system without it must still take the package.
for package in libx11-6 libxext6; do
    grep -qx "$package" <<<"$depends" || fail "Depends lacks $package"
done
for package in libfluidsynth3 fluid-soundfont-gm; do
    grep -qx "$package" <<<"$recommends" || fail "Recommends lacks $package"
    if grep -qx "$package" <<<"$depends"; then fail "$package is in Depends"; fi
done
if readelf -d "$unpacked/usr/bin/groovesmith" | grep -q 'NEEDED.*libfluidsynth'; then
    fail "the command line is linked against FluidSynth, so it would belong in Depends"
fi

# The command line from the unpacked copy makes drums for the demo song.
cli="$unpacked/usr/bin/groovesmith"
# (Its diagnostics log goes to the work folder.)
{ env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work/config" "$cli" demo-song "$work/x.wav" &&
    env -u LD_LIBRARY_PATH XDG_CONFIG_HOME="$work/config" "$cli" generate "$work/x.wav" --bpm 124; } >"$work/cli.log" 2>&1 ||
    { cat "$work/cli.log"; fail "the packaged command line did not make drums for the demo song"; }
[ "$(head -c 4 "$work/x.mid" 2>/dev/null)" = MThd ] || fail "no MIDI file x.mid from the packaged command line"

GROOVESMITH_VST3_BUNDLE="$unpacked/usr/lib/vst3/Groovesmith.vst3" "$processor_tests" --gtest_filter='Vst3Host.*' >"$work/vst3.log" 2>&1 ||
    { cat "$work/vst3.log"; fail "the packaged VST3 bundle does not load and pass audio through"; }
grep -q "PASSED.*3 tests" "$work/vst3.log" || fail "the VST3 host cases did not all run on the packaged bundle"
"$here/check_lv2_bundle.sh" "$unpacked/usr/lib/lv2" || fail "the packaged LV2 bundle"

# The manual pages render without a warning (as lintian renders them), and with the completion
# cover the command's help.
for page in "$unpacked"/usr/share/man/man1/*.1.gz; do
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [ -z "$warnings" ] || fail "$(basename "$page") renders with warnings: $warnings"
done
"$here/check_help_coverage.sh" "$cli" "$unpacked/usr/share/bash-completion/completions/groovesmith" \
    "$unpacked/usr/share/man/man1/groovesmith.1.gz" || fail "the packaged completion or manual page"

desktop-file-validate "$unpacked/usr/share/applications/groovesmith.desktop" || fail "the desktop entry is not valid"
icon_size=$(identify -format '%wx%h' "$unpacked/usr/share/icons/hicolor/256x256/apps/groovesmith.png")
[ "$icon_size" = 256x256 ] || fail "the icon is $icon_size, in the 256x256 folder"

# lintian: no errors (packaging/debian/README.md says what else it reports).
lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.log" 2>&1 || fail "lintian reports errors"
grep -v 'running with root privileges' "$work/lintian.log" || true

echo "$(basename "$deb"): $(du -h "$deb" | cut -f1), installs $(field Installed-Size) KiB; Depends: $(field Depends)"
exit "$failures"
