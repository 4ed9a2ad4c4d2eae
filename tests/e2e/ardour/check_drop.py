#!/usr/bin/python3
"""Checks a saved Ardour session against the MIDI file the plug-in wrote: the Drums track holds
one region over a copy of that file in the session's MIDI folder, named for the bar the MIDI
starts at, with every note of the plug-in's file (same beats, pitches and velocities) on the
drum channel; the session's tempo map is still the one tempo and metre it was made with.
With the region on that bar, the kick and snare fall on the song's grid, counted from its
first downbeat: every one within a few milliseconds of a 32nd note, most kicks on a beat, and
no beat of the bar with more kicks than the first. Prints where the region lies and what tempo
the file and the session have.

  check_drop.py <session folder> <plug-in's file.mid> <bpm> <beats per bar> <MIDI start bar> <downbeat bar>
"""
import sys
import xml.etree.ElementTree as ElementTree
from collections import Counter
from pathlib import Path

import mido

SUPERCLOCKS_PER_SECOND = 282240000  # Ardour 7's "a" times
TICKS_PER_BEAT = 1920  # Ardour 7's "b" times
DRUM_CHANNEL = 9  # channel 10, counted from 0
KICKS, SNARES = {35, 36}, {37, 38, 40}
TOLERANCE_SECONDS = 0.005


def notes_of(path):
    """The file's notes as (beat, pitch, channel, velocity), in order, and its tempi in BPM."""
    midi = mido.MidiFile(path)
    notes, tempi = [], []
    for track in midi.tracks:
        ticks = 0
        for message in track:
            ticks += message.time
            if message.type == "note_on" and message.velocity > 0:
                notes.append((ticks / midi.ticks_per_beat, message.note, message.channel, message.velocity))
            elif message.type == "set_tempo":
                tempi.append(round(mido.tempo2bpm(message.tempo), 3))
    return sorted(notes), tempi


def seconds_of(time, bpm):
    """A session time ("a<superclocks>" or "b<ticks>") in seconds, under one constant tempo."""
    if time.startswith("a"):
        return int(time[1:]) / SUPERCLOCKS_PER_SECOND
    return int(time[1:]) / TICKS_PER_BEAT * 60 / bpm


def timing_problems(notes, region_beat, offset_beats, downbeat_beat, beats_per_bar, bpm):
    """The kick and snare against the song's grid, the region placed at region_beat."""
    problems = []
    beat_seconds = 60 / bpm

    def song_beat(note):
        return region_beat + note[0] - offset_beats - downbeat_beat

    def off(position, division):
        return abs(position * division - round(position * division)) / division * beat_seconds

    hits = [n for n in notes if n[1] in KICKS | SNARES]
    loose = [n for n in hits if off(song_beat(n), 8) > TOLERANCE_SECONDS]
    if loose:
        problems.append(f"{len(loose)} kick or snare notes lie off the song's 32nd notes, the first at song "
                        f"beat {song_beat(loose[0]):.4f}")
    kicks = [song_beat(n) for n in notes if n[1] in KICKS]
    if not kicks:
        return ["the MIDI has no kick"]
    on_beat = [b for b in kicks if off(b, 1) <= TOLERANCE_SECONDS]
    if len(on_beat) < 0.75 * len(kicks):
        problems.append(f"only {len(on_beat)} of {len(kicks)} kicks are on the song's beats")
    per_beat = Counter(round(b) % beats_per_bar for b in on_beat)
    if per_beat and per_beat[0] < max(per_beat.values()):
        problems.append(f"the song's first beats carry fewer kicks than another beat of the bar: {dict(per_beat)}")
    print(f"timing: {len(hits)} kick and snare notes on the song's grid, {len(on_beat)} of {len(kicks)} kicks on "
          f"its beats, kicks per beat of the bar {dict(sorted(per_beat.items()))}")
    return problems


