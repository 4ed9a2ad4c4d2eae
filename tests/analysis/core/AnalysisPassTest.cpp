/*
 * Checks how AnalysisPass turns an AnalysisResult into descriptions of single bars and into a
 * whole track model. resultWith builds the small results the tests start from. They go either to
 * barForSegment, which describes one bar from its section, the section list and optional metrics,
 * or to buildTrackModel, which yields sections, bars and a plan. The plan is held against
 * DecisionModel run on the same bars, so the two classes are tested together there. The tests
 * share no state, and the expected numbers spell out the tuning constants, so retuning the pass
 * means editing them here too.
 */
#include "analysis/core/AnalysisPass.h"
#include "analysis/DrumAnalysisEngine.h"
#include "analysis/core/DecisionModel.h"

#include <gtest/gtest.h>

using namespace korvane::drums;
using korvane::drums::core::AnalysisPass;
using korvane::drums::core::DecisionModel;

namespace
{
AnalysisResult resultWith (std::vector<SongSegment> segments, int barCount, bool fallbackStructure = false, bool lowConfidence = false)
{
    // Fields not set here, such as barMetrics and durationSeconds, stay as AnalysisResult
    // initialises them; a test that needs them fills them in afterwards.
    AnalysisResult result;
    result.segments = std::move (segments);
    result.barCount = barCount;
    result.fallbackStructure = fallbackStructure;
    result.lowConfidence = lowConfidence;
    return result;
}
} // namespace

TEST (AnalysisPass, ConfidenceFollowsTheQualityFlags)
{
    // The penalties of the two flags add up. For the analysis 0.85 - 0.25 (low confidence) - 0.30
    // (fallback) = 0.30, for sections 0.78 - 0.1875 - 0.30 = 0.2925, for labels 0.62 - 0.125 -
    // 0.15 = 0.345.
    const struct
    {
        bool fallbackStructure, lowConfidence;
        float analysis, section, label;
    } cases[] = {
        { false, false, 0.85f, 0.78f, 0.62f },
        { false, true, 0.60f, 0.5925f, 0.495f },
        { true, false, 0.55f, 0.48f, 0.47f },
        { true, true, 0.30f, 0.2925f, 0.345f },
    };

    for (const auto& c : cases)
    {
        const auto confidence = AnalysisPass::confidenceForAnalysis (resultWith ({}, 8, c.fallbackStructure, c.lowConfidence));
        // These are exact comparisons, so rearranging the arithmetic can fail them through
        // rounding alone.
        EXPECT_EQ (confidence.analysisConfidence, c.analysis);
        EXPECT_EQ (confidence.sectionConfidence, c.section);
        EXPECT_EQ (confidence.labelConfidence, c.label);
        EXPECT_EQ (confidence.gridConfidence, 0.86f);
    }

    // Without bars there is no grid to trust: the 0.86 that eight bars get, whatever the flags,
    // becomes zero.
    EXPECT_EQ (AnalysisPass::confidenceForAnalysis (resultWith ({}, 0)).gridConfidence, 0.0f);
}

TEST (AnalysisPass, NormalizeSectionIsTheSharedMapping)
{
    EXPECT_EQ (AnalysisPass::normalizeSection (" Pre_Chorus "), juce::String ("build"));
    EXPECT_EQ (AnalysisPass::normalizeSection ("CHORUS"), juce::String ("drop"));
    // Compared with the shared function rather than a literal, so this holds whichever label that
    // function gives to an empty string.
    EXPECT_EQ (AnalysisPass::normalizeSection (""), normalizeSectionLabel (""));
}

