#include "AudioFixtures.h"
#include "analysis/BarGrid.h"
#include "analysis/DrumAnalysisEngine.h"
#include "analysis/beats/BeatTracker.h"
#include "engine/GenerationPipeline.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace korvane::drums;

namespace
{
MusicalContext hostContext (double bpm, int numerator)
{
    MusicalContext context;
    context.hasTempo = true;
    context.bpm = bpm;
    context.hasTimeSignature = true;
    context.numerator = numerator;
    context.denominator = 4;
    return context;
}

/** A song of `bars` bars (kick on every beat over noise, quiet, rising, loud, quiet), then
    `tailSamples` of a steady tone at `tailLevel`, then `silenceSeconds` of digital silence. */
struct Song
{
    double rate;
    MusicalContext context;
    int bars;
    juce::int64 tailSamples;
    float tailLevel;

    double barSamples() const { return BarGrid::barSecondsFor (context) * rate; }
    /** Every sample wholly inside the bars: the grid counts one that crosses the last bar line as a bar more. */
    juce::int64 songSamples() const { return (juce::int64) std::floor (bars * barSamples()); }

    bool write (const juce::File& file, double silenceSeconds) const
    {
        const auto songLength = songSamples();
        const auto length = songLength + tailSamples + (juce::int64) (silenceSeconds * rate);
        const auto beat = barSamples() / context.numerator;

        return fixtures::writeAudio (file, rate, 2, length, [this, songLength, beat] (int, juce::int64 i) -> float
                                     {
                                         if (i >= songLength)
                                             return i < songLength + tailSamples ? ((i & 1) != 0 ? tailLevel : -tailLevel) : 0.0f;

                                         const auto bar = (double) i / barSamples();
                                         const auto level = bar < bars * 0.25 ? 0.1 : bar < bars * 0.5 ? 0.1 + (bar / bars - 0.25) * 2.0 : bar < bars * 0.8 ? 0.7 : 0.15;
                                         const auto sinceBeat = std::fmod ((double) i, beat) / rate;
                                         const auto kick = std::exp (-sinceBeat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * sinceBeat);
                                         return (float) (level * (0.6 * kick + 0.3 * fixtures::noiseAt (i))); });
    }
};

void expectSameSegments (const std::vector<SongSegment>& actual, const std::vector<SongSegment>& expected)
{
    ASSERT_EQ (actual.size(), expected.size());

    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].label, expected[i].label) << i;
        EXPECT_EQ (actual[i].startBar, expected[i].startBar) << i;
        EXPECT_EQ (actual[i].endBar, expected[i].endBar) << i;
        EXPECT_EQ (actual[i].energy, expected[i].energy) << i;
    }
}
} // namespace

// Silence after the song is cut off at the end of the bar that holds the last audible sample:
// a song ending on a bar line keeps its bars exactly, a tail still above the plug-in's audible
// threshold keeps the bars it rings into, and one below it is silence.
TEST (SongEndBars, SilenceAfterTheSongAddsNoBars)
{
    constexpr float loudTail = 0.002f;
    constexpr float quietTail = BeatTracker::kAudibleThreshold * 0.8f;

    struct Case
    {
        const char* what;
        Song song;
        int bars;
    };

    const Case cases[] = {
        { "ends on a bar line of whole samples", { 44100.0, hostContext (120.0, 4), 8, 0, 0.0f }, 8 },
        { "ends on a bar line between two samples (82687.5 a bar)", { 44100.0, hostContext (128.0, 4), 9, 0, 0.0f }, 9 },
        { "3/4 at 48 kHz, a bar line between samples", { 48000.0, hostContext (97.0, 3), 7, 0, 0.0f }, 7 },
        { "one audible sample past the bar line", { 44100.0, hostContext (120.0, 4), 8, 1, loudTail }, 9 },
        { "a tail ringing audibly into the next bar", { 44100.0, hostContext (120.0, 4), 8, 13230, loudTail }, 9 },
        { "a tail ringing audibly two bars on", { 22050.0, hostContext (120.0, 4), 8, 55125, loudTail }, 10 },
        { "a tail below the audible threshold", { 44100.0, hostContext (120.0, 4), 8, 132300, quietTail }, 8 },
    };

    fixtures::TempFolder folder;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto alone = folder.file ("alone.wav");
        const auto followed = folder.file ("followed.wav");
        ASSERT_TRUE (c.song.write (alone, 0.0));
        ASSERT_TRUE (c.song.write (followed, 10.0));

        GenerationRequest request;
        request.hostContext = c.song.context;
        request.wavFile = followed;
        const auto outcome = GenerationPipeline::analyse (request);
        request.wavFile = alone;
        const auto songAlone = GenerationPipeline::analyse (request);

        EXPECT_EQ (outcome.analysis.barCount, c.bars);
        ASSERT_FALSE (outcome.segments.empty());
        EXPECT_EQ (outcome.segments.back().endBar, c.bars);
        EXPECT_EQ (outcome.trackModel.barCount, c.bars);
        EXPECT_EQ (outcome.trackModel.plan.size(), (size_t) c.bars);

        // The end of the last bar, not merely some sample in it; and the song's own sound is all heard.
        EXPECT_NEAR ((double) outcome.songEndSample, c.bars * c.song.barSamples(), 1.0);
        EXPECT_GE (outcome.songEndSample, c.song.songSamples() + (c.song.tailLevel > BeatTracker::kAudibleThreshold ? c.song.tailSamples : 0));

        EXPECT_EQ (songAlone.analysis.barCount, c.bars);
        if (c.song.tailSamples == 0)
        {
            expectSameSegments (outcome.segments, songAlone.segments);
            EXPECT_EQ (outcome.analysis.summary, songAlone.analysis.summary);
        }
    }
}

// A capture with nothing audible in it has no song end: it keeps its whole length and the
// fallback it always had, with the host's tempo and without.
TEST (SongEndBars, ACaptureWithNothingAudibleKeepsItsLength)
{
    struct Case
    {
        const char* what;
        float level;
        MusicalContext host;
    };

    const Case cases[] = {
        { "digital silence, the host's tempo", 0.0f, hostContext (120.0, 4) },
        { "digital silence, no tempo", 0.0f, {} },
        { "hiss below the audible threshold, the host's tempo", BeatTracker::kAudibleThreshold * 0.8f, hostContext (120.0, 4) },
    };

    constexpr double rate = 44100.0;
    constexpr juce::int64 length = (juce::int64) (21.3 * rate);
    fixtures::TempFolder folder;
    const auto file = folder.file ("quiet.wav");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        ASSERT_TRUE (fixtures::writeAudio (file, rate, 2, length, [&c] (int, juce::int64 i)
                                           { return c.level * fixtures::noiseAt (i); }));

        GenerationRequest request;
        request.hostContext = c.host;
        request.wavFile = file;
        const auto outcome = GenerationPipeline::analyse (request);
        const auto whole = DrumAnalysisEngine().analyzeWavFile (file, outcome.context, outcome.controls, outcome.firstBarSample);

        EXPECT_EQ (outcome.songEndSample, length);
        EXPECT_EQ (outcome.analysis.barCount, whole.barCount);
        EXPECT_EQ (outcome.analysis.barCount, (int) std::ceil ((double) length / rate / BarGrid::barSecondsFor (outcome.context)));
        EXPECT_EQ (outcome.analysis.fallbackStructure, whole.fallbackStructure);
        EXPECT_EQ (outcome.analysis.summary, whole.summary);
        expectSameSegments (outcome.segments, whole.segments);

        if (c.level == 0.0f)
            EXPECT_TRUE (outcome.analysis.fallbackStructure);
    }
}
