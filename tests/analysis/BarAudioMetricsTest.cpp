/*
 * Pins the arithmetic of DrumAnalysisEngine::buildBarAudioMetrics with short hand-written series,
 * so no audio file is involved. The expected values are rebuilt from the weights of each mix, with
 * levelUnit() giving the decibel part. Most tests go through metricsFor(), which holds the series
 * they do not study constant; the last ones call the engine directly to vary all the series, the
 * bar length or the emptiness.
 */
#include "analysis/DrumAnalysisEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using korvane::drums::BarAudioMetrics;
using korvane::drums::DrumAnalysisEngine;

namespace
{
// A count equal to this is full coverage, and 500 is half.
constexpr int kBarSamples = 1000;

/** Metrics of bars that share every series value except those given. */
std::vector<BarAudioMetrics> metricsFor (std::vector<float> rms,
                                         std::vector<float> flux,
                                         std::vector<int32_t> counts,
                                         bool fallbackStructure = false,
                                         bool lowConfidence = false)
{
    // A constant series has no spread and normalises to 0, so it adds nothing to the mixes under
    // test.
    const std::vector<float> flat (rms.size(), 0.05f);
    return DrumAnalysisEngine::buildBarAudioMetrics (rms, flat, flux, flat, flat, counts, kBarSamples, fallbackStructure, lowConfidence);
}

/** (20 log10 rms + 72) / 57.10545, the level half of the loudness. */
float levelUnit (float rms)
{
    // For 0.1 this is (-20 + 72) / 57.10545 = 0.9106. Nothing is clamped here, so it stays within
    // 0..1 only for rms from about 0.00025 to 0.18.
    return (20.0f * std::log10 (rms) + 72.0f) / 57.10545f;
}
} // namespace

TEST (BarAudioMetrics, ConstantSeriesLeaveOnlyTheDecibelTerm)
{
    const auto metrics = metricsFor ({ 0.1f, 0.1f, 0.1f }, { 2.0f, 2.0f, 2.0f }, { kBarSamples, kBarSamples, kBarSamples });
    ASSERT_EQ (metrics.size(), 3u);
    for (const auto& bar : metrics)
    {
        // The other 0.58 of the loudness weighs the normalised rms, which is 0 when all bars are
        // equal.
        EXPECT_FLOAT_EQ (bar.loudness, 0.42f * levelUnit (0.1f)); // 0.3825
        EXPECT_FLOAT_EQ (bar.transientActivity, 0.24f * bar.loudness);
        EXPECT_TRUE (bar.hasAudio);
        EXPECT_FLOAT_EQ (bar.confidence, 1.0f);
    }
}

TEST (BarAudioMetrics, SeriesRunFromTheirTenthToTheirNinetyFifthPercentile)
{
    // Flux 0..19: the 10th percentile is element round (1.9) = 2, the 95th element round (18.05) = 18.
    std::vector<float> flux;
    for (int i = 0; i < 20; ++i)
        flux.push_back ((float) i);
    // Both replaced values count as 0 and still sort below 2, so the two percentile elements stay
    // where they were.
    flux[0] = -5.0f; // negative counts as 0
    flux[1] = std::numeric_limits<float>::quiet_NaN(); // so does a non-finite value

    const auto metrics = metricsFor (std::vector<float> (20, 0.1f), flux, std::vector<int32_t> (20, kBarSamples));
    const float loudness = metrics[0].loudness;
    // The norm is (flux - 2) / 16, held to 0..1: bar 6 gives 4 / 16 = 0.25, and bar 19 would give
    // 17 / 16 but stops at 1.
    const std::pair<int, float> expectedNorm[] = { { 0, 0.0f }, { 1, 0.0f }, { 2, 0.0f }, { 6, 0.25f }, { 10, 0.5f }, { 18, 1.0f }, { 19, 1.0f } };
    for (auto [bar, norm] : expectedNorm)
        EXPECT_FLOAT_EQ (metrics[(size_t) bar].transientActivity, 0.76f * norm + 0.24f * loudness) << "bar " << bar;
}

TEST (BarAudioMetrics, CoverageScalesPartialAndMissingBars)
{
    // Four bars but three counts: the last bar has no count and must be taken as unread, not
    // looked up past the end.
    const auto metrics = metricsFor ({ 0.2f, 0.2f, 0.2f, 0.0f }, { 1.0f, 1.0f, 1.0f, 0.0f }, { kBarSamples, kBarSamples / 2, 0 });

    // The half-filled bar has half the loudness of a full one.
    EXPECT_FLOAT_EQ (metrics[1].loudness, metrics[0].loudness * 0.5f);
    // The terms are audio present, coverage, and the two for the capture flags: 0.28 + 0.23 + 0.14
    // + 0.12 = 0.77. Full coverage brings them to 1.
    EXPECT_FLOAT_EQ (metrics[1].confidence, 0.28f + 0.46f * 0.5f + 0.14f + 0.12f);

    // A bar beyond the end of the file, and one past the end of the count series.
    for (size_t bar : { size_t (2), size_t (3) })
    {
        EXPECT_EQ (metrics[bar].loudness, 0.0f);
        EXPECT_EQ (metrics[bar].transientActivity, 0.0f);
        EXPECT_EQ (metrics[bar].lowEndActivity, 0.0f);
        EXPECT_FALSE (metrics[bar].hasAudio);
        EXPECT_LE (metrics[bar].confidence, 0.26f);
    }
}

