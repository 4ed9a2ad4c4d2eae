#!/usr/bin/env bash
# The plug-in in a real DAW, the way a producer uses it: Debian's Ardour 7 with the Dummy audio
# backend, on an X display of its own with no window manager, driven by real X pointer and key
# events (xdotool). The session: the demo song on an audio track with Groovesmith inserted on
# it, an empty MIDI track "Drums". The producer opens the plug-in from the mixer strip, presses
# SCAN AUDIO, rolls the transport from bar 1 (Ardour stops it at the session's end), drags the
# MIDI file from the plug-in's drop target onto the Drums track, moves it to the bar the plug-in
# says the MIDI starts at and saves. The capture must begin on that bar line; the saved session
# must hold every note the plug-in wrote, on the drum channel, with the kick and snare on the
# song's grid. A screenshot after every step is kept in the artifacts.
#
#   run_ardour_e2e.sh <Groovesmith.vst3> <groovesmith tool> <artifacts folder>
set -euo pipefail

bundle=$(realpath "$1")
tool=$(realpath "$2")
out=$3
here=$(cd "$(dirname "$0")" && pwd)
source_root=$(cd "$here/../../.." && pwd)
# Debian's python3 with python3-mido, whatever python3 comes first on the path.
python=/usr/bin/python3

# The song's first downbeat lands on this bar; the song's region starts this many beats
# earlier, so the region holds a pickup of silence before the song's first sound.
downbeat_bar=5
lead_in_beats=1
# The transport plays this many bars of the song, up to the session's end, where Ardour stops
# it by itself: on a loaded machine the Dummy backend's clock falls behind the wall clock.
played_bars=20
end_bar=$((downbeat_bar + played_bars))

unset DISPLAY
rm -rf "$out"
mkdir -p "$out"/{home,config,cache,tmp,vst3,sessions}
out=$(realpath "$out")
# Ardour and the plug-in keep their settings, caches and temporary files here, not in the
# user's own folders.
export HOME="$out/home" XDG_CONFIG_HOME="$out/config" XDG_CACHE_HOME="$out/cache" TMPDIR="$out/tmp"
export VST3_PATH="$out/vst3"
plugin_log="$XDG_CONFIG_HOME/Korvane/Groovesmith/korvane-groovesmith-vst.log"
temp_folder="$TMPDIR/KorvaneBeatloom"
name=producer
session="$out/sessions/$name"
step=0
xvfb_pid=""
ardour_pid=""

say() { echo "[$(date +%T)] $*" | tee -a "$out/driver.log"; }

shot() {
    step=$((step + 1))
    import -window root "$out/$(printf '%02d' "$step")-$1.png"
}

fail() {
    say "FAIL: $*"
    if [ -n "${DISPLAY:-}" ]; then shot failure || true; fi
    if [ -f "$plugin_log" ]; then echo "--- plug-in log"; cat "$plugin_log"; fi
    if [ -f "$out/ardour.log" ]; then echo "--- Ardour's output (last lines)"; tail -n 30 "$out/ardour.log"; fi
    exit 1
}

# wait_for <seconds> <description> <command...>: polls the command until it succeeds.
wait_for() {
    local seconds=$1 description=$2
    shift 2
    local deadline=$((SECONDS + seconds))
    until "$@"; do
        [ $SECONDS -lt $deadline ] || fail "timed out after ${seconds}s waiting for $description"
        sleep 0.2
    done
}

