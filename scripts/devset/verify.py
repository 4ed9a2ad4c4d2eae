"""Checks a song's truth against its own audio, independently of any beat tracker.

The onset strength (rise of log spectral energy per 5.8 ms frame) is folded over the whole
song at the true beat period. If the tempo is right to a fraction of a percent and the
phase is right, the fold has a sharp peak where the true beats lie; a wrong tempo smears
the fold flat over minutes, and a wrong phase puts the peak elsewhere. The same fold at
the bar period shows whether the true bar line falls on the strongest beat of the bar.
"""

import wave

import numpy as np

HOP = 256
FRAME = 1024
PHASE_BINS = 48


def read_wav_mono(path):
    with wave.open(path, "rb") as handle:
        rate, channels, width = handle.getframerate(), handle.getnchannels(), handle.getsampwidth()
        raw = handle.readframes(handle.getnframes())
    if width != 2:
        raise ValueError("expects 16-bit WAV: " + path)
    samples = np.frombuffer(raw, dtype="<i2").astype(np.float32) / 32768.0
    return samples.reshape(-1, channels).mean(axis=1), rate


def first_sound_seconds(samples, rate, threshold=0.0005):
    """The first sample louder than the plug-in's audible threshold (-66 dBFS)."""
    loud = np.flatnonzero(np.abs(samples) > threshold)
    return loud[0] / rate if loud.size else None


def onset_strength(samples, rate, bass_hz=200.0):
    """Half-wave rectified rise of log magnitude summed over all bins, and over the bass
    bins alone; computed in chunks to keep memory small."""
    frames = 1 + max(0, (len(samples) - FRAME) // HOP)
    window = np.hanning(FRAME)
    bass_bins = int(bass_hz * FRAME / rate) + 1
    full, bass, previous = [], [], None
    for start in range(0, frames, 4096):
        count = min(4096, frames - start)
        index = np.arange(FRAME)[None, :] + HOP * (start + np.arange(count))[:, None]
        log_spectrum = np.log1p(1000.0 * np.abs(np.fft.rfft(samples[index] * window, axis=1)))
        if previous is not None:
            log_spectrum = np.vstack([previous, log_spectrum])
        rise = np.maximum(0.0, np.diff(log_spectrum, axis=0))
        full.append(rise.sum(axis=1))
        bass.append(rise[:, :bass_bins].sum(axis=1))
        previous = log_spectrum[-1:]
    # A frame's rise belongs to the frame's centre.
    times = (np.arange(1, frames) * HOP + FRAME / 2) / rate
    return times, np.concatenate(full), np.concatenate(bass)


def fold(times, strength, period, origin, bins):
    phase = np.mod(times - origin, period) / period
    which = np.minimum((phase * bins).astype(int), bins - 1)
    sums = np.bincount(which, weights=strength, minlength=bins)
    counts = np.maximum(np.bincount(which, minlength=bins), 1)
    return sums / counts


def check_beats(path, bpm, first_beat, first_downbeat, beats_per_bar):
    """Returns a dict of the evidence and whether the beat grid and bar lines hold."""
    samples, rate = read_wav_mono(path)
    times, strength, bass = onset_strength(samples, rate)
    period = 60.0 / bpm
    # Centre the fold on the true beats: bin 0 holds the frames within half a bin of a beat.
    shift = period / PHASE_BINS / 2
    beat_fold = fold(times, strength, period, first_beat - shift, PHASE_BINS)
    median = np.median(beat_fold)
    on_beat = max(beat_fold[-1], beat_fold[0], beat_fold[1]) / median
    peak = beat_fold.max() / median
    # The same fold at a tempo 1% off: with the true tempo the beats stand out far more.
    detuned = fold(times, strength, period * 1.01, first_beat - shift, PHASE_BINS)
    detuned_peak = detuned.max() / np.median(detuned)
    # Where, within 30 ms of the true beat, the onsets gather: a renderer's latency shows here.
    fine_bins = int(round(period / 0.002))
    fine = fold(times, strength, period, first_beat - 0.001, fine_bins)
    near = [(k, fine[k % fine_bins]) for k in range(-15, 16)]
    offset_ms = 2.0 * max(near, key=lambda item: item[1])[0]

    # Each beat of the bar, in the full band and in the bass: the true bar line must be
    # the strongest beat of the bar in one of them, or within 13% of it (a swung or
    # humanised song spreads its bar line over neighbouring bins).
    bar_period = period * beats_per_bar
    bar_scores = []
    for band in (strength, bass):
        bar_fold = fold(times, band, bar_period, first_downbeat - shift, PHASE_BINS * beats_per_bar)
        beats = [max(bar_fold[(b * PHASE_BINS + k) % len(bar_fold)] for k in (-1, 0, 1)) for b in range(beats_per_bar)]
        bar_scores.append(beats[0] / max(beats))

    # The true beats must be a strong phase of the fold (off-beat comping may be as strong),
    # and far stronger than at a tempo 1% off.
    beat_ok = on_beat >= 1.5 and on_beat >= 0.6 * peak and on_beat >= 1.25 * detuned_peak
    return {
        "offset_ms": offset_ms,
        "on_beat": float(on_beat),
        "peak": float(peak),
        "detuned_peak": float(detuned_peak),
        "bar_score": float(max(bar_scores)),
        "beat_ok": beat_ok,
        "bar_ok": max(bar_scores) >= 0.87,
    }
