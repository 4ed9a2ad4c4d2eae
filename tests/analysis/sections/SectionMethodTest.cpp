/*
 * Runs one synthetic song through the pipeline under the text and the phrase method and checks
 * that the request's choice changes where the song is cut, not what its bars measure. The text
 * result is also held against a direct engine call that names no method. A second test takes the
 * engine down its fallback path, where the asked-for method must still be reported. The helpers
 * compare field by field under a trace, so a failure names the segment or bar.
 */
#include "BlockSongs.h"
#include "analysis/DrumAnalysisEngine.h"
#include "engine/GenerationPipeline.h"

#include <gtest/gtest.h>

using namespace korvane::drums;

namespace
{
void expectSameSegments (const std::vector<SongSegment>& a, const std::vector<SongSegment>& b)
{
    // Guards the indexing below. A failed ASSERT leaves only this helper, so the calling test
    // carries on with its next check.
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE ("segment " + std::to_string (i));
        EXPECT_EQ (a[i].label, b[i].label);
        EXPECT_EQ (a[i].startBar, b[i].startBar);
        EXPECT_EQ (a[i].endBar, b[i].endBar);
        // Exact equality on floats is intended: the two runs must give the same values, not merely
        // close ones.
        EXPECT_EQ (a[i].energy, b[i].energy);
        EXPECT_EQ (a[i].index, b[i].index);
    }
}

void expectSameMetrics (const std::vector<BarAudioMetrics>& a, const std::vector<BarAudioMetrics>& b)
{
    ASSERT_EQ (a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i)
    {
        SCOPED_TRACE ("bar " + std::to_string (i));
        EXPECT_EQ (a[i].loudness, b[i].loudness);
        EXPECT_EQ (a[i].transientActivity, b[i].transientActivity);
        EXPECT_EQ (a[i].lowEndActivity, b[i].lowEndActivity);
        EXPECT_EQ (a[i].intensity, b[i].intensity);
        EXPECT_EQ (a[i].brightness, b[i].brightness);
        EXPECT_EQ (a[i].confidence, b[i].confidence);
        EXPECT_EQ (a[i].hasAudio, b[i].hasAudio);
    }
}

std::vector<int32_t> startsOf (const std::vector<SongSegment>& segments)
{
    std::vector<int32_t> starts;
    // Starts at 1 because the first section's start is no boundary; with no segments or just one
    // the result is empty, matching blockStarts.
    for (size_t i = 1; i < segments.size(); ++i)
        starts.push_back (segments[i].startBar);
    return starts;
}
} // namespace

TEST (SectionMethod, TheRequestChoosesHowTheSongIsCut)
{
    using namespace blocks;
    // The blocks add up to 56 one-second bars, and blockStarts gives 8, 24, 32 and 48.
    const std::vector<Block> song { { 8, kick | bass }, { 16, kick | hats | bass | chords }, { 8, chords }, { 16, all }, { 8, kick | hats } };
    fixtures::TempFolder folder;
    const auto file = folder.file ("song.wav");
    ASSERT_TRUE (writeSong (file, song));

    GenerationRequest request;
    EXPECT_EQ (request.sections, SectionMethod::text);
    request.wavFile = file;
    request.hostContext = oneSecondBars();

    const auto text = GenerationPipeline::analyse (request);
    // Only this field changes between the two runs, so a difference in the cuts comes from the
    // method.
    request.sections = SectionMethod::phrase;
    const auto phrase = GenerationPipeline::analyse (request);

    EXPECT_EQ (text.analysis.sectionMethod, SectionMethod::text);
    EXPECT_EQ (phrase.analysis.sectionMethod, SectionMethod::phrase);
    EXPECT_EQ (startsOf (phrase.segments), blockStarts (song));
    EXPECT_NE (startsOf (text.segments), startsOf (phrase.segments));

    // The text analysis is the one every caller had before there was a choice, and the phrase
    // analysis hears the song without changing what the bars measure.
    const auto before = DrumAnalysisEngine().analyzeWavFile (file, text.context, text.controls);
    expectSameSegments (text.segments, before.segments);
    EXPECT_EQ (text.analysis.summary, before.summary);
    expectSameMetrics (text.analysis.barMetrics, before.barMetrics);
    expectSameMetrics (phrase.analysis.barMetrics, before.barMetrics);
}

TEST (SectionMethod, AFallbackStructureSaysWhichAnalysisWasAskedFor)
{
    fixtures::TempFolder folder;
    const auto missing = folder.file ("missing.wav");

    for (const auto method : { SectionMethod::text, SectionMethod::phrase })
    {
        const auto result = DrumAnalysisEngine().analyzeWavFile (missing, blocks::oneSecondBars(), {}, 0, method);
        EXPECT_TRUE (result.fallbackStructure);
        EXPECT_EQ (result.sectionMethod, method);
        // The expected segments are built from the bar count alone, so the method must not
        // influence them.
        expectSameSegments (result.segments, DrumAnalysisEngine::createFallbackSegments (result.barCount));
    }
}
