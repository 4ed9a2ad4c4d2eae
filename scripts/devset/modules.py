"""Tracker modules (MOD, S3M, XM, IT): the rows as played, and the tempo and bar grid they fix.

A module states its timing exactly: a row lasts `speed` ticks of 2.5/tempo seconds, and
the order list says which pattern plays when. Reading the patterns tells whether speed and
tempo stay put and whether every pattern starts on a bar line; only such a stretch has one
true grid.
"""

import struct
from dataclasses import dataclass, field

# Effects that matter for timing, in one vocabulary for all four formats.
SPEED, TEMPO, TEMPO_SLIDE, BREAK, JUMP, LOOP, DELAY = range(7)


@dataclass
class Module:
    kind: str
    speed: int
    tempo: int
    orders: list
    # patterns[i] = list of rows; a row = list of (has_note, timing effects)
    patterns: list
    rows_per_beat_hint: int = 0
    rows_per_bar_hint: int = 0


@dataclass
class Row:
    notes: int = 0
    effects: list = field(default_factory=list)
    # (channel, instrument) of every note started on the row; the instrument is the one the
    # channel last named when the cell names none
    played: list = field(default_factory=list)


def _u16(data, at):
    return struct.unpack_from("<H", data, at)[0]


def _u32(data, at):
    return struct.unpack_from("<I", data, at)[0]


def _protracker_effect(command, param):
    """MOD and XM share ProTracker's effect numbers."""
    if command == 0xF:
        if param == 0:
            return None
        return (SPEED, param) if param < 0x20 else (TEMPO, param)
    if command == 0xB:
        return (JUMP, param)
    if command == 0xD:
        return (BREAK, (param >> 4) * 10 + (param & 0xF))
    if command == 0xE and (param >> 4) == 0x6:
        return (LOOP, param & 0xF)
    if command == 0xE and (param >> 4) == 0xE:
        return (DELAY, param & 0xF)
    return None


def _read_mod(data):
    signature = data[1080:1084]
    channels = {b"M.K.": 4, b"M!K!": 4, b"FLT4": 4, b"4CHN": 4, b"6CHN": 6, b"8CHN": 8, b"CD81": 8, b"OKTA": 8}.get(signature)
    if channels is None and signature[2:4] == b"CH" and signature[:2].isdigit():
        channels = int(signature[:2])
    if channels is None:
        raise ValueError("not a 31-sample module")
    song_length = data[950]
    orders = list(data[952:952 + song_length])
    pattern_count = max(data[952:952 + 128]) + 1
    patterns = []
    at = 1084
    for _ in range(pattern_count):
        rows = []
        current = {}
        for _ in range(64):
            row = Row()
            for channel in range(channels):
                b0, b1, b2, b3 = data[at:at + 4]
                at += 4
                period = ((b0 & 0x0F) << 8) | b1
                instrument = (b0 & 0xF0) | (b2 >> 4)
                if instrument:
                    current[channel] = instrument
                if period:
                    row.notes += 1
                    row.played.append((channel, current.get(channel, 0)))
                effect = _protracker_effect(b2 & 0x0F, b3)
                if effect:
                    row.effects.append(effect)
            rows.append(row)
        patterns.append(rows)
    return Module("mod", 6, 125, orders, patterns)


def _read_s3m(data):
    if data[0x2C:0x30] != b"SCRM":
        raise ValueError("not an S3M")
    order_count, instrument_count, pattern_count = _u16(data, 0x20), _u16(data, 0x22), _u16(data, 0x24)
    speed, tempo = data[0x31], data[0x32]
    orders = [o for o in data[0x60:0x60 + order_count] if o != 254]
    if 255 in orders:
        orders = orders[:orders.index(255)]
    pointers_at = 0x60 + order_count + 2 * instrument_count
    patterns = []
    for p in range(pattern_count):
        offset = _u16(data, pointers_at + 2 * p) * 16
        rows = [Row() for _ in range(64)]
        current = {}
        if offset:
            at, row = offset + 2, 0
            while row < 64 and at < len(data):
                what = data[at]
                at += 1
                if what == 0:
                    row += 1
                    continue
                if what & 32:
                    channel = what & 31
                    if data[at + 1]:
                        current[channel] = data[at + 1]
                    if data[at] < 254:
                        rows[row].notes += 1
                        rows[row].played.append((channel, current.get(channel, 0)))
                    at += 2
                if what & 64:
                    at += 1
                if what & 128:
                    command, info = data[at], data[at + 1]
                    at += 2
                    effect = _scream_effect(command, info)
                    if effect:
                        rows[row].effects.append(effect)
        patterns.append(rows)
    return Module("s3m", speed or 6, tempo or 125, orders, patterns)


