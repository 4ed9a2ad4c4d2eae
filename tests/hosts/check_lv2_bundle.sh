#!/usr/bin/env bash
# The built LV2 bundle as Debian's lilv tools see it: found by its URI, named "Groovesmith" by
# "Korvane", a stereo main input with the side-chain pair beside it (marked lv2:isSideChain, the
# mark Ardour routes a side-chain by: cmake/PatchedPluginClient.cmake), a stereo output, and no MIDI.
#
#   check_lv2_bundle.sh <folder holding Groovesmith.lv2>
set -euo pipefail
# LV2_PATH holds only this bundle, so nothing else beside it (or installed) is read.
LV2_PATH=$(mktemp -d)
export LV2_PATH
trap 'rm -rf "$LV2_PATH"' EXIT
ln -s "$(realpath "$1")/Groovesmith.lv2" "$LV2_PATH/"
uri=https://korvane.com/plugins/groovesmith
failures=0

fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"
info=$(lv2info "$uri")

grep -qP '^\tName:\s+Groovesmith$' <<<"$info" || fail "name is not Groovesmith"
grep -qP '^\tAuthor:\s+Korvane$' <<<"$info" || fail "maker is not Korvane"

# One line per port: its types, then its group, from lv2info's port blocks.
ports=$(awk '/^\tPort [0-9]+:/ { if (p) print p; p = "" } /^\t\t/ { p = p " " $NF } END { print p }' <<<"$info")
# Ports whose line holds every given word (lilv lists a port's types in no fixed order).
count() {
    local lines=$ports word
    for word in "$@"; do lines=$(grep -- "$word" <<<"$lines" || true); done
    grep -c . <<<"$lines" || true
}

# (what, words, expected count)
while IFS='|' read -r what pattern expected; do
    # shellcheck disable=SC2086 # the words split on purpose
    actual=$(count $pattern)
    [ "$actual" -eq "$expected" ] || fail "$what: $actual ports, expected $expected"
done <<'TABLE'
audio inputs|AudioPort InputPort|4
main inputs|AudioPort InputPort input_group_1|2
side-chain inputs|AudioPort InputPort input_group_2|2
audio outputs|AudioPort OutputPort|2
main outputs|AudioPort OutputPort output_group_1|2
ports marked side-chain|isSideChain|2
side-chain inputs marked side-chain|AudioPort InputPort input_group_2 isSideChain|2
TABLE

# The side-chain may stay unconnected in hosts without one.
[ "$(count input_group_2 connectionOptional)" -eq 2 ] || fail "side-chain ports are not optional"

# The control ports carry parameter and transport messages only: no MIDI either way.
ttl="$LV2_PATH/Groovesmith.lv2/dsp.ttl"
if grep -q 'midi:MidiEvent' "$ttl"; then fail "a port supports MIDI events"; fi
if grep -q 'MidiEvent' <<<"$info"; then fail "lv2info shows a MIDI port"; fi

[ "$failures" -eq 0 ] && echo "LV2 bundle OK"
exit "$failures"
