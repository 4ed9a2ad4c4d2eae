/*
 * Draws the small square preset buttons: a letter, or a save mark, on a key that is either
 * outlined or solid. Both public functions follow the same path: blank image, key, mark colour,
 * mark shape. The same flag must reach drawKey and markColour, since the mark is dark on a solid
 * key and teal on an outlined one.
 */
#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr int kIconSize = 25;
    constexpr float kCorner = 3.5f;
    constexpr float kStroke = 2.0f; // one window pixel at the half size the window shows
    constexpr float kCapHeight = 11.0f;

    const auto kIconArea = juce::Rectangle<float> (0.0f, 0.0f, (float) kIconSize, (float) kIconSize);

    /** The square every preset icon sits in: an outline, or filled when lit or pressed. */
    void drawKey (juce::Graphics& g, bool lit)
    {
        if (lit)
        {
            g.setColour (kKorvaneTeal);
            g.fillRoundedRectangle (kIconArea, kCorner);
        }
        else
        {
            // The faint fill is inset by one pixel, which puts its border under the middle of the
            // two-pixel edge drawn over it.
            g.setColour (kKorvaneTeal.withAlpha (0.06f));
            g.fillRoundedRectangle (kIconArea.reduced (1.0f), kCorner);
            drawEdge (g, kIconArea, kCorner, kKorvaneTeal, kStroke);
        }
    }

    juce::Colour markColour (bool lit)
    {
        return lit ? kBackground : kKorvaneTeal;
    }

    // Converts one character to a path with its baseline at the origin, so callers can measure the
    // real ink instead of the font's line height.
    juce::Path outlineOf (const juce::Font& font, juce::juce_wchar character)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText (font, juce::String::charToString (character), 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath (path);
        return path;
    }

    /** The letter's outline, every letter at the same cap height, centred on its own bounds. */
    juce::Path letterPath (const ArtworkFonts& fonts, juce::juce_wchar letter)
    {
        const auto typeface = fonts.medium != nullptr ? fonts.medium : fonts.regular;
        const auto font = typeface != nullptr ? juce::Font (typeface).withHeight (40.0f) : juce::Font (40.0f);
        // The scale comes from a capital H, not from the letter itself. If H measures 28 units at
        // this font height, every letter is scaled by 11/28, or about 0.39.
        const float scale = kCapHeight / outlineOf (font, 'H').getBounds().getHeight();

        auto path = outlineOf (font, letter);
        path.applyTransform (juce::AffineTransform::scale (scale));
        // Bounds are taken after scaling, because the move that follows is in icon pixels.
        const auto bounds = path.getBounds();
        path.applyTransform (juce::AffineTransform::translation (kIconArea.getCentreX() - bounds.getCentreX(), kIconArea.getCentreY() - bounds.getCentreY()));
        return path;
    }

    /** A down arrow into a tray: "store here". */
    juce::Path saveMark()
    {
        juce::Path lines;
        const float c = kIconSize * 0.5f;
        lines.startNewSubPath (c, 6.0f);
        lines.lineTo (c, 14.5f);
        lines.startNewSubPath (c - 4.0f, 10.5f);
        lines.lineTo (c, 14.5f);
        lines.lineTo (c + 4.0f, 10.5f);
        // The tray is an open-topped line whose right side mirrors the left, 6.5 pixels in from
        // each edge.
        lines.startNewSubPath (6.5f, 14.0f);
        lines.lineTo (6.5f, 18.5f);
        lines.lineTo (kIconSize - 6.5f, 18.5f);
        lines.lineTo (kIconSize - 6.5f, 14.0f);

        juce::Path stroked;
        juce::PathStrokeType (2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::square).createStrokedPath (stroked, lines);
        return stroked;
    }
} // namespace

juce::Image drawPresetLetter (const ArtworkFonts& fonts, juce::juce_wchar letter, bool active)
{
    auto image = blankImage (kIconSize, kIconSize);
    juce::Graphics g (image);
    drawKey (g, active);
    g.setColour (markColour (active));
    g.fillPath (letterPath (fonts, letter));
    return image;
}

juce::Image drawSavePreset (bool pressed)
{
    auto image = blankImage (kIconSize, kIconSize);
    juce::Graphics g (image);
    drawKey (g, pressed);
    g.setColour (markColour (pressed));
    g.fillPath (saveMark());
    return image;
}
} // namespace artwork
