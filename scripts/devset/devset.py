"""Builds the beat-tracking development set: renders every song of the catalogue below,
reads its truth from its source, checks that truth against the audio and writes (or
checks) the manifest.

    devset.py OUT_DIR MANIFEST [--write]

Without --write the truth found must match the committed manifest, row for row.
"""

import math
import os
import subprocess
import sys
import time

import manifests
import sources
import verify

H2 = "/usr/share/hydrogen/data/demo_songs/"
MOD = "/usr/share/games/"
MSX = "/usr/share/games/openttd/baseset/openmsx/"

MIN_SECONDS, MAX_SECONDS = 30.0, 240.0

# id, package, source file, kind, how to render (see render_song)
CATALOGUE = [
    ("h2-diddley", "hydrogen-data", H2 + "GM_kit_Diddley.h2song", "drums: hydrogen", {}),
    ("h2-jazzy", "hydrogen-data", H2 + "GM_kit_Jazzy.h2song", "drums: hydrogen swing", {"repeats": 3}),
    ("h2-demo1", "hydrogen-data", H2 + "GM_kit_demo1.h2song", "drums: hydrogen", {"repeats": 2}),
    ("h2-demo2", "hydrogen-data", H2 + "GM_kit_demo2.h2song", "drums: hydrogen", {}),
    ("h2-demo3", "hydrogen-data", H2 + "GM_kit_demo3.h2song", "drums: hydrogen", {"repeats": 2}),
    ("h2-tr808", "hydrogen-data", H2 + "TR808kit-demo.h2song", "drums: hydrogen electro", {"repeats": 2}),
    ("h2-georgyporgy", "hydrogen-data", H2 + "tutorial_georgyporgy.h2song", "drums: hydrogen", {}),
    ("h2-demo1-at172", "hydrogen-data", H2 + "GM_kit_demo1.h2song", "drums: hydrogen, tempo set to 172", {"bpm": 172, "repeats": 3}),
    ("h2-tr808-at76", "hydrogen-data", H2 + "TR808kit-demo.h2song", "drums: hydrogen, tempo set to 76", {"bpm": 76, "repeats": 2}),

    ("mod-ermigen", "ironseed-data", MOD + "ironseed/sound/ERMIGEN.MOD", "module: game score", {}),
    ("mod-anarchymenu", "freedroid-data", MOD + "freedroid/sound/AnarchyMenu1.mod", "module: synth pop", {}),
    ("mod-intro1", "ironseed-data", MOD + "ironseed/sound/INTRO1.MOD", "module: game score", {}),
    ("mod-kollaps-tron", "freedroid-data", MOD + "freedroid/sound/kollaps-tron.mod", "module: electronic", {}),
    ("mod-satisfy", "njam-data", MOD + "njam/data/satisfy.xm", "module: electronic", {}),
    ("mod-heroes01", "heroes-sound-tracks", MOD + "heroes/mod/heroes01.xm", "module: techno", {}),
    ("mod-rafkill-song2", "rafkill-data", MOD + "rafkill/music/song2.xm", "module: rock", {}),
    ("mod-heroes05", "heroes-sound-tracks", MOD + "heroes/mod/heroes05.xm", "module: techno", {}),
    ("mod-pekka-song12", "pekka-kana-2-data", MOD + "pekka-kana-2/data/music/song12.xm", "module: game pop", {}),
    # Its highlight is Impulse Tracker's default (4 rows a beat, 16 a bar), which the notes do not
    # follow: they recur every 12 rows, and of the 336 notes played, 296 fall on rows 0 and 6 of
    # those 12 and none on rows 4 and 8, where a 4-row beat would fall. The beat is 6 rows.
    ("mod-big-march", "pingus-data", MOD + "pingus/data/music/the_big_march_in_space.it", "module: march",
     {"rows_per_beat": 6, "rows_per_bar": 24}),
    ("mod-pingus6", "pingus-data", MOD + "pingus/data/music/pingus-6.it", "module: game pop", {}),

    ("midi-busy-schedule", "openttd-openmsx", MSX + "busy_schedule.mid", "midi band: pop", {}),
    ("midi-boogi-marabi", "openttd-openmsx", MSX + "boogi_marabi_redfarn.mid", "midi band: boogie in 3/4", {}),
    ("midi-city-blues", "openttd-openmsx", MSX + "city_blues_redfarn.mid", "midi band: blues", {}),
    ("midi-coconut-run", "openttd-openmsx", MSX + "coconut_run2.mid", "midi band: fast pop", {}),
    ("midi-keep-on-rolling", "openttd-openmsx", MSX + "keep_on_rolling.mid", "midi band: rock", {}),
    ("midi-mighty-giant", "openttd-openmsx", MSX + "mighty_giant_run.mid", "midi band: fast rock", {}),
    ("midi-ttsong-iv", "openttd-openmsx", MSX + "ttsong_iv_imuh3.mid", "midi band: slow", {}),
    ("midi-train-cash", "openttd-openmsx", MSX + "train_filled_with_cash.mid", "midi band: starts on beat 2", {}),
    ("midi-moo", "openttd-openmsx", MSX + "moo_redfarn.mid", "midi band: one-beat pickup", {}),
    ("midi-harp-harmony", "openttd-openmsx", MSX + "harp_harmony.mid", "midi band: pop", {}),

    ("ms-all-dudes", "musescore-common", "/usr/share/mscore-2.3/demos/All_Dudes.mscz", "score: piano shuffle (silent pickup measure)", {}),
    ("ms-triumph", "musescore-common", "/usr/share/mscore-2.3/demos/Triumph.mscz", "score: piano", {}),
    ("ms-unclaimed-gift", "musescore3-common", "/usr/share/mscore3-3.2/demos/Unclaimed_Gift.mscx", "score: piano, pickup of 3 eighths", {}),
    ("ms-brassed-up", "musescore3-common", "/usr/share/mscore3-3.2/demos/Brassed_Up.mscx", "score: brass in 2/2", {}),

    # Derived: a lead-in before the song, or a cut that starts the file inside a bar.
    ("lead-silence-kollaps", "freedroid-data", "mod-kollaps-tron", "lead-in: 3.3 s of silence", {"silence": 3.3}),
    ("lead-quiet-diddley", "hydrogen-data", "h2-diddley", "lead-in: 4 s quiet pad", {"quiet_pad": 4.0}),
    ("pickup1-city-blues", "openttd-openmsx", "midi-city-blues", "pickup: cut 1 beat before bar 3", {"cut_bar": 2, "beats_before": 1}),
    ("pickup3-satisfy", "njam-data", "mod-satisfy", "pickup: cut 3 beats before bar 5", {"cut_bar": 4, "beats_before": 3}),
    ("pickup3-demo2", "hydrogen-data", "h2-demo2", "pickup: cut 3 beats before bar 2", {"cut_bar": 1, "beats_before": 3}),

    ("none-pad", "sox", "synth", "no beat: slow pad", {"no_beat": "pad"}),
    ("none-drone", "sox", "synth", "no beat: drone", {"no_beat": "drone"}),
    ("none-noise", "sox", "synth", "no beat: pink noise", {"no_beat": "noise"}),
]

