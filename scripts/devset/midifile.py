"""Standard MIDI files: the tempo map, the time signatures and the note starts, in ticks."""

import struct
from dataclasses import dataclass, field
from fractions import Fraction


@dataclass
class MidiSong:
    ticks_per_quarter: int
    tempos: list = field(default_factory=list)      # (tick, microseconds per quarter)
    signatures: list = field(default_factory=list)  # (tick, numerator, denominator)
    notes: list = field(default_factory=list)       # (tick, channel, key, velocity)


def _variable_length(data, at):
    value = 0
    while True:
        byte = data[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if not byte & 0x80:
            return value, at


def _read_track(data, at, end, song):
    tick, status = 0, 0
    while at < end:
        delta, at = _variable_length(data, at)
        tick += delta
        if data[at] & 0x80:
            status = data[at]
            at += 1
        if status == 0xFF:
            kind = data[at]
            length, at = _variable_length(data, at + 1)
            body = data[at:at + length]
            at += length
            if kind == 0x51 and length == 3:
                song.tempos.append((tick, (body[0] << 16) | (body[1] << 8) | body[2]))
            elif kind == 0x58 and length >= 2:
                song.signatures.append((tick, body[0], 1 << body[1]))
            elif kind == 0x2F:
                return
        elif status in (0xF0, 0xF7):
            length, at = _variable_length(data, at)
            at += length
        else:
            kind = status & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            if kind == 0x90 and data[at + 1] > 0:
                song.notes.append((tick, status & 0x0F, data[at], data[at + 1]))
            at += size


def read_midi(path):
    with open(path, "rb") as handle:
        data = handle.read()
    if data[:4] != b"MThd":
        raise ValueError("not a MIDI file")
    header_length = struct.unpack(">I", data[4:8])[0]
    _, track_count, division = struct.unpack(">HHH", data[8:14])
    if division & 0x8000:
        raise ValueError("SMPTE time division")
    song = MidiSong(division)
    at = 8 + header_length
    for _ in range(track_count):
        if data[at:at + 4] != b"MTrk":
            break
        length = struct.unpack(">I", data[at + 4:at + 8])[0]
        _read_track(data, at + 8, at + 8 + length, song)
        at += 8 + length
    song.tempos.sort()
    song.signatures.sort()
    song.notes.sort()
    return song


def constant_stretch_ticks(song):
    """The ticks from the start over which the tempo and the time signature stay what they
    are at the first note: a later change ends the stretch. Returns (end tick, microseconds
    per quarter, numerator, denominator)."""
    first_note = song.notes[0][0] if song.notes else 0
    tempo = 500000
    numerator, denominator = 4, 4
    end = None
    for tick, value in song.tempos:
        if tick <= first_note:
            tempo = value
        elif value != tempo:
            end = tick
            break
    for tick, num, den in song.signatures:
        if tick <= first_note:
            numerator, denominator = num, den
        elif (num, den) != (numerator, denominator):
            end = tick if end is None else min(end, tick)
            break
    last_note = song.notes[-1][0] if song.notes else 0
    if end is None:
        end = last_note
    return end, tempo, numerator, denominator


def _note_train(song):
    """The song's note starts, velocity-weighted, on a grid of sixteenths, their mean taken off."""
    step = Fraction(song.ticks_per_quarter, 4)
    train = {}
    for tick, _, _, velocity in song.notes:
        at = round(tick / step)
        train[at] = train.get(at, 0) + velocity
    length = max(train) + 1
    mean = sum(train.values()) / length
    return [train.get(i, 0) - mean for i in range(length)]


def _repetition(train, energy, quarters):
    """How closely a note train of `energy` repeats after `quarters` quarter notes: 1 exactly,
    0 not at all, below 0 where its notes fall between each other."""
    lag = round(quarters * 4)
    return sum(train[i] * train[i + lag] for i in range(len(train) - lag)) / energy if energy else 0.0


def metre(song):
    """The song's beat, in ticks, and beats to the bar. A stated simple metre beats in its
    signature's unit; a compound one (6/8, 9/8, 12/8) in dotted quarters. A song that states
    none is in 4/4 unless its own notes group in threes of eighths: they fall between each
    other a quarter apart but repeat every dotted quarter, and every six quarters more
    closely than every four (12/8, four dotted-quarter beats to the bar)."""
    _, _, numerator, denominator = constant_stretch_ticks(song)
    quarter = Fraction(song.ticks_per_quarter)
    if denominator == 8 and numerator % 3 == 0 and numerator > 3:
        return quarter * 3 / 2, numerator // 3
    stated = any(tick <= (song.notes[0][0] if song.notes else 0) for tick, _, _ in song.signatures)
    if not stated and song.notes:
        train = _note_train(song)
        energy = sum(v * v for v in train)
        repeats = lambda quarters: _repetition(train, energy, quarters)
        if repeats(1) < 0 and repeats(1.5) > 0.5 and repeats(6) > repeats(4):
            return quarter * 3 / 2, 4
    return quarter * 4 / denominator, numerator


def tick_seconds(song, tick):
    """When a tick sounds, through the tempo map."""
    seconds, last_tick, tempo = 0.0, 0, 500000
    for at, value in song.tempos:
        if at >= tick:
            break
        seconds += (at - last_tick) * tempo / 1e6 / song.ticks_per_quarter
        last_tick, tempo = at, value
    return seconds + (tick - last_tick) * tempo / 1e6 / song.ticks_per_quarter


def silence_notes(path, out_path, keep):
    """Writes a copy of the file in which every note-on that `keep(channel, tick)` refuses has
    velocity 0 (a note-off): the same events at the same ticks, some of them unheard."""
    with open(path, "rb") as handle:
        data = bytearray(handle.read())
    header_length = struct.unpack(">I", data[4:8])[0]
    track_count = struct.unpack(">H", data[10:12])[0]
    at = 8 + header_length
    for _ in range(track_count):
        if data[at:at + 4] != b"MTrk":
            break
        end = at + 8 + struct.unpack(">I", data[at + 4:at + 8])[0]
        tick, status, position = 0, 0, at + 8
        while position < end:
            delta, position = _variable_length(data, position)
            tick += delta
            if data[position] & 0x80:
                status = data[position]
                position += 1
            if status == 0xFF:
                kind = data[position]
                length, position = _variable_length(data, position + 1)
                position += length
                if kind == 0x2F:
                    break
            elif status in (0xF0, 0xF7):
                length, position = _variable_length(data, position)
                position += length
            else:
                kind = status & 0xF0
                if kind == 0x90 and data[position + 1] > 0 and not keep(status & 0x0F, tick):
                    data[position + 1] = 0
                position += 1 if kind in (0xC0, 0xD0) else 2
        at = end
    with open(out_path, "wb") as handle:
        handle.write(bytes(data))
