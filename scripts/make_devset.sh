#!/usr/bin/env bash
# Makes the development sets in build/devset/ (never committed): real songs rendered from
# Debian's packages (Hydrogen demo songs, tracker modules from game data, General MIDI songs,
# MuseScore demo scores), songs derived from them with a lead-in or a cut inside a bar, and
# files without a beat. Each song's tempo, metre, first beat and first bar line come from its
# source and are checked against its audio; the result must match bench/devset/manifest.tsv.
# The sections set adds songs whose arrangement their source states (and General MIDI songs
# arranged here by silencing parts section by section), with the bars where the set of
# playing instruments changes; it must match bench/devset/sections.tsv. The grooves set
# (build/devset/grooves/) holds General MIDI songs rendered without their drums, each with
# its own drummer's kicks and snares; it must match bench/devset/grooves.tsv. Re-running
# skips what is already rendered.
#
#   scripts/make_devset.sh           build and check against the manifests
#   scripts/make_devset.sh --write   build and rewrite the manifests
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
out="${GROOVESMITH_DEVSET:-$root/build/devset}"

# Only for the dev set: the product's own set-up (scripts/setup.sh) stays lean.
packages=(
    hydrogen hydrogen-data musescore3 musescore-common openmpt123 fluidsynth fluid-soundfont-gm sox python3-numpy
    ironseed-data freedroid-data njam-data heroes-sound-tracks rafkill-data pekka-kana-2-data pingus-data
    openttd-openmsx biniax2-data freedoom planetblupi-music-midi
)
missing=()
for package in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ "${#missing[@]}" -gt 0 ]; then
    echo "Installing ${missing[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

mkdir -p "$out"
# Debian's own Python, which has numpy; no bytecode left in the source tree.
export PYTHONDONTWRITEBYTECODE=1
/usr/bin/python3 "$root/scripts/devset/devset.py" "$out" "$root/bench/devset/manifest.tsv" "$@"
/usr/bin/python3 "$root/scripts/devset/sections.py" "$out" "$root/bench/devset/sections.tsv" "$@"
exec /usr/bin/python3 "$root/scripts/devset/grooves.py" "$out" "$root/bench/devset/grooves.tsv" "$@"
