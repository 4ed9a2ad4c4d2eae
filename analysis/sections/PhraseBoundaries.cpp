/*
 * Gathers the local peaks of the novelty that reach 1.5 times the usual change, then keeps them
 * greedily by strength, so a strong change shuts out weaker ones too close to it.
 */
#include "PhraseBoundaries.h"

#include "PhraseNovelty.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    /** A boundary's change is at least this many times the song's usual change. */
    constexpr float kPeakOverUsual = 1.5f;
} // namespace

std::vector<int32_t> phraseBoundaries (const std::vector<float>& novelty)
{
    const auto bars = (int32_t) novelty.size();
    if (bars < 2 * kLeastSectionBars)
        return {};

    const float least = kPeakOverUsual * usualChange (novelty);

    std::vector<int32_t> candidates;
    // With 8 bars the candidates run from bar 2 to bar 6, leaving two bars at either end.
    for (int32_t bar = kLeastSectionBars; bar <= bars - kLeastSectionBars; ++bar)
    {
        const float n = novelty[(size_t) bar];
        // Equal neighbours both pass: if bars 4 and 5 tie, the stable sort puts 4 first and the
        // spacing test drops 5.
        const bool peak = n >= novelty[(size_t) bar - 1] && (bar + 1 >= bars || n >= novelty[(size_t) bar + 1]);
        if (peak && n >= least)
            candidates.push_back (bar);
    }

    // Strongest first; of equal changes the earlier.
    std::stable_sort (candidates.begin(), candidates.end(), [&novelty] (int32_t a, int32_t b)
                      { return novelty[(size_t) a] > novelty[(size_t) b]; });

    std::vector<int32_t> chosen;
    for (const int32_t bar : candidates)
        if (std::all_of (chosen.begin(), chosen.end(), [bar] (int32_t c)
                         { return std::abs (bar - c) >= kLeastSectionBars; }))
            chosen.push_back (bar);

    std::sort (chosen.begin(), chosen.end());
    return chosen;
}
} // namespace korvane::drums
