/*
 * Runs the whole analysis on audio files written for the test and checks the AnalysisResult that
 * comes back. The tests put a generated signal into a temporary folder, pass the file to
 * analyzeWavFile with a tempo and meter context and detection controls, then compare bar count,
 * metrics, segments, warning and summary. Files that are too short or too quiet must still yield a
 * complete segment list, marked as a fallback. Most tests use one-second bars, so a file's length
 * in seconds is also its length in bars. The last test hands the result on to AnalysisPass and
 * checks that the track model keeps the same bars and sections.
 */
#include "analysis/DrumAnalysisEngine.h"
#include "AudioFixtures.h"
#include "analysis/core/AnalysisPass.h"

#include <gtest/gtest.h>

#include <regex>

using namespace korvane::drums;

namespace
{
/** 240 BPM in 4/4: one-second bars, so bar numbers read as seconds. */
MusicalContext oneSecondBars()
{
    // Four beats at 240 BPM last 4 * 60 / 240 = 1 s. The two true flags mark tempo and meter as
    // reported; with both false, the numbers beside them are ignored, as BarGridFollowsTheContext
    // checks.
    return { true, 240.0, true, 4, 4 };
}

// Checks that the segments run from bar 0 to barCount without a break. It applies to detected and
// fallback structures alike.
void expectCompleteStructure (const AnalysisResult& result)
{
    // A failed ASSERT returns from this helper only, so front() and back() are not called on an
    // empty vector, but the calling test carries on.
    ASSERT_FALSE (result.segments.empty());
    EXPECT_EQ (result.segments.front().startBar, 0);
    EXPECT_EQ (result.segments.back().endBar, result.barCount);
    // Ranges are half-open: endBar is the first bar after the segment, so it must equal the
    // startBar of the next one.
    for (size_t i = 1; i < result.segments.size(); ++i)
        EXPECT_EQ (result.segments[i].startBar, result.segments[i - 1].endBar);
}

std::vector<juce::String> labelsOf (const AnalysisResult& result)
{
    std::vector<juce::String> labels;
    for (const auto& s : result.segments)
        labels.push_back (s.label);
    return labels;
}

/** Bars of a steady tone at the given 16-bit amplitudes, with one sample set to `peak`. */
std::vector<int16_t> toneSongWithPeak (const std::vector<double>& levels, int16_t peak)
{
    auto samples = fixtures::toneBars (levels, 8000, 8000);
    // Sample 100 lies in the first bar, so the other bars keep their levels. The planted value is
    // the file's peak only if no tone is louder: the scaled levels reach 0.8 * 0.009 = 0.0072,
    // below 327 / 32768 = 0.00998.
    samples[100] = peak;
    return samples;
}

// Twelve bars spread widely between 0.02 and 0.8, so that the low-dynamics warning stays out of
// the cases that test the peak limits.
const std::vector<double> kDynamicLevels { 0.02, 0.05, 0.1, 0.2, 0.4, 0.8, 0.8, 0.1, 0.05, 0.6, 0.8, 0.3 };

// Takes the vector by value, so the shared constant stays as it is. The ratios between bars are
// kept, and only the overall level changes.
std::vector<double> scaled (std::vector<double> levels, double factor)
{
    for (auto& l : levels)
        l *= factor;
    return levels;
}
} // namespace

