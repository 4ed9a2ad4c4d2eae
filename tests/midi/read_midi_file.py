#!/usr/bin/env python3
"""Reads a MIDI file with mido, a reader that shares no code with JUCE, and
prints what a host would see as JSON: file type, tracks, resolution, tempo,
metre (with its clocks per click and thirty-seconds per quarter) and every drum note with its absolute start and end tick."""
import json
import sys

import mido


def main(path):
    midi = mido.MidiFile(path)  # raises on a malformed file
    summary = {
        "type": midi.type,
        "tracks": len(midi.tracks),
        "ticksPerBeat": midi.ticks_per_beat,
        "tempos": [],
        "timeSignatures": [],
        "notes": [],
        "channels": [],
        "unmatched": 0,
        "trackEndsWithEndOfTrack": all(t and t[-1].type == "end_of_track" for t in midi.tracks),
    }

    open_notes = {}
    for track in midi.tracks:
        tick = 0
        for message in track:
            tick += message.time
            if message.type == "set_tempo":
                summary["tempos"].append([tick, message.tempo])
            elif message.type == "time_signature":
                summary["timeSignatures"].append(
                    [tick, message.numerator, message.denominator, message.clocks_per_click, message.notated_32nd_notes_per_beat])
            elif message.type in ("note_on", "note_off"):
                summary["channels"].append(message.channel + 1)
                if message.type == "note_on" and message.velocity > 0:
                    open_notes.setdefault(message.note, []).append((tick, message.velocity))
                elif open_notes.get(message.note):
                    start, velocity = open_notes[message.note].pop(0)
                    summary["notes"].append([message.note, velocity, start, tick])
                else:
                    summary["unmatched"] += 1

    summary["unmatched"] += sum(len(starts) for starts in open_notes.values())
    summary["notes"].sort()
    summary["channels"] = sorted(set(summary["channels"]))
    print(json.dumps(summary))


if __name__ == "__main__":
    main(sys.argv[1])
