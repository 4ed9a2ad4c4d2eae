"""A song's arrangement read from its source: which instruments play in each bar, and the bars
where that set changes.

An instrument plays in a bar when one of its notes starts there. A part is a run of bars an
instrument plays in; a rest of up to MAX_REST bars inside it does not end it (a riff that
answers another, a cymbal every few bars), and a part shorter than MIN_PART bars is a fill or
a single hit, not a change of the arrangement. A part whose first bar holds only notes in
the bar's last beat (a pickup) while its second bar starts earlier begins at the second bar. A change is a bar where a part starts
or ends; changes one bar apart are one change, kept at the bar where more instruments come or
go. A change is major when two or more instruments come or go, or the drums do (the first
drum part starting or the last one ending).
"""

import math
import xml.etree.ElementTree as ElementTree
from fractions import Fraction

import midifile
import modules

MAX_REST = 2
MIN_PART = 2
PICKUP = Fraction(3, 4)  # notes from here to the bar's end lead into the next bar


class Activity:
    """For each instrument, the bars it plays in and where in each bar its first note lies."""

    def __init__(self):
        self.first_note = {}  # instrument -> {bar: earliest position in the bar, 0..1}
        self.drums = set()

    def note(self, instrument, bar, position):
        bars = self.first_note.setdefault(instrument, {})
        bars[bar] = min(bars.get(bar, position), position)


def parts_of(bars_played, bar_count):
    """The runs of bars of one instrument, rests closed and fills dropped, as [start, end)."""
    played = sorted(b for b in bars_played if 0 <= b < bar_count)
    runs = []
    for bar in played:
        if runs and bar - runs[-1][1] <= MAX_REST:
            runs[-1][1] = bar + 1
        else:
            runs.append([bar, bar + 1])
    parts = []
    for start, end in runs:
        if end - start < MIN_PART:
            continue
        if bars_played[start] >= PICKUP and bars_played.get(start + 1, 1) < PICKUP:
            start += 1
        parts.append((start, end))
    return parts


def changes(activity, bar_count):
    """[(bar, instruments coming or going, major)] in bar order, for bars 1 .. bar_count - 1."""
    coming, going = {}, {}
    drum_parts = []
    for instrument, bars in activity.first_note.items():
        for start, end in parts_of(bars, bar_count):
            coming.setdefault(start, set()).add(instrument)
            going.setdefault(end, set()).add(instrument)
            if instrument in activity.drums:
                drum_parts.append((start, end))

    def drums_at(bar):
        return any(start <= bar < end for start, end in drum_parts)

    found = []
    for bar in sorted(set(coming) | set(going)):
        if 1 <= bar < bar_count:
            moved = coming.get(bar, set()) ^ going.get(bar, set())
            if moved:
                found.append([bar, moved, drums_at(bar - 1) != drums_at(bar)])
    # Changes a bar apart are one change, at the bar that moves more instruments.
    merged = []
    for bar, moved, drums in found:
        if merged and bar - merged[-1][0] <= 1:
            if len(moved) > len(merged[-1][1]):
                merged[-1][0] = bar
            merged[-1][1] = merged[-1][1] | moved
            merged[-1][2] = merged[-1][2] or drums
        else:
            merged.append([bar, moved, drums])
    return [(bar, moved, len(moved) >= 2 or drums) for bar, moved, drums in merged]


# --- Hydrogen songs: the pattern sequence says what plays in each bar ---------------------

def hydrogen_activity(path, repeats=1):
    root = ElementTree.parse(path).getroot()
    patterns = {}
    for pattern in root.find("patternList"):
        size = int(pattern.findtext("size"))
        notes = pattern.find("noteList")
        patterns[pattern.findtext("name")] = [
            (int(n.findtext("instrument")), Fraction(int(n.findtext("position")), size)) for n in (notes if notes is not None else [])]
    columns = [[p.text for p in group.findall("patternID")] for group in root.find("patternSequence")] * repeats
    activity = Activity()
    for bar, names in enumerate(columns):
        for name in names:
            for instrument, position in patterns[name]:
                activity.note(instrument, bar, position)
    # A drum machine's every instrument is a drum.
    activity.drums = set(activity.first_note)
    return activity


# --- Tracker modules: the order list says which pattern plays, the cells which instrument -----

# Sample names are free text ("Bigsnar", "Bassdr", "hat:alexg", "drum.010"): a drum is named by
# one of these stems anywhere in a word, or by one of the short words at a word's start.
DRUM_STEMS = ("kick", "snar", "hihat", "hat", "drum", "bassdr", "perc", "tabla", "crash", "ride", "cymb", "clap", "tom",
              "rim", "shaker", "tamb", "cowbell", "conga", "bongo")
DRUM_ABBREVIATIONS = ("bd", "sd", "hh", "ch", "oh")


def is_drum_name(name):
    words = "".join(c if c.isalnum() else " " for c in name.lower()).split()
    return any(stem in word for word in words for stem in DRUM_STEMS) \
        or any(word.startswith(short) and not word[len(short):].isalpha() for word in words for short in DRUM_ABBREVIATIONS)


def module_activity(path, rows_per_beat=None, rows_per_bar=None):
    """`rows_per_beat` and `rows_per_bar`, where given, override the module's highlight, as
    they do for its beat truth (sources.truth_module)."""
    module = modules.read_module(path)
    stretch = modules.constant_stretch(module)
    rows_per_beat, rows_per_bar = modules.beat_and_bar_rows(module, stretch, rows_per_beat, rows_per_bar)
    activity = Activity()
    row_at = 0
    for number, played in zip(stretch.patterns_played, stretch.pattern_lengths):
        for index, row in enumerate(module.patterns[number][:played]):
            bar, within = divmod(row_at + index, rows_per_bar)
            for channel, instrument in row.played:
                # A note whose instrument the pattern never named belongs to its channel.
                activity.note(instrument or ("channel", channel), bar, Fraction(within, rows_per_bar))
        row_at += played
    names = modules.instrument_names(path)
    activity.drums = {i for i in activity.first_note if isinstance(i, int) and is_drum_name(names.get(i, ""))}
    return activity


# --- Standard MIDI files: each channel is an instrument, channel 10 the drums -----------------

def midi_activity(path):
    song = midifile.read_midi(path)
    beat_ticks, beats_per_bar = midifile.metre(song)
    bar_ticks = beat_ticks * beats_per_bar
    activity = Activity()
    for tick, channel, _, _ in song.notes:
        bar = math.floor(tick / bar_ticks)
        activity.note(channel, bar, Fraction(tick, 1) / bar_ticks - bar)
    activity.drums = {9} & set(activity.first_note)
    return activity
