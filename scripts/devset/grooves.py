"""Builds the grooves development set: General MIDI songs from Debian's packages rendered
without their drums (channel 10 silenced), each with the kicks and snares its own drummer
plays, to measure how closely a drum part made for the song matches the one written for it.

    grooves.py OUT_DIR MANIFEST [--write]

Writes OUT_DIR/grooves/<id>.wav (44.1 kHz 16-bit stereo, sample 0 at the song's tick 0, as
sources.py renders) and <id>.drums.tsv (`seconds<TAB>kick|snare`, sorted, only within the
song's constant-tempo stretch). Without --write the rows found must match the committed
manifest. Re-running skips songs already rendered; their truth is read again each time.
"""

import math
import os
import struct
import subprocess
import sys
import time
from fractions import Fraction

import numpy as np

import devset
import manifests
import midifile
import sources
import verify

MSX = devset.MSX
BLUPI = "/usr/share/planetblupi/music/"
DOOM = "/usr/share/games/doom/"

# GM drum keys: bass drums; snares, with the hand clap that plays a snare's part.
KICK_KEYS = {35, 36}
SNARE_KEYS = {38, 39, 40}
DRUM_CHANNEL = 9

MIN_SECONDS = 55.0    # a constant tempo for about a minute at least
MAX_SECONDS = 180.0   # long songs (Planet Blupi's loop for ten minutes) are cut here
TAIL_SECONDS = 2.0    # the render runs on past the stretch so its last notes ring out
MIN_HITS = 20         # kicks, and snares, in the stretch
MIN_DRUM_BAR_SHARE = 0.5
QUIET_RMS = 10 ** (-50 / 20)  # below this the drumless render counts as silent
MAX_QUIET_WITH_DRUMS = 8.0    # seconds of drums over silence that make a song drum solo, not a groove

# id, package, source (a file, or WAD:LUMP for a music lump in a Doom WAD), style, options:
# grid_tick, where the song's bars start when its notes do not fall on tick 0's grid.
# Styles are read from each drum part (where the kick and snare fall, the cymbals, the
# tempo) and the band around it.
CATALOGUE = [
    ("grv-be-sharp", "openttd-openmsx", MSX + "be_sharp_bw_redfarn.mid", "funk", {}),
    ("grv-boogi-marabi", "openttd-openmsx", MSX + "boogi_marabi_redfarn.mid", "boogie", {}),
    ("grv-busy-schedule", "openttd-openmsx", MSX + "busy_schedule.mid", "shuffle", {}),
    ("grv-city-blues", "openttd-openmsx", MSX + "city_blues_redfarn.mid", "blues", {}),
    ("grv-flying-scotsman", "openttd-openmsx", MSX + "flying_scotsman.mid", "rock", {}),
    ("grv-harp-harmony", "openttd-openmsx", MSX + "harp_harmony.mid", "pop", {}),
    ("grv-keep-on-rolling", "openttd-openmsx", MSX + "keep_on_rolling.mid", "rock", {}),
    ("grv-modern-motion", "openttd-openmsx", MSX + "modern_motion.mid", "march", {}),
    ("grv-moo", "openttd-openmsx", MSX + "moo_redfarn.mid", "pop", {}),
    ("grv-mosey-along", "openttd-openmsx", MSX + "mosey_along_redfarn.mid", "country", {}),
    ("grv-no-work-song", "openttd-openmsx", MSX + "no_work_song_redfarn.mid", "swing", {}),
    ("grv-run-for-your-life", "openttd-openmsx", MSX + "run_for_your_life.mid", "rock", {}),
    ("grv-say-what", "openttd-openmsx", MSX + "say_what_redfarn.mid", "pop", {}),
    ("grv-slow-neasy", "openttd-openmsx", MSX + "slow_neasy_redfarn.mid", "rock", {}),
    ("grv-fast-route", "openttd-openmsx", MSX + "the_fast_route.mid", "shuffle", {}),
    ("grv-ttsong-iv", "openttd-openmsx", MSX + "ttsong_iv_imuh3.mid", "hip-hop", {}),
    ("grv-ultimate-run", "openttd-openmsx", MSX + "ultimate_run.mid", "rock", {}),

    # Planet Blupi's songs were played in by hand: every part, drums included, lies 19 or 20
    # ticks (of 192 to the quarter) after the written beat, all through. Their bars start at 20.
    ("grv-blupi-04", "planetblupi-music-midi", BLUPI + "music004.mid", "funk", {"grid_tick": 20}),
    ("grv-blupi-06", "planetblupi-music-midi", BLUPI + "music006.mid", "latin", {"grid_tick": 20}),
    ("grv-blupi-08", "planetblupi-music-midi", BLUPI + "music008.mid", "funk", {"grid_tick": 20}),
    ("grv-blupi-09", "planetblupi-music-midi", BLUPI + "music009.mid", "latin", {"grid_tick": 20}),

    ("grv-fd-e1m1", "freedoom", DOOM + "freedoom1.wad:D_E1M1", "metal", {}),
    ("grv-fd-e1m8", "freedoom", DOOM + "freedoom1.wad:D_E1M8", "waltz", {}),
    ("grv-fd-e3m4", "freedoom", DOOM + "freedoom1.wad:D_E3M4", "metal", {}),
    ("grv-fd-e2m8", "freedoom", DOOM + "freedoom1.wad:D_E2M8", "punk", {}),
    ("grv-fd-e3m9", "freedoom", DOOM + "freedoom1.wad:D_E3M9", "hip-hop", {}),
    ("grv-fd-betwee", "freedoom", DOOM + "freedoom2.wad:D_BETWEE", "dance", {}),
    ("grv-fd-count2", "freedoom", DOOM + "freedoom2.wad:D_COUNT2", "rock", {}),
    ("grv-fd-ddtblu", "freedoom", DOOM + "freedoom2.wad:D_DDTBLU", "rock", {}),
    ("grv-fd-evil", "freedoom", DOOM + "freedoom2.wad:D_EVIL", "metal", {}),
    ("grv-fd-runnin", "freedoom", DOOM + "freedoom2.wad:D_RUNNIN", "metal", {}),
    ("grv-fd-stalks", "freedoom", DOOM + "freedoom2.wad:D_STALKS", "rock", {}),
    ("grv-fd-stlks3", "freedoom", DOOM + "freedoom2.wad:D_STLKS3", "metal", {}),
    ("grv-fd-shawn3", "freedoom", DOOM + "freedoom2.wad:D_SHAWN3", "rock", {}),
]

