#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's images, each drawn at twice its on-screen size.
namespace artwork
{
/** The Inter faces of editor/resources, loaded from that folder. */
struct ArtworkFonts
{
    juce::Typeface::Ptr regular, medium;
};

/** Both faces from the given folder; either is null when its file cannot be read. */
ArtworkFonts loadFonts (const juce::File& resourcesFolder);

/** One image and the file name the editor loads it by. */
struct NamedImage
{
    juce::String fileName;
    juce::Image image;
};

enum class Lamp
{
    yellow,
    red,
    unlit
};

enum class DropTargetState
{
    inactive,
    active,
    click
};

enum class CogState
{
    normal,
    hover,
    click
};

juce::Image drawBackground();
juce::Image drawLamp (Lamp lamp);
juce::Image drawDropTarget (DropTargetState state);
juce::Image drawCog (CogState state);
juce::Image drawPresetLetter (const ArtworkFonts& fonts, juce::juce_wchar letter, bool active);
juce::Image drawSavePreset (bool pressed);
juce::Image drawKnob();

/** The application's icon for desktop menus (the Debian package installs it), at its full size. */
inline constexpr int kAppIconSize = 256;
juce::Image drawAppIcon();

/** Every image of the window, in the order the editor loads them. */
std::vector<NamedImage> drawAllArtwork (const ArtworkFonts& fonts);

/** The background at window size with every image at its place in the layout, the titles and
    stand-ins for the widgets the code draws: the whole window as a producer would see it. */
juce::Image drawPreview (const std::vector<NamedImage>& artwork, const ArtworkFonts& fonts);
} // namespace artwork
