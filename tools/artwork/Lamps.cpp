#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    constexpr int kLampSize = 12;
    constexpr float kLensRadius = 4.0f;

    void drawLitLamp (juce::Graphics& g, juce::Point<float> centre, juce::Colour colour)
    {
        // The glow fades out before the image's edge so the lamp never shows a square.
        g.setGradientFill (radialGradient (centre, { { 0.0f, colour.withAlpha (0.55f) }, { kLensRadius, colour.withAlpha (0.38f) }, { 6.0f, colour.withAlpha (0.0f) } }));
        g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre));

        // A flat lens, a touch lighter in the middle so it reads as lit rather than painted.
        g.setGradientFill (radialGradient (centre, { { 0.0f, colour.interpolatedWith (juce::Colours::white, 0.35f) }, { 1.6f, colour.interpolatedWith (juce::Colours::white, 0.12f) }, { kLensRadius, colour } }));
        g.fillEllipse (juce::Rectangle<float> (2.0f * kLensRadius, 2.0f * kLensRadius).withCentre (centre));
    }

    void drawUnlitLamp (juce::Graphics& g, juce::Point<float> centre)
    {
        const auto lens = juce::Rectangle<float> (2.0f * kLensRadius, 2.0f * kLensRadius).withCentre (centre);
        g.setColour (juce::Colour (0xff1b2224));
        g.fillEllipse (lens);
        g.setColour (juce::Colour (0xff3d4749));
        g.drawEllipse (lens.reduced (0.5f), 1.0f);
    }
} // namespace

juce::Image drawLamp (Lamp lamp)
{
    auto image = blankImage (kLampSize, kLampSize);
    juce::Graphics g (image);
    const juce::Point<float> centre (kLampSize * 0.5f, kLampSize * 0.5f);

    switch (lamp)
    {
        case Lamp::yellow:
            drawLitLamp (g, centre, kAmber);
            break;
        case Lamp::red:
            drawLitLamp (g, centre, kRed);
            break;
        case Lamp::unlit:
            drawUnlitLamp (g, centre);
            break;
    }
    return image;
}
} // namespace artwork
