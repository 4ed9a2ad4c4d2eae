#pragma once

#include "../analysis/core/TrackModel.h"
#include "DrumPatternModel.h"

#include <vector>

namespace korvane::drums
{
/** The drum pattern engine: stateless, every operation takes what it needs
    and returns its result by value (the refinement passes edit the bars
    they are given). Each group of operations lives in its own source file. */
class DrumPatternEngine
{
public:
    DrumPatternEngine() = delete;

    /** Same mapping as the analysis pass: one implementation for both. */
    static juce::String normalizeSection (const juce::String& label) { return normalizeSectionLabel (label); }

    //==============================================================================
    // Step helpers and core groove builders (GrooveBuilders.cpp)

    //==============================================================================
    // Detail and percussion events (DetailEvents.cpp)

    //==============================================================================
    // Fills and fill classifiers (Fills.cpp)

    //==============================================================================
    // Section variants and section memory (SectionVariants.cpp)

    //==============================================================================
    // Bar pattern generation (BarGeneration.cpp)

    //==============================================================================
    // Arrangement generation (ArrangementGeneration.cpp)

    //==============================================================================
    // Transition and fill passes (TransitionPasses.cpp)

    //==============================================================================
    // Decision preview pass (DecisionPreview.cpp)

    //==============================================================================
    // Groove continuity and committed restraint (GrooveContinuity.cpp)

    //==============================================================================
    // Arrangement intelligence (ArrangementIntelligence.cpp)

    //==============================================================================
};
} // namespace korvane::drums
