#include "analysis/beats/BeatConfidence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace korvane::drums;

namespace
{
constexpr int kPeriod = 44; // frames: about 136 BPM
constexpr int kFrames = 100 * kPeriod;

/** The onsets of a song whose every beat has the onsets `beat` gives at each frame after it. */
std::vector<float> everyBeat (const std::function<float (int)>& beat)
{
    std::vector<float> onsets ((size_t) kFrames);

    for (int f = 0; f < kFrames; ++f)
        onsets[(size_t) f] = beat (f % kPeriod);

    return onsets;
}

/** The confidence of a grid on the beats, given the onsets and those less their mean. */
double confidenceOf (const std::vector<float>& onsets)
{
    double mean = 0.0;

    for (const auto v : onsets)
        mean += v;

    mean /= (double) onsets.size();
    std::vector<float> novelty;

    for (const auto v : onsets)
        novelty.push_back ((float) (v - mean));

    return beatConfidence (onsets, novelty, ConstantGrid { (double) kPeriod, 0.0 }, 0, kFrames);
}

/** A hit of `height` at each of `frames` after the beat, a little of everything elsewhere. */
std::function<float (int)> hitsAt (std::vector<int> frames, std::vector<float> heights)
{
    return [=] (int frame)
    {
        for (size_t i = 0; i < frames.size(); ++i)
            if (frames[i] == frame)
                return 0.1f + heights[i];

        return 0.1f;
    };
}
} // namespace

TEST (BeatConfidence, HearsHitsAsABeatHoweverManyAndSwellsAsNone)
{
    constexpr double pi = 3.14159265358979323846;
    constexpr double kFound = 0.3; // the least confidence a beat is taken at

    // One hit on the beat; eight in it, on every sixteenth and half-way between, each a frame
    // long, as a fast figure of hits folds onto one beat.
    EXPECT_GT (confidenceOf (everyBeat (hitsAt ({ 0 }, { 1.0f }))), 0.9);
    EXPECT_GT (confidenceOf (everyBeat (hitsAt ({ 0, 5, 11, 16, 22, 27, 33, 38 }, { 1.0f, 0.6f, 0.8f, 0.6f, 0.9f, 0.6f, 0.8f, 0.6f }))), 0.9);

    // A swell over the whole beat, hits each three frames wide, and a ripple of frames two and
    // three apart all through the beat (as a steady tone can leave against the frames): nothing
    // starts sharply.
    EXPECT_LT (confidenceOf (everyBeat ([] (int frame) { return (float) (0.6 + 0.5 * std::cos (2.0 * pi * frame / kPeriod)); })), kFound);
    EXPECT_LT (confidenceOf (everyBeat (hitsAt ({ 43, 0, 1, 21, 22, 23 }, { 0.9f, 1.0f, 0.9f, 0.8f, 0.9f, 0.8f }))), kFound);
    EXPECT_LT (confidenceOf (everyBeat ([] (int frame) { return frame % 5 == 0 || frame % 5 == 2 ? 1.1f : 0.1f; })), kFound);
}
