#include "BlockSongs.h"
#include "analysis/DrumAnalysisEngine.h"
#include "analysis/sections/PhraseBoundaries.h"
#include "analysis/sections/SectionLabels.h"

#include <gtest/gtest.h>

using namespace korvane::drums;
using blocks::Block;

namespace
{
AnalysisResult analysePhrases (const juce::File& file)
{
    return DrumAnalysisEngine().analyzeWavFile (file, blocks::oneSecondBars(), {}, 0, SectionMethod::phrase);
}

std::vector<int32_t> startsOf (const std::vector<SongSegment>& segments)
{
    std::vector<int32_t> starts;
    for (size_t i = 1; i < segments.size(); ++i)
        starts.push_back (segments[i].startBar);
    return starts;
}

/** Touching sections from bar 0 to the last bar, numbered in order, each with a label of the
    analysis's own vocabulary and none under 2 bars. */
void expectCovering (const std::vector<SongSegment>& segments, int32_t bars)
{
    ASSERT_FALSE (segments.empty());
    EXPECT_EQ (segments.front().startBar, 0);
    EXPECT_EQ (segments.back().endBar, bars);

    for (size_t i = 0; i < segments.size(); ++i)
    {
        SCOPED_TRACE ("section " + std::to_string (i));
        EXPECT_EQ (segments[i].index, (int32_t) i);
        EXPECT_GE (segments[i].endBar - segments[i].startBar, std::min (kLeastSectionBars, bars));
        EXPECT_TRUE (juce::StringArray ({ "intro", "verse", "build", "drop", "break", "outro" }).contains (segments[i].label)) << segments[i].label;
        EXPECT_GE (segments[i].energy, 0.0f);
        EXPECT_LE (segments[i].energy, 1.0f);
        if (i > 0)
            EXPECT_EQ (segments[i].startBar, segments[i - 1].endBar);
    }
}
} // namespace

TEST (PhraseSections, SectionsBeginWhereTheBlocksChangeAndNowhereElse)
{
    using namespace blocks;
    const std::vector<std::vector<Block>> songs {
        { { 8, kick | bass }, { 16, kick | hats | bass | chords }, { 8, chords }, { 16, all }, { 8, kick | hats } },
        { { 16, chords }, { 16, kick | bass | chords }, { 16, all }, { 16, chords } },
        // A 12-bar block: the phrase lines are a preference, not a grid the changes must lie on.
        { { 12, bass | chords }, { 8, all }, { 12, bass | chords }, { 8, kick | hats } },
    };

    fixtures::TempFolder folder;
    for (size_t i = 0; i < songs.size(); ++i)
    {
        SCOPED_TRACE ("song " + std::to_string (i));
        const auto file = folder.file ("song" + juce::String ((int) i) + ".wav");
        ASSERT_TRUE (writeSong (file, songs[i]));

        const auto result = analysePhrases (file);
        EXPECT_FALSE (result.fallbackStructure);
        EXPECT_EQ (result.sectionMethod, SectionMethod::phrase);
        expectCovering (result.segments, barsOf (songs[i]));
        EXPECT_EQ (startsOf (result.segments), blockStarts (songs[i]));
    }
}

TEST (PhraseSections, TheSameSongQuieterHasTheSameSections)
{
    using namespace blocks;
    const std::vector<Block> song { { 8, chords }, { 16, all }, { 8, bass | chords }, { 16, kick | hats | bass }, { 8, chords } };
    fixtures::TempFolder folder;
    const auto loud = folder.file ("loud.wav");
    const auto quiet = folder.file ("quiet.wav");
    ASSERT_TRUE (writeSong (loud, song));
    ASSERT_TRUE (writeSong (quiet, song, 0.1f));

    const auto a = analysePhrases (loud).segments;
    const auto b = analysePhrases (quiet).segments;
    EXPECT_EQ (startsOf (a), blockStarts (song));
    ASSERT_EQ (startsOf (b), startsOf (a));
    for (size_t i = 0; i < a.size(); ++i)
        EXPECT_EQ (b[i].label, a[i].label) << "section " << i;
}

