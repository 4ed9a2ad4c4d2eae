#pragma once

#include "../sections/SignalSketch.h"

#include <vector>

namespace korvane::drums
{
/** What one bar of the song plays, place by place: how strongly a sound starts at each tick
    of the bar, in the low band and in the middle band. */
struct BarRhythm
{
    /** Below about 150 Hz: bass notes and anything kick-like. */
    std::vector<float> low;
    /** About 200 Hz to 2 kHz: chords and stabs, snare-like hits, the bass's upper partials. */
    std::vector<float> mid;
    /** The attacks: the sketch's second difference, which rises most where a note is struck
        (a pluck, a hammer, a pick) and little where it swells or sustains. */
    std::vector<float> attack;
    /** The bar's mean power against full scale: whether it sounds at all. */
    float level = 0.0f;
};

/** The song's own rhythm on its bar grid, bar by bar. Deterministic: the same sketch and
    grid always give the same figures. */
struct SongRhythm
{
    /** Twelve ticks a beat hold both its sixteenths (every third tick) and its triplets
        (every fourth). */
    static constexpr int kTicksPerBeat = 12;

    /** The beats a bar is felt in: 4 in 4/4, 3 in 3/4, 2 in 6/8 and 4 in 12/8 (a dotted
        quarter each, so that their eighths fall on the triplet ticks). */
    int beatsPerBar = 4;
    /** The beats are dotted quarters of three eighths (6/8, 9/8, 12/8). */
    bool compound = false;
    /** The length of one beat. */
    double beatSeconds = 0.5;
    std::vector<BarRhythm> bars;

    int ticksPerBar() const { return beatsPerBar * kTicksPerBeat; }

    /** `barCount` bars of `barSamples` capture samples each (not rounded) from the sketch's
        first sample, in the metre numerator/denominator: compound metres (6/8, 9/8, 12/8)
        are felt in dotted quarters, every other metre in its own unit. */
    static SongRhythm measure (const SignalSketch& sketch, double barSamples, int barCount, int numerator, int denominator);
};
} // namespace korvane::drums
