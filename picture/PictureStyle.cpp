#include "PictureStyle.h"

#include "analysis/SongModel.h"

namespace korvane::picture
{
juce::Colour sectionColour (const juce::String& label)
{
    struct SectionColour
    {
        const char* label;
        juce::uint32 argb;
    };

    // Calm sections in cool colours, the climb in amber and the drop in the
    // spectrogram's orange: the energy of a song reads from the colours alone.
    static const SectionColour colours[] = {
        { "intro", 0xff2f7f9e },
        { "verse", 0xff06bec2 },
        { "verse-variant", 0xff3fa38a },
        { "build", 0xfff5be48 },
        { "drop", 0xfff4891e },
        { "break", 0xff7c6fd6 },
        { "bridge", 0xffc46fc9 },
        { "outro", 0xff56739a },
    };

    const auto normalised = drums::normalizeSectionLabel (label);
    for (const auto& entry : colours)
        if (normalised == entry.label)
            return juce::Colour (entry.argb);
    return kMuted;
}

juce::Colour velocityColour (int velocity)
{
    // Generation keeps velocities within 20..115. The ramp starts a quarter of the
    // way in so that the softest ghost note still stands out from the background.
    const float unit = juce::jlimit (0.0f, 1.0f, (float) (velocity - 20) / 95.0f);
    const float m = 0.25f + 0.75f * unit;
    const juce::Colour low { 0xff291216 }, middle { 0xff76324c };
    if (m < 0.35f)
        return low.interpolatedWith (middle, m / 0.35f);
    return middle.interpolatedWith (kSpectrogramOrange, (m - 0.35f) / 0.65f);
}

juce::File PictureFonts::defaultFolder()
{
    return juce::File ("/usr/share/fonts/opentype/inter");
}

PictureFonts PictureFonts::load (const juce::File& folder)
{
    auto read = [&folder] (const char* name) -> juce::Typeface::Ptr
    {
        juce::MemoryBlock data;
        if (! folder.getChildFile (name).loadFileAsData (data) || data.isEmpty())
            return nullptr;

        // FreeType gives a nameless face for data it cannot parse.
        auto face = juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
        return face != nullptr && face->getName().isNotEmpty() ? face : nullptr;
    };

    PictureFonts fonts;
    fonts.regularFace = read ("Inter-Regular.otf");
    if (fonts.regularFace != nullptr)
    {
        fonts.strongFace = read ("Inter-SemiBold.otf");
        if (fonts.strongFace == nullptr)
            fonts.strongFace = fonts.regularFace;
    }
    return fonts;
}

juce::Font PictureFonts::regular (float height) const
{
    return regularFace != nullptr ? juce::Font (regularFace).withHeight (height) : juce::Font (height);
}

juce::Font PictureFonts::strong (float height) const
{
    return strongFace != nullptr ? juce::Font (strongFace).withHeight (height) : juce::Font (height, juce::Font::bold);
}
} // namespace korvane::picture
