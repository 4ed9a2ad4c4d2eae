#pragma once

#include "../analysis/core/TrackModel.h"
#include "DrumPatternModel.h"

#include <map>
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

    /** One bar of kick for a style text ("trap", "acoustic" or the default table); the profile is not read. */
    static std::vector<PatternEvent> kickPattern (const DrumFeelProfile& profile, const juce::String& style, int index);

    /** One bar of snare backbeat for the profile's style. */
    static std::vector<PatternEvent> snarePattern (const DrumFeelProfile& profile, int index);

    /** One bar of hi-hat for a mode ("sparse", "verse", "build", "drop", "outro", "verse-variant") and the profile's style. */
    static std::vector<PatternEvent> hatPattern (const DrumFeelProfile& profile, const juce::String& mode, int index);

    //==============================================================================
    // Detail and percussion events (DetailEvents.cpp)

    /** The phrase-end detail of a verse bar; emphasis picks the louder set of "verse-variant" sections. */
    static std::vector<PatternEvent> verseDetailEvents (int index, bool emphasis);

    /** The phrase-end detail of a drop bar. */
    static std::vector<PatternEvent> dropDetailEvents (int index);

    /** The percussion layer of a bar at row (firstIndex + secondIndex), its loudness following creativity. */
    static std::vector<PatternEvent> percussionDetailEvents (const juce::String& section, int firstIndex, int secondIndex, const EngineControls& controls);

    //==============================================================================
    // Fills and fill classifiers (Fills.cpp)

    /** The fill for the last half of a bar of this (normalised) section, leading into nextSection. */
    static std::vector<PatternEvent> fillEvents (const juce::String& section, int index, const juce::String& nextSection, const DrumFeelProfile& profile);

    /** True for hits that count as fill material (late toms and percussion, off-backbeat snares, soft late hats). */
    static bool isFillLikeEvent (const PatternEvent& event);

    /** True for the kick and backbeat skeleton of a bar. */
    static bool isCoreGrooveEvent (const PatternEvent& event);

    /** How much fill a bar carries: 0, 0.15, 0.35, 0.6 or 1.0. */
    static float fillCostForEvents (const std::vector<PatternEvent>& events);

    /** Removes the bar's fill; with keepPickup and a threshold below 0.85 one soft pickup replaces it. */
    static void reduceFillSize (std::vector<PatternEvent>& events, float threshold, bool keepPickup);

    //==============================================================================
    // Section variants and section memory (SectionVariants.cpp)

    /** The variant letter of every segment, by start bar; two consecutive segments of one label never share a letter. */
    static std::map<int, juce::String> resolveSectionVariants (const std::vector<SongSegment>& segments);

    /** Lower-case hexadecimal FNV-1a code of a bar's identity; seeds all per-bar variation. */
    static juce::String variationCode (const SongSegment& segment, int bar, const juce::String& a, const juce::String& b);

    /** Makes repeated sections replay the bars of their first occurrence, with one variation per repeat. */
    static void applySectionMemory (std::vector<GeneratedBar>& bars);

    /** Cleans the analysed structure for Preview mode: early drops, folded fragments, joined neighbours. */
    static std::vector<SongSegment> preparePreviewSegments (std::vector<SongSegment> segments, const core::RenderPlan& plan);

    //==============================================================================
    // Bar pattern generation (BarGeneration.cpp)

    //==============================================================================
    // Arrangement generation (ArrangementGeneration.cpp)

    //==============================================================================
    // Transition and fill passes (TransitionPasses.cpp)

    //==============================================================================
    // Decision preview pass (DecisionPreview.cpp)

    /** Brings every bar with a decision in the plan into line with it: strips, softens or
        restores fills, adds pickups at phrase and section ends, and places and spaces crashes. */
    static void applyDecisionPreview (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan);

    //==============================================================================
    // Groove continuity and committed restraint (GrooveContinuity.cpp)

    /** Gives the middle bars of longer verse and drop sections the kick and backbeat of the section's first clean bar. */
    static void applyGrooveContinuity (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan);

    /** Turns the plan's wishes for silence into drop-outs that last until the music clearly comes back. */
    static void applyCommittedRestraint (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan);

    //==============================================================================
    // Arrangement intelligence (ArrangementIntelligence.cpp)

    //==============================================================================
};
} // namespace korvane::drums
