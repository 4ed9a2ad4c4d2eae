/*
 * Cuts a song into sections from its bar energies: bars are labelled by position and energy, runs
 * of equal labels become segments, and a repair pass relabels some of them. The repair steps
 * depend on their order, since the choice of break must see the drop and the choice of build looks
 * for the first drop. Merging and renumbering come last because relabelling can make neighbours
 * equal.
 */
#include "SectionDetection.h"
#include "EngineMath.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    /** Mean of energy[first..last], summed in bar order. */
    float meanOver (const std::vector<float>& energy, size_t first, size_t last)
    {
        float sum = 0.0f;
        for (size_t i = first; i <= last; ++i)
            sum += energy[i];
        return sum / (float) (last - first + 1);
    }

    bool isInner (size_t index, size_t count)
    {
        // Neither the first nor the last segment. Adding to the index avoids an unsigned wrap when
        // the count is 0 or 1.
        return index >= 1 && index + 2 <= count;
    }

    bool hasLabel (const std::vector<SongSegment>& segments, const char* label)
    {
        return std::any_of (segments.begin(), segments.end(), [label] (const SongSegment& s)
                            { return s.label == label; });
    }
} // namespace

SectionDetection::Thresholds SectionDetection::thresholdsFor (const EngineControls& controls)
{
    Thresholds t;
    // A higher control makes its label easier to reach. At the neutral 5 the values are 0.24, 0.13
    // and 0.64; at 10 they are 0.36, 0.08 and 0.50.
    t.breakCeiling = 0.12f + 0.24f * controlUnit (controls.breakSensitivity);
    t.riseThreshold = 0.18f - 0.10f * controlUnit (controls.buildSensitivity);
    t.dropFloor = 0.78f - 0.28f * controlUnit (controls.dropSensitivity);
    return t;
}

std::vector<juce::String> SectionDetection::labelBars (const std::vector<float>& energy, const EngineControls& controls)
{
    const auto t = thresholdsFor (controls);
    const size_t n = energy.size();
    std::vector<juce::String> labels;
    labels.reserve (n);

    for (size_t i = 0; i < n; ++i)
    {
        const float e = energy[i];
        const float pos = (float) (i + 1) / (float) n;
        // Both windows hold up to three bars, include this one and shrink at the song's ends. For
        // energies 0.3, 0.3, 0.3, 0.6, 0.9 the third bar has 0.3 behind and 0.6 ahead, a rise of
        // 0.3.
        const float backMean = meanOver (energy, i >= 2 ? i - 2 : 0, i);
        const float aheadMean = meanOver (energy, i, std::min (i + 2, n - 1));
        const float rise = aheadMean - backMean;

        // The first match wins, so the order matters: build is tested before drop, and a loud bar
        // that is still climbing becomes build. Near the edges, energy above 0.7 escapes the intro
        // and outro rules, except on the first bar and the last two. The second build test catches
        // smaller climbs, or ones still below a mean of 0.45: at neutral controls the mean ahead
        // must exceed the bar by about 0.085.
        if (i == 0)
            labels.push_back ("intro");
        else if (pos <= 0.14f && e <= 0.7f)
            labels.push_back ("intro");
        else if (i + 2 >= n) // the last two bars always close the song
            labels.push_back ("outro");
        else if (pos >= 0.88f && e <= 0.7f)
            labels.push_back ("outro");
        else if (pos > 0.14f && pos < 0.88f && e <= t.breakCeiling && pos > 0.16f && pos < 0.86f)
            labels.push_back ("break");
        else if (rise >= t.riseThreshold && aheadMean >= 0.45f)
            labels.push_back ("build");
        else if (e >= t.dropFloor)
            labels.push_back ("drop");
        else if (aheadMean > e + 0.65f * t.riseThreshold)
            labels.push_back ("build");
        else
            labels.push_back ("verse");
    }

    return labels;
}

