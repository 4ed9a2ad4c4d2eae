#include "SongModel.h"

namespace korvane::drums
{
juce::String normalizeSectionLabel (const juce::String& label)
{
    auto text = label.trim().toLowerCase().replace ("_", "-").replace (" ", "-");

    if (text == "pre-chorus" || text == "prechorus")
        return "build";
    if (text == "chorus")
        return "drop";
    if (text.isEmpty())
        return "verse";
    return text;
}
} // namespace korvane::drums
