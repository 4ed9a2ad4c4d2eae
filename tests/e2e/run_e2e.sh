#!/usr/bin/env bash
# The plug-in end to end, the way a producer uses it: the built Groovesmith.vst3 in our own
# VST3 host (tools/host), on an X display of its own with no window manager, driven only by
# real X pointer events (xdotool). The host's timeline holds the demo song from the line of
# bar 17, and its transport starts 1.25 beats into it. The run scans the song, drags the MIDI
# file onto a drop window (it must start at bar 17 and put its kicks and snares on the song's
# beats), saves it through the native file dialog, regenerates with other settings, scans
# again with the capture starting where playback does, phrase sections and the drums following
# what the song plays, and resets the settings, checking each
# step through the diagnostics log, the files and the plug-in's saved state; the host fails
# the run if its audio thread ever touched the heap.
# A screenshot after every step is kept in the artifacts folder.
#
#   run_e2e.sh <groovesmith_host> <Groovesmith.vst3> <groovesmith tool> <artifacts folder>
set -euo pipefail

host_program=$(realpath "$1")
bundle=$(realpath "$2")
tool=$(realpath "$3")
out=$4
source_root=$(cd "$(dirname "$0")/../.." && pwd)

# Only the display started below is ever used, whatever display this runs under.
unset DISPLAY
rm -rf "$out"
mkdir -p "$out"/{bin,config,tmp,saves,drops}
out=$(realpath "$out")
plugin_log="$out/config/Korvane/Groovesmith/korvane-groovesmith-vst.log"
temp_folder="$out/tmp/KorvaneBeatloom"
step=0
xvfb_pid=""
host_pid=""

say() { echo "[$(date +%T)] $*" | tee -a "$out/driver.log"; }

shot() {
    step=$((step + 1))
    import -window root "$out/$(printf '%02d' "$step")-$1.png"
}

fail() {
    say "FAIL: $*"
    if [ -n "${DISPLAY:-}" ]; then shot failure || true; fi
    if [ -f "$plugin_log" ]; then echo "--- plug-in log"; cat "$plugin_log"; fi
    if [ -f "$out/host.log" ]; then echo "--- host output"; cat "$out/host.log"; fi
    exit 1
}

# wait_for <seconds> <description> <command...>: polls the command until it succeeds.
wait_for() {
    local seconds=$1 description=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "timed out after ${seconds}s waiting for $description"
        sleep 0.1
    done
}

cleanup() {
    if [ -n "$host_pid" ] && kill -0 "$host_pid" 2>/dev/null; then
        kill -TERM "$host_pid" 2>/dev/null || true
        wait "$host_pid" 2>/dev/null || true
    fi
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
}
trap cleanup EXIT
# A run stopped by a signal (a ctest timeout) still cleans up on its way out.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

#---------------------------------------------------------------------------------------------
# Where things are in the window: the editor's own layout table, read from its header so the
# driver follows any change to it.
layout="$source_root/editor/EditorLayout.h"
kWidth=$(sed -nE 's/.*int kWidth = ([0-9]+);.*/\1/p' "$layout")
kHeight=$(sed -nE 's/.*int kHeight = ([0-9]+);.*/\1/p' "$layout")

# box <name>: prints the centre "x y" of a row of the layout table, in editor pixels.
box() {
    local fields
    fields=$(sed -nE "s/.*Box $1 +\{(.*)\};.*/\1/p" "$layout")
    [ -n "$fields" ] || fail "no $1 in $layout"
    local x y w h
    IFS=, read -r x y w h <<<"$fields"
    echo "$(((x) + (w) / 2)) $(((y) + (h) / 2))"
}

# knob <index>: prints the centre "x y" of one of the six knobs (0 = SPACE ... 5 = FILLS).
knob() {
    local xs y w h
    xs=$(sed -nE 's/.*kControlX \{ *(.*) *\};.*/\1/p' "$layout" | tr -d ' ')
    y=$(sed -nE 's/.*kSliderY = ([0-9]+).*/\1/p' "$layout")
    w=$(sed -nE 's/.*kSliderW = ([0-9]+).*/\1/p' "$layout")
    h=$(sed -nE 's/.*kSliderH = ([0-9]+).*/\1/p' "$layout")
    IFS=, read -r -a x <<<"$xs"
    echo "$((x[$1] + w / 2)) $((y + h / 2))"
}

