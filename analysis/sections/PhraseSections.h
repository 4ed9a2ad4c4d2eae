#pragma once

#include "../BarFeatures.h"
#include "../SongModel.h"
#include "BarSpectra.h"

#include <vector>

namespace korvane::drums
{
/** Cuts a song into sections where its sound changes from one phrase to the next, and
    labels them from their energy and from which of them come back. */
struct PhraseSections
{
    /** Touching sections that cover every bar of the song. */
    static std::vector<SongSegment> detect (const BarSpectra& spectra, const BarFeatures& features, const std::vector<float>& energy, const EngineControls& controls);
};
} // namespace korvane::drums
