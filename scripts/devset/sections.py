"""Builds the sections development set: songs whose arrangement their source states, each
with the bars where the set of playing instruments changes (see arrangement.py), rendered
and checked like the beat-tracking set, and written to (or checked against) the manifest.

    sections.py OUT_DIR MANIFEST [--write]

Songs of the beat-tracking set keep their id and their file; the others are rendered beside
them. Bars count from the song's first bar line at or after its first sound (the bar a host
would start from), in the song's true tempo and metre.
"""

import os
import subprocess
import sys
import time

import arrangement
import devset
import manifests
import midifile
import sources
import verify

MOD = devset.MOD
MSX = devset.MSX
H2 = devset.H2

# Songs of the beat set used here too: those with a constant grid and three or more changes.
FROM_BEAT_SET = [
    "h2-diddley", "h2-georgyporgy", "h2-tr808", "mod-ermigen", "mod-intro1", "mod-kollaps-tron", "mod-satisfy",
    "mod-rafkill-song2", "mod-heroes05", "mod-pekka-song12", "mod-big-march", "mod-pingus6", "midi-busy-schedule",
    "midi-mighty-giant", "midi-harp-harmony",
]

# id, package, source file, kind, options (as in devset.CATALOGUE)
CATALOGUE = [
    ("sec-biniax00", "biniax2-data", "/usr/share/games/biniax2/music/biniax_common00.it", "module: electronic", {}),
    ("sec-biniax03", "biniax2-data", "/usr/share/games/biniax2/music/biniax_common03.it", "module: electronic", {}),
    ("sec-biniax04", "biniax2-data", "/usr/share/games/biniax2/music/biniax_common04.it", "module: electronic", {}),
    ("sec-biniax05", "biniax2-data", "/usr/share/games/biniax2/music/biniax_common05.it", "module: electronic", {}),
    ("sec-heroes06", "heroes-sound-tracks", MOD + "heroes/mod/heroes06.xm", "module: techno", {}),
    ("sec-heroes08", "heroes-sound-tracks", MOD + "heroes/mod/heroes08.xm", "module: techno", {}),
    ("sec-heroes10", "heroes-sound-tracks", MOD + "heroes/mod/heroes10.xm", "module: techno", {}),
    ("sec-titarian", "ironseed-data", MOD + "ironseed/sound/TITARIAN.MOD", "module: game score", {}),
    ("sec-sengzhac", "ironseed-data", MOD + "ironseed/sound/SENGZHAC.MOD", "module: game score", {}),
    ("sec-rafkill-intro", "rafkill-data", MOD + "rafkill/data/intro.mod", "module: rock", {}),
    ("sec-rafkill-song3", "rafkill-data", MOD + "rafkill/music/song3.xm", "module: rock", {}),
    ("sec-rafkill-song5", "rafkill-data", MOD + "rafkill/music/song5.xm", "module: rock", {}),
    ("sec-pekka-song08", "pekka-kana-2-data", MOD + "pekka-kana-2/data/music/song08.xm", "module: game pop", {}),
    ("sec-pingus5", "pingus-data", MOD + "pingus/data/music/pingus-5.it", "module: game pop", {}),
    ("sec-ritam", "njam-data", MOD + "njam/data/ritam.s3m", "module: electronic", {}),

    ("sec-relax-song", "openttd-openmsx", MSX + "relax_song.mid", "midi band: pop", {}),
    ("sec-run-for-your-life", "openttd-openmsx", MSX + "run_for_your_life.mid", "midi band: fast rock", {}),
    ("sec-modern-motion", "openttd-openmsx", MSX + "modern_motion.mid", "midi band: pop", {}),
    ("sec-linns-basket", "openttd-openmsx", MSX + "linns_basket.mid", "midi band: pop", {}),
    ("sec-fast-route", "openttd-openmsx", MSX + "the_fast_route.mid", "midi band: rock", {}),
    ("sec-chemistry-lab", "openttd-openmsx", MSX + "chemistry_lab.mid", "midi band: without drums", {}),

    # Arrangements of our own: a General MIDI song whose parts all play throughout, with parts
    # silenced section by section. Each plan is (bars, the channels that play), channel 9 the drums.
    ("arr-boogi-marabi", "openttd-openmsx", MSX + "boogi_marabi_redfarn.mid", "arranged: boogie in 3/4",
     {"arrange": [(8, "0 3"), (8, "0 1 2 3"), (16, "all"), (8, "0 3"), (4, "9"), (16, "all"), (8, "1 2 9"), (16, "all")]}),
    ("arr-no-work-song", "openttd-openmsx", MSX + "no_work_song_redfarn.mid", "arranged: swing",
     {"arrange": [(4, "9"), (8, "2 9"), (16, "all"), (8, "0 3"), (16, "all"), (7, "0 2 9")]}),
    ("arr-moo", "openttd-openmsx", MSX + "moo_redfarn.mid", "arranged: pop with a pickup",
     {"arrange": [(8, "0"), (8, "0 1 2"), (16, "all"), (4, "0 1 2"), (4, "1 2 9"), (16, "all"), (8, "0"), (8, "all")]}),
    ("arr-mosey-along", "openttd-openmsx", MSX + "mosey_along_redfarn.mid", "arranged: country, uneven sections",
     {"arrange": [(6, "1 2"), (12, "all"), (8, "0 3"), (12, "all"), (5, "9")]}),
    ("arr-slow-neasy", "openttd-openmsx", MSX + "slow_neasy_redfarn.mid", "arranged: slow rock",
     {"arrange": [(4, "9"), (12, "all"), (8, "0 2"), (12, "all"), (5, "0 1 2 3")]}),
    ("arr-say-what", "openttd-openmsx", MSX + "say_what_redfarn.mid", "arranged: pop",
     {"arrange": [(3, "0 3"), (8, "0 3 9"), (16, "all"), (4, "0 1 2 3"), (16, "all"), (4, "9")]}),
    ("arr-the-hobo", "openttd-openmsx", MSX + "the_hobo_redfarn.mid", "arranged: shuffle in 6/4",
     {"arrange": [(4, "1 2 9"), (12, "all"), (8, "0 3"), (16, "all"), (7, "1 2 9")]}),
]

