/*
 * Scores the change at each bar line from per-bar vectors, then cuts and labels; one novelty
 * series sets both the boundary threshold and how alike sections of a block must be.
 */
#include "PhraseSections.h"

#include "BarVectors.h"
#include "PhraseBoundaries.h"
#include "PhraseNovelty.h"
#include "SectionLabels.h"

namespace korvane::drums
{
std::vector<SongSegment> PhraseSections::detect (const BarSpectra& spectra, const BarFeatures& features, const std::vector<float>& energy, const EngineControls& controls)
{
    const auto vectors = BarVectors::of (spectra, features.rms);
    const auto novelty = phraseNovelty (vectors);
    return SectionLabels::label (phraseBoundaries (novelty), vectors, usualChange (novelty), energy, SectionDetection::thresholdsFor (controls));
}
} // namespace korvane::drums
