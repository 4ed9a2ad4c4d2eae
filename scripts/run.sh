#!/usr/bin/env bash
# Builds everything, installs the plug-in into ~/.vst3 and ~/.lv2, and runs the command-line tool on
# the built-in demo song to show what the plug-in makes of a song.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"
"$root/scripts/build.sh" Release

artefacts="$root/build/release/Groovesmith_artefacts/Release"
install_bundle() { # <bundle> <folder>
    mkdir -p "$2"
    rm -rf "$2/$(basename "$1")"
    cp -R "$1" "$2/"
    echo "Installed the plug-in: $2/$(basename "$1")"
}
install_bundle "$artefacts/VST3/Groovesmith.vst3" "$HOME/.vst3"
install_bundle "$artefacts/LV2/Groovesmith.lv2" "$HOME/.lv2"

tool="$root/build/release/cli/groovesmith"
out="$root/out"
echo
"$tool" demo-song "$out/demo-song.wav"
echo
"$tool" generate "$out/demo-song.wav" --bpm 128 -o "$out/demo-song.mid" \
    --png "$out/demo-song.png" --json "$out/demo-song.json" --preview "$out/demo-song-preview.wav"
echo
echo "MIDI file: $out/demo-song.mid"
echo "Picture:   $out/demo-song.png"
echo "Preview:   $out/demo-song-preview.wav (the song with the drums under it)"
