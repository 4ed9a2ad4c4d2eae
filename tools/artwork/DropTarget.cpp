#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr int kTileSize = 123;

    // A five-pin DIN socket, the sign of MIDI, with an arrow below it that says "drag out".
    juce::Path midiSocketIcon (juce::Point<float> centre, float radius, float stroke)
    {
        juce::Path outline;
        outline.addCentredArc (centre.x, centre.y, radius, radius, 0.0f, 0.22f, juce::MathConstants<float>::twoPi - 0.22f, true);

        juce::Path icon;
        juce::PathStrokeType (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (icon, outline);

        // The key notch at the top, opening the ring.
        const float notchWidth = radius * 0.44f;
        const float notchDepth = radius * 0.2f;
        icon.addRoundedRectangle (centre.x - notchWidth * 0.5f, centre.y - radius, notchWidth, notchDepth + stroke * 0.5f, stroke * 0.5f);

        // Five pins on a half circle, the middle one at the bottom.
        const float pinRing = radius * 0.54f;
        const float pin = radius * 0.15f;
        for (float degrees : { -90.0f, -45.0f, 0.0f, 45.0f, 90.0f })
        {
            const float a = juce::degreesToRadians (degrees);
            const auto p = centre + juce::Point<float> (std::sin (a), std::cos (a)) * pinRing;
            icon.addEllipse (p.x - pin, p.y - pin, 2.0f * pin, 2.0f * pin);
        }
        return icon;
    }

    juce::Path dragArrowIcon (juce::Point<float> top, float height, float stroke)
    {
        juce::Path arrow;
        const float head = height * 0.45f;
        arrow.startNewSubPath (top);
        arrow.lineTo (top.translated (0.0f, height));
        arrow.startNewSubPath (top.translated (-head, height - head));
        arrow.lineTo (top.translated (0.0f, height));
        arrow.lineTo (top.translated (head, height - head));

        juce::Path stroked;
        juce::PathStrokeType (stroke, juce::PathStrokeType::mitered, juce::PathStrokeType::rounded).createStrokedPath (stroked, arrow);
        return stroked;
    }

    struct TileLook
    {
        juce::Colour fill, edge, icon;
    };

    TileLook lookFor (DropTargetState state)
    {
        switch (state)
        {
            case DropTargetState::inactive:
                return { juce::Colours::black.withAlpha (0.25f), kMuted.withAlpha (0.32f), kMuted.withAlpha (0.45f) };
            case DropTargetState::active:
                return { kKorvaneTeal.withAlpha (0.09f), kKorvaneTeal.withAlpha (0.95f), kKorvaneTeal };
            case DropTargetState::click:
                break;
        }
        return { kKorvaneTeal, kKorvaneTeal, kBackground };
    }
} // namespace

juce::Image drawDropTarget (DropTargetState state)
{
    auto image = blankImage (kTileSize, kTileSize);
    juce::Graphics g (image);
    const auto look = lookFor (state);

    // Shown at half size: a 2.4-pixel edge is a crisp line of a little over one window pixel.
    const auto tile = juce::Rectangle<float> (0.0f, 0.0f, (float) kTileSize, (float) kTileSize).reduced (1.0f);
    const float corner = 9.0f;
    g.setColour (look.fill);
    g.fillRoundedRectangle (tile, corner);
    if (state != DropTargetState::inactive)
    {
        // A soft light from the top so the lit tile looks switched on, not just recoloured.
        const auto light = state == DropTargetState::click ? juce::Colours::white.withAlpha (0.16f) : kKorvaneTeal.withAlpha (0.12f);
        g.setGradientFill (juce::ColourGradient::vertical (light, tile.getY(), light.withAlpha (0.0f), tile.getCentreY()));
        g.fillRoundedRectangle (tile, corner);
    }
    drawEdge (g, tile, corner, look.edge, 2.4f);

    g.setColour (look.icon);
    const juce::Point<float> socketCentre (kTileSize * 0.5f, 52.0f);
    g.fillPath (midiSocketIcon (socketCentre, 25.0f, 4.2f));
    g.fillPath (dragArrowIcon ({ kTileSize * 0.5f, 86.0f }, 18.0f, 4.2f));
    return image;
}
} // namespace artwork
