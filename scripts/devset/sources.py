"""Renders each kind of source to a WAV and reads its truth from the source itself.

Every `truth_*` returns (bpm, beats per bar, a bar line's time in seconds in the render,
seconds of the render that keep that one grid). Renders start the song's first tick at
sample 0 (verify.py measures where each song's onsets gather: within 6 ms of the true
beats on every song kept, so no latency is corrected). Every render is deterministic: no
dither, no random numbers that change from run to run.
"""

import copy
import os
import subprocess
import xml.etree.ElementTree as ElementTree
import zipfile
from fractions import Fraction

import midifile
import modules

RATE = 44100
SOUNDFONT = "/usr/share/sounds/sf2/FluidR3_GM.sf2"


def run(command, **kwargs):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, **kwargs)


# --- Tracker modules (openmpt123) -------------------------------------------------------

def truth_module(path, rows_per_beat=None, rows_per_bar=None):
    """The module's grid; `rows_per_beat` and `rows_per_bar`, where given, override what the
    module's highlight says (a catalogue entry says why)."""
    module = modules.read_module(path)
    stretch = modules.constant_stretch(module)
    rows_per_beat, rows_per_bar = modules.beat_and_bar_rows(module, stretch, rows_per_beat, rows_per_bar)
    if rows_per_bar % rows_per_beat:
        raise ValueError("bar is not a whole number of beats")
    # The grid holds while every pattern played is whole bars; a part-bar pattern ends it.
    bar_rows = 0
    for length in stretch.pattern_lengths:
        if length % rows_per_bar:
            break
        bar_rows += length
    # openmpt renders a tick as a whole number of samples, rounded down.
    row_seconds = stretch.speed * (int(RATE * 2.5 / stretch.tempo)) / RATE
    bpm = 60.0 / (rows_per_beat * row_seconds)
    return bpm, rows_per_bar // rows_per_beat, 0.0, bar_rows * row_seconds


def render_module(path, out_wav):
    run(["openmpt123", "--batch", "--quiet", "--force", "--samplerate", str(RATE), "--no-float", "--dither", "0",
         "--repeat", "0", "--end-time", "250", "-o", out_wav, path])


# --- Standard MIDI files (fluidsynth) ----------------------------------------------------

def truth_midi(path):
    song = midifile.read_midi(path)
    end_tick, tempo, numerator, denominator = midifile.constant_stretch_ticks(song)
    if any(tick > 0 for tick, _ in song.tempos if tick <= song.notes[0][0]) and len({v for _, v in song.tempos}) > 1:
        raise ValueError("tempo changes before the first note")
    if any(tick > 0 and (num, den) != (numerator, denominator) for tick, num, den in song.signatures if tick <= song.notes[0][0]):
        raise ValueError("metre changes before the first note")
    # The bars count from tick 0.
    beat_ticks, beats_per_bar = midifile.metre(song)
    bpm = float(60e6 / tempo * song.ticks_per_quarter / beat_ticks)
    return bpm, beats_per_bar, midifile.tick_seconds(song, 0), midifile.tick_seconds(song, end_tick)


def render_midi(path, out_wav):
    run(["fluidsynth", "-n", "-i", "-q", "-r", str(RATE), "-F", out_wav, SOUNDFONT, path])


# --- Hydrogen songs (h2cli) --------------------------------------------------------------

HYDROGEN_TICKS_PER_QUARTER = 48


def _hydrogen_variant(path, out_song, bpm=None, repeats=1):
    """A copy of the song at another tempo or with its pattern sequence played `repeats` times."""
    tree = ElementTree.parse(path)
    root = tree.getroot()
    if bpm:
        root.find("bpm").text = str(bpm)
    sequence = root.find("patternSequence")
    groups = list(sequence)
    for _ in range(repeats - 1):
        for group in groups:
            sequence.append(copy.deepcopy(group))
    tree.write(out_song, encoding="UTF-8", xml_declaration=True)


