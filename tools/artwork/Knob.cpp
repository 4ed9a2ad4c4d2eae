#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr int kKnobWidth = 213, kKnobHeight = 215;

    // The disc leaves a margin for its shadow; the code draws the scale ticks outside it
    // (from 0.52 of the knob's size) and the pointer on the face (0.1 to 0.3), so the face
    // stays plain and dark enough for the pointer to read.
    constexpr float kDiscRadius = 0.46f * (float) kKnobWidth;
    constexpr float kSkirtWidth = 11.0f;

    juce::Rectangle<float> circle (juce::Point<float> centre, float radius)
    {
        return juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);
    }
} // namespace

juce::Image drawKnob()
{
    auto image = blankImage (kKnobWidth, kKnobHeight);
    juce::Graphics g (image);
    const juce::Point<float> centre (kKnobWidth * 0.5f, kKnobHeight * 0.5f);
    const float faceRadius = kDiscRadius - kSkirtWidth;
    const auto black = juce::Colours::black;

    // Contact shadow, falling a little downwards.
    const auto shadowCentre = centre.translated (0.0f, 3.0f);
    g.setGradientFill (radialGradient (shadowCentre, { { 0.0f, black.withAlpha (0.6f) }, { kDiscRadius - 4.0f, black.withAlpha (0.6f) }, { kDiscRadius + 7.0f, black.withAlpha (0.0f) } }));
    g.fillEllipse (circle (shadowCentre, kDiscRadius + 7.0f));

    // The skirt: a raised edge, lit from above.
    const auto disc = circle (centre, kDiscRadius);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff2c3538), disc.getY(), juce::Colour (0xff0b0f10), disc.getBottom()));
    g.fillEllipse (disc);

    // The face: matte, a shade apart from the skirt, with a faint lift towards the top.
    const auto face = circle (centre, faceRadius);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colour (0xff1a2124), face.getY(), juce::Colour (0xff111618), face.getBottom()));
    g.fillEllipse (face);
    g.setGradientFill (radialGradient (centre, { { 0.0f, black.withAlpha (0.0f) }, { faceRadius * 0.7f, black.withAlpha (0.0f) }, { faceRadius, black.withAlpha (0.22f) } }));
    g.fillEllipse (face);

    // A broad, faint sheen from above: enough to shape the face without a gloss.
    g.setGradientFill (radialGradient (centre.translated (0.0f, -faceRadius * 0.55f), { { 0.0f, juce::Colours::white.withAlpha (0.045f) }, { faceRadius * 1.1f, juce::Colours::white.withAlpha (0.0f) } }));
    g.fillEllipse (face);

    // The step from skirt to face: a dark groove with a catch of light on its lower lip.
    g.setColour (black.withAlpha (0.55f));
    g.drawEllipse (circle (centre, faceRadius + 1.0f), 2.0f);
    g.setGradientFill (juce::ColourGradient::vertical (juce::Colours::white.withAlpha (0.0f), face.getY(), juce::Colours::white.withAlpha (0.07f), face.getBottom()));
    g.drawEllipse (circle (centre, faceRadius - 1.0f), 1.5f);

    // The brand ring on the outer edge: about one window pixel at the size the knob is shown.
    g.setColour (kKorvaneTeal.withAlpha (0.6f));
    g.drawEllipse (circle (centre, kDiscRadius - 1.6f), 3.0f);
    return image;
}
} // namespace artwork
