/*
 * Paints the application icon from code, straight at its final pixel size. The tile goes down
 * first because it covers the area on which the scale, knob and steps are then painted. Scale and
 * pointer both place their points through one polar helper around the knob's centre, so moving
 * that centre moves the whole knob, while the row of steps has a height of its own.
 */
#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr float kSize = (float) kAppIconSize;

    // The window in small: a dark panel with the teal edge, one of its knobs with the scale
    // around it, and under it a bar of drum steps, the part it writes.
    const auto kTile = juce::Rectangle<float> (12.0f, 12.0f, kSize - 24.0f, kSize - 24.0f);
    constexpr float kTileCorner = 44.0f;
    const juce::Point<float> kKnobCentre { kSize * 0.5f, 110.0f };
    // The radii nest outwards: the face ends at 60 - 7 = 53, the disc at 60, and the ticks run
    // from 70 to 82. Enlarging the disc needs the ticks moved out as well.
    constexpr float kDiscRadius = 60.0f, kSkirtWidth = 7.0f;
    constexpr float kTickInner = 70.0f, kTickOuter = 82.0f;
    constexpr float kPointerAngle = 0.7f; // radians clockwise from straight up: turned past the middle
    // The lowest ticks end near y = 168 and a lit step's glow starts near 196, which keeps the bar
    // apart from the scale.
    constexpr float kStepY = 207.0f, kStepPitch = 21.0f, kStepRadius = 6.0f;

    const juce::Colour kPanelTop { 0xff0d191b };
    const juce::Colour kPanelBottom { 0xff050a0b };

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    }

    // Angle 0 points straight up and grows clockwise: y runs downwards in an image, hence the
    // negated cosine. An angle of pi / 2 lands to the right of the centre.
    juce::Point<float> onRing (float radius, float angle)
    {
        return kKnobCentre + juce::Point<float> (std::sin (angle), -std::cos (angle)) * radius;
    }

    void drawTile (juce::Graphics& g)
    {
        juce::Path tile;
        tile.addRoundedRectangle (kTile, kTileCorner);
        // The shadow comes before the fill, which then covers the part of it lying under the tile.
        juce::DropShadow (juce::Colours::black.withAlpha (0.55f), 10, { 0, 4 }).drawForPath (g, tile);
        g.setGradientFill (juce::ColourGradient::vertical (kPanelTop, kTile.getY(), kPanelBottom, kTile.getBottom()));
        g.fillPath (tile);
        drawEdge (g, kTile, kTileCorner, kKorvaneTeal.withAlpha (0.42f), 3.0f);
    }

    // The scale the window draws around each knob: eleven ticks over 270 degrees.
    void drawScale (juce::Graphics& g)
    {
        // The scale starts at -135 degrees and moves 27 degrees a tick, so tick 5 stands straight
        // up and tick 10 ends at +135. Eleven ticks have ten gaps, hence the division by 10.
        const float start = -0.75f * juce::MathConstants<float>::pi;
        const float step = 1.5f * juce::MathConstants<float>::pi / 10.0f;
        g.setColour (kKorvaneTeal);
        for (int i = 0; i <= 10; ++i)
        {
            const float a = start + step * (float) i;
            g.drawLine ({ onRing (kTickInner, a), onRing (kTickOuter, a) }, 4.0f);
        }
    }

    // The knob as tools/artwork/Knob.cpp draws it, with the pointer the window paints on it.
    void drawKnobWithPointer (juce::Graphics& g)
    {
        const auto black = juce::Colours::black;
        const float faceRadius = kDiscRadius - kSkirtWidth;

        // The shadow sits 3 pixels low and fades out at radius 65, so it reaches at most 68 from
        // the knob's centre and stays clear of the ticks at 70.
        const auto shadowCentre = kKnobCentre.translated (0.0f, 3.0f);
        g.setGradientFill (radialGradient (shadowCentre, { { 0.0f, black.withAlpha (0.6f) }, { kDiscRadius - 3.0f, black.withAlpha (0.6f) }, { kDiscRadius + 5.0f, black.withAlpha (0.0f) } }));
        g.fillEllipse (circle (shadowCentre, kDiscRadius + 5.0f));

        const auto disc = circle (kKnobCentre, kDiscRadius);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c3538), disc.getY(), juce::Colour (0xff0b0f10), disc.getBottom()));
        g.fillEllipse (disc);

        const auto face = circle (kKnobCentre, faceRadius);
        g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a2124), face.getY(), juce::Colour (0xff111618), face.getBottom()));
        g.fillEllipse (face);
        g.setGradientFill (radialGradient (kKnobCentre.translated (0.0f, -faceRadius * 0.55f), { { 0.0f, juce::Colours::white.withAlpha (0.05f) }, { faceRadius * 1.1f, juce::Colours::white.withAlpha (0.0f) } }));
        g.fillEllipse (face);

        // A stroke is centred on its outline: radius 54 and width 2 darken the band from 53 to 55,
        // just outside the face.
        g.setColour (black.withAlpha (0.55f));
        g.drawEllipse (circle (kKnobCentre, faceRadius + 1.0f), 2.0f);

        g.setColour (kKorvaneTeal.withAlpha (0.6f));
        // Pulling the outline in by half its width keeps the teal rim within the disc, from 57 to
        // 60.
        g.drawEllipse (circle (kKnobCentre, kDiscRadius - 1.5f), 3.0f);

        juce::Path pointer;
        // The pointer starts off the centre, at about 10.6, and stops at about 38, inside the
        // face's 53.
        pointer.startNewSubPath (onRing (faceRadius * 0.2f, kPointerAngle));
        pointer.lineTo (onRing (faceRadius * 0.72f, kPointerAngle));
        g.setColour (kKorvaneTeal);
        g.strokePath (pointer, juce::PathStrokeType (7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // One bar of eight steps: kicks on the beats in amber, snares on the backbeats in teal, the
    // rest unlit, as the window's lamps are.
    void drawSteps (juce::Graphics& g)
    {
        // An empty entry is a default colour, which is fully transparent; the loop takes that as
        // unlit.
        const juce::Colour steps[] = { kAmber, {}, kKorvaneTeal, {}, kAmber, {}, kKorvaneTeal, {} };
        // Eight steps span seven gaps, so the first lies 3.5 pitches left of the middle: 128 -
        // 73.5 = 54.5, and the last at 201.5.
        const float firstX = kSize * 0.5f - 3.5f * kStepPitch;
        for (int i = 0; i < 8; ++i)
        {
            const auto centre = juce::Point<float> (firstX + kStepPitch * (float) i, kStepY);
            const auto colour = steps[i];
            if (colour.isTransparent())
            {
                g.setColour (juce::Colour (0xff1b2224));
                g.fillEllipse (circle (centre, kStepRadius));
                g.setColour (juce::Colour (0xff3d4749));
                g.drawEllipse (circle (centre, kStepRadius - 0.75f), 1.5f);
                continue;
            }
            // The glow goes under the lamp and reaches 10.8 from its centre, short of the next
            // lamp's edge at 21 - 6 = 15.
            g.setGradientFill (radialGradient (centre, { { 0.0f, colour.withAlpha (0.5f) }, { kStepRadius, colour.withAlpha (0.35f) }, { kStepRadius * 1.8f, colour.withAlpha (0.0f) } }));
            g.fillEllipse (circle (centre, kStepRadius * 1.8f));
            g.setGradientFill (radialGradient (centre, { { 0.0f, colour.interpolatedWith (juce::Colours::white, 0.35f) }, { kStepRadius * 0.4f, colour.interpolatedWith (juce::Colours::white, 0.12f) }, { kStepRadius, colour } }));
            g.fillEllipse (circle (centre, kStepRadius));
        }
    }
} // namespace

juce::Image drawAppIcon()
{
    auto image = blankImage (kAppIconSize, kAppIconSize);
    juce::Graphics g (image);
    drawTile (g);
    drawScale (g);
    drawKnobWithPointer (g);
    drawSteps (g);
    return image;
}
} // namespace artwork