TEST (DrumAnalysisEngine, EveryFormatReadsTheSong)
{
    fixtures::TempFolder folder;
    const struct
    {
        const char* name;
        double sampleRate;
        int channels;
    } cases[] = {
        { "song.wav", 44100.0, 1 },
        { "song.bwf", 48000.0, 2 },
        { "song.aiff", 48000.0, 2 },
        { "song.aif", 44100.0, 4 },
        { "song.flac", 44100.0, 2 },
        { "song.ogg", 48000.0, 1 },
        { "SONG.WAV", 44100.0, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = folder.file (c.name);
        // 16 seconds of frames at the case's own rate, for example 16 * 44100 = 705600, give 16
        // bars whatever the sample rate. A failed write ends the whole test, since there would be
        // nothing to analyse.
        ASSERT_TRUE (fixtures::writeAudio (file, c.sampleRate, c.channels, (juce::int64) (16 * c.sampleRate), fixtures::songSignal (c.sampleRate)));

        const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
        EXPECT_TRUE (result.summary.startsWith ("Local analysis complete: 16 bars, ")) << result.summary;
        EXPECT_FALSE (result.fallbackStructure);
        EXPECT_NEAR (result.durationSeconds, 16.0, 1e-3);
        EXPECT_EQ (result.barCount, 16);
        EXPECT_EQ (result.barMetrics.size(), 16u);
        expectCompleteStructure (result);
        EXPECT_EQ (result.segments.front().label, juce::String ("intro"));
        EXPECT_EQ (result.segments.back().label, juce::String ("outro"));

        // The loud drops are drops and the near-silent gap between them a break.
        for (int bar : { 6, 11 })
            for (const auto& s : result.segments)
                if (s.startBar <= bar && bar < s.endBar)
                    EXPECT_EQ (s.label, juce::String ("drop")) << "bar " << bar;
        // Finds the segment that holds bar 8 by the half-open test, so a segment ending at 8 does
        // not match and one starting there does.
        for (const auto& s : result.segments)
            if (s.startBar <= 8 && 8 < s.endBar)
                EXPECT_EQ (s.label, juce::String ("break"));

        EXPECT_GT (result.barMetrics[6].loudness, result.barMetrics[8].loudness);
        EXPECT_TRUE (result.barMetrics[6].hasAudio);
    }
}

TEST (DrumAnalysisEngine, LosslessFormatsGiveTheSameAnalysis)
{
    fixtures::TempFolder folder;
    std::vector<AnalysisResult> results;
    // Ogg is left out because it is lossy: its decoded samples differ from the source, and the
    // exact comparisons below would not hold.
    for (auto name : { "same.wav", "same.aiff", "same.flac" })
    {
        const auto file = folder.file (name);
        ASSERT_TRUE (fixtures::writeAudio (file, 44100.0, 2, 16 * 44100, fixtures::songSignal (44100.0)));
        results.push_back (DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {}));
    }

    // The first file is the reference. Intensities are compared for exact equality, which works
    // only because each format decodes to the same samples.
    for (size_t r = 1; r < results.size(); ++r)
    {
        EXPECT_EQ (results[r].summary, results[0].summary);
        EXPECT_EQ (labelsOf (results[r]), labelsOf (results[0]));
        for (size_t b = 0; b < results[0].barMetrics.size(); ++b)
            EXPECT_EQ (results[r].barMetrics[b].intensity, results[0].barMetrics[b].intensity) << "bar " << b;
    }
}

TEST (DrumAnalysisEngine, MixesTheFirstTwoChannels)
{
    fixtures::TempFolder folder;
    const auto song = fixtures::songSignal (8000.0);
    const struct
    {
        const char* name;
        int channels;
        fixtures::Signal signal;
        const char* summaryStart;
    } cases[] = {
        // Right cancels left: the mono mix is silent (float samples, so they cancel exactly).
        { "cancel.wav", 2, [song] (int c, juce::int64 i)
          { return c == 0 ? song (0, i) : -song (0, i); },
          "Local analysis fallback: capture energy too low" },
        // Loud third and fourth channels are not listened to.
        { "four.wav", 4, [song] (int c, juce::int64 i)
          { return c < 2 ? 0.0f : song (0, i); },
          "Local analysis fallback: capture energy too low" },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.file (c.name);
        // The last argument asks for 32-bit samples, which the exact cancelling in the first case
        // depends on.
        ASSERT_TRUE (fixtures::writeAudio (file, 8000.0, c.channels, 16 * 8000, c.signal, 32));
        const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
        EXPECT_TRUE (result.summary.startsWith (c.summaryStart)) << c.name << ": " << result.summary;
        expectCompleteStructure (result);
    }

    // Left only is the same as a mono file at half the level (float files, so no rounding differs).
    const auto mono = folder.file ("mono.wav");
    const auto left = folder.file ("left.wav");
    ASSERT_TRUE (fixtures::writeAudio (
        left, 8000.0, 2, 16 * 8000, [song] (int c, juce::int64 i)
        { return c == 0 ? song (0, i) : 0.0f; },
        32));
    ASSERT_TRUE (fixtures::writeAudio (
        mono, 8000.0, 1, 16 * 8000, [song] (int, juce::int64 i)
        { return song (0, i) * 0.5f; },
        32));
    // Rules out a fallback first: two fallback summaries would be equal too, and the comparison
    // below would then prove nothing about the levels.
    EXPECT_TRUE (DrumAnalysisEngine().analyzeWavFile (left, oneSecondBars(), {}).summary.startsWith ("Local analysis complete: 16 bars"));
    // The mix averages the two channels, so (song + 0) / 2 matches the halved mono file. The
    // summary prints peak RMS, peak level and noise floor, so equal text means equal levels to the
    // printed precision.
    EXPECT_EQ (DrumAnalysisEngine().analyzeWavFile (left, oneSecondBars(), {}).summary,
               DrumAnalysisEngine().analyzeWavFile (mono, oneSecondBars(), {}).summary);
}