HEADER = ("# bpm: quarter notes a minute, as a host reports it, whatever the metre; bars count from "
          "bar_line_seconds in the metre beats_per_bar/beat_unit; times in seconds of the drumless render\n")
COLUMNS = ["id", "package", "source", "style", "bpm", "beats_per_bar", "beat_unit", "bar_line_seconds", "seconds",
           "first_sound_seconds", "kicks", "snares", "drum_bars", "bars", "split"]


def wad_lump(path, name):
    """One lump of a Doom WAD: a 12-byte header (magic, lump count, directory offset) and a
    directory of 16-byte entries (offset, size, name padded with NULs to 8 bytes)."""
    with open(path, "rb") as handle:
        data = handle.read()
    magic, count, directory = struct.unpack("<4sii", data[:12])
    if magic not in (b"IWAD", b"PWAD"):
        raise ValueError("not a WAD: " + path)
    for index in range(count):
        offset, size, raw = struct.unpack("<ii8s", data[directory + 16 * index:directory + 16 * index + 16])
        if raw.rstrip(b"\0").decode("ascii") == name:
            return data[offset:offset + size]
    raise ValueError("no lump %s in %s" % (name, path))


def source_midi(source, raw_dir, song_id):
    """The song's MIDI file: the source itself, or its lump copied out of the WAD."""
    if ":" not in source:
        return source
    wad, lump = source.split(":")
    body = wad_lump(wad, lump)
    if body[:4] != b"MThd":
        raise ValueError("lump %s is not a MIDI file" % lump)
    path = os.path.join(raw_dir, song_id + ".source.mid")
    with open(path, "wb") as handle:
        handle.write(body)
    return path


