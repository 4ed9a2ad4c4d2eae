#pragma once

#include "SongModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** Turns a captured audio file into bars, per-bar audio metrics and labelled
    song sections. Holds no state: every call keeps its working data local,
    and every problem ends in a usable result whose summary names the reason. */
class DrumAnalysisEngine
{
public:
    /** Analyses the file on the bar grid of the context; never throws, never
        returns an empty segment list. */
    AnalysisResult analyzeWavFile (juce::File file, MusicalContext context, EngineControls controls) const;

    /** The same with the first bar beginning at sample `firstBarSample` of the capture:
        before its start (negative) the bar is silence, after it the samples before are left out;
        the sections are cut the way `sections` names; with `hearRhythm` the result also holds
        the song's rhythm on the bar grid. With `endSample` zero or more, the capture is heard
        only up to that sample (the song's end), else to its own end. */
    AnalysisResult analyzeWavFile (juce::File file, MusicalContext context, EngineControls controls, juce::int64 firstBarSample, SectionMethod sections = SectionMethod::text, bool hearRhythm = false, juce::int64 endSample = -1) const;

    /** One metrics record per bar from the six raw per-bar feature series. */
    static std::vector<BarAudioMetrics> buildBarAudioMetrics (const std::vector<float>& rms,
                                                              const std::vector<float>& lowRms,
                                                              const std::vector<float>& flux,
                                                              const std::vector<float>& lowFlux,
                                                              const std::vector<float>& brightness,
                                                              const std::vector<int32_t>& sampleCounts,
                                                              int32_t barSamples,
                                                              bool fallbackStructure,
                                                              bool lowConfidence);

    /** A plausible song structure from the bar count alone. */
    static std::vector<SongSegment> createFallbackSegments (int32_t barCount);
};
} // namespace korvane::drums
