#include "BeatConfidence.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** Onsets on the beats this much stronger than elsewhere (in proportion) make half the
        confidence. */
    constexpr double kHalfClearStandout = 0.5;

    /** A peak in the onsets wider than the first share of the beat starts to count against
        it; one as wide as the second is no beat. */
    constexpr double kBroadPeak = 0.09;
    constexpr double kBroadestPeak = 0.12;

    /** The song's onsets folded onto one beat of the grid: entry `o` is their mean `o` frames
        after the beats, over the beats in [from, to). */
    std::vector<double> foldedBeat (const std::vector<float>& onsets, const ConstantGrid& grid, int from, int to)
    {
        std::vector<double> profile ((size_t) std::max (1, (int) grid.period), 0.0);
        const auto first = grid.nearest (from) + 1;
        const auto last = grid.nearest (to) - 1;

        for (size_t o = 0; o < profile.size(); ++o)
        {
            double sum = 0.0;
            int count = 0;

            for (auto k = first; k < last; ++k)
                if (const auto frame = std::llround (grid.beat (k)) + (long long) o; frame >= from && frame < to)
                {
                    sum += onsets[(size_t) frame];
                    ++count;
                }

            profile[o] = count > 0 ? sum / count : 0.0;
        }

        return profile;
    }

    /** The strongest of the profile's entries within a frame of the beat. */
    double onTheBeat (const std::vector<double>& profile)
    {
        return std::max ({ profile.front(), profile[std::min ((size_t) 1, profile.size() - 1)], profile.back() });
    }
} // namespace

double beatConfidence (const std::vector<float>& strength, const std::vector<float>& novelty, const ConstantGrid& grid, int from, int to)
{
    auto rises = foldedBeat (strength, grid, from, to);
    const double onBeat = onTheBeat (rises);
    std::nth_element (rises.begin(), rises.begin() + (std::ptrdiff_t) (rises.size() / 2), rises.end());
    const double elsewhere = rises[rises.size() / 2];

    if (elsewhere <= 0.0 || onBeat <= elsewhere)
        return 0.0;

    const double standout = onBeat / elsewhere - 1.0;
    const double clarity = standout / (standout + kHalfClearStandout);

    // The share of the beat over which the onsets (their local mean taken off) stay above
    // half-way between their mean and the beat's peak.
    const auto shape = foldedBeat (novelty, grid, from, to);
    const double peak = onTheBeat (shape);
    double mean = 0.0;

    for (const auto v : shape)
        mean += v;

    mean /= (double) shape.size();
    const auto size = shape.size();
    const auto above = [&] (size_t i) { return shape[i % size] > 0.5 * (peak + mean); };
    size_t wide = 0;

    // A frame above with none other above within two frames is a hit, however many of them
    // the beat holds (a fast figure of sixteenths); frames above that lie together, or close
    // enough to ripple, count to the width.
    for (size_t i = 0; i < size; ++i)
        if (above (i) && (above (i + size - 2) || above (i + size - 1) || above (i + 1) || above (i + 2)))
            ++wide;

    const double width = (double) wide / grid.period;
    const double sharpness = juce::jlimit (0.0, 1.0, (kBroadestPeak - width) / (kBroadestPeak - kBroadPeak));

    return clarity * sharpness;
}
} // namespace korvane::drums