std::vector<SongSegment> SectionDetection::collectRuns (const std::vector<juce::String>& labels, const std::vector<float>& energy)
{
    std::vector<SongSegment> segments;
    const size_t n = std::min (labels.size(), energy.size());
    if (n == 0)
        return segments;

    juce::String runLabel = labels[0];
    size_t runStart = 0;
    float runSum = 0.0f;

    auto closeRun = [&] (size_t end)
    {
        // The end is exclusive and lies past runStart, so the divisor is at least 1. The run's
        // label, start and sum are read here, so they may be reset only after this call.
        const float mean = runSum / (float) (end - runStart);
        segments.push_back ({ runLabel, (int32_t) runStart, (int32_t) end, clamp01 (mean), (int32_t) segments.size() });
    };

    for (size_t i = 0; i < n; ++i)
    {
        if (labels[i] != runLabel)
        {
            closeRun (i);
            runLabel = labels[i];
            runStart = i;
            runSum = 0.0f;
        }
        runSum += energy[i];
    }
    // No label change follows the last run, so it is closed here.
    closeRun (n);

    return segments;
}

std::vector<SongSegment> SectionDetection::repairStructure (std::vector<SongSegment> segments)
{
    const size_t count = segments.size();
    if (count == 0)
        return segments;

    segments.front().label = "intro";
    // A lone segment ends up as the outro, since this write comes second.
    segments.back().label = "outro";

    if (! hasLabel (segments, "drop") && count >= 2)
    {
        int best = -1;
        float bestEnergy = -1.0f;
        for (size_t i = 0; i < count; ++i)
        {
            // Picks the loudest inner segment that isn't a break, the earlier one on a tie. With
            // two segments nothing is inner, and no drop is added.
            if (isInner (i, count) && segments[i].label != "break" && segments[i].energy > bestEnergy)
            {
                best = (int) i;
                bestEnergy = segments[i].energy;
            }
        }
        if (best >= 0)
            segments[(size_t) best].label = "drop";
    }

    if (! hasLabel (segments, "break") && count >= 2)
    {
        int best = -1;
        float bestEnergy = 2.0f;
        for (size_t i = 0; i < count; ++i)
        {
            const auto& label = segments[i].label;
            // Picks the quietest inner segment but leaves drops alone: if the only inner segment
            // has just become the drop, no break is added.
            if (isInner (i, count) && label != "drop" && label != "break" && segments[i].energy < bestEnergy)
            {
                best = (int) i;
                bestEnergy = segments[i].energy;
            }
        }
        if (best >= 0)
            segments[(size_t) best].label = "break";
    }

    if (! hasLabel (segments, "build"))
    {
        for (size_t k = 1; k < count; ++k)
        {
            if (segments[k].label != "drop")
                continue;
            // Only the first drop counts. From index 2 on, the segment before it becomes the
            // build. At index 1 that neighbour is the intro, so the segment after the drop is
            // used, provided there are more than three and index 2 isn't the outro.
            if (k >= 2)
                segments[k - 1].label = "build";
            else if (count > 3)
                segments[2].label = "build";
            break;
        }
    }

    std::vector<SongSegment> merged;
    for (const auto& segment : segments)
    {
        if (! merged.empty() && merged.back().label == segment.label && merged.back().endBar == segment.startBar)
        {
            auto& kept = merged.back();
            const int32_t keptLength = kept.endBar - kept.startBar;
            const int32_t length = segment.endBar - segment.startBar;
            // Weights by length so the result stays a mean per bar: 4 bars at 0.5 and 2 bars at
            // 0.8 give 3.6 / 6 = 0.6.
            kept.energy = ((float) keptLength * kept.energy + (float) length * segment.energy) / (float) std::max (keptLength + length, 1);
            kept.endBar = segment.endBar;
        }
        else
        {
            merged.push_back (segment);
        }
    }

    // Merging leaves gaps in the old numbering, so indexes are set again from position.
    for (size_t i = 0; i < merged.size(); ++i)
        merged[i].index = (int32_t) i;

    return merged;
}

std::vector<SongSegment> SectionDetection::detectSections (const std::vector<float>& energy, const EngineControls& controls)
{
    return repairStructure (collectRuns (labelBars (energy, controls), energy));
}
} // namespace korvane::drums
