#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvane::picture
{
/** The arrangement picture's colours: the plug-in's own palette, so the picture looks
    like the same product, plus one colour per section label. */
inline const juce::Colour kBackground { 0xff060b0c };
inline const juce::Colour kPanel { 0xff0d1517 };
inline const juce::Colour kKorvaneTeal = juce::Colour::fromString ("#ff06bec2");
inline const juce::Colour kSpectrogramOrange = juce::Colour::fromString ("#fff4891e");
inline const juce::Colour kAmber { 0xfff5be48 };
inline const juce::Colour kRed { 0xffff524e };
inline const juce::Colour kText { 0xffe8e8e8 };
inline const juce::Colour kMuted { 0xff888888 };

/** The colour of a section band; labels are normalised first ("Chorus" is a drop). */
juce::Colour sectionColour (const juce::String& label);

/** A drum hit's shade: the spectrogram's plum-to-orange ramp, so harder hits glow. */
juce::Colour velocityColour (int velocity);

/** The Inter typeface read from Debian's fonts-inter at run time, or JUCE's default
    sans-serif font when the files are missing or unreadable. */
class PictureFonts
{
public:
    static juce::File defaultFolder();

    /** Reads Inter-Regular.otf and, for emphasis, Inter-SemiBold.otf from the folder. */
    static PictureFonts load (const juce::File& folder = defaultFolder());

    juce::Font regular (float height) const;
    juce::Font strong (float height) const;

    bool usesInter() const { return regularFace != nullptr; }

private:
    juce::Typeface::Ptr regularFace, strongFace;
};
} // namespace korvane::picture