def _scream_effect(command, info, break_is_decimal=True):
    """S3M and IT share Scream Tracker's lettered effects (A=1 ... T=20)."""
    if command == 1 and info:
        return (SPEED, info)
    if command == 2:
        return (JUMP, info)
    if command == 3:
        return (BREAK, (info >> 4) * 10 + (info & 0xF) if break_is_decimal else info)
    if command == 20:
        return (TEMPO, info) if info >= 0x20 else (TEMPO_SLIDE, info)
    if command == 19 and (info >> 4) == 0xB:
        return (LOOP, info & 0xF)
    if command == 19 and (info >> 4) in (0xE, 0x6):
        return (DELAY, info & 0xF)
    return None


def _read_xm(data):
    if not data.startswith(b"Extended Module: "):
        raise ValueError("not an XM")
    header_size = _u32(data, 60)
    song_length, _, channels, pattern_count = (_u16(data, 64 + 2 * i) for i in range(4))
    speed, tempo = _u16(data, 76), _u16(data, 78)
    orders = list(data[80:80 + song_length])
    at = 60 + header_size
    patterns = []
    for _ in range(pattern_count):
        pattern_header = _u32(data, at)
        row_count = _u16(data, at + 5)
        packed_size = _u16(data, at + 7)
        at += pattern_header
        rows = [Row() for _ in range(row_count)]
        end = at + packed_size
        cell = 0
        current = {}
        while at < end:
            flags = data[at]
            if flags & 0x80:
                at += 1
            else:
                flags = 0x1F
            values = []
            for bit in range(5):
                if flags & (1 << bit):
                    values.append(data[at])
                    at += 1
                else:
                    values.append(0)
            note, instrument, _, command, param = values
            row = rows[cell // channels] if cell // channels < row_count else Row()
            channel = cell % channels
            if instrument:
                current[channel] = instrument
            if 0 < note < 97:
                row.notes += 1
                row.played.append((channel, current.get(channel, 0)))
            effect = _protracker_effect(command, param)
            if effect:
                row.effects.append(effect)
            cell += 1
        patterns.append(rows)
    return Module("xm", speed or 6, tempo or 125, orders, patterns)


def _read_it(data):
    if not data.startswith(b"IMPM"):
        raise ValueError("not an IT")
    rows_per_beat, rows_per_bar = data[0x1E], data[0x1F]
    order_count, instrument_count, sample_count, pattern_count = (_u16(data, 0x20 + 2 * i) for i in range(4))
    speed, tempo = data[0x32], data[0x33]
    orders = [o for o in data[0xC0:0xC0 + order_count] if o != 254]
    if 255 in orders:
        orders = orders[:orders.index(255)]
    pointers_at = 0xC0 + order_count + 4 * (instrument_count + sample_count)
    patterns = []
    for p in range(pattern_count):
        offset = _u32(data, pointers_at + 4 * p)
        if not offset:
            patterns.append([Row() for _ in range(64)])
            continue
        row_count = _u16(data, offset + 2)
        rows = [Row() for _ in range(row_count)]
        at, row = offset + 8, 0
        masks, last_command, last_note, current = {}, {}, {}, {}
        while row < row_count and at < len(data):
            variable = data[at]
            at += 1
            if variable == 0:
                row += 1
                continue
            channel = (variable - 1) & 63
            if variable & 128:
                masks[channel] = data[at]
                at += 1
            mask = masks.get(channel, 0)
            note = None
            if mask & 1:
                note = last_note[channel] = data[at]
                if data[at] < 120:
                    rows[row].notes += 1
                at += 1
            if mask & 2:
                if data[at]:
                    current[channel] = data[at]
                at += 1
            if mask & 16:
                rows[row].notes += 1
                note = last_note.get(channel)
            if note is not None and note < 120:
                rows[row].played.append((channel, current.get(channel, 0)))
            if mask & 4:
                at += 1
            command = None
            if mask & 8:
                command = (data[at], data[at + 1])
                last_command[channel] = command
                at += 2
            if mask & 128:
                command = last_command.get(channel)
            if command:
                effect = _scream_effect(*command, break_is_decimal=False)
                if effect:
                    rows[row].effects.append(effect)
        patterns.append(rows)
    return Module("it", speed or 6, tempo or 125, orders, patterns, rows_per_beat, rows_per_bar)


def read_module(path):
    with open(path, "rb") as handle:
        data = handle.read()
    name = path.lower()
    for suffix, reader in ((".mod", _read_mod), (".s3m", _read_s3m), (".xm", _read_xm), (".it", _read_it)):
        if name.endswith(suffix):
            return reader(data)
    raise ValueError("unknown module type: " + path)


@dataclass
class Stretch:
    """The start of a module that plays at one speed and tempo with patterns starting on bar lines."""
    speed: int
    tempo: int
    rows: int              # rows played before the stretch ends
    first_note_row: int    # the first row with a note
    pattern_lengths: list  # rows played of each pattern, in play order
    stop_reason: str
    patterns_played: list = field(default_factory=list)  # the pattern number of each of those

    @property
    def row_seconds(self):
        return self.speed * 2.5 / self.tempo

    @property
    def seconds(self):
        return self.rows * self.row_seconds


def constant_stretch(module, max_seconds=240.0):
    """Plays the order list from the top and stops at the first row that would break
    the single grid: a change of speed or tempo, a tempo slide, a pattern loop or delay,
    a jump into the middle of a pattern, or the song looping back."""
    speed, tempo = module.speed, module.tempo
    # The first row's own settings are the song's starting speed and tempo.
    first_rows = [module.patterns[o][0] for o in module.orders[:1] if o < len(module.patterns) and module.patterns[o]]
    for row in first_rows:
        for kind, value in row.effects:
            if kind == SPEED:
                speed = value
            elif kind == TEMPO:
                tempo = value
    rows_played, first_note, lengths, sequence = 0, -1, [], []
    order_index, start_row, visited = 0, 0, set()
    reason = "end of song"
    while order_index < len(module.orders):
        if rows_played * speed * 2.5 / tempo >= max_seconds:
            reason = "long enough"
            break
        if (order_index, start_row) in visited:
            reason = "song loops"
            break
        visited.add((order_index, start_row))
        if start_row != 0:
            reason = "pattern entered mid-way"
            break
        pattern_number = module.orders[order_index]
        if pattern_number >= len(module.patterns):
            reason = "end of song"
            break
        pattern = module.patterns[pattern_number]
        next_order, next_row, played = order_index + 1, 0, 0
        broken = None
        for row_index, row in enumerate(pattern):
            for kind, value in row.effects:
                if kind == SPEED and value != speed:
                    broken = "speed change"
                elif kind == TEMPO and value != tempo:
                    broken = "tempo change"
                elif kind in (TEMPO_SLIDE, LOOP, DELAY) and (kind != LOOP or value):
                    broken = "tempo slide, loop or delay"
            if broken:
                break
            if row.notes and first_note < 0:
                first_note = rows_played + row_index
            played = row_index + 1
            jumps = [v for k, v in row.effects if k == JUMP]
            breaks = [v for k, v in row.effects if k == BREAK]
            if jumps or breaks:
                next_order = jumps[-1] if jumps else order_index + 1
                next_row = breaks[-1] if breaks else 0
                break
        rows_played += played
        if played:
            lengths.append(played)
            sequence.append(pattern_number)
        if broken:
            reason = broken
            break
        order_index, start_row = next_order, next_row
    return Stretch(speed, tempo, rows_played, first_note, lengths, reason, sequence)


def rows_per_beat(module, stretch):
    """The module's own beat highlight when it has one (IT); else the trackers' four rows a
    beat, halved or doubled to bring the tempo into 70-180 BPM."""
    if module.rows_per_beat_hint:
        return module.rows_per_beat_hint
    candidates = [4, 8, 2, 16]
    for rows in candidates:
        if 70.0 <= 60.0 / (rows * stretch.row_seconds) <= 180.0:
            return rows
    return 4


def beat_and_bar_rows(module, stretch, beat_rows=None, bar_rows=None):
    """(rows a beat, rows a bar): the module's highlight, or where given the catalogue's rows,
    which override it (its entry says why)."""
    beat = beat_rows or rows_per_beat(module, stretch)
    return beat, bar_rows or module.rows_per_bar_hint or 4 * beat


def instrument_names(path):
    """{instrument number: name} as the module names its instruments (or, where notes name
    samples directly, its samples)."""
    with open(path, "rb") as handle:
        data = handle.read()
    name = path.lower()
    text = lambda raw: raw.split(b"\0")[0].decode("latin-1").strip()
    names = {}
    if name.endswith(".mod"):
        for i in range(31):
            names[i + 1] = text(data[20 + 30 * i:42 + 30 * i])
    elif name.endswith(".s3m"):
        order_count, instrument_count = _u16(data, 0x20), _u16(data, 0x22)
        for i in range(instrument_count):
            at = _u16(data, 0x60 + order_count + 2 * i) * 16
            names[i + 1] = text(data[at + 0x30:at + 0x4C])
    elif name.endswith(".xm"):
        header_size = _u32(data, 60)
        pattern_count, instrument_count = _u16(data, 70), _u16(data, 72)
        at = 60 + header_size
        for _ in range(pattern_count):
            at += _u32(data, at) + _u16(data, at + 7)
        for i in range(instrument_count):
            size = _u32(data, at)
            names[i + 1] = text(data[at + 4:at + 26])
            samples = _u16(data, at + 27)
            sample_header = _u32(data, at + 29) if samples else 0
            headers = at + size
            lengths = sum(_u32(data, headers + k * sample_header) for k in range(samples))
            at = headers + samples * sample_header + lengths
    elif name.endswith(".it"):
        order_count, instrument_count, sample_count = _u16(data, 0x20), _u16(data, 0x22), _u16(data, 0x24)
        uses_instruments = data[0x2C] & 4
        pointers = 0xC0 + order_count
        if uses_instruments:
            for i in range(instrument_count):
                at = _u32(data, pointers + 4 * i)
                names[i + 1] = text(data[at + 0x20:at + 0x3A])
        else:
            for i in range(sample_count):
                at = _u32(data, pointers + 4 * (instrument_count + i))
                names[i + 1] = text(data[at + 0x14:at + 0x2E])
    return names
