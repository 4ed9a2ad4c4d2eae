#!/usr/bin/env bash
# Builds the plug-in, the standalone and the command line (nothing the tests need), installs the
# plug-in into ~/.vst3 and ~/.lv2, and runs the command-line tool on the built-in demo song to
# show what the plug-in makes of a song. Each step says how long it took.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
step() { # <what> <command...>
    local what=$1 start=$SECONDS
    shift
    "$@"
    echo "== $what took $((SECONDS - start)) s"
}
step "Installing the packages" "$root/scripts/setup.sh" --product
# Without the compiler cache: ninja already rebuilds only what changed, and filling a cold cache
# costs a tenth more time (it preprocesses every source to find it).
step "Building" env GROOVESMITH_PRODUCT_ONLY=1 CCACHE_DISABLE=1 "$root/scripts/build.sh" Release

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
step "Making the demo song" "$tool" demo-song "$out/demo-song.wav"
echo
drums=("$tool" generate "$out/demo-song.wav" --bpm 128 -o "$out/demo-song.mid" --png "$out/demo-song.png" --json "$out/demo-song.json")
# The preview plays the drums through FluidSynth and a General MIDI soundfont, which the plug-in
# does not need: it is made when they are installed (scripts/test.sh installs them). The file is
# the tool's default soundfont (preview/DrumPreview.h).
preview=no
if [ -f /usr/share/sounds/sf2/FluidR3_GM.sf2 ] && /sbin/ldconfig -p | grep -q "libfluidsynth\.so\.3 "; then
    preview=yes
    drums+=(--preview "$out/demo-song-preview.wav")
fi
step "Making its drums" "${drums[@]}"
echo
echo "MIDI file: $out/demo-song.mid"
echo "Picture:   $out/demo-song.png"
if [ "$preview" = yes ]; then
    echo "Preview:   $out/demo-song-preview.wav (the song with the drums under it)"
else
    echo "Preview:   to hear the drums under the song, install FluidSynth and its soundfont"
    echo "           (sudo apt install libfluidsynth3 fluid-soundfont-gm) and add --preview preview.wav"
fi