COLUMNS = ["id", "package", "source", "kind", "bpm", "beats_per_bar", "first_beat_s", "first_downbeat_s", "expected"]


def truth_and_render(source, options, raw_wav):
    """Renders a primary source (if not yet rendered) and returns its truth."""
    if source.endswith(".h2song"):
        truth = sources.truth_hydrogen(source, options.get("bpm"), options.get("repeats", 1))
        render = lambda: sources.render_hydrogen(source, raw_wav, options.get("bpm"), options.get("repeats", 1))
    elif source.lower().endswith((".mod", ".xm", ".s3m", ".it")):
        truth = sources.truth_module(source, options.get("rows_per_beat"), options.get("rows_per_bar"))
        render = lambda: sources.render_module(source, raw_wav)
    elif source.endswith(".mid"):
        truth = sources.truth_midi(source)
        render = lambda: sources.render_midi(source, raw_wav)
    else:
        truth = sources.truth_musescore(source)
        render = lambda: sources.render_musescore(source, raw_wav)
    if not os.path.exists(raw_wav):
        render()
    return truth


def sox(arguments):
    # Repeatable random numbers and no dither: the same file on every run.
    subprocess.run(["sox", "-R", "-D"] + arguments, check=True, stderr=subprocess.DEVNULL)


def finish_song(raw_wav, out_wav, start, length, lead=None):
    """Cuts [start, start + length) of the render to 16-bit stereo 44.1 kHz at -1 dBFS peak,
    with an optional lead-in (a WAV) before it."""
    body = out_wav + ".body.wav"
    sox([raw_wav, "-r", str(sources.RATE), "-c", "2", "-b", "16", body,
         "trim", "%.6f" % start, "%.6f" % length, "gain", "-n", "-1"])
    if lead:
        sox([lead, body, out_wav])
        os.remove(body)
    else:
        os.replace(body, out_wav)


def first_on_grid(origin, period, after):
    """The first time origin + k*period at or after `after` (a few ms early still counts)."""
    return origin + math.ceil((after - 0.02 - origin) / period) * period


