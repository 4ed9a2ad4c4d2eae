/*
 * Brings section labels to one spelling and maps chorus names and blanks onto other labels.
 */
#include "SongModel.h"

namespace korvane::drums
{
juce::String tidySectionLabel (const juce::String& label)
{
    return label.trim().toLowerCase().replace ("_", "-").replace (" ", "-");
}

juce::String normalizeSectionLabel (const juce::String& label)
{
    const auto text = tidySectionLabel (label);

    if (text == "pre-chorus" || text == "prechorus")
        return "build";
    if (text == "chorus")
        return "drop";
    if (text.isEmpty())
        return "verse";
    // Other labels pass through in tidied form, so callers can meet names not listed here.
    return text;
}
} // namespace korvane::drums