TEST (AnalysisPass, PlaceInSectionAndPhrase)
{
    // End bars are exclusive, and positions divide by the length minus one so that the last bar
    // lands on 1: bar 9 of 8..24 is at 1/15 of the section and 1/7 of its eight-bar phrase.
    // Freshness is 1 on the entry, then 0.88 - 0.025 n after n bars (0.855, 0.805 and 0.705 for n
    // = 1, 3 and 7), and rests at 0.68 from n = 8.
    const struct
    {
        int start, end, bar;
        float positionInSection, phrasePosition, freshness;
        int barsToEnd;
    } cases[] = {
        { 8, 24, 8, 0.0f, 0.0f, 1.0f, 15 },
        { 8, 24, 9, 1.0f / 15.0f, 1.0f / 7.0f, 0.855f, 14 },
        { 8, 24, 15, 7.0f / 15.0f, 1.0f, 0.705f, 8 }, // eight-bar phrases: bar 15 closes one
        { 8, 24, 16, 8.0f / 15.0f, 0.0f, 0.68f, 7 },
        { 8, 24, 23, 1.0f, 1.0f, 0.68f, 0 },
        { 6, 22, 9, 0.2f, 1.0f, 0.805f, 12 }, // starts off the eight-bar grid: four-bar phrases
        { 8, 20, 15, 7.0f / 11.0f, 1.0f, 0.705f, 4 }, // twelve bars: four-bar phrases
        { 3, 4, 3, 1.0f, 0.0f, 1.0f, 0 }, // a one-bar section
    };

    for (const auto& c : cases)
    {
        const SongSegment segment { "verse", c.start, c.end, 0.5f, 1 };
        const auto bar = AnalysisPass::barForSegment (segment, { segment }, resultWith ({ segment }, c.end), c.bar, nullptr);
        SCOPED_TRACE (std::to_string (c.start) + ".." + std::to_string (c.end) + " bar " + std::to_string (c.bar));
        EXPECT_FLOAT_EQ (bar.positionInSection, c.positionInSection);
        EXPECT_FLOAT_EQ (bar.phrasePosition, c.phrasePosition);
        EXPECT_FLOAT_EQ (bar.sectionFreshness, c.freshness);
        EXPECT_EQ (bar.barsToSectionEnd, c.barsToEnd);
    }
}

TEST (AnalysisPass, TransitionStrengthMarksSectionEdges)
{
    // The boundaries have energy contrasts of 0.7, 0.5 and 0.5. A section takes the larger
    // contrast of its two sides, and only its edge bars receive it: in the drop, bars 4 and 7 do
    // and bar 5 stays at 0.
    const std::vector<SongSegment> song { { "intro", 0, 4, 0.2f, 0 }, { "drop", 4, 8, 0.9f, 1 }, { "outro", 8, 12, 0.4f, 2 }, { "verse", 12, 13, 0.9f, 3 } };
    const auto result = resultWith (song, 13);

    const struct
    {
        size_t segment;
        int bar;
        float strength;
    } cases[] = {
        { 1, 4, 0.7f + 0.12f }, // largest contrast 0.9 - 0.2 plus the first-bar bonus
        { 1, 5, 0.0f },
        { 1, 7, 0.7f + 0.1f },
        { 0, 0, 0.7f + 0.12f },
        { 3, 12, std::min (1.0f, 0.5f + 0.12f + 0.1f) }, // one-bar section: both bonuses
        { 2, 8, 0.5f + 0.12f },
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (song[c.segment], song, result, c.bar, nullptr).transitionStrength, c.strength) << "bar " << c.bar;

    // Neighbours of equal energy still give the 0.18 floor: a one-bar section reaches 0.40.
    const std::vector<SongSegment> flat { { "verse", 0, 1, 0.5f, 0 }, { "verse", 1, 2, 0.5f, 1 } };
    // 0.18 + 0.12 for a first bar + 0.10 for a last bar = 0.40; bar 1 is both.
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (flat[1], flat, resultWith (flat, 2), 1, nullptr).transitionStrength, 0.40f);

    // Without a segment list: fixed strengths for first, last and one-bar sections.
    const SongSegment alone { "verse", 0, 4, 0.5f, 0 };
    const SongSegment single { "verse", 0, 1, 0.5f, 0 };
    // With no neighbours to compare, the sums are those of the floor: 0.18 + 0.12 = 0.3 on the
    // first bar, 0.18 + 0.1 = 0.28 on the last, and 0.4 where one bar is both.
    const auto none = resultWith ({}, 4);
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (alone, {}, none, 0, nullptr).transitionStrength, 0.3f);
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (alone, {}, none, 3, nullptr).transitionStrength, 0.28f);
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (alone, {}, none, 1, nullptr).transitionStrength, 0.0f);
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (single, {}, none, 0, nullptr).transitionStrength, 0.4f);
}