def build_song(entry, out_dir, primary_truths):
    song_id, _, source, _, options = entry
    out_wav = os.path.join(out_dir, song_id + ".wav")
    raw_dir = os.path.join(out_dir, "raw")
    if "no_beat" in options:
        if not os.path.exists(out_wav):
            sources.render_no_beat(options["no_beat"], out_wav)
        return None
    if source in primary_truths:  # derived from another song of the set
        bpm, beats_per_bar, bar_line, grid_seconds, raw_wav = primary_truths[source]
    else:
        raw_wav = os.path.join(raw_dir, song_id + ".wav")
        bpm, beats_per_bar, bar_line, grid_seconds = truth_and_render(source, options, raw_wav)
        primary_truths[song_id] = (bpm, beats_per_bar, bar_line, grid_seconds, raw_wav)
    rendered = float(subprocess.check_output(["soxi", "-D", raw_wav]).decode())
    bar_seconds = beats_per_bar * 60.0 / bpm
    start, lead, lead_seconds = 0.0, None, 0.0
    if "cut_bar" in options:
        start = bar_line + options["cut_bar"] * bar_seconds - options["beats_before"] * 60.0 / bpm
    if "silence" in options or "quiet_pad" in options:
        lead_seconds = options.get("silence") or options.get("quiet_pad")
        lead = os.path.join(raw_dir, song_id + ".lead.wav")
        effect = ["trim", "0", str(lead_seconds)] if "silence" in options else \
            ["synth", str(lead_seconds), "sine", "196", "sine", "293.7", "fade", "t", str(lead_seconds), "0", "gain", "-n", "-40"]
        sox(["-n", "-r", str(sources.RATE), "-c", "2", "-b", "16", lead] + effect)
    length = min(MAX_SECONDS - lead_seconds, min(grid_seconds, rendered) - start)
    if length < MIN_SECONDS:
        raise ValueError("only %.1f s keep one grid" % length)
    if not os.path.exists(out_wav):
        finish_song(raw_wav, out_wav, start, length, lead)
    origin = bar_line - start + lead_seconds
    samples, rate = verify.read_wav_mono(out_wav)
    first_sound = verify.first_sound_seconds(samples, rate)
    first_beat = first_on_grid(origin, 60.0 / bpm, first_sound)
    first_downbeat = first_on_grid(origin, bar_seconds, first_sound)
    return bpm, beats_per_bar, first_beat, first_downbeat


def manifest_row(entry, truth):
    song_id, package, source, kind, _ = entry
    # A derived song names the file its base song was rendered from.
    source = next((e[2] for e in CATALOGUE if e[0] == source), source)
    if truth is None:
        return [song_id, package, source, kind, "0", "0", "0", "0", "none"]
    bpm, beats_per_bar, first_beat, first_downbeat = truth
    return [song_id, package, source, kind, "%.4f" % bpm, str(beats_per_bar), "%.4f" % first_beat, "%.4f" % first_downbeat, "beat"]


def main():
    out_dir, manifest = sys.argv[1], sys.argv[2]
    write = "--write" in sys.argv
    os.makedirs(os.path.join(out_dir, "raw"), exist_ok=True)
    primary_truths, rows, dropped = {}, [], []
    log = open(os.path.join(out_dir, "verification.tsv"), "w")
    log.write("id\tfirst_sound_s\toffset_ms\ton_beat\tpeak\tdetuned_peak\tbar_score\tverdict\n")
    for entry in CATALOGUE:
        began = time.time()
        try:
            truth = build_song(entry, out_dir, primary_truths)
        except (ValueError, subprocess.CalledProcessError) as error:
            dropped.append((entry[0], str(error)))
            print("%-24s dropped: %s" % (entry[0], error), flush=True)
            continue
        if truth is not None:
            bpm, beats_per_bar, first_beat, first_downbeat = truth
            wav = os.path.join(out_dir, entry[0] + ".wav")
            evidence = verify.check_beats(wav, bpm, first_beat, first_downbeat, beats_per_bar)
            verdict = "ok" if evidence["beat_ok"] and evidence["bar_ok"] else \
                ("beats unverified" if not evidence["beat_ok"] else "bar line unverified")
            samples, rate = verify.read_wav_mono(wav)
            log.write("%s\t%.4f\t%.0f\t%.2f\t%.2f\t%.2f\t%.2f\t%s\n" % (
                entry[0], verify.first_sound_seconds(samples, rate), evidence["offset_ms"], evidence["on_beat"],
                evidence["peak"], evidence["detuned_peak"], evidence["bar_score"], verdict))
            log.flush()
            if verdict != "ok":
                dropped.append((entry[0], verdict))
                print("%-24s dropped: %s %s" % (entry[0], verdict, evidence), flush=True)
                os.remove(wav)
                continue
        rows.append(manifest_row(entry, truth))
        print("%-24s %s  (%.1f s)" % (entry[0], " ".join(rows[-1][4:]), time.time() - began), flush=True)
    text = "\t".join(COLUMNS) + "\n" + "".join("\t".join(row) + "\n" for row in rows)
    return manifests.settle(manifest, text, write,
                            "the truth found differs from %s (run with --write to accept it):" % manifest,
                            "wrote %s: %d songs, %d dropped" % (manifest, len(rows), len(dropped)),
                            "%d songs match %s (%d dropped)" % (len(rows), manifest, len(dropped)))


if __name__ == "__main__":
    sys.exit(main())
