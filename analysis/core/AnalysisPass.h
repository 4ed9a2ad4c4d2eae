#pragma once

#include "TrackModel.h"

#include <vector>

namespace korvane::drums::core
{
/** Turns an analysis result into the core's per-bar view of the song: each
    bar's section, its place in the section and phrase, the contrast at
    section boundaries, its audio character and how far all that is trusted. */
class AnalysisPass
{
public:
    AnalysisPass() = delete;

    /** The engine's section-label normalisation (shared with the pattern engine). */
    static juce::String normalizeSection (const juce::String& label) { return normalizeSectionLabel (label); }

    /** Trust in the analysis, from its two quality flags and its bar count. */
    static AnalysisConfidence confidenceForAnalysis (const AnalysisResult& analysis);

    /** One bar of a segment; without metrics its audio character is derived
        from the section's energy and label. */
    static BarAnalysis barForSegment (const SongSegment& segment,
                                      const std::vector<SongSegment>& segments,
                                      const AnalysisResult& analysis,
                                      int32_t bar,
                                      const BarAudioMetrics* metrics);

    /** The whole track model as the generation job builds it: sections, one
        analysis per bar, and the render plan. */
    static TrackModel buildTrackModel (const AnalysisResult& analysis, const MusicalContext& context);
};
} // namespace korvane::drums::core
