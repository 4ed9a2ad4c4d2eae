#pragma once

#include "groove/SongRhythm.h"
#include "sections/SectionMethod.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** Which generation path the job takes. Saved as "Preview" or "Stable". */
enum class EngineMode : int
{
    Stable = 0,
    Preview = 1
};

/** Plain-language summary of an arrangement; default-constructed means nothing is known yet. */
struct ArrangementIntelligence
{
    juce::String structure;
    juce::String transitions;
    juce::String repetition;
    juce::String confidenceLevel { "low" };
};

/** One song section: a half-open range of bars. */
struct SongSegment
{
    juce::String label;
    int32_t startBar = 0;
    int32_t endBar = 0;
    float energy = 0.0f;
    int32_t index = 0;
};

/** Tempo and metre handed to the analysis and to generation. */
struct MusicalContext
{
    bool hasTempo = false;
    double bpm = 0.0;
    bool hasTimeSignature = false;
    int32_t numerator = 0;
    int32_t denominator = 0;
};

/** The six drum behaviour controls as the engine sees them, each 0..10 with 5 neutral. */
struct EngineControls
{
    float breakSensitivity = 5.0f;
    float buildSensitivity = 5.0f;
    float dropSensitivity = 5.0f;
    float creativity = 5.0f;
    float stability = 5.0f;
    float fillFrequency = 5.0f;
};

/** What one bar of audio sounded like; every float is 0..1. */
struct BarAudioMetrics
{
    float loudness = 0.0f;
    float transientActivity = 0.0f;
    float lowEndActivity = 0.0f;
    float intensity = 0.0f;
    float brightness = 0.0f;
    float confidence = 0.0f;
    bool hasAudio = false;
};

/** Everything the audio analysis hands to the job. */
struct AnalysisResult
{
    std::vector<SongSegment> segments;
    std::vector<BarAudioMetrics> barMetrics;
    double durationSeconds = 0.0;
    int32_t barCount = 0;
    bool fallbackStructure = false;
    bool lowConfidence = false;
    juce::String summary;
    juce::String warning;
    /** The section analysis the job asked for; with fallbackStructure the built-in structure stands in for it. */
    SectionMethod sectionMethod = SectionMethod::text;
    /** The song's rhythm on the bar grid, when the job asked for it and the capture has bars to hear. */
    SongRhythm rhythm;
};

/** Where a bar stands within its musical phrase. */
struct PhraseInfo
{
    int32_t phraseIndex = 0;
    int32_t barInPhrase = 0;
    int32_t phraseLength = 4;
    bool phraseStart = false;
    bool phraseEnd = false;
};

/** The first step of reading any section label: trimmed, lower case, "_" and " " as "-". */
juce::String tidySectionLabel (const juce::String& label);

/** The one section-label normalisation of the engine ("Pre_Chorus" -> "build", "" -> "verse"). */
juce::String normalizeSectionLabel (const juce::String& label);

/** The editor/state text of an engine mode. */
inline juce::String engineModeText (EngineMode mode)
{
    return mode == EngineMode::Preview ? "Preview" : "Stable";
}
} // namespace korvane::drums