TEST (AnalysisPass, BarsWithoutMetricsAreDerivedFromTheSection)
{
    // The unreadable-file case: a bar of the fallback drop (energy 0.92).
    const auto fallback = DrumAnalysisEngine::createFallbackSegments (24);
    // The fallback flag is what brings barConfidence down to 0.55 below: a bar without metrics
    // takes the confidence of the analysis.
    const auto result = resultWith (fallback, 24, true);
    const auto drop = AnalysisPass::barForSegment (fallback[2], fallback, result, 10, nullptr);
    EXPECT_EQ (drop.section, juce::String ("drop"));
    EXPECT_FLOAT_EQ (drop.loudness, 0.92f);
    // 0.78 * 0.92 = 0.7176, plus 0.16 that the break further down does not get.
    EXPECT_FLOAT_EQ (drop.intensity, 0.8776f);
    EXPECT_FLOAT_EQ (drop.lowEndActivity, 0.55f * 0.92f + 0.35f);
    EXPECT_FLOAT_EQ (drop.barConfidence, 0.55f);
    EXPECT_FLOAT_EQ (drop.gridConfidence, 0.86f);

    // Builds add transients along the section; breaks darken.
    const SongSegment build { "build", 0, 5, 0.5f, 0 };
    // Bar 4 is the last of 0..5, at position 1, so the rise counts in full: 0.36 + 0.18 + 0.1 =
    // 0.64.
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (build, { build }, result, 4, nullptr).transientActivity, 0.72f * 0.5f + 0.18f + 0.1f);
    // The capitalised label still gets the break's values, so labels have to be normalized before
    // they choose a formula.
    const SongSegment quiet { "Break", 0, 5, 0.5f, 0 };
    const auto breakBar = AnalysisPass::barForSegment (quiet, { quiet }, result, 2, nullptr);
    EXPECT_FLOAT_EQ (breakBar.brightness, 0.62f * 0.5f - 0.22f);
    EXPECT_FLOAT_EQ (breakBar.lowEndActivity, 0.55f * 0.5f + 0.18f);
    EXPECT_FLOAT_EQ (breakBar.intensity, 0.78f * 0.5f);
    // 0.62 * 0.2 - 0.22 = -0.096, which is held at zero.
    const SongSegment silent { "break", 0, 5, 0.2f, 0 };
    EXPECT_EQ (AnalysisPass::barForSegment (silent, { silent }, result, 2, nullptr).brightness, 0.0f);
}

TEST (AnalysisPass, BarsWithMetricsUseThemClamped)
{
    // The first three values arrive as loudness, transientActivity and lowEndActivity, and the
    // sixth is the confidence. 1.4 and -0.2 leave the range 0..1 on either side, so both clamps
    // are exercised.
    BarAudioMetrics metrics { 1.4f, 0.5f, -0.2f, 0.6f, 0.3f, 0.2f, true };
    const SongSegment segment { "verse", 0, 4, 0.5f, 0 };
    const auto bar = AnalysisPass::barForSegment (segment, { segment }, resultWith ({ segment }, 4), 1, &metrics);
    EXPECT_EQ (bar.loudness, 1.0f);
    EXPECT_EQ (bar.transientActivity, 0.5f);
    EXPECT_EQ (bar.lowEndActivity, 0.0f);
    EXPECT_EQ (bar.barConfidence, 0.2f);
    EXPECT_FLOAT_EQ (bar.gridConfidence, 0.86f * 0.25f); // a doubtful bar still keeps a quarter of the grid's trust

    // Above a quarter, the bar's own confidence scales the grid's: 0.86 * 0.9 = 0.774.
    metrics.confidence = 0.9f;
    EXPECT_FLOAT_EQ (AnalysisPass::barForSegment (segment, { segment }, resultWith ({ segment }, 4), 1, &metrics).gridConfidence, 0.86f * 0.9f);
}

TEST (AnalysisPass, SectionKeyHashesLabelIndexAndRange)
{
    // The key is made from the normalized label, so " Chorus" hashes as "drop", and the energy of
    // 0.9 has no part in it. A change to the label mapping, the separators or the order of the
    // parts changes the keys.
    const SongSegment segment { " Chorus", 5, 7, 0.9f, 2 };
    const auto bar = AnalysisPass::barForSegment (segment, { segment }, resultWith ({ segment }, 7), 5, nullptr);
    EXPECT_EQ (bar.sectionKey, 880526832u); // FNV-1a of "drop|2|5|7"
}