def grid(song):
    """The song's constant stretch from tick 0: (end tick, microseconds per quarter,
    numerator, denominator, ticks to the beat, beats to the bar). The metre is the signature stated at the start,
    or, where none is, midifile.metre's reading of the notes (4/4, or 12/8 if they group in
    threes of eighths)."""
    end_tick, tempo, _, _ = midifile.constant_stretch_ticks(song)
    if any(value != tempo for tick, value in song.tempos if tick < end_tick):
        raise ValueError("tempo changes before the first note")
    beat_ticks, beats_per_bar = midifile.metre(song)
    quarter = Fraction(song.ticks_per_quarter)
    if beat_ticks == quarter * 3 / 2:
        numerator, denominator = 3 * beats_per_bar, 8
    else:
        numerator, denominator = beats_per_bar, int(quarter * 4 / beat_ticks)
    signatures = [(num, den) for tick, num, den in song.signatures if tick < end_tick]
    if any(signature != signatures[0] for signature in signatures):
        raise ValueError("metre changes before the first note")
    return end_tick, tempo, numerator, denominator, beat_ticks, beats_per_bar


def drum_hits(song, end_tick, seconds):
    """The kicks and snares of channel 10 within the stretch: (seconds, kind), sorted, one per
    kind and tick (two bass drum keys struck together are one kick)."""
    hits = set()
    for tick, channel, key, _ in song.notes:
        if channel != DRUM_CHANNEL or tick > end_tick:
            continue
        kind = "kick" if key in KICK_KEYS else "snare" if key in SNARE_KEYS else None
        if kind:
            hits.add((tick, kind))
    timed = sorted((midifile.tick_seconds(song, tick), kind) for tick, kind in hits)
    return [(at, kind) for at, kind in timed if at <= seconds + 1e-9]


def quiet_under_drums(wav, hits, seconds):
    """The longest run, in seconds, over which the drumless render is silent while the drums
    play (a hit at least every 2 s)."""
    samples, rate = verify.read_wav_mono(wav)
    window = rate // 2
    count = min(len(samples), int(seconds * rate)) // window
    rms = np.sqrt((samples[:count * window].reshape(count, window) ** 2).mean(axis=1))
    hit_windows = np.zeros(count, dtype=bool)
    for at, _ in hits:
        index = int(at * rate) // window
        hit_windows[max(0, index - 3):min(count, index + 4)] = True
    longest = run = 0
    for quiet, drums in zip(rms < QUIET_RMS, hit_windows):
        run = run + 1 if quiet and drums else 0
        longest = max(longest, run)
    return longest * window / rate