def main(session_folder, plugin_file, bpm, beats_per_bar, start_bar, downbeat_bar):
    session_folder, bpm, beats_per_bar = Path(session_folder), float(bpm), int(beats_per_bar)
    start_bar, downbeat_bar = int(start_bar), int(downbeat_bar)
    root = ElementTree.parse(next(session_folder.glob("*.ardour"))).getroot()
    problems = []

    tempos = root.findall("TempoMap/Tempos/Tempo")
    meters = root.findall("TempoMap/Meters/Meter")
    session_tempi = [float(t.get("npm")) for t in tempos]
    if session_tempi != [bpm] or [m.get("divisions-per-bar") for m in meters] != [str(beats_per_bar)]:
        problems.append(f"the tempo map changed: tempi {session_tempi}, metres "
                        f"{[m.get('divisions-per-bar') for m in meters]}")

    regions = root.findall("Playlists/Playlist[@name='Drums']/Region")
    if len(regions) != 1:
        sys.exit(f"the Drums track holds {len(regions)} regions, not one")
    region = regions[0]
    sources = {s.get("id"): s for s in root.findall("Sources/Source")}
    source = sources[region.get("source-0")]
    copy = session_folder / "interchange" / session_folder.name / "midifiles" / source.get("name")
    if not copy.is_file():
        sys.exit(f"the region's file {copy} is not in the session's MIDI folder")

    length, position = region.get("length").split("@")
    start_seconds = seconds_of(position, bpm)
    # To the microbeat: Ardour puts a region on a whole sample, a hair off a bar line between samples.
    beats = round(start_seconds * bpm / 60, 6)
    bar, beat = int(beats // beats_per_bar) + 1, beats % beats_per_bar + 1
    offset_beats = seconds_of(region.get("start"), bpm) * bpm / 60
    length_beats = seconds_of(length, bpm) * bpm / 60

    expected, file_tempi = notes_of(plugin_file)
    imported, _ = notes_of(copy)
    heard = [n for n in imported if offset_beats <= n[0] < offset_beats + length_beats]

    if len(heard) != len(expected):
        problems.append(f"the region plays {len(heard)} notes, the plug-in's file has {len(expected)}")
    if Counter(n[1] for n in heard) != Counter(n[1] for n in expected):
        problems.append("the region's pitches differ from the plug-in's file")
    if any(n[2] != DRUM_CHANNEL for n in heard + expected):
        problems.append("a note is off the drum channel (10)")
    # Ardour keeps its own finer resolution, so a beat may move by less than a tick of the file.
    moved = [(a, b) for a, b in zip(heard, expected)
             if abs(a[0] - offset_beats - b[0]) > 1 / 960 or a[1:] != b[1:]]
    if moved:
        problems.append(f"{len(moved)} notes differ, the first: {moved[0][0]} instead of {moved[0][1]}")

    if f"_bar{start_bar}" not in region.get("name"):
        problems.append(f"the region's name {region.get('name')} does not say bar {start_bar}")
    start_beat = (start_bar - 1) * beats_per_bar
    if abs(beats - start_beat) * 60 / bpm > 1 / 44100:
        problems.append(f"the region is not on bar {start_bar}")

    pitches = ", ".join(f"{pitch}: {count}" for pitch, count in sorted(Counter(n[1] for n in expected).items()))
    print(f"drop: region {region.get('name')} at bar {bar} beat {beat:.3f} ({start_seconds:.3f} s), "
          f"{len(heard)} of {len(expected)} notes, channel 10, pitches {{{pitches}}}, copied to {copy.name}")
    print(f"tempo: the file says {file_tempi or 'nothing'} BPM; the session keeps {session_tempi} BPM, "
          f"{beats_per_bar}/4")
    problems += timing_problems(heard, beats, offset_beats, (downbeat_bar - 1) * beats_per_bar, beats_per_bar, bpm)
    if problems:
        sys.exit("\n".join(problems))


if __name__ == "__main__":
    if len(sys.argv) != 7:
        sys.exit(__doc__)
    main(*sys.argv[1:])
