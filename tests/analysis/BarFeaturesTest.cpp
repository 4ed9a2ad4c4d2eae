/*
 * Checks that a bar's features do not depend on its neighbours: a song is measured whole, then
 * chosen bars are written to files of their own and measured again. Both go through measureFile(),
 * and the results are compared for exact equality, not nearness.
 */
#include "AudioFixtures.h"
#include "analysis/BarFeatures.h"

#include <gtest/gtest.h>

using namespace korvane::drums;

namespace
{
// Lays the grid over the file's own length. The file must be readable, as the reader is used at
// once.
BarFeatures measureFile (const juce::File& file, const MusicalContext& context)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    const auto grid = BarGrid::lay (context, (double) reader->lengthInSamples / reader->sampleRate, reader->sampleRate);
    return BarFeatures::measure (*reader, reader->lengthInSamples, grid);
}
} // namespace

// Bars are measured two at a time where they can be; each bar must come out exactly as
// it does when it is the only bar of a file (the low-pass starts from rest in every bar).
TEST (BarFeatures, EveryBarMeasuresAsItDoesAlone)
{
    constexpr double rate = 8000.0;
    // Four beats at 240 BPM last one second, which is 8000 samples at this rate.
    const MusicalContext oneSecondBars { true, 240.0, true, 4, 4 };
    fixtures::TempFolder folder;

    for (int channels : { 1, 2 })
    {
        const auto song = fixtures::songSignal (rate);
        const auto whole = folder.file ("song" + juce::String (channels) + ".wav");
        // Fifteen and a half seconds make sixteen bars, the last one half full.
        ASSERT_TRUE (fixtures::writeAudio (whole, rate, channels, (juce::int64) (15.5 * rate), song));
        const auto all = measureFile (whole, oneSecondBars);
        ASSERT_EQ (all.rms.size(), 16u);

        // Even and odd bars, a quiet one, loud ones and the half bar at the end.
        for (int bar : { 0, 1, 6, 13, 14, 15 })
        {
            const auto alone = folder.file ("bar" + juce::String (bar) + ".wav");
            const auto length = bar == 15 ? (juce::int64) (0.5 * rate) : (juce::int64) rate;
            // Shifted to the bar's place in the song, so tone phase and noise match: bar 6 begins
            // at sample 48000.
            ASSERT_TRUE (fixtures::writeAudio (alone, rate, channels, length, [&] (int c, juce::int64 i)
                                               { return song (c, (juce::int64) (bar * rate) + i); }));
            const auto one = measureFile (alone, oneSecondBars);
            ASSERT_EQ (one.rms.size(), 1u);

            const auto b = (size_t) bar;
            EXPECT_EQ (all.rms[b], one.rms[0]) << channels << " channels, bar " << bar;
            EXPECT_EQ (all.lowRms[b], one.lowRms[0]) << channels << " channels, bar " << bar;
            EXPECT_EQ (all.flux[b], one.flux[0]) << channels << " channels, bar " << bar;
            EXPECT_EQ (all.lowFlux[b], one.lowFlux[0]) << channels << " channels, bar " << bar;
            EXPECT_EQ (all.brightness[b], one.brightness[0]) << channels << " channels, bar " << bar;
            EXPECT_EQ (all.sampleCounts[b], one.sampleCounts[0]) << channels << " channels, bar " << bar;
            // The peak belongs to the whole file, so a single bar can only reach it or stay below.
            EXPECT_LE (one.peakLevel, all.peakLevel);
        }
    }
}
