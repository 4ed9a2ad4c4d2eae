/*
 * Checks createFallbackSegments on its own, from a bar count and without any audio. This is the
 * duration-based structure that analyzeWavFile falls back on. Exact lengths, labels and energies
 * are checked for chosen counts, and a sweep over many counts then checks that the segments always
 * touch and cover the song.
 */
#include "analysis/DrumAnalysisEngine.h"

#include <gtest/gtest.h>

using korvane::drums::DrumAnalysisEngine;
using korvane::drums::SongSegment;

namespace
{
std::vector<int> lengthsOf (const std::vector<SongSegment>& segments)
{
    std::vector<int> lengths;
    for (const auto& s : segments)
        lengths.push_back (s.endBar - s.startBar);
    return lengths;
}

std::vector<juce::String> labelsOf (const std::vector<SongSegment>& segments)
{
    std::vector<juce::String> labels;
    for (const auto& s : segments)
        labels.push_back (s.label);
    return labels;
}
} // namespace

TEST (FallbackStructure, SharesTheSongOutAmongTheFiveSlots)
{
    // The drop gets about a third of the song and the other slots a sixth each: 24 bars give 8 and
    // 4. Where that does not divide evenly, the lengths must still add up to the bar count, as in
    // 17 + 17 + 33 + 17 + 16 = 100.
    const struct
    {
        int bars;
        std::vector<int> lengths;
    } cases[] = {
        { 24, { 4, 4, 8, 4, 4 } },
        { 6, { 1, 1, 2, 1, 1 } },
        { 7, { 2, 1, 2, 1, 1 } }, // the bar left after the quotas goes to the intro
        { 5, { 1, 1, 1, 1, 1 } },
        { 9, { 2, 2, 3, 1, 1 } }, // 1.5 rounds away from zero: the short quota is 1
        { 12, { 2, 2, 4, 2, 2 } },
        { 100, { 17, 17, 33, 17, 16 } },
    };

    for (const auto& c : cases)
    {
        const auto segments = DrumAnalysisEngine::createFallbackSegments (c.bars);
        EXPECT_EQ (lengthsOf (segments), c.lengths) << c.bars << " bars";
        EXPECT_EQ (labelsOf (segments), (std::vector<juce::String> { "intro", "build", "drop", "break", "outro" })) << c.bars << " bars";
    }
}

TEST (FallbackStructure, SlotsCarryTheirEnergyAndIndex)
{
    const auto segments = DrumAnalysisEngine::createFallbackSegments (24);
    const float energies[] = { 0.35f, 0.62f, 0.92f, 0.18f, 0.40f };
    // Stops here on a wrong size, because the loop indexes five segments.
    ASSERT_EQ (segments.size(), 5u);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ (segments[(size_t) i].index, i);
        EXPECT_EQ (segments[(size_t) i].energy, energies[i]);
    }
}

TEST (FallbackStructure, ShortSongsGetOneBarPerSlot)
{
    const struct
    {
        int bars;
        std::vector<juce::String> labels;
    } cases[] = {
        { -3, { "intro" } },
        { 0, { "intro" } },
        { 1, { "intro" } },
        { 2, { "intro", "build" } },
        { 4, { "intro", "build", "drop", "break" } }, // no outro below five bars
    };

    for (const auto& c : cases)
    {
        const auto segments = DrumAnalysisEngine::createFallbackSegments (c.bars);
        EXPECT_EQ (labelsOf (segments), c.labels) << c.bars << " bars";
        for (size_t i = 0; i < segments.size(); ++i)
        {
            EXPECT_EQ (segments[i].startBar, (int) i);
            EXPECT_EQ (segments[i].endBar, (int) i + 1);
            EXPECT_EQ (segments[i].index, (int) i);
        }
    }
}

TEST (FallbackStructure, EveryBarCountGivesTouchingSegmentsCoveringTheSong)
{
    // Covers both the short songs below five bars and the shared-out ones above.
    for (int bars = 1; bars <= 400; ++bars)
    {
        const auto segments = DrumAnalysisEngine::createFallbackSegments (bars);
        ASSERT_FALSE (segments.empty());
        EXPECT_EQ (segments.front().startBar, 0);
        EXPECT_EQ (segments.back().endBar, bars);
        for (size_t i = 0; i < segments.size(); ++i)
        {
            // An empty segment would still pass the touching check, so its length is tested
            // separately.
            EXPECT_GT (segments[i].endBar, segments[i].startBar) << bars << " bars, segment " << i;
            if (i > 0)
                EXPECT_EQ (segments[i].startBar, segments[i - 1].endBar) << bars << " bars, segment " << i;
        }
    }
}
