#!/usr/bin/python3
"""Checks the plug-in's capture WAV against the session it was captured in: it begins on the
bar line the plug-in names as its MIDI's bar 1 and ends where Ardour stopped, on the session's
end; the song's first sound (its first downbeat) lies where that bar line puts it. Prints how
far, in samples, the first sound lies from its bar line as the plug-in placed it.

The plug-in must name the song's first downbeat bar. The position Ardour 7 reports to it is
off by a few samples, one way or the other from run to run (Ardour keeps musical time in ticks
of 1/1920 quarter note, about 11 samples at 128 BPM and 44.1 kHz), so the first sound, exactly
on the bar line, may seem to lie a little before or after it: within a tick is on it.

  check_capture.py <capture.wav> <bpm> <beats per bar> <MIDI start bar> <downbeat bar> <end bar>
"""
import array
import sys
import wave

AUDIBLE = 0.0005  # the plug-in's capture threshold
ARDOUR_TICK_QUARTERS = 1 / 1920


def main(path, bpm, beats_per_bar, start_bar, downbeat_bar, end_bar):
    bpm, beats_per_bar = float(bpm), int(beats_per_bar)
    start_bar, downbeat_bar, end_bar = int(start_bar), int(downbeat_bar), int(end_bar)
    with wave.open(path) as capture:
        rate, frames, width = capture.getframerate(), capture.getnframes(), capture.getsampwidth()
        if width != 2 or capture.getnchannels() != 1:
            sys.exit(f"{path}: not the plug-in's mono 16-bit capture")
        samples = array.array("h", capture.readframes(frames))

    bar_samples = 60 / bpm * beats_per_bar * rate
    problems = []

    expected_frames = (end_bar - start_bar) * bar_samples
    # The capture ends with the block in which Ardour stopped.
    if abs(frames - expected_frames) > 2048:
        problems.append(f"the capture holds {frames} samples, not the {expected_frames:.1f} from bar {start_bar} to bar {end_bar}")

    first = next((i for i, v in enumerate(samples) if abs(v) > AUDIBLE * 32768), None)
    if first is None:
        sys.exit(f"{path} is silent")
    downbeat = (downbeat_bar - start_bar) * bar_samples
    early = downbeat - first
    tick_samples = ARDOUR_TICK_QUARTERS * 60 / bpm * rate
    side = "before" if early > 0 else "after"
    print(f"capture: bar {start_bar} to bar {end_bar}, {frames / rate:.3f} s; the song's first sound "
          f"{abs(early):.1f} samples {side} the bar {downbeat_bar} line as the plug-in placed it")

    if abs(early) > tick_samples + 1:
        problems.append(f"the first sound lies {early:+.1f} samples off the bar {downbeat_bar} line, "
                        f"more than one of Ardour's ticks ({tick_samples:.1f} samples)")
    if start_bar != downbeat_bar:
        problems.append(f"the plug-in names bar {start_bar}, the song's first downbeat is on bar {downbeat_bar}")

    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
