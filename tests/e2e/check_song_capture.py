#!/usr/bin/python3
"""Checks what the plug-in made when the host started the demo song mid-bar.

  check_song_capture.py beats <file.mid> <bpm> <beats per bar>
      The MIDI file, dropped on the bar it names, where the song's first sample lies on that
      bar line: its kick and snare fall on the song's own grid.
  check_song_capture.py lead <on-bar capture.wav> <today's capture.wav> <lead samples>
      The capture that began on the host's bar line is the lead-in's silence followed by
      exactly the capture that begins where playback began, as the plug-in made it before.
"""
import sys
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "ardour"))
from collections import Counter  # noqa: E402

from check_drop import KICKS, SNARES, TOLERANCE_SECONDS, notes_of  # noqa: E402


def frames_of(path):
    with wave.open(str(path), "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not a 16-bit capture")
        data = w.readframes(w.getnframes())
        return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2 * w.getnchannels())]


def check_beats(midi, bpm, beats_per_bar):
    """The kick and snare against the song's grid, the file's first tick on the song's first
    sample. The patterns vary with what the capture heard, so this asks what holds for any of
    them and fails for a file shifted by part of a beat or by whole beats: every hit within a
    few milliseconds of a 32nd note, more kicks on the beat than on any other 16th, and no beat
    of the bar with more kicks than the first."""
    notes, tempi = notes_of(midi)
    bpm, beats_per_bar = float(bpm), int(beats_per_bar)
    beat_seconds = 60 / bpm
    problems = []
    if tempi[:1] != [round(bpm, 3)]:
        problems.append(f"the file's tempo is {tempi}, not {bpm}")

    def off(beat, division):
        return abs(beat * division - round(beat * division)) / division * beat_seconds

    hits = [n[0] for n in notes if n[1] in KICKS | SNARES]
    kicks = [n[0] for n in notes if n[1] in KICKS]
    if not kicks:
        return problems + ["the MIDI has no kick"]
    loose = [b for b in hits if off(b, 8) > TOLERANCE_SECONDS]
    if loose:
        problems.append(f"{len(loose)} kick or snare notes lie off the song's 32nd notes, the first at beat {loose[0]:.4f}")
    sixteenths = Counter(round(b * 4) % 4 for b in kicks if off(b, 4) <= TOLERANCE_SECONDS)
    if any(sixteenths[phase] >= sixteenths[0] for phase in (1, 2, 3)):
        problems.append(f"the kicks are not mostly on the song's beats: per 16th of the beat {dict(sorted(sixteenths.items()))}")
    per_beat = Counter(round(b) % beats_per_bar for b in kicks if off(b, 1) <= TOLERANCE_SECONDS)
    if per_beat and per_beat[0] < max(per_beat.values()):
        problems.append(f"the bar's first beat carries fewer kicks than another: {dict(sorted(per_beat.items()))}")
    print(f"timing: {len(hits)} kick and snare notes on the song's 32nd notes, kicks per 16th of the beat "
          f"{dict(sorted(sixteenths.items()))}, per beat of the bar {dict(sorted(per_beat.items()))}")
    return problems


def check_lead(on_bar, today, lead):
    lead = int(lead)
    with_lead, without = frames_of(on_bar), frames_of(today)
    problems = []
    if any(with_lead[:lead]):
        problems.append("the lead-in the host never played is not silent")
    common = min(len(with_lead) - lead, len(without))
    if common < 48000:
        problems.append(f"the captures share only {common} samples")
    elif with_lead[lead:lead + common] != without[:common]:
        first = next(i for i in range(common) if with_lead[lead + i] != without[i])
        problems.append(f"after the lead-in the captures differ from sample {first} of today's")
    print(f"lead-in {lead} silent samples, then {common} samples equal to today's capture")
    return problems


if __name__ == "__main__":
    kind, *arguments = sys.argv[1:]
    found = check_beats(*arguments) if kind == "beats" else check_lead(*arguments)
    for problem in found:
        print(problem)
    sys.exit(1 if found else 0)