TEST (PhraseSections, ABlockThatComesBackIsTheSameSection)
{
    using namespace blocks;
    // intro, A, B, A, B, outro: the full band (A) is the loudest block and comes back after a
    // quieter one (B) that also comes back.
    const std::vector<Block> song { { 8, chords }, { 16, all }, { 8, bass | chords }, { 16, all }, { 8, bass | chords }, { 8, chords } };
    fixtures::TempFolder folder;
    const auto file = folder.file ("song.wav");
    ASSERT_TRUE (writeSong (file, song));

    const auto segments = analysePhrases (file).segments;
    ASSERT_EQ (startsOf (segments), blockStarts (song));

    EXPECT_EQ (segments[0].label, "intro");
    EXPECT_EQ (segments[1].label, "drop");
    EXPECT_EQ (segments[3].label, segments[1].label);
    EXPECT_EQ (segments[4].label, segments[2].label);
    EXPECT_NE (segments[2].label, segments[1].label);
    EXPECT_EQ (segments[5].label, "outro");
}

TEST (PhraseSections, ASongTooShortForAPhraseStillHasItsSections)
{
    using namespace blocks;
    // Five bars is the least the analysis cuts into sections at all.
    const std::vector<std::vector<Block>> songs {
        { { 5, all } },
        { { 3, chords }, { 3, all } },
        { { 2, kick }, { 2, chords }, { 3, all } },
    };

    fixtures::TempFolder folder;
    for (size_t i = 0; i < songs.size(); ++i)
    {
        SCOPED_TRACE ("song " + std::to_string (i));
        const auto file = folder.file ("short" + juce::String ((int) i) + ".wav");
        ASSERT_TRUE (writeSong (file, songs[i]));

        const auto result = analysePhrases (file);
        EXPECT_FALSE (result.fallbackStructure);
        expectCovering (result.segments, barsOf (songs[i]));
    }
}

TEST (PhraseSections, BoundariesKeepEverySectionAtLeastTwoBars)
{
    // Peaks well above the song's median change become boundaries, the stronger of two
    // closer than 2 bars wins (the earlier of two equal ones), and none lies within 2 bars of
    // either end.
    const struct
    {
        std::vector<float> novelty;
        std::vector<int32_t> boundaries;
    } cases[] = {
        { {}, {} },
        { { 0.0f, 9.0f, 9.0f }, {} },
        { { 0.0f, 1.0f, 9.0f, 1.0f }, { 2 } },
        { { 0.0f, 9.0f, 1.0f, 1.0f }, {} },
        { { 0.0f, 1.0f, 1.0f, 1.0f, 9.0f }, {} },
        { { 0.0f, 1.0f, 9.0f, 9.0f, 1.0f, 1.0f, 1.0f, 1.0f }, { 2 } },
        { { 0.0f, 1.0f, 9.0f, 8.0f, 1.0f, 1.0f, 7.0f, 1.0f, 1.0f, 9.0f, 1.0f, 9.0f }, { 2, 6, 9 } },
        // Nothing stands out of a song that changes alike everywhere...
        { { 0.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f }, {} },
        // ...nor out of one that hardly changes at all.
        { { 0.0f, 0.1f, 0.1f, 1.2f, 0.1f, 0.1f, 0.1f, 0.1f }, {} },
    };

    for (const auto& c : cases)
        EXPECT_EQ (phraseBoundaries (c.novelty), c.boundaries);
}

TEST (PhraseSections, BlocksAreLabelledFromTheirEnergy)
{
    // Bars 2-5 sound one way (loud), 6-7 another (silent), the rest a third: intro, drop,
    // break, outro, the first and the last section being one block.
    BarVectors vectors;
    vectors.bars.assign (10, {});
    for (int bar = 2; bar < 8; ++bar)
        vectors.bars[(size_t) bar][0] = bar < 6 ? 4.0f : -4.0f;

    const std::vector<float> energy { 0.4f, 0.4f, 0.9f, 0.9f, 0.9f, 0.9f, 0.0f, 0.0f, 0.4f, 0.4f };
    const auto thresholds = SectionDetection::thresholdsFor ({});

    const float usual = 1.0f;
    const auto whole = SectionLabels::label ({}, vectors, usual, energy, thresholds);
    expectCovering (whole, 10);
    EXPECT_EQ (whole.front().label, "verse");

    const auto sections = SectionLabels::label ({ 2, 6, 8 }, vectors, usual, energy, thresholds);
    expectCovering (sections, 10);
    EXPECT_EQ (SectionLabels::blocksOf (sections, vectors, usual), (std::vector<int> { 0, 1, 2, 0 }));
    EXPECT_EQ (sections[0].label, "intro");
    EXPECT_EQ (sections[1].label, "drop");
    EXPECT_EQ (sections[2].label, "break");
    EXPECT_EQ (sections[3].label, "outro");
    EXPECT_FLOAT_EQ (sections[1].energy, 0.9f);
}
