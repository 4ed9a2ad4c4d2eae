/*
 * Feeds synthetic audio to the tempo estimator and compares tempo, first beat and confidence with
 * the values the audio was made from. The rhythmic grooves go through estimate(), which pushes
 * them block by block before calling finish(); the pad without rhythm is pushed in a single call.
 */
#include "BeatMaterial.h"
#include "cli/TempoEstimator.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using beat_material::Pattern;

namespace
{
TempoEstimate estimate (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    TempoEstimator estimator (sampleRate);

    // In blocks, as the tool reads a file.
    for (int start = 0; start < audio.getNumSamples(); start += 4096)
    {
        const auto* channels = audio.getArrayOfReadPointers();
        // Only channel 0 is passed on, moved ahead by `start`. The last block is cut to what is
        // left, so nothing is read past the end.
        const float* at[] = { channels[0] + start };
        estimator.push (at, 1, juce::jmin (4096, audio.getNumSamples() - start));
    }

    return estimator.finish();
}
} // namespace

TEST (TempoEstimator, FindsTheTempoAndTheFirstBeatFromSeventyToOneHundredSeventyFiveBpm)
{
    constexpr double rate = 44100.0;
    constexpr double firstBeat = 1.37;

    for (const auto pattern : { Pattern::fourOnTheFloor, Pattern::backbeat })
        for (const double bpm : { 70.0, 84.0, 97.5, 110.0, 128.0, 140.0, 160.0, 175.0 })
        {
            const auto audio = beat_material::groove (rate, bpm, pattern, firstBeat, 40.0);
            const auto found = estimate (audio, rate);
            const auto name = juce::String (bpm) + " BPM, " + (pattern == Pattern::backbeat ? "backbeat" : "four on the floor");

            ASSERT_TRUE (found.found) << name;
            EXPECT_NEAR (found.bpm, bpm, 0.5) << name;
            // 12 ms is about 529 samples at this rate.
            EXPECT_NEAR ((double) found.firstBeatSample / rate, firstBeat, 0.012) << name;
            EXPECT_GT (found.confidence, 0.5) << name;
        }
}

TEST (TempoEstimator, FindsNoSteadyBeatInAPadWithoutRhythm)
{
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> pad (1, (int) (20 * rate));

    // A 220 Hz tone under a 0.05 Hz swell: the level rises and falls once every 10 s, with no
    // sharp onset anywhere.
    for (int i = 0; i < pad.getNumSamples(); ++i)
        pad.setSample (0, i, (float) (0.2 * std::sin (2 * juce::MathConstants<double>::pi * 220.0 * i / rate) * std::sin (2 * juce::MathConstants<double>::pi * 0.05 * i / rate)));

    TempoEstimator estimator (rate);
    const float* channels[] = { pad.getReadPointer (0) };
    estimator.push (channels, 1, pad.getNumSamples());
    const auto found = estimator.finish();
    EXPECT_FALSE (found.found);
    EXPECT_LT (found.confidence, 0.3);
}
