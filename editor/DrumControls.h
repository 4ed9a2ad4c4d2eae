#pragma once

#include <juce_core/juce_core.h>

#include <array>

// The six drum behaviour knobs and the five drum feels, as the window shows them.
namespace DrumControls
{
struct Control
{
    const char* name;
    const char* helpText;
};

// In slider order; the processor's controls hold the same six values in the same order.
// clang-format off
inline constexpr std::array<Control, 6> kControls {{
    { "SPACE",     "SPACE: MORE SPACE MEANS SIMPLER DRUMS IN QUIET PARTS AND BREAKS." },
    { "RISE",      "RISE: MORE RISE ADDS STRONGER BUILD-UP MOVEMENT." },
    { "IMPACT",    "IMPACT: MORE IMPACT ADDS FULLER DRUMS IN HIGH-ENERGY SECTIONS." },
    { "MOVEMENT",  "MOVEMENT: MORE MOVEMENT ADDS RHYTHMIC DETAIL AND VARIATION." },
    { "TIGHTNESS", "TIGHTNESS: MORE TIGHTNESS MAKES KICK AND SNARE MORE LOCKED-IN." },
    { "FILLS",     "FILLS: MORE FILLS ADDS MORE TRANSITIONS BETWEEN SECTIONS." },
}};

struct Feel
{
    int comboId;
    const char* name;
    const char* style;
};

// "HOUSE FLOW" is the edm style and "CLUB DRIVE" the house style, not the reverse.
inline constexpr std::array<Feel, 5> kFeels {{
    { 1, "CLEAN POP",   "pop" },
    { 2, "HOUSE FLOW",  "edm" },
    { 3, "CLUB DRIVE",  "house" },
    { 4, "TRAP BOUNCE", "trap" },
    { 5, "ORGANIC KIT", "acoustic" },
}};
// clang-format on

inline constexpr int kDefaultFeelId = 2;
inline constexpr double kNeutralValue = 5.0;

/** The style id of a drum feel; any unknown id is "edm". */
juce::String styleValueForComboId (int comboId);

/** The drum feel showing a style id (any case); unknown or empty styles show HOUSE FLOW. */
int comboIdForStyle (const juce::String& style);

/** The drum feel's name for a style id; unknown or empty styles are HOUSE FLOW. */
juce::String feelNameForStyle (const juce::String& style);

/** A knob's 0..10 value as the user reads it, -10.0 .. 10.0 with one decimal. */
juce::String textFromControlValue (double value);

/** What the user typed (-10 .. 10) back to a 0..10 knob value, clamped. */
double controlValueFromText (const juce::String& text);

/** The compact signed text of the summary line: 0, -4, +10, -3.4, +2.6. */
juce::String displayControlValue (float value);
} // namespace DrumControls
