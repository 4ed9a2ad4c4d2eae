#include "TempoSettings.h"

#include <cmath>

namespace korvane::standalone
{
namespace
{
    constexpr const char* kTempoKey = "tempo";
    constexpr const char* kMetreKey = "metre";
    constexpr const char* kAutoText = "AUTO";

    /** Digits with at most one decimal point, and at least one digit: no sign, exponent or name
        of an infinity, which juce::String's number reading would take as a tempo. */
    bool isPlainNumber (const juce::String& text)
    {
        return text.containsAnyOf ("0123456789") && text.containsOnly ("0123456789.")
               && text.indexOfChar ('.') == text.lastIndexOfChar ('.');
    }
} // namespace

std::optional<Tempo> parseTempo (const juce::String& typed)
{
    auto text = typed.trim();

    if (text.isEmpty() || text.equalsIgnoreCase (kAutoText))
        return Tempo {};

    if (text.endsWithIgnoreCase ("bpm"))
        text = text.dropLastCharacters (3).trimEnd();

    if (! isPlainNumber (text))
        return std::nullopt;

    // The box shows two decimals: the tempo in force is the one shown, and saved.
    const auto bpm = std::round (text.getDoubleValue() * 100.0) / 100.0;

    if (! (bpm >= kSlowestBpm && bpm <= kFastestBpm))
        return std::nullopt;

    return Tempo { false, bpm };
}

juce::String tempoText (const Tempo& tempo)
{
    if (tempo.automatic)
        return kAutoText;

    auto number = juce::String (tempo.bpm, 2);

    if (number.containsChar ('.'))
        number = number.trimCharactersAtEnd ("0").trimCharactersAtEnd (".");

    return number + " BPM";
}

juce::String metreText (const Metre& metre)
{
    return juce::String (metre.numerator) + "/" + juce::String (metre.denominator);
}

std::optional<Metre> parseMetre (const juce::String& text)
{
    for (const auto& metre : kMetres)
        if (text.trim() == metreText (metre))
            return metre;

    return std::nullopt;
}

TempoSettings loadTempoSettings (const juce::PropertySet& settings)
{
    TempoSettings values;

    if (const auto tempo = parseTempo (settings.getValue (kTempoKey)))
        values.tempo = *tempo;

    if (const auto metre = parseMetre (settings.getValue (kMetreKey)))
        values.metre = *metre;

    return values;
}

void saveTempoSettings (juce::PropertySet& settings, const TempoSettings& values)
{
    settings.setValue (kTempoKey, tempoText (values.tempo));
    settings.setValue (kMetreKey, metreText (values.metre));
}
} // namespace korvane::standalone