TEST (DrumAnalysisEngine, BarGridFollowsTheContext)
{
    fixtures::TempFolder folder;
    // The default bar is 4/4 at 128 BPM: 240 / 128 = 1.875 s, and 30 / 1.875 = 16 bars. The
    // unreported 60 BPM in 3/4 below would give 3 s bars and a count of 10 if it were used.
    const MusicalContext noContext { false, 128.0, false, 4, 4 };
    const struct
    {
        double seconds;
        MusicalContext context;
        // A bar that has begun counts as a whole one: 24 s of 4.667 s bars is 5.14 bars, so 6 are
        // expected.
        int barCount;
        // Judged by time, not by barCount. At 7/4 and 90 BPM five bars need 23.33 s, so 21 s is
        // too short although it counts five bars, while exactly 10 s of 2 s bars is enough.
        bool tooShort;
    } cases[] = {
        { 9.9, { true, 120.0, true, 4, 4 }, 5, true }, // five bars by count, but under five bars of time
        { 10.0, { true, 120.0, true, 4, 4 }, 5, false },
        { 30.0, noContext, 16, false }, // 1.875 s bars without a host tempo
        { 30.0, { false, 60.0, false, 3, 4 }, 16, false }, // values the host did not report are ignored
        { 30.0, { true, -90.0, true, 0, 0 }, 16, false },
        { 15.0, { true, 120.0, true, 6, 8 }, 10, false }, // 6/8 at 120: 1.5 s bars
        { 21.0, { true, 90.0, true, 7, 4 }, 5, true }, // 7/4 at 90: 4.667 s bars, five by count
        { 24.0, { true, 90.0, true, 7, 4 }, 6, false },
        { 7.0, noContext, 4, true },
        { 1.0, noContext, 1, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.seconds) + " s, " + std::to_string (c.context.bpm) + " BPM");
        const auto file = folder.file ("grid.wav");
        ASSERT_TRUE (fixtures::writeAudio (file, 8000.0, 1, juce::roundToInt (c.seconds * 8000.0), fixtures::songSignal (8000.0)));

        const auto result = DrumAnalysisEngine().analyzeWavFile (file, c.context, {});
        EXPECT_EQ (result.barCount, c.barCount);
        // The expected length comes from the whole number of frames written, not from the
        // requested seconds, so rounding to a frame cannot fail the check.
        EXPECT_DOUBLE_EQ (result.durationSeconds, juce::roundToInt (c.seconds * 8000.0) / 8000.0);
        EXPECT_EQ (result.fallbackStructure, c.tooShort);
        if (c.tooShort)
        {
            EXPECT_EQ (result.summary, juce::String ("Local analysis fallback: capture too short for section detection, using duration-based structure."));
            // A capture that is too short gets no bar metrics at all, unlike a silent one, which
            // falls back but keeps them.
            EXPECT_TRUE (result.barMetrics.empty());
            EXPECT_EQ (result.segments.size(), DrumAnalysisEngine::createFallbackSegments (c.barCount).size());
        }
        else
        {
            EXPECT_EQ (result.barMetrics.size(), (size_t) c.barCount);
        }
        expectCompleteStructure (result);
    }
}

