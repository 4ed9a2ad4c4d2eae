#include "UiFonts.h"

#include "BinaryData.h"

namespace
{
juce::Typeface::Ptr makeTypeface (const char* data, int size)
{
    if (data == nullptr || size <= 0)
        return nullptr;

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

// Font objects made from a typeface keep it only until their style changes; these keep
// the typeface and only ever set the height, so nothing is looked up by name.
juce::Font fontFrom (const juce::Typeface::Ptr& typeface, const char* fallbackStyle, float height)
{
    if (typeface == nullptr)
        return juce::Font ("Inter", fallbackStyle, height);

    return juce::Font (typeface).withHeight (height);
}
} // namespace

juce::Typeface::Ptr embeddedUiTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::InterRegular_otf, BinaryData::InterRegular_otfSize);
    return typeface;
}

juce::Typeface::Ptr embeddedUiMediumTypeface()
{
    static const juce::Typeface::Ptr typeface = makeTypeface (BinaryData::InterMedium_otf, BinaryData::InterMedium_otfSize);
    return typeface;
}

juce::Font uiFont (float height)
{
    return fontFrom (embeddedUiTypeface(), "Regular", height);
}

juce::Font uiMedium (float height)
{
    return fontFrom (embeddedUiMediumTypeface(), "Medium", height);
}
