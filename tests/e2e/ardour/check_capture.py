#!/usr/bin/python3
"""Checks the plug-in's capture WAV against the session it was captured in: it begins on the
bar line the plug-in names as its MIDI's bar 1 and ends where Ardour stopped, on the session's
end; the song's first sound (its first downbeat) lies where that bar line puts it. Prints how
far, in samples, the first sound lies from its bar line as the plug-in placed it.

The plug-in's bar should be the song's first downbeat bar. It may be the bar before when the
first sound, on the bar line, reaches the plug-in a little ahead of where Ardour says it is:
Ardour 7 reports its position in ticks of 1/1920 quarter note, and a sound that seems to lie
a fraction of a tick before the bar line belongs, for the plug-in, to the bar before.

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
    print(f"capture: bar {start_bar} to bar {end_bar}, {frames / rate:.3f} s; the song's first sound "
          f"{early:+.1f} samples before the bar {downbeat_bar} line as the plug-in placed it")

    if start_bar == downbeat_bar - 1 and 0 < early <= tick_samples + 1:
        print(f"note: the plug-in names bar {start_bar}, not the song's first downbeat bar {downbeat_bar}: "
              f"the first sound reached it {early:.1f} samples ahead of Ardour's position for it "
              f"(one of Ardour's ticks is {tick_samples:.1f} samples)")
    elif start_bar != downbeat_bar:
        problems.append(f"the plug-in names bar {start_bar}, the song's first downbeat is on bar {downbeat_bar}")
    elif abs(early) > 1:
        problems.append(f"the first sound lies {early:+.1f} samples off the bar {downbeat_bar} line")

    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
