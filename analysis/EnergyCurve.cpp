/*
 * Scales each bar's RMS against a sorted copy of the series to give energies of 0..1. The peak
 * level only helps choose the warning; it never changes an energy.
 */
#include "EnergyCurve.h"
#include "EngineMath.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    juce::String qualityWarning (double peakLevel, float median, float range)
    {
        if (peakLevel < 0.01)
            return "Quiet capture; using relative energy normalization.";
        if (peakLevel >= 0.995)
            return "Clipped or heavily limited capture; using rank-weighted energy normalization.";
        // The spread is judged against the median: a median of 0.2 warns when the range is under
        // 0.016. The peak checks come first, so their warnings win.
        if (std::max (median * 0.08f, 0.0005f) > range)
            return "Low internal dynamics; using conservative section confidence.";
        return {};
    }
} // namespace

EnergyCurve EnergyCurve::fromBarRms (const std::vector<float>& rms, double peakLevel)
{
    EnergyCurve curve;
    if (rms.empty())
        return curve;

    auto sorted = rms;
    std::sort (sorted.begin(), sorted.end());
    const auto n = (float) sorted.size();

    curve.noiseFloor = percentileOfSorted (sorted, 0.1f);
    curve.range = percentileOfSorted (sorted, 0.95f) - curve.noiseFloor;
    // Equal bars give a range of 0; the negated test also catches NaN, so the division below stays
    // defined.
    if (! (curve.range > 1e-6f))
        curve.range = 1e-6f;

    curve.warning = qualityWarning (peakLevel, percentileOfSorted (sorted, 0.5f), curve.range);

    curve.energy.reserve (rms.size());
    for (const float r : rms)
    {
        // Equal bars share the highest rank: in 0.1, 0.2, 0.2, 0.4 both middle bars get 3/4.
        const auto atOrBelow = std::upper_bound (sorted.begin(), sorted.end(), r) - sorted.begin();
        const float rank = (float) atOrBelow / n;
        const float level = juce::jlimit (0.0f, 1.0f, (r - curve.noiseFloor) / curve.range);
        curve.energy.push_back (clamp01 (0.3f * rank + 0.7f * level));
    }

    return curve;
}
} // namespace korvane::drums
