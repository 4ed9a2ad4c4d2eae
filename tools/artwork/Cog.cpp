/*
 * Paints the settings cog in one of three looks. The gear outline is built once around the image
 * centre, then the state picks the colour and may add a glow beneath it or shrink it, and a single
 * fill at the end paints whatever shape and colour the switch left behind.
 */
#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr int kCogWidth = 35, kCogHeight = 34;

    // An eight-tooth gear with a round hole, small enough to leave room for the hover glow.
    juce::Path gear (juce::Point<float> centre)
    {
        constexpr int teeth = 8;
        constexpr float tipRadius = 12.6f, rootRadius = 9.6f, holeRadius = 4.2f;
        // Teeth sit 0.785 radians apart, so a root 0.6 wide leaves a flat valley of about 0.185
        // between neighbours.
        constexpr float tipHalf = 0.20f, rootHalf = 0.30f; // radians either side of a tooth's centre
        // Angle zero points straight up and grows clockwise, because y runs downwards.
        const auto at = [centre] (float radius, float angle)
        { return centre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius; };

        juce::Path outline;
        for (int i = 0; i < teeth; ++i)
        {
            const float a = juce::MathConstants<float>::twoPi * (float) i / (float) teeth;
            if (i == 0)
                outline.startNewSubPath (at (rootRadius, a - rootHalf));
            else
                outline.lineTo (at (rootRadius, a - rootHalf));
            outline.lineTo (at (tipRadius, a - tipHalf));
            outline.lineTo (at (tipRadius, a + tipHalf));
            outline.lineTo (at (rootRadius, a + rootHalf));
        }
        outline.closeSubPath();

        auto shape = outline.createPathWithRoundedCorners (1.2f);
        shape.addEllipse (juce::Rectangle<float> (2.0f * holeRadius, 2.0f * holeRadius).withCentre (centre));
        // Even-odd filling turns the inner circle into a hole whichever way the two outlines wind.
        // It is set after the rounding, on the path that is returned.
        shape.setUsingNonZeroWinding (false);
        return shape;
    }
} // namespace

juce::Image drawCog (CogState state)
{
    auto image = blankImage (kCogWidth, kCogHeight);
    juce::Graphics g (image);
    const juce::Point<float> centre (kCogWidth * 0.5f, kCogHeight * 0.5f);
    auto shape = gear (centre);

    switch (state)
    {
        case CogState::normal:
            g.setColour (kKorvaneTeal.withAlpha (0.7f));
            break;
        case CogState::hover:
            // The glow goes down before the fill, so the gear covers its middle.
            juce::DropShadow (kKorvaneTeal.withAlpha (0.75f), 6, {}).drawForPath (g, shape);
            g.setColour (kKorvaneTeal);
            break;
        case CogState::click:
            // Pressed: a little smaller and darker, as if pushed into the panel.
            shape.applyTransform (juce::AffineTransform::scale (0.9f, 0.9f, centre.x, centre.y));
            g.setColour (kKorvaneTeal.darker (0.55f));
            break;
    }
    g.fillPath (shape);
    return image;
}
} // namespace artwork