def build(entry, out_dir):
    """Renders the song when it is not yet rendered, writes its drum part and returns its
    manifest row (split left out), or raises ValueError with the reason it is left out."""
    song_id, package, source, style, options = entry
    raw_dir = os.path.join(out_dir, "raw")
    midi = source_midi(source, raw_dir, song_id)
    song = midifile.read_midi(midi)
    end_tick, tempo, numerator, denominator, beat_ticks, beats_per_bar = grid(song)
    seconds = min(midifile.tick_seconds(song, end_tick), MAX_SECONDS)
    if seconds < MIN_SECONDS:
        raise ValueError("only %.1f s at one tempo" % seconds)
    hits = drum_hits(song, end_tick, seconds)

    wav = os.path.join(out_dir, song_id + ".wav")
    if not os.path.exists(wav):
        # The drums silenced, and every note past the render's end: a ten-minute loop renders
        # only what is kept.
        drumless = os.path.join(raw_dir, song_id + ".mid")
        last = seconds + TAIL_SECONDS
        keep = lambda channel, tick: channel != DRUM_CHANNEL and midifile.tick_seconds(song, tick) < last
        midifile.silence_notes(midi, drumless, keep)
        raw_wav = os.path.join(raw_dir, song_id + ".wav")
        sources.render_midi(drumless, raw_wav)
        rendered = float(subprocess.check_output(["soxi", "-D", raw_wav]).decode())
        devset.finish_song(raw_wav, wav, 0.0, min(rendered, last))
        os.remove(raw_wav)

    samples, rate = verify.read_wav_mono(wav)
    first_sound = verify.first_sound_seconds(samples, rate)
    if first_sound is None:
        raise ValueError("the drumless render is silent")
    beat_seconds = float(beat_ticks) * tempo / 1e6 / song.ticks_per_quarter
    bar_seconds = beat_seconds * beats_per_bar
    # The last bar line at or before the first sound; as in the beat set, a sound up to 20 ms
    # early still starts on the line (fluidsynth starts a note on its 64-sample block).
    origin = midifile.tick_seconds(song, options.get("grid_tick", 0))
    bar_line = origin + math.floor((first_sound + 0.02 - origin) / bar_seconds) * bar_seconds
    bars = int((seconds - bar_line) / bar_seconds + 1e-6)
    drum_bars = len({int((at - bar_line) / bar_seconds + 1e-9) for at, _ in hits} & set(range(bars)))
    kicks = sum(1 for _, kind in hits if kind == "kick")
    snares = len(hits) - kicks

    with open(os.path.join(out_dir, song_id + ".drums.tsv"), "w") as handle:
        handle.write("".join("%.4f\t%s\n" % hit for hit in hits))

    if kicks < MIN_HITS or snares < MIN_HITS:
        raise ValueError("%d kicks and %d snares: no groove of both" % (kicks, snares))
    if drum_bars < MIN_DRUM_BAR_SHARE * bars:
        raise ValueError("kick or snare in only %d of %d bars" % (drum_bars, bars))
    quiet = quiet_under_drums(wav, hits, seconds)
    if quiet > MAX_QUIET_WITH_DRUMS:
        raise ValueError("%.1f s of drums over a silent band" % quiet)
    # The render must keep the source's time: the band's onsets gather on the true beats, and
    # more than at a tempo 1% off. Without its drums a band (sustained distorted guitars,
    # pads) stands out far less on its beats than a whole song does, hence the lower bar
    # than the beat set's.
    first_beat = devset.first_on_grid(bar_line, beat_seconds, first_sound)
    evidence = verify.check_beats(wav, 60.0 / beat_seconds, first_beat, bar_line, beats_per_bar)
    if not (evidence["on_beat"] >= 0.6 * evidence["peak"] and evidence["on_beat"] >= 1.1 * evidence["detuned_peak"]):
        raise ValueError("the band's onsets do not follow the tempo: %s" % evidence)
    return [song_id, package, source, style, "%.4f" % (60e6 / tempo), str(numerator), str(denominator),
            "%.4f" % bar_line, "%.4f" % seconds, "%.4f" % first_sound, str(kicks), str(snares), str(drum_bars), str(bars)]


def splits(catalogue):
    """Tuning or testing for each song. Songs of one package and style stay together (one
    composer's drummer is not heard in both halves); within each style its groups go, in
    order, to whichever half has fewer songs so far, so both halves hold most styles."""
    groups = {}
    for song_id, package, _, style, _ in catalogue:
        groups.setdefault((style, package), []).append(song_id)
    sizes = {"tuning": 0, "testing": 0}
    split = {}
    for key in sorted(groups):
        half = min(("tuning", "testing"), key=lambda name: (sizes[name], name != "tuning"))
        for song_id in groups[key]:
            split[song_id] = half
        sizes[half] += len(groups[key])
    return split


def main():
    out_dir, manifest = os.path.join(sys.argv[1], "grooves"), sys.argv[2]
    write = "--write" in sys.argv
    os.makedirs(os.path.join(out_dir, "raw"), exist_ok=True)
    split = splits(CATALOGUE)
    rows = []
    for entry in CATALOGUE:
        began = time.time()
        try:
            row = build(entry, out_dir)
        except (ValueError, subprocess.CalledProcessError) as error:
            print("%-24s dropped: %s" % (entry[0], error), flush=True)
            for name in (entry[0] + ".wav", entry[0] + ".drums.tsv"):
                if os.path.exists(os.path.join(out_dir, name)):
                    os.remove(os.path.join(out_dir, name))
            continue
        rows.append(row + [split[entry[0]]])
        print("%-24s %s  (%.1f s)" % (entry[0], " ".join(rows[-1][4:]), time.time() - began), flush=True)
    text = HEADER + "\t".join(COLUMNS) + "\n" + "".join("\t".join(row) + "\n" for row in rows)
    return manifests.settle(manifest, text, write,
                            "the grooves found differ from %s (run with --write to accept them):" % manifest,
                            "wrote %s: %d songs" % (manifest, len(rows)),
                            "%d songs match %s" % (len(rows), manifest))


if __name__ == "__main__":
    sys.exit(main())
