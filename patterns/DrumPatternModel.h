#pragma once

#include "../analysis/SongModel.h"
#include "GrooveMethod.h"

#include <array>
#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** The sixteen-step grid every bar is divided into, whatever its metre. */
constexpr int kStepsPerBar = 16;

/** The latest position an event may take inside its bar. */
constexpr float kLastStepPosition = 15.95f;

/** The ten drum voices; generation writes only these names. */
namespace voice
{
    inline const juce::String kick { "kick" };
    inline const juce::String snare { "snare" };
    inline const juce::String closedHat { "closed_hat" };
    inline const juce::String openHat { "open_hat" };
    inline const juce::String crash { "crash" };
    inline const juce::String ride { "ride" };
    inline const juce::String tom1 { "tom_1" };
    inline const juce::String tom2 { "tom_2" };
    inline const juce::String perc1 { "perc_1" };
    inline const juce::String perc2 { "perc_2" };
} // namespace voice

/** The section variant letters, in index order. */
inline const std::array<juce::String, 4> kVariants { "A", "B", "C", "D" };

/** One drum hit. */
struct PatternEvent
{
    juce::String drum;
    float step = 0.0f;
    int32_t lengthSteps = 1;
    int32_t velocity = 0;
};

/** One bar of the arrangement. */
struct GeneratedBar
{
    int32_t barIndex = 0;
    SongSegment section;
    juce::String patternLabel;
    juce::String variationCode;
    juce::String variant;
    PhraseInfo phrase;
    std::vector<PatternEvent> events;
};

/** The result of one generation. */
struct DrumArrangement
{
    double bpm = 128.0;
    int32_t beatsPerBar = 4;
    int32_t beatUnit = 4;
    int32_t totalBars = 0;
    std::vector<SongSegment> segments;
    std::vector<GeneratedBar> bars;
    ArrangementIntelligence intelligence;
    /** Where the sections' kick, snare and hats came from. */
    GrooveMethod groove = GrooveMethod::text;
};

/** The parameters of one drum feel. */
struct DrumFeelProfile
{
    juce::String style;
    juce::String groove;
    juce::String fillCharacter;
    float kickDrive = 0.0f;
    float grooveDensity = 0.0f;
    float accentDepth = 0.0f;
    float percussionDensity = 0.0f;
    float humanize = 0.0f;
};

/** The canonical styles and their feels; the first row ("edm") is also the fallback. */
inline const std::array<DrumFeelProfile, 7> kFeelProfiles { {
    // style       groove         fillCharacter  kick   groove  accent  perc   humanize
    { "edm",      "club",        "balanced",    0.70f, 0.70f,  0.55f,  0.62f, 0.35f },
    { "pop",      "clean-pop",   "simple",      0.56f, 0.52f,  0.48f,  0.46f, 0.28f },
    { "house",    "house-flow",  "hat-lift",    0.92f, 0.82f,  0.58f,  0.70f, 0.24f },
    { "trap",     "trap-bounce", "hat-roll",    0.76f, 0.86f,  0.62f,  0.72f, 0.20f },
    { "acoustic", "organic-kit", "drummer",     0.50f, 0.46f,  0.42f,  0.44f, 0.58f },
    { "techno",   "techno",      "impact",      0.94f, 0.78f,  0.68f,  0.76f, 0.16f },
    { "bigroom",  "bigroom",     "impact",      0.94f, 0.78f,  0.68f,  0.76f, 0.16f },
} };

/** Index of a variant letter in kVariants; any other text counts as 0. */
inline int variantIndex (const juce::String& letter)
{
    for (size_t i = 0; i < kVariants.size(); ++i)
        if (kVariants[i] == letter)
            return (int) i;
    return 0;
}
} // namespace korvane::drums
