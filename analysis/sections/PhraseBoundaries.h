#pragma once

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** The bars where new sections begin, in bar order: the bar lines where the novelty peaks
    well above the song's usual change (see usualChange), strongest first, no two closer than
    a section's least length and none that would leave a shorter section at either end. */
std::vector<int32_t> phraseBoundaries (const std::vector<float>& novelty);

/** No section is shorter than this many bars. */
constexpr int32_t kLeastSectionBars = 2;
} // namespace korvane::drums
