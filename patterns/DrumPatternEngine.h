#pragma once

#include "../analysis/core/TrackModel.h"
#include "../analysis/groove/SongRhythm.h"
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

    /** One generated bar, before the arrangement gives it its place in the song. */
    struct BarPattern
    {
        juce::String patternLabel;
        juce::String variationCode;
        juce::String variant;
        std::vector<PatternEvent> events;
    };

    /** The drums of one bar: the section's groove, its details and fill, thinned and scaled
        by the controls, then humanised. Pure: the same arguments always give the same bar.
        nextSectionName is the label of the following section on a transition bar, else empty. */
    static BarPattern generatePattern (const SongSegment& segment,
                                       int bar,
                                       bool transitionBar,
                                       const DrumFeelProfile& profile,
                                       const juce::String& variant,
                                       const juce::String& nextSectionName,
                                       const EngineControls& controls,
                                       const PhraseInfo& phrase);

    //==============================================================================
    // Arrangement generation (ArrangementGeneration.cpp)

    /** The feel of a style text from the editor, in any case and with any surrounding
        blanks; an unknown text plays the "edm" feel. */
    static DrumFeelProfile feelProfileForStyle (const juce::String& styleText);

    /** The whole drum arrangement of a song structure: every bar generated in order, then
        the section memory and transition passes, then the summary. Deterministic. */
    static DrumArrangement generate (std::vector<SongSegment> segments,
                                     const juce::String& style,
                                     const EngineControls& controls,
                                     const MusicalContext& context);

    //==============================================================================
    // Transition and fill passes (TransitionPasses.cpp)
    // generate runs them in this order, each over all bars in bar order.

    /** Clears the fill from the bar before a break or outro, leaving at most one snare at step 14. */
    static void applyTransitionCleanup (std::vector<GeneratedBar>& bars);

    /** Keeps fills to phrase ends and under a running load, so heavy fills never crowd together. */
    static void applyFillBudget (std::vector<GeneratedBar>& bars);

    /** Opens a gap in the second half of a build's last bar before a much louder drop. */
    static void applyBuildDropOut (std::vector<GeneratedBar>& bars);

    /** Makes a loud section after a break come back with a kick and a groove. */
    static void applyDropReEntry (std::vector<GeneratedBar>& bars);

    /** Keeps crashes for strong section starts and spaces the others at least eight bars apart. */
    static void applyCrashSpacing (std::vector<GeneratedBar>& bars);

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
    // Song groove (SongGroove.cpp)

    /** Gives every section the kick, snare and hats of what the song plays in it, in the
        feel's accents, keeping the feel's fills, cymbals, toms and percussion; bars where the
        song is silent lose their kick, snare and hats, and the arrangement is marked as the
        song's. Nothing changes without a rhythm. */
    static void applySongGroove (DrumArrangement& arrangement, const SongRhythm& rhythm, const juce::String& style, const EngineControls& controls);

    //==============================================================================
    // Arrangement intelligence (ArrangementIntelligence.cpp)

    /** The plain-language summary of an arrangement: section chain, transitions, repetition, confidence. */
    static ArrangementIntelligence buildArrangementIntelligence (const DrumArrangement& arrangement);

    //==============================================================================
};
} // namespace korvane::drums
