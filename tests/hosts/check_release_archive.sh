#!/usr/bin/env bash
# The release archive as a user gets it: made by scripts/package.sh from the given Release build,
# unpacked into an empty folder, it holds exactly what its README lists; every binary in it needs
# only what every desktop has; the LV2 bundle reads as it should; the VST3 bundle in it loads and
# passes audio through JUCE's VST3 hosting (the processor tests' Vst3Host cases, pointed at it).
#
#   check_release_archive.sh <Release build folder> <processor_tests program> <work folder>
set -euo pipefail
build=$(realpath "$1")
processor_tests=$(realpath "$2")
work=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
rm -rf "$work"
mkdir -p "$work/unpacked"
work=$(realpath "$work")
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$root/scripts/package.sh" "$work/dist" "$build" >"$work/package.log" 2>&1 || { cat "$work/package.log"; exit 1; }
archive=$(ls "$work"/dist/groovesmith-*-linux-x86_64.tar.gz)
tar -C "$work/unpacked" -xzf "$archive"

[ "$(ls "$work/unpacked")" = "$(basename "$archive" .tar.gz)" ] || fail "the archive does not unpack into one folder named after it"
top="$work/unpacked/$(basename "$archive" .tar.gz)"

# The README's contents table, one path a row, against what is there.
listed=$(sed -n 's/^| `\([^`]*\)` |.*/\1/p' "$top/README.md")
[ -n "$listed" ] || fail "the README lists no contents"
for path in $listed; do
    if [[ "$path" == */ ]]; then [ -d "$top/$path" ] || fail "README lists $path, not a folder in the archive"
    else [ -f "$top/$path" ] || fail "README lists $path, not a file in the archive"; fi
done
for entry in "$top"/*; do
    name=$(basename "$entry")
    [ -d "$entry" ] && name="$name/"
    grep -qxF "$name" <<<"$listed" || fail "$name is in the archive but not in the README"
done

# What each entry must hold to work: (path inside the archive).
while read -r path; do
    [ -s "$top/$path" ] || fail "$path is missing or empty"
done <<'TABLE'
Groovesmith.vst3/Contents/x86_64-linux/Groovesmith.so
Groovesmith.lv2/manifest.ttl
Groovesmith.lv2/dsp.ttl
Groovesmith.lv2/libGroovesmith.so
standalone/Groovesmith
cli/groovesmith
LICENSE
TABLE
for licence in JUCE VST3_SDK LV2_SDK-lv2 FFTW FLAC Ogg Vorbis libpng libjpeg-turbo CLI11 Inter; do
    [ -s "$top/third-party-licenses/$licence.txt" ] || fail "no licence for $licence"
done

"$here/check_needed_libraries.sh" "$top/Groovesmith.vst3/Contents/x86_64-linux/Groovesmith.so" \
    "$top/Groovesmith.lv2/libGroovesmith.so" "$top/standalone/Groovesmith" "$top/cli/groovesmith" \
    >"$work/needed.log" || { cat "$work/needed.log"; fail "a binary in the archive needs a library a desktop may lack"; }
"$here/check_lv2_bundle.sh" "$top" || fail "the LV2 bundle in the archive"
env -u LD_LIBRARY_PATH "$top/cli/groovesmith" --help >/dev/null || fail "the command line in the archive does not run"
# --preview loads the system's FluidSynth when it is asked for, from the archive as well.
{ env -u LD_LIBRARY_PATH "$top/cli/groovesmith" demo-song "$work/demo.wav" &&
    env -u LD_LIBRARY_PATH "$top/cli/groovesmith" generate "$work/demo.wav" --preview "$work/demo-preview.wav"; } >"$work/preview.log" 2>&1 &&
    [ -s "$work/demo-preview.wav" ] || { cat "$work/preview.log"; fail "the command line in the archive makes no preview"; }
GROOVESMITH_VST3_BUNDLE="$top/Groovesmith.vst3" "$processor_tests" --gtest_filter='Vst3Host.*' >"$work/vst3.log" 2>&1 ||
    { cat "$work/vst3.log"; fail "the VST3 bundle in the archive does not load and pass audio through"; }
grep -q "PASSED.*3 tests" "$work/vst3.log" || fail "the VST3 host cases did not all run on the archive's bundle"

du -sh "$archive" "$top"/*/ | sed "s|$work/||"
exit "$failures"