COLUMNS = ["id", "package", "source", "kind", "bpm", "beats_per_bar", "bar_line_s", "bars", "changes", "major"]

MIN_CHANGES = 3


def arranged_midi(source, plan, out_path):
    """The song with only each section's channels heard."""
    song = midifile.read_midi(source)
    beat_ticks, beats_per_bar = midifile.metre(song)
    bar_ticks = beat_ticks * beats_per_bar
    sections, start = [], 0
    for bars, channels in plan:
        sections.append((start, start + bars, None if channels == "all" else {int(c) for c in channels.split()}))
        start += bars

    def keep(channel, tick):
        bar = tick // bar_ticks
        for first, end, playing in sections:
            if first <= bar < end:
                return playing is None or channel in playing
        return True

    midifile.silence_notes(source, out_path, keep)


def activity_of(entry, source):
    options = entry[4]
    if source.endswith(".h2song"):
        return arrangement.hydrogen_activity(source, options.get("repeats", 1))
    if source.endswith(".mid"):
        return arrangement.midi_activity(source)
    return arrangement.module_activity(source, options.get("rows_per_beat"), options.get("rows_per_bar"))


def build(entry, out_dir, beat_truths):
    """Renders the song when it is not yet rendered and returns its manifest row, or raises
    ValueError with the reason it is left out."""
    song_id, package, source, kind, options = entry
    rendered_from = source
    if "arrange" in options:
        rendered_from = os.path.join(out_dir, "raw", song_id + ".mid")
        arranged_midi(source, options["arrange"], rendered_from)
        entry = (song_id, package, rendered_from, kind, options)
    bpm, beats_per_bar, first_beat, first_downbeat = devset.build_song(entry, out_dir, beat_truths)
    bar_line = beat_truths[song_id][2]
    wav = os.path.join(out_dir, song_id + ".wav")
    evidence = verify.check_beats(wav, bpm, first_beat, first_downbeat, beats_per_bar)
    if not (evidence["beat_ok"] and evidence["bar_ok"]):
        raise ValueError("beats or bar line unverified")
    bar_seconds = beats_per_bar * 60.0 / bpm
    seconds = float(subprocess.check_output(["soxi", "-D", wav]).decode())
    bars = int((seconds - first_downbeat) / bar_seconds + 1e-6)
    offset = round((first_downbeat - bar_line) / bar_seconds)
    found = [(bar - offset, major) for bar, _, major in arrangement.changes(activity_of(entry, rendered_from), bars + offset)]
    found = [(bar, major) for bar, major in found if 1 <= bar < bars]
    if len(found) < MIN_CHANGES:
        raise ValueError("fewer than %d changes" % MIN_CHANGES)
    described = source + ("  " + " | ".join("%d: %s" % plan for plan in options["arrange"]) if "arrange" in options else "")
    return [song_id, package, described, kind, "%.4f" % bpm, str(beats_per_bar), "%.4f" % first_downbeat, str(bars),
            ",".join(str(bar) for bar, _ in found), ",".join(str(bar) for bar, major in found if major)]


def main():
    out_dir, manifest = sys.argv[1], sys.argv[2]
    write = "--write" in sys.argv
    os.makedirs(os.path.join(out_dir, "raw"), exist_ok=True)
    beat_entries = {entry[0]: entry for entry in devset.CATALOGUE}
    entries = [beat_entries[song_id] for song_id in FROM_BEAT_SET] + CATALOGUE
    truths, rows = {}, []
    for entry in entries:
        began = time.time()
        try:
            rows.append(build(entry, out_dir, truths))
        except (ValueError, subprocess.CalledProcessError) as error:
            print("%-24s dropped: %s" % (entry[0], error), flush=True)
            continue
        print("%-24s %s bars, changes %s (major %s)  (%.1f s)" % (entry[0], rows[-1][7], rows[-1][8], rows[-1][9], time.time() - began),
              flush=True)
    text = "\t".join(COLUMNS) + "\n" + "".join("\t".join(row) + "\n" for row in rows)
    return manifests.settle(manifest, text, write,
                            "the arrangements found differ from %s (run with --write to accept them):" % manifest,
                            "wrote %s: %d songs" % (manifest, len(rows)),
                            "%d songs match %s" % (len(rows), manifest))


if __name__ == "__main__":
    sys.exit(main())