def truth_hydrogen(path, bpm=None, repeats=1):
    root = ElementTree.parse(path).getroot()
    if root.find("BPMTimeLine") is not None and len(root.find("BPMTimeLine")):
        raise ValueError("tempo changes on the timeline")
    sizes = {p.findtext("name"): int(p.findtext("size")) for p in root.find("patternList")}
    columns = []
    for group in root.find("patternSequence"):
        lengths = [sizes[p.text] for p in group.findall("patternID")]
        columns.append(max(lengths) if lengths else 0)
    if len(set(columns)) != 1:
        raise ValueError("columns of different lengths")
    beats_per_bar = Fraction(columns[0], HYDROGEN_TICKS_PER_QUARTER)
    if beats_per_bar.denominator != 1:
        raise ValueError("bar is not a whole number of beats")
    bpm = bpm or float(root.findtext("bpm"))
    return bpm, int(beats_per_bar), 0.0, len(columns) * repeats * int(beats_per_bar) * 60.0 / bpm


def render_hydrogen(path, out_wav, bpm=None, repeats=1):
    song = out_wav + ".h2song"
    _hydrogen_variant(path, song, bpm, repeats)
    run(["h2cli", "-s", song, "-o", out_wav, "-r", str(RATE), "-b", "16"])
    os.remove(song)


# --- MuseScore scores (mscore3) ----------------------------------------------------------

def _score_xml(path):
    if path.endswith(".mscz"):
        with zipfile.ZipFile(path) as archive:
            name = next(n for n in archive.namelist() if n.endswith(".mscx"))
            return ElementTree.fromstring(archive.read(name))
    return ElementTree.parse(path).getroot()


def truth_musescore(path):
    """The tempo marking (one value for the whole score) and the time signature; only the
    first measure may be short (a pickup), and a pickup rules out jumps back to the top."""
    score = _score_xml(path).find("Score")
    tempos = {float(t.text) for t in score.iter("tempo")}
    if len(tempos) > 1:
        raise ValueError("tempo changes")
    quarters_per_second = tempos.pop() if tempos else 2.0  # MuseScore plays 120 without a marking
    signatures = {(int(s.findtext("sigN")), int(s.findtext("sigD"))) for s in score.iter("TimeSig")}
    if len(signatures) != 1:
        raise ValueError("metre changes")
    numerator, denominator = signatures.pop()
    first_staff = next(s for s in score.findall("Staff") if s.find("Measure") is not None)
    measures = first_staff.findall("Measure")
    lengths = [Fraction(m.get("len")) if m.get("len") else Fraction(numerator, denominator) for m in measures]
    if any(length != Fraction(numerator, denominator) for length in lengths[1:]):
        raise ValueError("an irregular measure after the first")
    pickup = lengths[0] if lengths[0] != Fraction(numerator, denominator) else Fraction(0)
    if pickup and any(True for _ in score.iter("Jump")):
        raise ValueError("a jump in a score with a pickup")
    if any(True for _ in score.iter("Fermata")) or any(True for _ in score.iter("Breath")):
        raise ValueError("fermatas or pauses")
    bpm = quarters_per_second * 60.0 * denominator / 4.0
    bar_line = float(pickup * 4) / quarters_per_second
    return bpm, numerator, bar_line, 1e9


def render_musescore(path, out_wav):
    environment = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    run(["mscore3", "-o", out_wav, path], env=environment)


# --- Files without a beat (sox) ----------------------------------------------------------

NO_BEAT = {
    # A slow pad: a sustained chord swelling in and out over many seconds.
    "pad": ["synth", "40", "sine", "220", "sine", "277.2", "sine", "329.6", "sine", "440",
            "tremolo", "0.07", "60", "fade", "q", "6", "40", "8", "gain", "-n", "-12"],
    # A low drone with a slowly sweeping filter.
    "drone": ["synth", "45", "sawtooth", "55", "sawtooth", "55.4", "lowpass", "400",
              "tremolo", "0.05", "40", "fade", "q", "3", "45", "5", "gain", "-n", "-10"],
    # Steady pink noise.
    "noise": ["synth", "30", "pinknoise", "gain", "-n", "-14"],
}


def render_no_beat(kind, out_wav):
    run(["sox", "-R", "-D", "-n", "-r", str(RATE), "-c", "2", "-b", "16", out_wav] + NO_BEAT[kind])