TEST (BarAudioMetrics, ConfidenceFollowsAudioCoverageAndCaptureFlags)
{
    // From 1, a fallback structure costs 0.14 and low confidence 0.10, so both together leave
    // 0.76. Near silence loses the 0.28 for audio but keeps its coverage; a bar with no samples
    // loses that and the 0.46 as well, leaving 0.26.
    const struct
    {
        float rms;
        int32_t samples;
        bool fallbackStructure, lowConfidence;
        float confidence;
    } cases[] = {
        { 0.2f, kBarSamples, false, false, 1.0f },
        { 0.2f, kBarSamples, false, true, 0.90f },
        { 0.2f, kBarSamples, true, false, 0.86f },
        { 0.2f, kBarSamples, true, true, 0.76f },
        { 1e-7f, kBarSamples, false, false, 0.72f }, // full bar of near silence: no audio
        { 0.2f, 0, false, false, 0.26f },
    };

    for (const auto& c : cases)
    {
        const auto metrics = metricsFor ({ c.rms }, { 0.0f }, { c.samples }, c.fallbackStructure, c.lowConfidence);
        EXPECT_NEAR (metrics[0].confidence, c.confidence, 1e-6f) << c.rms << " " << c.samples << " " << c.fallbackStructure << c.lowConfidence;
    }
}

// With a length of 0 there is no ratio to take, so ten samples count as a full bar and none as an
// empty one.
TEST (BarAudioMetrics, ZeroBarLengthCountsAnyReadSampleAsFullCoverage)
{
    const std::vector<float> series { 0.1f, 0.1f };
    const auto metrics = DrumAnalysisEngine::buildBarAudioMetrics (series, series, series, series, series, { 10, 0 }, 0, false, false);
    EXPECT_FLOAT_EQ (metrics[0].loudness, 0.42f * levelUnit (0.1f));
    EXPECT_EQ (metrics[1].loudness, 0.0f);
}

TEST (BarAudioMetrics, EmptySeriesGiveNoBars)
{
    EXPECT_TRUE (DrumAnalysisEngine::buildBarAudioMetrics ({}, {}, {}, {}, {}, {}, kBarSamples, false, false).empty());
}

TEST (BarAudioMetrics, MixesAreWeightedAsDescribed)
{
    // Two bars so that every normalised series is 0 in the first and 1 in the second.
    const std::vector<float> rms { 0.01f, 0.05f }, lowRms { 0.005f, 0.02f }, flux { 0.0f, 4.0f }, lowFlux { 0.0f, 2.0f }, bright { 0.1f, 0.9f };
    // With two bars the percentile elements are round (0.1) = 0 and round (0.95) = 1, the two
    // values themselves.
    const auto metrics = DrumAnalysisEngine::buildBarAudioMetrics (rms, lowRms, flux, lowFlux, bright, { kBarSamples, kBarSamples }, kBarSamples, false, false);

    const auto& loud = metrics[1];
    const float level = levelUnit (0.05f);
    // The low band has a decibel span of its own: (-33.98 + 72) / 50.0618 = 0.759, which makes the
    // low-end activity about 0.952.
    const float lowLevel = (20.0f * std::log10 (0.02f) + 72.0f) / 50.0618f;
    EXPECT_FLOAT_EQ (loud.loudness, 0.58f + 0.42f * level);
    EXPECT_FLOAT_EQ (loud.transientActivity, 0.76f + 0.24f * loud.loudness);
    EXPECT_FLOAT_EQ (loud.lowEndActivity, 0.6f + 0.2f + 0.2f * lowLevel);
    EXPECT_FLOAT_EQ (loud.intensity, 0.48f * loud.loudness + 0.34f * loud.transientActivity + 0.18f * loud.lowEndActivity);
    EXPECT_FLOAT_EQ (loud.brightness, 0.52f + 0.26f * loud.loudness + 0.22f * loud.transientActivity);

    const auto& quiet = metrics[0];
    // With every normalised series at 0, only the level term is left.
    EXPECT_FLOAT_EQ (quiet.loudness, 0.42f * levelUnit (0.01f));
    EXPECT_FLOAT_EQ (quiet.brightness, 0.26f * quiet.loudness + 0.22f * quiet.transientActivity);
}
