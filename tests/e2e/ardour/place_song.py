#!/usr/bin/env python3
"""Puts the song on the Song track of a session made by make_session.lua, as Ardour's own
import would leave it: one mono file a channel in the session's audio folder, a whole-file
region over them and a region on the track's playlist. The session's range runs from the
region's start to a given bar line, where Ardour stops the transport by itself (with its
stop-at-session-end option).

The song file is given a lead-in of silence, whole beats long, so that the region starts that
many beats before the bar its first downbeat lands on: the song's first sound falls exactly on
that bar line. Prints the region's start and the first downbeat in seconds.

  place_song.py <session folder> <song.wav> <bpm> <beats per bar> <downbeat bar> <lead-in beats> <end bar>
"""
import sys
import wave
import xml.etree.ElementTree as ElementTree
from pathlib import Path

# Ardour 7 keeps session times in superclock ticks: "a<ticks>" for a time on the audio clock.
SUPERCLOCKS_PER_SECOND = 282240000


def write_channels(song, lead_in_frames, folder):
    """Writes each channel of the 16-bit song as a mono file behind the lead-in; returns the
    files' names, the sample rate and the length in frames."""
    with wave.open(str(song)) as source:
        if source.getsampwidth() != 2:
            sys.exit(f"{song}: not a 16-bit file")
        channels, rate, frames = source.getnchannels(), source.getframerate(), source.getnframes()
        data = source.readframes(frames)
    names = []
    for channel in range(channels):
        samples = memoryview(data).cast("h")[channel::channels].tobytes()
        name = f"{song.stem}%{'LR'[channel] if channels == 2 else channel + 1}.wav"
        with wave.open(str(folder / name), "wb") as mono:
            mono.setnchannels(1)
            mono.setsampwidth(2)
            mono.setframerate(rate)
            mono.writeframes(bytes(2 * lead_in_frames) + samples)
        names.append(name)
    return names, rate, lead_in_frames + frames


def main(session_folder, song, bpm, beats_per_bar, downbeat_bar, lead_in_beats, end_bar):
    session_folder, song = Path(session_folder), Path(song)
    bpm, beats_per_bar = float(bpm), int(beats_per_bar)
    downbeat_bar, lead_in_beats, end_bar = int(downbeat_bar), int(lead_in_beats), int(end_bar)
    session_file = next(session_folder.glob("*.ardour"))
    tree = ElementTree.parse(session_file)
    root = tree.getroot()
    rate = int(root.get("sample-rate"))

    with wave.open(str(song)) as source:
        if source.getframerate() != rate:
            sys.exit(f"{song} is at {source.getframerate()} Hz, the session at {rate} Hz")

    # The lead-in is rounded to whole samples; the region is placed so that its end, the
    # song's first sample, lands exactly on the bar line (a superclock tick is a whole number
    # of samples at every common rate).
    beat_seconds = 60.0 / bpm
    lead_in_frames = round(lead_in_beats * beat_seconds * rate)
    downbeat_ticks = round((downbeat_bar - 1) * beats_per_bar * beat_seconds * SUPERCLOCKS_PER_SECOND)
    end_ticks = round((end_bar - 1) * beats_per_bar * beat_seconds * SUPERCLOCKS_PER_SECOND)
    ticks_per_frame = SUPERCLOCKS_PER_SECOND // rate
    if ticks_per_frame * rate != SUPERCLOCKS_PER_SECOND:
        sys.exit(f"{rate} Hz is not a whole number of superclock ticks a sample")
    position_ticks = downbeat_ticks - lead_in_frames * ticks_per_frame

    folder = session_folder / "interchange" / session_folder.name / "audiofiles"
    names, _, frames = write_channels(song, lead_in_frames, folder)
    length = f"a{frames * ticks_per_frame}"

    next_id = int(root.get("id-counter"))

    def new_id():
        nonlocal next_id
        next_id += 1
        return str(next_id)

    sources = root.find("Sources")
    source_ids = []
    for name in names:
        source_ids.append(new_id())
        ElementTree.SubElement(sources, "Source", {"name": name, "take-id": "", "type": "audio", "flags": "",
                                                   "id": source_ids[-1], "natural-position": "a0", "channel": "0",
                                                   "origin": "", "gain": "1"})

    def region(name, region_id, whole_file, position):
        attributes = {"name": name, "muted": "0", "opaque": "1", "locked": "0", "video-locked": "0",
                      "automatic": "0", "whole-file": whole_file, "import": "0", "external": "1",
                      "sync-marked": "0", "left-of-split": "0", "right-of-split": "0", "hidden": "0",
                      "position-locked": "0", "valid-transients": "0", "start": "a0",
                      "length": f"{length}@a{position}", "sync-position": "a0", "ancestral-start": "a0",
                      "ancestral-length": "a0@a0", "stretch": "1", "shift": "1", "layering-index": "0",
                      "tags": "", "contents": "0", "envelope-active": "0", "default-fade-in": "0",
                      "default-fade-out": "0", "fade-in-active": "1", "fade-out-active": "1",
                      "scale-amplitude": "1", "id": region_id, "type": "audio", "first-edit": "nothing",
                      "channels": str(len(names))}
        for channel, source_id in enumerate(source_ids):
            attributes[f"source-{channel}"] = source_id
            attributes[f"master-source-{channel}"] = source_id
        return attributes

    ElementTree.SubElement(root.find("Regions"), "Region", region(song.stem, new_id(), "1", 0))
    playlist = root.find("Playlists/Playlist[@name='Song']")
    if playlist is None:
        sys.exit(f"{session_file} has no Song playlist")
    ElementTree.SubElement(playlist, "Region", region(f"{song.stem}.1", new_id(), "0", position_ticks))

    ElementTree.SubElement(root.find("Locations"), "Location", {
        "id": new_id(), "name": "session", "start": f"a{position_ticks}", "end": f"a{end_ticks}",
        "flags": "IsSessionRange", "locked": "0", "timestamp": "0", "cue": "0"})

    root.set("id-counter", str(next_id + 1))
    tree.write(session_file, encoding="UTF-8", xml_declaration=True)
    print(f"region_start={position_ticks / SUPERCLOCKS_PER_SECOND:.6f} "
          f"downbeat={downbeat_ticks / SUPERCLOCKS_PER_SECOND:.6f} lead_in_frames={lead_in_frames} "
          f"session_end={end_ticks / SUPERCLOCKS_PER_SECOND:.6f}")


if __name__ == "__main__":
    if len(sys.argv) != 8:
        sys.exit(__doc__)
    main(*sys.argv[1:])
