#pragma once

#include "BarVectors.h"

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** How much the sound changes at each bar line: entry b is the change between the bars
    before bar b and the bars from it on (entry 0 is 0), weighted by where the bar lies in
    the song's phrases. */
std::vector<float> phraseNovelty (const BarVectors& vectors);

/** The song's usual change from one bar line to the next: the median of the novelty (entry 0
    left out), at least the least change that counts as one. Boundaries and repeats are
    measured against it. */
float usualChange (const std::vector<float>& novelty);

/** The weight of a change at bar `bar` for lying on a phrase line: songs change sections
    mostly every 4 and 8 bars from their first downbeat. */
float phraseWeight (int32_t bar);
} // namespace korvane::drums
