/*
 * Turns a song's raw per-bar series into blended 0..1 scores for each bar. The series are first
 * scaled against their own spread over the song, and the two RMS levels are also placed on a fixed
 * dB scale, so loudness and low end mix relative with absolute level. The scores of a bar are
 * computed in a fixed order, because later ones are built from its loudness and transient
 * activity.
 */
#include "DrumAnalysisEngine.h"
#include "EngineMath.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    float elementOrZero (const std::vector<float>& series, size_t index)
    {
        return index < series.size() ? series[index] : 0.0f;
    }

    /** Maps a series onto 0..1 between its own 10th and 95th percentiles, so each
        feature is judged against the rest of the same song. */
    std::vector<float> normaliseSeries (std::vector<float> values)
    {
        if (values.empty())
            return values;

        // A NaN would break the ordering std::sort relies on, so bad values become 0 before the
        // sort.
        for (auto& value : values)
            if (! std::isfinite (value) || value < 0.0f)
                value = 0.0f;

        auto sorted = values;
        std::sort (sorted.begin(), sorted.end());

        const float lo = std::max (percentileOfSorted (sorted, 0.10f), 0.0f);
        // The 1e-6 gap keeps the division below defined when both percentiles coincide: bars all
        // at 0.2 give hi 0.200001, and each maps to 0.
        const float hi = std::max (percentileOfSorted (sorted, 0.95f), lo + 1e-6f);

        for (auto& value : values)
            value = clamp01 ((value - lo) / (hi - lo));

        return values;
    }

    /** A level in dB mapped onto 0..1: -72 dBFS gives 0, -72 + span gives 1. */
    float levelUnit (float rms, float span)
    {
        return clamp01 ((20.0f * std::log10 (std::max (rms, 1e-6f)) + 72.0f) / span);
    }
} // namespace

std::vector<BarAudioMetrics> DrumAnalysisEngine::buildBarAudioMetrics (const std::vector<float>& rms,
                                                                       const std::vector<float>& lowRms,
                                                                       const std::vector<float>& flux,
                                                                       const std::vector<float>& lowFlux,
                                                                       const std::vector<float>& brightness,
                                                                       const std::vector<int32_t>& sampleCounts,
                                                                       int32_t barSamples,
                                                                       bool fallbackStructure,
                                                                       bool lowConfidence)
{
    const auto normRms = normaliseSeries (rms);
    const auto normLowRms = normaliseSeries (lowRms);
    const auto normFlux = normaliseSeries (flux);
    const auto normLowFlux = normaliseSeries (lowFlux);
    const auto normBrightness = normaliseSeries (brightness);

    std::vector<BarAudioMetrics> metrics;
    metrics.reserve (rms.size());

    // rms sets the number of bars; a shorter companion series counts as 0 for the bars it lacks.
    for (size_t j = 0; j < rms.size(); ++j)
    {
        const int32_t samples = j < sampleCounts.size() ? sampleCounts[j] : 0;

        float coverage;
        // A bar cut off by the end of the capture scores lower: 24000 of 96000 samples give a
        // coverage of 0.25.
        if (barSamples < 1)
            coverage = samples > 0 ? 1.0f : 0.0f;
        else
            coverage = clamp01 ((float) samples / (float) barSamples);

        const float levelDb = levelUnit (rms[j], 57.10545f);
        const float lowLevelDb = levelUnit (elementOrZero (lowRms, j), 50.0618f);

        BarAudioMetrics bar;
        bar.loudness = clamp01 ((0.58f * normRms[j] + 0.42f * levelDb) * coverage);
        // Loudness already carries coverage, so its share is scaled twice: at coverage 0.5 with
        // all inputs at 1, loudness is 0.5 and this is (0.76 + 0.12) * 0.5 = 0.44.
        bar.transientActivity = clamp01 ((0.76f * elementOrZero (normFlux, j) + 0.24f * bar.loudness) * coverage);
        bar.lowEndActivity = clamp01 ((0.6f * elementOrZero (normLowFlux, j) + 0.2f * elementOrZero (normLowRms, j) + 0.2f * lowLevelDb) * coverage);
        bar.intensity = clamp01 (0.48f * bar.loudness + 0.34f * bar.transientActivity + 0.18f * bar.lowEndActivity);
        bar.brightness = clamp01 (0.52f * elementOrZero (normBrightness, j) + 0.26f * bar.loudness + 0.22f * bar.transientActivity);
        bar.hasAudio = samples > 0 && rms[j] > 1e-6f;
        // The largest terms add up to 1.0; a full audible bar with both flags set reaches 0.28 +
        // 0.46 + 0.02 = 0.76.
        bar.confidence = clamp01 ((bar.hasAudio ? 0.28f : 0.0f)
                                  + 0.46f * coverage
                                  + (fallbackStructure ? 0.0f : 0.14f)
                                  + (lowConfidence ? 0.02f : 0.12f));
        metrics.push_back (bar);
    }

    return metrics;
}
} // namespace korvane::drums
