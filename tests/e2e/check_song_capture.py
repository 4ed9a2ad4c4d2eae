#!/usr/bin/python3
"""Checks what the plug-in made when the host started the demo song mid-bar.

  check_song_capture.py beats <file.mid> <bpm> <beats per bar>
      The MIDI file, dropped on the bar it names, where the song's first sample lies on that
      bar line: its kick and snare fall on the song's own grid (the Ardour run's check).
  check_song_capture.py lead <on-bar capture.wav> <today's capture.wav> <lead samples>
      The capture that began on the host's bar line is the lead-in's silence followed by
      exactly the capture that begins where playback began, as the plug-in made it before.
"""
import sys
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent / "ardour"))
from check_drop import notes_of, timing_problems  # noqa: E402


def frames_of(path):
    with wave.open(str(path), "rb") as w:
        if w.getsampwidth() != 2:
            sys.exit(f"{path}: not a 16-bit capture")
        data = w.readframes(w.getnframes())
        return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data), 2 * w.getnchannels())]


def check_beats(midi, bpm, beats_per_bar):
    notes, tempi = notes_of(midi)
    problems = timing_problems(notes, 0.0, 0.0, 0.0, int(beats_per_bar), float(bpm))
    if tempi[:1] != [round(float(bpm), 3)]:
        problems.append(f"the file's tempo is {tempi}, not {bpm}")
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
