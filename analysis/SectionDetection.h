#pragma once

#include "SongModel.h"

#include <vector>

namespace korvane::drums
{
/** Labels the bars of a song from its normalised energy curve and turns the
    labels into a repaired list of sections: the song opens with "intro",
    ends with "outro" and, where it has room, holds a drop, a break and a build. */
struct SectionDetection
{
    /** The energy thresholds that SPACE, RISE and IMPACT move. */
    struct Thresholds
    {
        float breakCeiling = 0.0f;
        float riseThreshold = 0.0f;
        float dropFloor = 0.0f;
    };

    static Thresholds thresholdsFor (const EngineControls& controls);

    /** One label per bar of the energy series. */
    static std::vector<juce::String> labelBars (const std::vector<float>& energy, const EngineControls& controls);

    /** Joins runs of equal labels into touching segments that cover every bar. */
    static std::vector<SongSegment> collectRuns (const std::vector<juce::String>& labels, const std::vector<float>& energy);

    /** Forces the intro and outro, inserts a missing drop, break and build,
        merges equal neighbours and renumbers. */
    static std::vector<SongSegment> repairStructure (std::vector<SongSegment> segments);

    /** All three steps: the segments of a song with this energy curve. */
    static std::vector<SongSegment> detectSections (const std::vector<float>& energy, const EngineControls& controls);
};
} // namespace korvane::drums