# The settings card is centred on the editor, 690 x 510; its buttons sit at fixed offsets
# from its corner (editor/SettingsPanel.cpp).
card_x=$(((kWidth - 690) / 2))
card_y=$(((kHeight - 510) / 2))
close_button="$((card_x + 564 + 48)) $((card_y + 24 + 20))"
reset_button="$((card_x + 30 + 95)) $((card_y + 430 + 16))"
host_bar_button="$((card_x + 580 + 40)) $((card_y + 112 + 14))"
phrase_button="$((card_x + 580 + 40)) $((card_y + 148 + 14))"
song_groove_button="$((card_x + 580 + 40)) $((card_y + 184 + 14))"

# window_id <title>: the top-level window of that title. (JUCE names its windows in UTF-8,
# which xwininfo -name does not look at.)
window_id() {
    xwininfo -root -children | awk -v title="$1" -F'"' '$2 == title { split($1, f, " "); print f[1] }'
}

window_exists() { [ -n "$(window_id "$1")" ]; }

# window_geometry <title>: the window's top-left on the screen and its size, as "x y w h".
window_geometry() {
    xwininfo -id "$(window_id "$1")" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# In editor coordinates, through the real pointer.
move_to() { xdotool mousemove "$((editor_x + $1))" "$((editor_y + $2))"; }

click() {
    move_to "$1" "$2"
    sleep 0.15
    xdotool click 1
}

# The drop target is lit (teal) when it offers a file and dark grey when not: its mean colour
# over the whole target tells the two apart, whatever the artwork's details.
drop_target_lit() {
    local x y w h colour
    IFS=, read -r x y w h <<<"$(sed -nE "s/.*Box kMidiDragTarget +\{(.*)\};.*/\1/p" "$layout")"
    colour=$(import -window root -crop "$((w))x$((h))+$((editor_x + x))+$((editor_y + y))" miff:- |
        convert miff:- -scale '1x1!' -depth 8 txt:- | sed -nE 's/.*srgb\(([0-9]+),([0-9]+),([0-9]+)\).*/\1 \2 \3/p')
    [ -n "$colour" ] || fail "cannot read the drop target's colour from the screen"
    read -r red green _ <<<"$colour"
    [ $((green - red)) -gt 30 ]
}

# Lit twice in a row: the target blinks when regenerated MIDI arrives and takes no press
# while unlit.
drop_target_steadily_lit() { drop_target_lit && sleep 0.3 && drop_target_lit; }

log_count() {
    if [ -f "$plugin_log" ]; then grep -c -F -- "$1" "$plugin_log" || true; else echo 0; fi
}
log_has_at_least() { [ "$(log_count "$1")" -ge "$2" ]; }

# The n-th MIDI file the plug-in reported as generated, by file name.
generated_midi() { grep -F "Local audio analysis engine succeeded: midi=" "$plugin_log" | sed -n "$1p" | sed -E 's/.*midi=([^,]+),.*/\1/'; }

# Asks the host for the plug-in's state, as a DAW saving its project gets it, into $state.
read_state() {
    rm -f "$out/state.bin"
    kill -USR1 "$host_pid"
    wait_for 10 "the plug-in's state" test -s "$out/state.bin"
    state=$(python3 "$source_root/tests/e2e/read_state.py" "$out/state.bin") || fail "the saved state cannot be read"
}

#---------------------------------------------------------------------------------------------
# The song lies on the host's grid from bar 17, at its own tempo, so the host's beats are the
# song's; playback starts 1.25 beats into it, so the capture begins with that much of the bar
# the host never played.
bpm=$(sed -nE 's/.*double kBpm = ([0-9.]+);.*/\1/p' "$source_root/demo/DemoSong.h")
[ -n "$bpm" ] || fail "no tempo in demo/DemoSong.h"
song_bar=17
play_from_beat=1.25
lead_samples=$(python3 -c "print(round($play_from_beat * 60 / $bpm * 48000))")

say "making the demo song"
"$tool" demo-song "$out/demo-song.wav" >>"$out/driver.log"

# The desktop's save dialog: records how it was asked and answers a name without extension,
# as a user typing "groove" would.
cat >"$out/bin/zenity" <<'EOF'
#!/bin/sh
printf '%s\n' "$@" > "$E2E_ZENITY_ARGUMENTS"
printf '%s\n' "$E2E_SAVE_AS"
EOF
chmod +x "$out/bin/zenity"

# A display of our own, so no other test moves this pointer; Xvfb picks a free number.
Xvfb -displayfd 3 -screen 0 1280x720x24 -nolisten tcp 3>"$out/display-number" 2>"$out/xvfb.log" &
xvfb_pid=$!
wait_for 10 "the X server" grep -q '[0-9]' "$out/display-number"
DISPLAY=":$(head -n 1 "$out/display-number")"
export DISPLAY
# The number can be out before the server takes connections: the host connects only once.
x_server_answers() { xdpyinfo >/dev/null 2>&1; }
wait_for 10 "the X server to answer" x_server_answers
say "X display $DISPLAY"

PATH="$out/bin:$PATH" XDG_CONFIG_HOME="$out/config" TMPDIR="$out/tmp" \
    E2E_ZENITY_ARGUMENTS="$out/zenity-arguments.txt" E2E_SAVE_AS="$out/saves/groove" \
    "$host_program" --plugin "$bundle" --song "$out/demo-song.wav" --state "$out/state.bin" \
    --drops "$out/drops" --editor-at 0,0 --drops-at 960,100 \
    --bpm "$bpm" --song-bar "$song_bar" --play-from-beat "$play_from_beat" --start-stopped >"$out/host.log" 2>&1 &
host_pid=$!

wait_for 30 "the plug-in window" window_exists "Groovesmith host: plug-in"
wait_for 10 "the drop window" window_exists "Groovesmith host: drops"
read -r editor_x editor_y editor_w editor_h <<<"$(window_geometry "Groovesmith host: plug-in")"
read -r drops_x drops_y _ _ <<<"$(window_geometry "Groovesmith host: drops")"
[ "${editor_w}x$editor_h" = "${kWidth}x$kHeight" ] || fail "the plug-in window is ${editor_w}x$editor_h"
say "plug-in window at $editor_x,$editor_y (${editor_w}x$editor_h), drop window at $drops_x,$drops_y"
sleep 1
shot opened

#---------------------------------------------------------------------------------------------
# The capture WAV the n-th job read, by file name.
captured_wav() { grep -F "job queued: wav=" "$plugin_log" | sed -n "$1p" | sed -E 's/.*wav=([^,]+),.*/\1/'; }

say "1. scan: SCAN AUDIO, roll the transport 1.25 beats into bar $song_bar, let the song play, STOP CAPTURE"
read -r scan_x scan_y <<<"$(box kScanButton)"
click "$scan_x" "$scan_y"
sleep 0.5
kill -USR2 "$host_pid"
sleep 20
shot capturing
! drop_target_lit || fail "the drop target offers a file while capturing"
sleep 20
click "$scan_x" "$scan_y"
wait_for 15 "the capture WAV" log_has_at_least "Temp WAV written:" 1
# The transport stops, so the next scan can be armed before it rolls again.
kill -USR2 "$host_pid"
seconds=$(grep -F "Temp WAV written:" "$plugin_log" | sed -E 's/.*seconds=([0-9.]+),.*/\1/')
say "captured $seconds s"
python3 -c "import sys; sys.exit(0 if 36 <= float('$seconds') <= 44 else 1)" ||
    fail "the capture holds $seconds s, not about 40: it did not run in real time until the stop"
shot stopped

#---------------------------------------------------------------------------------------------
say "2. drag the MIDI drop target onto the drop window"
wait_for 90 "the generated MIDI file" log_has_at_least "Local audio analysis engine succeeded:" 1
first_midi="$temp_folder/$(generated_midi 1)"
[ -s "$first_midi" ] || fail "the generated MIDI file $first_midi is missing"
cp "$first_midi" "$out/generated-1.mid"
cp "$temp_folder/$(captured_wav 1)" "$out/capture-on-bar.wav"
[ "$(head -c 4 "$out/generated-1.mid")" = "MThd" ] || fail "the generated file is not a MIDI file"
log_has_at_least "MIDI starts at bar $song_bar: the capture began on the host's bar line at or before the first sound." 1 ||
    fail "the log does not say the MIDI starts at bar $song_bar"
/usr/bin/python3 "$source_root/tests/e2e/check_song_capture.py" beats "$out/generated-1.mid" "$bpm" 4 | tee -a "$out/driver.log" ||
    fail "the MIDI file, dropped at bar $song_bar, is off the song's beats"
sleep 0.5
shot ready
import -window root -crop "${kWidth}x$kHeight+$editor_x+$editor_y" +repage "$out/window.png"

read -r target_x target_y <<<"$(box kMidiDragTarget)"

# drag_to_drops <drop count expected afterwards>: presses on the drop target, moves past
# the 4-pixel threshold and over the drop window, rests there, releases.
drag_to_drops() {
    local prepared_before
    prepared_before=$(log_count "MIDI drag prepared:")
    wait_for 10 "the drop target to light up" drop_target_steadily_lit
    move_to "$target_x" "$target_y"
    sleep 0.2
    xdotool mousedown 1
    sleep 0.2
    # Four pixels or less is still a click, not a drag.
    move_to "$((target_x + 3))" "$target_y"
    sleep 0.4
    [ "$(log_count "MIDI drag prepared:")" -eq "$prepared_before" ] || fail "a 3-pixel move started a drag"
    # Then straight to the middle of the drop window in small steps, never beyond it: JUCE
    # loses a drop whose pointer leaves the target window and comes back.
    local from_x=$((editor_x + target_x + 8)) from_y=$((editor_y + target_y))
    local to_x=$((drops_x + 150)) to_y=$((drops_y + 150)) i
    for i in 0 1 2 3 4 5 6 7 8 9 10; do
        xdotool mousemove "$((from_x + (to_x - from_x) * i / 10))" "$((from_y + (to_y - from_y) * i / 10))"
        sleep 0.05
    done
    [ "$(log_count "MIDI drag prepared:")" -gt "$prepared_before" ] || fail "dragging the drop target did not start a drag"
    # At rest over the target long enough for it to accept before the release.
    sleep 0.2
    xdotool mousemove "$((to_x + 2))" "$((to_y + 1))"
    sleep 0.4
    shot "dragging-$1"
    xdotool mouseup 1
    wait_for 10 "drop $1" drops_at_least "$1"
}

drops_at_least() { [ -f "$out/drops/drops.log" ] && [ "$(wc -l <"$out/drops/drops.log")" -ge "$1" ]; }

# check_drop <n> <expected file>: the n-th drop delivered a drag copy equal to the file.
check_drop() {
    local line dropped received
    line=$(sed -n "$1p" "$out/drops/drops.log")
    dropped=$(cut -f 2 <<<"$line")
    received=$(cut -f 4 <<<"$line")
    [[ "$(basename "$dropped")" == korvane_drag_*_bar$song_bar.mid ]] || fail "drop $1 was $dropped, not a drag copy named for bar $song_bar"
    [ -f "$received" ] || fail "drop $1 could not be read: $line"
    [ "$(head -c 4 "$received")" = "MThd" ] || fail "drop $1 is not a MIDI file"
    cmp -s "$received" "$2" || fail "drop $1 ($dropped) differs from $2"
    say "drop $1: $(basename "$dropped"), $(stat -c %s "$received") bytes, equal to $(basename "$2")"
}

drag_to_drops 1
check_drop 1 "$out/generated-1.mid"
sleep 0.3
shot dropped

#---------------------------------------------------------------------------------------------
say "3. SAVE MIDI... through the native dialog, answered without extension"
read -r save_x save_y <<<"$(box kSaveMidiButton)"
click "$save_x" "$save_y"
wait_for 15 "the saved file" test -s "$out/saves/groove.mid"
sleep 0.3
[ ! -e "$out/saves/groove" ] || fail "the file was also saved without extension"
cmp -s "$out/saves/groove.mid" "$out/generated-1.mid" || fail "the saved file differs from the generated MIDI"
grep -qx -- "--save" "$out/zenity-arguments.txt" || fail "the dialog was not opened for saving"
grep -qx -- "--filename=Korvane Groovesmith bar $song_bar.mid" "$out/zenity-arguments.txt" ||
    fail "the dialog did not propose Korvane Groovesmith bar $song_bar.mid"
say "saved groove.mid, equal to the generated MIDI"
shot saved

#---------------------------------------------------------------------------------------------
say "4. another feel and a knob turned, then REGENERATE MIDI"
# The feel list opens as a menu window of its own; CLUB DRIVE is the middle one of five.
windows_before=$(xwininfo -root -children | grep -c '^ *0x')
read -r style_x style_y <<<"$(box kStyleBox)"
click "$style_x" "$style_y"
menu_is_open() { [ "$(xwininfo -root -children | grep -c '^ *0x')" -gt "$windows_before" ]; }
wait_for 5 "the drum feel menu" menu_is_open
sleep 0.3
menu=$(xwininfo -root -children | grep '^ *0x' | grep -v -F -e "Groovesmith host" | awk '{ print $1 }' | while read -r id; do
    xwininfo -id "$id" | awk -v id="$id" '/Map State: IsViewable/ { v = 1 } /Width:/ { w = $NF } /Height:/ { h = $NF }
        /Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { if (v && w > 50 && h > 50) print x, y, w, h }'
done | head -n 1)
[ -n "$menu" ] || fail "no drum feel menu window"
read -r menu_x menu_y menu_w menu_h <<<"$menu"
shot feel-menu
xdotool mousemove "$((menu_x + menu_w / 2))" "$((menu_y + menu_h / 2))"
sleep 0.3
xdotool click 1
sleep 0.3

read -r fills_x fills_y <<<"$(knob 5)"
move_to "$fills_x" "$fills_y"
sleep 0.2
xdotool mousedown 1
for dy in 5 15 30 50 75 100 125 150 175; do
    move_to "$fills_x" "$((fills_y - dy))"
    sleep 0.05
done
xdotool mouseup 1
sleep 0.3
shot tweaked

read_state
say "state before regenerating: $state"
grep -q "selectedStyle=house " <<<"$state" || fail "the drum feel did not change to CLUB DRIVE (house)"
grep -q "fillFrequency=10 " <<<"$state" || fail "turning FILLS did not reach 10"

read -r regenerate_x regenerate_y <<<"$(box kRegenerateButton)"
click "$regenerate_x" "$regenerate_y"
wait_for 90 "the regenerated MIDI file" log_has_at_least "Local audio analysis engine succeeded:" 2
log_has_at_least "Local regenerate selected. Using last capture WAV and capture-time musical context. Engine=Preview." 1 ||
    fail "no regenerate line in the log"
queued=$(grep -F "Local regenerate job queued: wav=" "$plugin_log" || true)
[ -n "$queued" ] || fail "no queued regenerate job in the log"
grep -q "style=house, bpm=$(printf '%.2f' "$bpm"), timeSignature=4/4, controls=5.0,5.0,5.0,5.0,5.0,10.0, engine=Preview" <<<"$queued" ||
    fail "the regenerate job did not take the new settings and the capture-time tempo: $queued"
grep -F "Local audio analysis engine succeeded:" "$plugin_log" | sed -n 2p | grep -q "style=house" ||
    fail "the regenerated MIDI was not made with the new feel"
second_midi="$temp_folder/$(generated_midi 2)"
[ -s "$second_midi" ] || fail "the regenerated MIDI file $second_midi is missing"
cp "$second_midi" "$out/generated-2.mid"
! cmp -s "$out/generated-1.mid" "$out/generated-2.mid" || fail "the regenerated MIDI equals the first"
say "regenerated $(basename "$second_midi"), different from the first"
sleep 1.5
shot regenerated

# The new file is the one offered: drag it out again.
drag_to_drops 2
check_drop 2 "$out/generated-2.mid"
shot dropped-again

#---------------------------------------------------------------------------------------------
say "5. the host's bar off, phrase sections and SONG: the capture starts where playback does, as it did before the setting"
read -r cog_x cog_y <<<"$(box kSettingsButton)"
click "$cog_x" "$cog_y"
sleep 0.5
shot settings
read -r bar_x bar_y <<<"$host_bar_button"
click "$bar_x" "$bar_y"
read -r phrase_x phrase_y <<<"$phrase_button"
click "$phrase_x" "$phrase_y"
read -r song_x song_y <<<"$song_groove_button"
click "$song_x" "$song_y"
sleep 0.5
shot host-bar-off-phrase-sections-song-groove
read -r c_x c_y <<<"$close_button"
click "$c_x" "$c_y"
sleep 0.5
read_state
grep -q "startOnHostBar=0 sections=phrase groove=song " <<<"$state" || fail "the settings did not change: $state"
click "$scan_x" "$scan_y"
sleep 0.5
kill -USR2 "$host_pid"
sleep 8
click "$scan_x" "$scan_y"
kill -USR2 "$host_pid"
wait_for 90 "the MIDI file of the scan without the host's bar" log_has_at_least "Local audio analysis engine succeeded:" 3
cp "$temp_folder/$(captured_wav 3)" "$out/capture-today.wav"
[ "$(log_count "MIDI starts at bar")" -eq 2 ] || fail "the scan with the setting off still named a bar"
[ "$(log_count ", engine=Preview, sections=phrase")" -eq 1 ] || fail "the scan did not cut the song by its phrases"
# The scan's analysis line, the third, names the song's groove; the two before it did not.
[ "$(log_count ", groove=song")" -eq 1 ] || fail "the log names the song's groove $(log_count ", groove=song") times, not once"
grep -F "Local audio analysis engine: " "$plugin_log" | sed -n 3p | grep -q ", sections=phrase, groove=song$" ||
    fail "the scan's analysis line does not name the song's groove"
/usr/bin/python3 "$source_root/tests/e2e/check_song_capture.py" lead "$out/capture-on-bar.wav" "$out/capture-today.wav" "$lead_samples" |
    tee -a "$out/driver.log" || fail "with the setting off the capture is not the one that starts where playback does"
sleep 1
shot scanned-without-host-bar

#---------------------------------------------------------------------------------------------
say "6. settings: the cog, RESET SETTINGS twice, CLOSE"
click "$cog_x" "$cog_y"
sleep 0.5
shot settings-again
read -r r_x r_y <<<"$reset_button"
click "$r_x" "$r_y"
sleep 0.5
shot reset-armed
read_state
grep -q "selectedStyle=house .*fillFrequency=10 " <<<"$state" || fail "the first RESET SETTINGS click changed the settings: $state"
click "$r_x" "$r_y"
sleep 0.5
shot reset
read -r c_x c_y <<<"$close_button"
click "$c_x" "$c_y"
sleep 0.5
shot closed
read_state
say "state after the reset: $state"
for control in breakSensitivity buildSensitivity dropSensitivity creativity stability fillFrequency; do
    grep -q "$control=5 " <<<"$state" || fail "$control is not back to 5: $state"
done
grep -q "selectedStyle=edm " <<<"$state" || fail "the drum feel is not back to edm: $state"
grep -q "startOnHostBar=1 sections=text groove=text " <<<"$state" || fail "the capture, section and groove choices are not back to their defaults: $state"

#---------------------------------------------------------------------------------------------
say "7. the host's audio thread over the whole run"
kill -TERM "$host_pid"
status=0
wait "$host_pid" || status=$?
host_pid=""
grep -F "audio thread" "$out/host.log" | tail -n 1 | tee -a "$out/driver.log"
totals=$(grep -F "audio thread in total:" "$out/host.log") || fail "the host did not report its audio thread"
grep -q " 0 allocations, 0 releases" <<<"$totals" || fail "the audio thread touched the heap: $totals"
[ "$status" -eq 0 ] || fail "the host exited with status $status"
say "PASS"
