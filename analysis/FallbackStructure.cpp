/*
 * Lays a fixed five-part song plan over a given number of bars. Up to four bars take one template
 * slot each; longer songs first give every slot one bar and then share out the rest by quota. The
 * segments touch and run from bar 0 to the bar count.
 */
#include "DrumAnalysisEngine.h"
#include "EngineMath.h"

#include <algorithm>
#include <array>

namespace korvane::drums
{
namespace
{
    struct TemplateSlot
    {
        const char* label;
        float energy;
    };

    // The five-slot song template; shares of the song are 2, 2, 4, 2 and 2 twelfths.
    constexpr std::array<TemplateSlot, 5> kTemplate { {
        { "intro", 0.35f },
        { "build", 0.62f },
        { "drop", 0.92f },
        { "break", 0.18f },
        { "outro", 0.40f },
    } };
    constexpr int kDropSlot = 2;
} // namespace

std::vector<SongSegment> DrumAnalysisEngine::createFallbackSegments (int32_t barCount)
{
    const int32_t count = std::max (barCount, 1);
    std::vector<SongSegment> segments;

    // A count of zero or less still yields a one-bar intro, because the loop runs to the clamped
    // count.
    if (barCount <= 4)
    {
        for (int32_t i = 0; i < count; ++i)
            segments.push_back ({ kTemplate[(size_t) i].label, i, i + 1, kTemplate[(size_t) i].energy, i });
        return segments;
    }

    std::array<int32_t, kTemplate.size()> lengths;
    lengths.fill (1);
    int32_t remaining = count - (int32_t) kTemplate.size();

    // One bar is taken off each quota because every slot already holds one. For 16 bars the quotas
    // are 2 and 4.
    const int32_t shortQuota = roundHalfAway (2.0 * count / 12.0) - 1;
    const int32_t dropQuota = roundHalfAway (4.0 * count / 12.0) - 1;

    for (size_t slot = 0; slot < kTemplate.size() && remaining > 0; ++slot)
    {
        // The cap keeps the total exact: with 16 bars, 11 remain to share, the first four slots
        // take 2, 2, 4 and 2, and the outro gets the last 1 instead of 2.
        const int32_t add = std::min (slot == kDropSlot ? dropQuota : shortQuota, remaining);
        if (add > 0)
        {
            lengths[slot] += add;
            remaining -= add;
        }
    }

    // Rounding can leave a few bars over; deal them out one at a time from the intro on.
    for (size_t slot = 0; remaining > 0; slot = (slot + 1) % kTemplate.size())
    {
        ++lengths[slot];
        --remaining;
    }

    int32_t start = 0;
    for (size_t slot = 0; slot < kTemplate.size(); ++slot)
    {
        const int32_t end = std::min (count, start + lengths[slot]);
        segments.push_back ({ kTemplate[slot].label, start, end, kTemplate[slot].energy, (int32_t) slot });
        start = end;
    }
    segments.back().endBar = count;

    return segments;
}
} // namespace korvane::drums
