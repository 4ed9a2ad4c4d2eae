#!/usr/bin/env bash
# The standalone application on a machine with no sound card (run under xvfb-run): it starts,
# shows its window with the tempo bar over the plug-in's editor, says in the title and on stderr
# that no audio device is open, and on SIGTERM quits cleanly with exit status 0, saving the
# plug-in state with the input unmuted.
#
#   check_standalone.sh <Groovesmith application> <artifacts folder>
set -euo pipefail
app=$(realpath "$1")
out=$2
rm -rf "$out"
mkdir -p "$out/home"
out=$(realpath "$out")
export HOME="$out/home"
# An empty ALSA configuration: no default device even where the machine has a sound card.
: >"$out/asound.conf"
export ALSA_CONFIG_PATH="$out/asound.conf"

"$app" >"$out/stdout.log" 2>"$out/stderr.log" &
pid=$!
trap 'kill -9 $pid 2>/dev/null || true' EXIT

fail() { echo "FAIL: $*"; cat "$out/stderr.log"; exit 1; }

window=""
for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --name '^Groovesmith' 2>/dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 $pid 2>/dev/null || fail "the application exited before showing its window"
    sleep 0.2
done
[ -n "$window" ] || fail "no Groovesmith window within 20 s"
sleep 1
import -window root "$out/window.png" 2>/dev/null || true

title=$(xdotool getwindowname "$window")
[[ "$title" == "Groovesmith - no audio device"* ]] || fail "the title does not say there is no audio device: '$title'"
grep -q "no audio device" "$out/stderr.log" || fail "stderr does not say there is no audio device"

# The editor is inside, under the 40-pixel tempo bar: the window is at least their size.
eval "$(xdotool getwindowgeometry --shell "$window")"
[ "$WIDTH" -ge 900 ] && [ "$HEIGHT" -ge 540 ] || fail "window is ${WIDTH}x${HEIGHT}, smaller than the editor and the tempo bar"

kill -TERM $pid
for _ in $(seq 50); do
    kill -0 $pid 2>/dev/null || break
    sleep 0.2
done
kill -0 $pid 2>/dev/null && fail "still running 10 s after SIGTERM"
status=0
wait $pid || status=$?
trap - EXIT
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
grep -q 'filterState' "$HOME/.config/Groovesmith.settings" || fail "the plug-in state was not saved on quitting"
# The application listens: its input is never muted (its output is silent instead).
grep -q 'name="shouldMuteInput" val="0"' "$HOME/.config/Groovesmith.settings" || fail "the audio input was saved as muted"
echo "Standalone OK: '$title', ${WIDTH}x${HEIGHT}, quit with status 0"
