#include "analysis/beats/TempoInduction.h"

#include <gtest/gtest.h>

#include <vector>

using namespace korvane::drums;

namespace
{
constexpr double kFramesPerSecond = 100.0;
constexpr double kSlowest = 55.0, kFastest = 215.0;
constexpr int kBeat = 48; // frames: 125 BPM
constexpr int kFrames = 3000;

/** An onset signal, its mean taken off, with hits of the heights given on every beat, on every
    bar line and on a figure every beat and a half. */
std::vector<float> onsets (float onBeats, float onBarLines, float everyBeatAndAHalf)
{
    std::vector<float> signal ((size_t) kFrames, 0.0f);

    for (int f = 4; f < kFrames; f += kBeat)
        signal[(size_t) f] += onBeats;

    for (int f = 4; f < kFrames; f += 4 * kBeat)
        signal[(size_t) f] += onBarLines;

    for (int f = 4; f < kFrames; f += 3 * kBeat / 2)
        signal[(size_t) f] += everyBeatAndAHalf;

    double mean = 0.0;

    for (const auto v : signal)
        mean += v;

    mean /= kFrames;

    for (auto& v : signal)
        v = (float) (v - mean);

    return signal;
}
} // namespace

TEST (TempoInduction, TakesTheBeatWhoseBarsTheSongRepeats)
{
    struct Case
    {
        const char* what;
        float onBeats, onBarLines, everyBeatAndAHalf;
        double periodGiven;
        int beatsPerBar;
        double beatExpected;
    };

    const double dotted = 1.5 * kBeat;
    const Case cases[] = {
        // A figure every beat and a half meets stronger onsets than the beats do, but the bars of
        // four beats repeat and those of four such periods do not: the beat is the beat.
        { "three against two, bars of four", 0.2f, 2.0f, 0.8f, dotted, 4, kBeat },
        // The same onsets with no bar to go by keep the period they gave.
        { "three against two, no bars", 0.2f, 2.0f, 0.8f, dotted, 1, dotted },
        // A plain beat with its bar line accented stays the beat.
        { "beats and bar lines", 1.0f, 1.0f, 0.0f, kBeat, 4, kBeat },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto signal = onsets (c.onBeats, c.onBarLines, c.everyBeatAndAHalf);
        EXPECT_DOUBLE_EQ (beatLevel (signal, c.periodGiven, c.beatsPerBar, kFramesPerSecond, kSlowest, kFastest), c.beatExpected);
    }
}