# stop_process <pid> <seconds>: asks it to end, then insists.
stop_process() {
    kill -TERM "$1" 2>/dev/null || return 0
    local deadline=$((SECONDS + $2))
    while kill -0 "$1" 2>/dev/null && [ $SECONDS -lt $deadline ]; do sleep 0.2; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

cleanup() {
    if [ -n "$ardour_pid" ]; then stop_process "$ardour_pid" 10; fi
    if [ -n "$xvfb_pid" ]; then stop_process "$xvfb_pid" 5; fi
}
trap cleanup EXIT
# A signal ends the run through the exit above, so the display and Ardour go with it.
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

#---------------------------------------------------------------------------------------------
# The plug-in's window layout, read from the editor's own table.
layout="$source_root/editor/EditorLayout.h"
kWidth=$(sed -nE 's/.*int kWidth = ([0-9]+);.*/\1/p' "$layout")
kHeight=$(sed -nE 's/.*int kHeight = ([0-9]+);.*/\1/p' "$layout")

# box <name>: prints the centre "x y" of a row of the layout table, in editor pixels.
box() {
    local fields x y w h
    fields=$(sed -nE "s/.*Box $1 +\{(.*)\};.*/\1/p" "$layout")
    [ -n "$fields" ] || fail "no $1 in $layout"
    IFS=, read -r x y w h <<<"$fields"
    echo "$(((x) + (w) / 2)) $(((y) + (h) / 2))"
}

# window_id <title>: the top-level window of that title.
window_id() {
    xwininfo -root -children | awk -v title="$1" -F'"' '$2 == title { split($1, f, " "); print f[1] }'
}
window_exists() { [ -n "$(window_id "$1")" ]; }
window_titled_like() { xwininfo -root -children | grep -q -F -- "\"$1"; }

# geometry <window id>: its top-left on the screen and its size, as "x y w h".
geometry() {
    xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
        /Width:/ { w = $NF } /Height:/ { h = $NF } END { print x, y, w, h }'
}

# Keys go to Ardour's main window: with no window manager nothing gives it the focus back
# after a click in the plug-in's window.
ardour_key() {
    xdotool windowfocus --sync "$ardour_window"
    sleep 0.2
    xdotool key "$1"
}

log_count() {
    if [ -f "$plugin_log" ]; then grep -c -F -- "$1" "$plugin_log" || true; else echo 0; fi
}
log_has() { [ "$(log_count "$1")" -ge 1 ]; }

# The plug-in's status light is red and steady while it captures, and blinks red and black
# while it waits for audio (about four times a second).
status_led_colour() {
    local x y w h
    IFS=, read -r x y w h <<<"$(sed -nE "s/.*Box kStatusLed +\{(.*)\};.*/\1/p" "$layout")"
    # The middle of the light only: its edge fades into the dark panel.
    import -window root -crop "3x3+$((editor_x + x + w / 2 - 1))+$((editor_y + y + h / 2 - 1))" miff:- |
        convert miff:- -scale '1x1!' -depth 8 txt:- | sed -nE 's/.*srgb\(([0-9]+),([0-9]+),([0-9]+)\).*/\1 \2 \3/p'
}
status_led_red() {
    local red green
    read -r red green _ <<<"$(status_led_colour)"
    [ "${red:-0}" -gt 120 ] && [ $((red - green)) -gt 60 ]
}
capturing() {
    local i
    for i in 1 2 3 4 5 6 7 8; do
        status_led_red || return 1
        sleep 0.07
    done
}

#---------------------------------------------------------------------------------------------
say "1. the session: the demo song at bar $downbeat_bar, Groovesmith on its track, an empty Drums track"
"$tool" demo-song "$out/demo-song.wav" | tee -a "$out/driver.log"
# "Wrote the demo song to ...: 120 seconds, 128 BPM, 4/4, 64 bars."
read -r bpm beats_per_bar <<<"$(sed -nE 's/.* ([0-9.]+) BPM, ([0-9]+)\/4,.*/\1 \2/p' "$out/driver.log" | tail -n 1)"
[ -n "$bpm" ] && [ -n "$beats_per_bar" ] || fail "the demo song's tempo and metre are not in the tool's report"
rate=$("$python" -c "import wave, sys; print(wave.open(sys.argv[1]).getframerate())" "$out/demo-song.wav")

# Ardour finds the bundle through VST3_PATH, once its scanner has indexed it.
ln -s "$bundle" "$VST3_PATH/Groovesmith.vst3"
LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$VST3_PATH/Groovesmith.vst3" ||
    fail "Ardour's VST3 scanner rejects the bundle"

# No first-run wizard, the Dummy backend at the song's rate started without the engine dialog.
mkdir -p "$XDG_CONFIG_HOME/ardour7"
touch "$XDG_CONFIG_HOME/ardour7/.a7"
cat >"$XDG_CONFIG_HOME/ardour7/config" <<EOF
<?xml version="1.0" encoding="UTF-8"?>
<Ardour>
  <Config>
    <Option name="hide-dummy-backend" value="0"/>
    <Option name="try-autostart-engine" value="1"/>
    <Option name="stop-at-session-end" value="1"/>
    <Option name="plugin-path-vst3" value="$VST3_PATH"/>
  </Config>
  <Extra>
    <AudioMIDISetup>
      <EngineStates>
        <State backend="None (Dummy)" driver="Normal Speed" device="Silence" input-device="" output-device="" sample-rate="$rate" buffer-size="1024" n-periods="0" input-latency="0" output-latency="0" lm-input="" lm-output="" active="1" use-buffered-io="0" midi-option="1 in, 1 out, Silence" lru="1">
          <MIDIDevices/>
        </State>
      </EngineStates>
    </AudioMIDISetup>
  </Extra>
</Ardour>
EOF

ardour7-lua "$here/make_session.lua" "$out/sessions" "$name" "$rate" "$bpm" "$beats_per_bar" >"$out/make-session.log" 2>&1 ||
    { cat "$out/make-session.log"; fail "ardour7-lua could not make the session"; }
grep "^made " "$out/make-session.log" | tee -a "$out/driver.log"
"$python" "$here/place_song.py" "$session" "$out/demo-song.wav" "$bpm" "$beats_per_bar" "$downbeat_bar" "$lead_in_beats" "$end_bar" |
    tee -a "$out/driver.log"

# As Ardour itself reads the session: the song's region starts the lead-in before the bar.
ardour7-lua "$here/session_report.lua" "$session" "$name" >"$out/session-before.txt" 2>&1 ||
    { cat "$out/session-before.txt"; fail "Ardour cannot read the session it was given"; }
grep -E "^(tempo|region) " "$out/session-before.txt" | tee -a "$out/driver.log"
expected_start="$((downbeat_bar - 1))|$((beats_per_bar - lead_in_beats + 1))|0"
grep -q "^tempo bpm=$bpm metre=$beats_per_bar/4$" "$out/session-before.txt" || fail "the session is not at $bpm BPM $beats_per_bar/4"
grep -q "^region track=Song .* start=$expected_start " "$out/session-before.txt" ||
    fail "the song's region does not start at $expected_start"
say "set up: $bpm BPM $beats_per_bar/4; the song's region starts at bar|beat $expected_start with $lead_in_beats beat of silence, so its first downbeat and first sound are on bar $downbeat_bar; the session ends at bar $end_bar"

#---------------------------------------------------------------------------------------------
say "2. Ardour's window on a display of its own"
# Tall enough for the plug-in's window under Ardour's.
Xvfb -displayfd 3 -screen 0 1600x1300x24 -nolisten tcp 3>"$out/display-number" 2>"$out/xvfb.log" &
xvfb_pid=$!
wait_for 10 "the X server" grep -q '[0-9]' "$out/display-number"
DISPLAY=":$(head -n 1 "$out/display-number")"
export DISPLAY
x_server_answers() { xdpyinfo >/dev/null 2>&1; }
wait_for 10 "the X server to answer" x_server_answers

# ARDOUR_FPU_FLAGS=95 keeps Ardour 7.3 out of its AVX-512 mixing code, which crashes here.
ARDOUR_FPU_FLAGS=95 ARDOUR_TRY_AUTOSTART_ENGINE=1 ardour -n -a "$session" >"$out/ardour.log" 2>&1 &
ardour_pid=$!
wait_for 60 "Ardour's window" window_exists "$name - Ardour"
ardour_window=$(window_id "$name - Ardour")
read -r main_x main_y main_w main_h <<<"$(geometry "$ardour_window")"
say "Ardour's window at $main_x,$main_y (${main_w}x$main_h)"
# The editor draws the song's waveform once its peak files are made.
song_visible() { "$python" "$here/find_on_screen.py" song-row "$out/screen.png" "$main_x" "$main_y" "$main_w" "$main_h" >"$out/song-row.txt" 2>/dev/null; }
screen_shows_song() { import -window root "$out/screen.png" && song_visible; }
wait_for 30 "the song's waveform in the editor" screen_shows_song
shot session-opened

#---------------------------------------------------------------------------------------------
say "3. the plug-in's window, opened from the Song strip in the mixer"
ardour_key alt+m
mixer_shows_plugin() {
    import -window root "$out/screen.png" &&
        "$python" "$here/find_on_screen.py" plugin-slot "$out/screen.png" "$main_x" "$main_y" "$main_w" "$main_h" >"$out/slot.txt" 2>/dev/null
}
wait_for 15 "the mixer with Groovesmith in the Song strip" mixer_shows_plugin
shot mixer
read -r slot_x slot_y <"$out/slot.txt"
plugin_title="Song: Groovesmith (by Korvane) [VST3]"
# A double-click on the strip's Groovesmith entry; a loaded machine may take two clicks apart.
double_click_opens_plugin() {
    xdotool mousemove "$slot_x" "$slot_y"
    sleep 0.3
    xdotool click --repeat 2 --delay 80 1
    local deadline=$((SECONDS + 10))
    until window_exists "$plugin_title"; do
        [ $SECONDS -lt $deadline ] || return 1
        sleep 0.2
    done
}
double_click_opens_plugin || double_click_opens_plugin || fail "double-clicking Groovesmith in the mixer strip did not open its window"
plugin_window=$(window_id "$plugin_title")
# A producer moves the window off the editor's tracks; here it goes under Ardour's window.
xdotool windowmove --sync "$plugin_window" 0 "$((main_y + main_h + 10))"
# Ardour's window holds the plug-in's own (JUCE's) window as a child, under Ardour's bar.
editor_window=$(xwininfo -tree -id "$plugin_window" | awk -v size="${kWidth}x$kHeight" '$0 ~ size "\\+" { print $1; exit }')
[ -n "$editor_window" ] || fail "no ${kWidth}x$kHeight plug-in view inside Ardour's plug-in window"
read -r editor_x editor_y _ _ <<<"$(geometry "$editor_window")"
read -r _ _ plugin_w plugin_h <<<"$(geometry "$plugin_window")"
say "plug-in window ${plugin_w}x$plugin_h, its view at $editor_x,$editor_y"
ardour_key alt+m
sleep 1
shot plugin-opened

#---------------------------------------------------------------------------------------------
say "4. SCAN AUDIO, the transport rolled from bar 1 to the session's end at bar $end_bar"
read -r scan_x scan_y <<<"$(box kScanButton)"
xdotool mousemove "$((editor_x + scan_x))" "$((editor_y + scan_y))"
sleep 0.2
xdotool click 1
sleep 0.5
ardour_key space
rolled_at=$SECONDS
# The plug-in hears the song's first sound the lead-in plus four bars after the roll.
wait_for 30 "the plug-in to hear the song" capturing
say "capturing, $((SECONDS - rolled_at)) s after the roll"
sleep 5
shot capturing
wait_for 180 "the transport to stop at the session's end (the capture WAV)" log_has "Temp WAV written:"
say "stopped, $((SECONDS - rolled_at)) s after the roll"
wait_for 90 "the generated MIDI file" log_has "Local audio analysis engine succeeded:"
generated=$(grep -F "Local audio analysis engine succeeded: midi=" "$plugin_log" | tail -n 1 | sed -E 's/.*midi=([^,]+),.*/\1/')
[ -s "$temp_folder/$generated" ] || fail "the generated MIDI file $generated is missing"
cp "$temp_folder/$generated" "$out/generated.mid"
grep -F "succeeded" "$plugin_log" | tail -n 1 | tee -a "$out/driver.log"
# Ardour says where its bars are, so the capture began on its bar line at or before the first sound.
start_bar=$(sed -nE 's/.*MIDI starts at bar ([0-9]+):.*/\1/p' "$plugin_log" | tail -n 1)
[ -n "$start_bar" ] || fail "the plug-in did not say at which of Ardour's bars its MIDI starts"
capture=$(grep -F "Local generation job queued: wav=" "$plugin_log" | tail -n 1 | sed -E 's/.*wav=([^,]+),.*/\1/')
cp "$temp_folder/$capture" "$out/capture.wav"
"$python" "$here/check_capture.py" "$out/capture.wav" "$bpm" "$beats_per_bar" "$start_bar" "$downbeat_bar" "$end_bar" |
    tee -a "$out/driver.log" || fail "the capture does not begin on bar $start_bar or does not end at bar $end_bar"
sleep 1
shot midi-ready

#---------------------------------------------------------------------------------------------
say "5. the drop target dragged onto the Drums track, near bar $downbeat_bar"
import -window root "$out/screen.png"
song_visible || fail "the song's waveform is no longer in the editor"
read -r song_left song_top song_bottom <"$out/song-row.txt"
# The Drums track is the next one down, as tall as the Song track.
drop_x=$((song_left + 4))
drop_y=$((song_bottom + (song_bottom - song_top) / 2 + 6))
read -r target_x target_y <<<"$(box kMidiDragTarget)"
from_x=$((editor_x + target_x)) from_y=$((editor_y + target_y))
xdotool mousemove "$from_x" "$from_y"
sleep 0.2
xdotool mousedown 1
sleep 0.2
for i in $(seq 0 12); do
    xdotool mousemove "$((from_x + 8 + (drop_x - from_x - 8) * i / 12))" "$((from_y + (drop_y - from_y) * i / 12))"
    sleep 0.05
done
log_has "MIDI drag prepared:" || fail "dragging the drop target did not start a drag"
# At rest over the track long enough for Ardour to accept before the release.
sleep 0.3
xdotool mousemove "$((drop_x + 1))" "$((drop_y + 1))"
sleep 0.5
shot dragging
xdotool mouseup 1
unsaved() { window_titled_like "*$name - Ardour"; }
wait_for 20 "Ardour to take the drop (the title's unsaved mark)" unsaved
sleep 1
shot dropped

say "6. the region moved to bar $start_bar, where the plug-in says its MIDI starts: the playhead there, Align Start"
# A click in the region's lower half selects it (the upper half of a track selects ranges).
xdotool mousemove "$((drop_x + 40))" "$((drop_y + 12))"
sleep 0.2
xdotool click 1
sleep 0.3
# Home puts the playhead on the session's start, the song region's start; the arrow keys move
# it a beat (the grid) at a time.
ardour_key Home
beats_to_go=$(((start_bar - downbeat_bar) * beats_per_bar + lead_in_beats))
key=Right
[ "$beats_to_go" -ge 0 ] || { key=Left; beats_to_go=$((-beats_to_go)); }
for _ in $(seq 1 "$beats_to_go"); do ardour_key "$key"; done
# Region > Position > Align Start moves the selected region's start to the edit point, which
# is the pointer until "2" (Edit Point: cycle) makes it the playhead.
ardour_key 2
ardour_key ctrl+alt+a
sleep 1
shot moved

say "7. Ctrl+S"
ardour_key ctrl+s
wait_for 20 "the session to be saved" window_exists "$name - Ardour"
shot saved
stop_process "$ardour_pid" 20
ardour_pid=""

#---------------------------------------------------------------------------------------------
say "8. the saved session against the plug-in's file"
ardour7-lua "$here/session_report.lua" "$session" "$name" >"$out/session-after.txt" 2>&1 ||
    { cat "$out/session-after.txt"; fail "Ardour cannot read the saved session"; }
grep -E "^(tempo|region) " "$out/session-after.txt" | tee -a "$out/driver.log"
"$python" "$here/check_drop.py" "$session" "$out/generated.mid" "$bpm" "$beats_per_bar" "$start_bar" "$downbeat_bar" |
    tee -a "$out/driver.log" || fail "the Drums track does not hold the plug-in's MIDI in time with the song"
say "PASS"
