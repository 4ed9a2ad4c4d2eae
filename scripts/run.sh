#!/usr/bin/env bash
# Builds everything, installs the plug-in into ~/.vst3, and runs the command-line tool on
# the built-in demo song to show what the plug-in makes of a song.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release

bundle="$root/build/release/Groovesmith_artefacts/Release/VST3/Groovesmith.vst3"
target="$HOME/.vst3"
mkdir -p "$target"
rm -rf "$target/Groovesmith.vst3"
cp -R "$bundle" "$target/"
echo "Installed the plug-in: $target/Groovesmith.vst3"

tool="$root/build/release/cli/groovesmith"
out="$root/out"
echo
"$tool" demo-song "$out/demo-song.wav"
echo
"$tool" generate "$out/demo-song.wav" --bpm 128 -o "$out/demo-song.mid" \
    --png "$out/demo-song.png" --json "$out/demo-song.json"
echo
echo "MIDI file: $out/demo-song.mid"
echo "Picture:   $out/demo-song.png"
