#include "SongRhythm.h"

#include "../EngineMath.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** How the rhythm is heard, with the reasons. */
    struct RhythmSettings
    {
        /** Frames of 5 ms: a sixteenth at 200 BPM is 75 ms, so every place in a bar is told apart. */
        double frameSeconds = 0.005;
        /** Below this the low band: a bass note's fundamental and a kick's body. Two one-pole
            stages, so a chord's root above it hardly counts. */
        double lowHz = 150.0;
        /** Above this the middle band (up to the sketch's 2 kHz): chords, stabs and snare-like
            hits. Two one-pole stages, so a bass note's fundamental hardly counts. */
        double midHz = 200.0;
        /** Levels are compressed against the band's loudest frame, so the figures do not depend
            on how loud the song was mastered, and a quiet note still starts visibly. */
        float compression = 1000.0f;
        /** A rise is the level now against the level two frames (10 ms) before: a note's attack
            in the sketch takes about that long. */
        int riseFrames = 2;
        /** A place in the bar hears the strongest rise within 15 ms of it, the tolerance of a
            drummer's timing and of the grid's rounding. */
        int placeFrames = 3;
    };

    constexpr RhythmSettings kRhythm;

    float rhythmOnePole (double hz, double rate)
    {
        return (float) std::exp (-2.0 * juce::MathConstants<double>::pi * hz / rate);
    }

    struct BandEnergy
    {
        std::vector<float> low, mid, attack;
    };

    /** The mean power of each band in each frame of the sketch. */
    BandEnergy bandEnergies (const std::vector<float>& signal, double rate, int hop)
    {
        const float lowKeep = rhythmOnePole (kRhythm.lowHz, rate);
        const float lowTake = 1.0f - lowKeep;
        const float midKeep = rhythmOnePole (kRhythm.midHz, rate);
        const float midTake = 1.0f - midKeep;

        const auto frames = signal.size() / (size_t) hop;
        BandEnergy energy { std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f), std::vector<float> (frames, 0.0f) };
        float low1 = 0.0f, low2 = 0.0f, belowMid1 = 0.0f, belowMid2 = 0.0f, before = 0.0f, twoBefore = 0.0f;

        for (size_t f = 0; f < frames; ++f)
        {
            float lowSum = 0.0f, midSum = 0.0f, attackSum = 0.0f;

            for (int i = 0; i < hop; ++i)
            {
                const float x = signal[f * (size_t) hop + (size_t) i];
                const float keptLow1 = lowKeep * low1;
                const float takenLow1 = lowTake * x;
                low1 = keptLow1 + takenLow1;
                const float keptLow2 = lowKeep * low2;
                const float takenLow2 = lowTake * low1;
                low2 = keptLow2 + takenLow2;
                const float keptMid1 = midKeep * belowMid1;
                const float takenMid1 = midTake * x;
                belowMid1 = keptMid1 + takenMid1;
                const float aboveOnce = x - belowMid1;
                const float keptMid2 = midKeep * belowMid2;
                const float takenMid2 = midTake * aboveOnce;
                belowMid2 = keptMid2 + takenMid2;
                const float above = aboveOnce - belowMid2;
                const float doubled = 2.0f * before;
                const float curve = x - doubled;
                const float bend = curve + twoBefore;
                twoBefore = before;
                before = x;
                const float lowPower = low2 * low2;
                const float midPower = above * above;
                const float attackPower = bend * bend;
                lowSum += lowPower;
                midSum += midPower;
                attackSum += attackPower;
            }

            energy.low[f] = lowSum / (float) hop;
            energy.mid[f] = midSum / (float) hop;
            energy.attack[f] = attackSum / (float) hop;
        }

        return energy;
    }

    /** How much the compressed level rose into each frame. */
    std::vector<float> compressedRises (const std::vector<float>& power)
    {
        const float peak = largestOf (power.data(), power.size(), 0.0f, [] (float p) { return p; });
        std::vector<float> level (power.size(), 0.0f), rise (power.size(), 0.0f);

        if (peak <= 0.0f)
            return rise;

        for (size_t f = 0; f < power.size(); ++f)
        {
            const float share = power[f] / peak;
            const float scaled = share * kRhythm.compression;
            level[f] = naturalLog (1.0f + scaled);
        }

        for (size_t f = (size_t) kRhythm.riseFrames; f < power.size(); ++f)
            rise[f] = std::max (0.0f, level[f] - level[f - (size_t) kRhythm.riseFrames]);

        return rise;
    }

    /** The strongest rise within kRhythm.placeFrames of a frame position. */
    float riseNearFrame (const std::vector<float>& rise, double frame)
    {
        const auto centre = (long long) std::llround (frame);
        const auto first = std::max (0LL, centre - kRhythm.placeFrames);
        const auto last = std::min ((long long) rise.size() - 1, centre + kRhythm.placeFrames);
        float strongest = 0.0f;

        for (auto f = first; f <= last; ++f)
            strongest = std::max (strongest, rise[(size_t) f]);

        return strongest;
    }
} // namespace

SongRhythm SongRhythm::measure (const SignalSketch& sketch, double barSamples, int barCount, int numerator, int denominator)
{
    SongRhythm rhythm;
    rhythm.compound = denominator == 8 && numerator > 3 && numerator % 3 == 0;
    rhythm.beatsPerBar = rhythm.compound ? numerator / 3 : std::max (1, numerator);
    rhythm.beatSeconds = barSamples / ((double) sketch.factor() * sketch.rate()) / (double) rhythm.beatsPerBar;
    const int ticks = rhythm.ticksPerBar();
    const auto& signal = sketch.samples();
    const int hop = std::max (1, roundHalfAway (sketch.rate() * kRhythm.frameSeconds));

    const auto energy = bandEnergies (signal, sketch.rate(), hop);
    const auto low = compressedRises (energy.low);
    const auto mid = compressedRises (energy.mid);
    const auto attack = compressedRises (energy.attack);

    // Capture samples to frames: the sketch holds `factor` capture samples in each of its own.
    const double samplesPerFrame = (double) sketch.factor() * (double) hop;
    const double barFrames = barSamples / samplesPerFrame;
    const double tickFrames = barFrames / (double) ticks;
    const double barSketchSamples = barSamples / (double) sketch.factor();

    rhythm.bars.resize ((size_t) std::max (barCount, 0));

    for (size_t bar = 0; bar < rhythm.bars.size(); ++bar)
    {
        auto& heard = rhythm.bars[bar];
        heard.low.assign ((size_t) ticks, 0.0f);
        heard.mid.assign ((size_t) ticks, 0.0f);
        heard.attack.assign ((size_t) ticks, 0.0f);

        if (low.empty())
            continue;

        const double start = (double) bar * barFrames;

        for (int tick = 0; tick < ticks; ++tick)
        {
            const double at = start + (double) tick * tickFrames;
            heard.low[(size_t) tick] = riseNearFrame (low, at);
            heard.mid[(size_t) tick] = riseNearFrame (mid, at);
            heard.attack[(size_t) tick] = riseNearFrame (attack, at);
        }

        const auto first = (size_t) std::llround ((double) bar * barSketchSamples);
        const auto end = std::min (signal.size(), (size_t) std::llround ((double) (bar + 1) * barSketchSamples));
        float power = 0.0f;

        for (size_t i = first; i < end; ++i)
        {
            const float square = signal[i] * signal[i];
            power += square;
        }

        heard.level = end > first ? power / (float) (end - first) : 0.0f;
    }

    return rhythm;
}
} // namespace korvane::drums