TEST (DrumAnalysisEngine, SilenceFallsBackWithMetrics)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("silence.wav");
    fixtures::writePcm16Wav (file, { 8000, 1 }, std::vector<int16_t> (12 * 8000, 0));

    const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
    EXPECT_EQ (result.summary, juce::String ("Local analysis fallback: capture energy too low, using duration-based structure."));
    EXPECT_EQ (result.warning, juce::String ("Capture energy is extremely low."));
    EXPECT_TRUE (result.fallbackStructure);
    EXPECT_TRUE (result.lowConfidence);
    EXPECT_EQ (result.barCount, 12);
    // Twelve seconds is long enough for section detection, so it is the missing energy that causes
    // this fallback, and each bar still has its metrics.
    ASSERT_EQ (result.barMetrics.size(), 12u);
    for (const auto& bar : result.barMetrics)
    {
        EXPECT_FALSE (bar.hasAudio);
        // A sounding bar in a detected structure also earns 0.28 and 0.14, as
        // PartialLastBarCountsByItsCoverage shows. Silence gets neither, which leaves 0.48.
        EXPECT_FLOAT_EQ (bar.confidence, 0.46f + 0.02f); // full coverage, fallback and low confidence
    }
    EXPECT_EQ (result.segments.size(), 5u);
    expectCompleteStructure (result);
}

TEST (DrumAnalysisEngine, CaptureQualityRules)
{
    fixtures::TempFolder folder;
    const struct
    {
        const char* what;
        std::vector<double> levels;
        // The pairs sit one 16-bit step either side of a limit: 327 / 32768 = 0.00998 and 328 /
        // 32768 = 0.01001, then 32604 / 32768 = 0.994995 and 32605 / 32768 = 0.995026.
        int16_t peak;
        const char* warning;
    } cases[] = {
        { "peak just below 0.01", scaled (kDynamicLevels, 0.009), 327, "Quiet capture; using relative energy normalization." },
        { "peak just above 0.01", scaled (kDynamicLevels, 0.009), 328, "" },
        { "peak 0.995 and above", kDynamicLevels, 32605, "Clipped or heavily limited capture; using rank-weighted energy normalization." },
        { "peak just below 0.995", kDynamicLevels, 32604, "" },
        { "every bar equally loud", std::vector<double> (12, 0.5), 16384, "Low internal dynamics; using conservative section confidence." },
    };

    // The summary ends either with a plain full stop or with a warning that brings its own. [^.]*
    // allows no other full stop inside the warning, so new warning texts must keep to one
    // sentence.
    const std::regex summaryShape (R"(Local analysis complete: 12 bars, (\d+) segments, peak RMS \d\.\d{5}, peak level \d\.\d{3}, noise floor \d\.\d{5}(\.|, warning: [^.]*\.))");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto file = folder.file ("quality.wav");
        fixtures::writePcm16Wav (file, { 8000, 1 }, toneSongWithPeak (c.levels, c.peak));
        const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});

        EXPECT_EQ (result.warning, juce::String (c.warning));
        // Low confidence goes together with a warning: both are present or both are absent.
        EXPECT_EQ (result.lowConfidence, juce::String (c.warning).isNotEmpty());
        EXPECT_FALSE (result.fallbackStructure);

        // One closing full stop, the warning's own where there is one.
        std::smatch match;
        const auto summary = result.summary.toStdString();
        ASSERT_TRUE (std::regex_match (summary, match, summaryShape)) << summary;
        EXPECT_EQ (std::stoi (match[1]), (int) result.segments.size());
        EXPECT_FALSE (result.summary.contains (".."));
        EXPECT_TRUE (result.summary.contains ("peak level " + juce::String (c.peak / 32768.0, 3)));
    }
}