TEST (AnalysisPass, TrackModelCoversEveryBarAndCarriesThePlan)
{
    // Segments that end early, with labels from elsewhere and out-of-range values.
    AnalysisResult result = resultWith ({ { "Intro", -2, 2, 0.3f, 0 }, { "chorus", 2, 2, 1.7f, 1 }, { "verse", 2, 6, 0.5f, 2 } }, 8, false, true);
    // Eight bars of four beats at 128 BPM last 32 * 60 / 128 = 15 seconds, in step with the bar
    // count and the context below.
    result.durationSeconds = 15.0;
    // Three entries for eight bars: the list may be shorter than the song, and bars past its end
    // are treated as having no metrics.
    result.barMetrics.resize (3, BarAudioMetrics { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.9f, true });
    MusicalContext context { true, 128.0, true, 4, 4 };

    const auto model = AnalysisPass::buildTrackModel (result, context);
    EXPECT_EQ (model.durationSeconds, 15.0);
    EXPECT_EQ (model.barCount, 8);
    EXPECT_EQ (model.context.bpm, 128.0);
    EXPECT_TRUE (model.lowConfidence);
    EXPECT_EQ (model.confidence.analysisConfidence, 0.60f);

    ASSERT_EQ (model.sections.size(), 3u);
    EXPECT_EQ (model.sections[0].label, juce::String ("intro"));
    // The start of -2 is raised to the song's first bar.
    EXPECT_EQ (model.sections[0].startBar, 0);
    EXPECT_EQ (model.sections[1].label, juce::String ("drop"));
    EXPECT_EQ (model.sections[1].endBar, 3); // never shorter than one bar
    EXPECT_EQ (model.sections[1].energy, 1.0f);
    EXPECT_EQ (model.sections[2].confidence, 0.5925f);

    ASSERT_EQ (model.bars.size(), 8u);
    ASSERT_EQ (model.plan.size(), 8u);
    for (int b = 0; b < 8; ++b)
    {
        EXPECT_EQ (model.bars[(size_t) b].bar, b);
        EXPECT_EQ (model.plan[(size_t) b].bar, b);
        // The flags have to repeat those of the result, no fallback but low confidence, since they
        // enter the decision's confidence.
        const auto decision = DecisionModel::decisionForBar (model.bars[(size_t) b], false, true);
        EXPECT_EQ (model.plan[(size_t) b].density, decision.density);
        EXPECT_EQ (model.plan[(size_t) b].confidence, decision.confidence);
    }

    EXPECT_EQ (model.bars[1].section, juce::String ("intro"));
    // In the model's list the drop was widened to 2..3 and overlaps the verse, but bars are
    // assigned by the range given, 2..2.
    EXPECT_EQ (model.bars[2].section, juce::String ("verse")); // the empty drop holds no bar
    EXPECT_EQ (model.bars[2].barConfidence, 0.9f); // bars 0..2 have metrics
    EXPECT_EQ (model.bars[3].barConfidence, 0.60f); // the rest fall back to the analysis confidence

    // Bars after the last segment's end belong to the last segment.
    EXPECT_EQ (model.bars[7].section, juce::String ("verse"));
    // The verse is 2..6, so bar 7 would lie at (7 - 2) / 3 = 1.67 with -2 bars to go; both values
    // are held at their limits.
    EXPECT_EQ (model.bars[7].positionInSection, 1.0f);
    EXPECT_EQ (model.bars[7].barsToSectionEnd, 0);
}

TEST (AnalysisPass, TrackModelOfAnEmptyResultStillHasItsBars)
{
    const auto model = AnalysisPass::buildTrackModel (resultWith ({}, 3), {});
    ASSERT_EQ (model.bars.size(), 3u);
    EXPECT_TRUE (model.sections.empty());
    // Bars that no section covers are still made, labelled as verse, and still planned.
    EXPECT_EQ (model.bars[0].section, juce::String ("verse"));
    EXPECT_EQ (model.plan.size(), 3u);

    // A negative count gives no bars; converted straight to a vector size it would become
    // enormous.
    EXPECT_TRUE (AnalysisPass::buildTrackModel (resultWith ({}, -4), {}).bars.empty());
}
