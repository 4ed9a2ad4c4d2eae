#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace korvane::drums
{
/** The per-bar energy (0..1) that section detection reads, with the capture
    quality judged on the way. */
struct EnergyCurve
{
    std::vector<float> energy;
    float noiseFloor = 0.0f; // 10th percentile of the bar RMS
    float range = 0.0f; // 95th percentile minus the noise floor, at least 1e-6
    juce::String warning; // empty, or why the capture deserves less trust

    /** One formula for every capture: 30 % the bar's RMS rank, 70 % its level
        between the noise floor and the 95th percentile. */
    static EnergyCurve fromBarRms (const std::vector<float>& rms, double peakLevel);
};
} // namespace korvane::drums
