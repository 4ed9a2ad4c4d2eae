/*
 * Finds styles in kFeels by name or combo id, with the second entry as the fallback, and maps
 * control values of 0 to 10, centred on 5, to and from text on a -10 to 10 scale.
 */
#include "DrumControls.h"

#include <cmath>

namespace DrumControls
{
namespace
{
    const Feel& defaultFeel()
    {
        return kFeels[1];
    }

    const Feel& feelForStyle (const juce::String& style)
    {
        // Only the input is lowered, so a style in kFeels must be lower case to match.
        const auto lower = style.toLowerCase();

        for (const auto& feel : kFeels)
            if (lower == feel.style)
                return feel;

        return defaultFeel();
    }
} // namespace

juce::String styleValueForComboId (int comboId)
{
    for (const auto& feel : kFeels)
        if (feel.comboId == comboId)
            return feel.style;

    return defaultFeel().style;
}

int comboIdForStyle (const juce::String& style)
{
    return feelForStyle (style).comboId;
}

juce::String feelNameForStyle (const juce::String& style)
{
    return feelForStyle (style).name;
}

juce::String textFromControlValue (double value)
{
    return juce::String (juce::jlimit (-10.0, 10.0, (value - 5.0) * 2.0), 1);
}

double controlValueFromText (const juce::String& text)
{
    // Text with no number reads as 0, giving the centre 5; "3" gives 6.5.
    return juce::jlimit (0.0, 10.0, text.trim().getDoubleValue() * 0.5 + 5.0);
}

juce::String displayControlValue (float value)
{
    auto shown = (value - 5.0f) * 2.0f;

    if (shown < -10.0f)
        return "-10";

    shown = juce::jmin (shown, 10.0f);
    const auto nearest = std::round (shown);

    // Drops the decimal near whole numbers: 6.51 becomes 3.02 and shows "+3", while 4.99 shows
    // "0", not "-0.0".
    if (std::abs (shown - nearest) < 0.05f)
    {
        const auto whole = (int) nearest;
        return (whole > 0 ? "+" : "") + juce::String (whole);
    }

    return (shown > 0.0f ? "+" : "") + juce::String (shown, 1);
}
} // namespace DrumControls