TEST (DrumAnalysisEngine, EquallyLoudBarsAllGetEnergyPointThree)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("steady.wav");
    // 441 whole cycles per one-second bar: every bar holds the same samples.
    fixtures::writePcm16Wav (file, { 8000, 1 }, fixtures::toneBars (std::vector<double> (12, 0.5), 8000, 8000));

    const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
    EXPECT_EQ (result.warning, juce::String ("Low internal dynamics; using conservative section confidence."));
    // With no difference between bars there is no range to normalise against, so every section
    // gets the same fixed energy, whatever its label.
    for (const auto& s : result.segments)
        EXPECT_FLOAT_EQ (s.energy, 0.3f) << s.label;
    // intro, one verse and outro: the verse is the only inner section, so it becomes the drop.
    EXPECT_EQ (labelsOf (result), (std::vector<juce::String> { "intro", "drop", "outro" }));
}

TEST (DrumAnalysisEngine, PartialLastBarCountsByItsCoverage)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("partial.wav");
    auto samples = fixtures::toneBars (std::vector<double> (13, 0.5), 8000, 8000);
    // 12.5 bars of samples, which count as 13. The half bar holds the same steady tone, so its RMS
    // matches the others and only its coverage differs.
    samples.resize (12 * 8000 + 4000); // half of bar 12
    fixtures::writePcm16Wav (file, { 8000, 1 }, samples);

    const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
    ASSERT_EQ (result.barCount, 13);
    ASSERT_EQ (result.barMetrics.size(), 13u);
    EXPECT_TRUE (result.lowConfidence); // every bar has the same RMS
    // Full coverage: 0.28 + 0.46 + 0.14 + 0.02 = 0.90.
    EXPECT_FLOAT_EQ (result.barMetrics[11].confidence, 0.90f);
    // Only the 0.46 term scales with coverage: 0.28 + 0.23 + 0.14 + 0.02 = 0.67.
    EXPECT_FLOAT_EQ (result.barMetrics[12].confidence, 0.28f + 0.46f * 0.5f + 0.14f + 0.02f);
    EXPECT_FLOAT_EQ (result.barMetrics[12].loudness, result.barMetrics[11].loudness * 0.5f);
}

TEST (DrumAnalysisEngine, DetectionControlsReachTheSections)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("controls.wav");
    ASSERT_TRUE (fixtures::writeAudio (file, 8000.0, 1, 16 * 8000, fixtures::songSignal (8000.0)));

    auto countOf = [] (const AnalysisResult& r, const char* label)
    {
        return std::count_if (r.segments.begin(), r.segments.end(), [label] (const SongSegment& s)
                              { return s.label == label; });
    };
    // Adds up bars instead of segments, so a break that grows longer shows even when the number of
    // breaks stays the same.
    auto barsOf = [] (const AnalysisResult& r, const char* label)
    {
        int bars = 0;
        for (const auto& s : r.segments)
            if (s.label == label)
                bars += s.endBar - s.startBar;
        return bars;
    };

    EngineControls lessSpace, moreSpace;
    // The same file is analysed with a very low and a very high setting, so any difference in the
    // sections comes from this control alone.
    lessSpace.breakSensitivity = 0.0f;
    moreSpace.breakSensitivity = 10.0f;
    const auto few = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), lessSpace);
    const auto many = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), moreSpace);
    EXPECT_GE (countOf (many, "break"), 1);
    EXPECT_GT (barsOf (many, "break"), barsOf (few, "break"));
}

TEST (DrumAnalysisEngine, TrackModelFromAnAnalysedFile)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("model.wav");
    // The extra 4000 frames are half a bar, so the model is also tested with a partial last bar:
    // 16.5 bars become 17.
    ASSERT_TRUE (fixtures::writeAudio (file, 8000.0, 1, 16 * 8000 + 4000, fixtures::songSignal (8000.0)));

    const auto result = DrumAnalysisEngine().analyzeWavFile (file, oneSecondBars(), {});
    // Gets the same context as the analysis, so both work on the same bar grid.
    const auto model = core::AnalysisPass::buildTrackModel (result, oneSecondBars());
    ASSERT_EQ (model.bars.size(), 17u);
    EXPECT_EQ (model.plan.size(), 17u);
    EXPECT_EQ (model.sections.size(), result.segments.size());
    for (size_t b = 0; b < model.bars.size(); ++b)
        EXPECT_EQ (model.bars[b].loudness, result.barMetrics[b].loudness) << "bar " << b;
}
