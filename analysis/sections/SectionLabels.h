#pragma once

#include "../SectionDetection.h"
#include "BarVectors.h"

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** Turns section boundaries into labelled sections. Sections that sound alike on the whole
    are one block that comes back and share a label; a block's label comes from its
    energy: "drop" at or above the drop floor (the loudest of several blocks when none reaches it),
    "break" at or below the break ceiling, "verse" between. The song opens with "intro" and
    closes with "outro" unless those sections are drops, and a short section (up to 8 bars)
    that rises into a drop is its "build". */
struct SectionLabels
{
    /** Which block each section belongs to, numbered in order of first appearance: sections
        whose mean vectors lie within `usual` (the song's usual change, see usualChange) times a
        quarter of each other. */
    static std::vector<int> blocksOf (const std::vector<SongSegment>& sections, const BarVectors& vectors, float usual);

    /** Touching sections covering every bar of the energy series, cut at `boundaries`. */
    static std::vector<SongSegment> label (const std::vector<int32_t>& boundaries, const BarVectors& vectors, float usual, const std::vector<float>& energy, const SectionDetection::Thresholds& thresholds);
};
} // namespace korvane::drums
