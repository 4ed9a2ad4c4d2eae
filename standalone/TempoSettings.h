#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <optional>

namespace korvane::standalone
{
/** A metre as the metre menu offers it. */
struct Metre
{
    int numerator = 4;
    int denominator = 4;

    bool operator== (const Metre& other) const noexcept { return numerator == other.numerator && denominator == other.denominator; }
    bool operator!= (const Metre& other) const noexcept { return ! operator== (other); }
};

/** The metres the menu offers, in its order. */
inline constexpr std::array<Metre, 8> kMetres { { { 2, 4 }, { 3, 4 }, { 4, 4 }, { 5, 4 }, { 6, 8 }, { 7, 8 }, { 9, 8 }, { 12, 8 } } };

/** What the tempo box holds: AUTO, where the scan finds the song's own tempo, or a tempo. */
struct Tempo
{
    bool automatic = true;
    double bpm = 0.0;

    bool operator== (const Tempo& other) const noexcept { return automatic == other.automatic && (automatic || bpm == other.bpm); }
    bool operator!= (const Tempo& other) const noexcept { return ! operator== (other); }
};

/** The tempos the box takes. Every offered metre still has bars of at least a quarter second
    at the fastest, which the analysis needs to tell bars apart. */
inline constexpr double kSlowestBpm = 20.0;
inline constexpr double kFastestBpm = 300.0;

/** The tempo box and the metre menu, as the application keeps them between runs. */
struct TempoSettings
{
    Tempo tempo;
    Metre metre;
};

/** What was typed into the tempo box: nothing or "AUTO" (any case) is automatic; a number from
    kSlowestBpm to kFastestBpm, with or without "BPM" after it, is that tempo; anything else is
    no tempo at all. */
std::optional<Tempo> parseTempo (const juce::String& typed);

/** The box's text for a tempo: "AUTO", "120 BPM" or "97.5 BPM" (at most two decimals). */
juce::String tempoText (const Tempo& tempo);

/** "6/8". */
juce::String metreText (const Metre& metre);

/** One of kMetres from its text; anything else is none. */
std::optional<Metre> parseMetre (const juce::String& text);

/** The saved tempo box and metre; whatever is missing or unreadable is AUTO and 4/4. */
TempoSettings loadTempoSettings (const juce::PropertySet& settings);
void saveTempoSettings (juce::PropertySet& settings, const TempoSettings& values);
} // namespace korvane::standalone
