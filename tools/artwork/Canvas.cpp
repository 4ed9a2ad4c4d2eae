/*
 * Shared drawing primitives that the image painters call to get a fresh canvas, an inset outline
 * and a radius-based gradient.
 */
#include "Canvas.h"

namespace artwork
{
juce::Image blankImage (int width, int height)
{
    return juce::Image (juce::Image::ARGB, width, height, true, juce::SoftwareImageType());
}

void drawEdge (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour, float thickness)
{
    g.setColour (colour);
    g.drawRoundedRectangle (area.reduced (thickness * 0.5f), cornerRadius, thickness);
}

juce::ColourGradient radialGradient (juce::Point<float> centre, std::initializer_list<std::pair<float, juce::Colour>> stops)
{
    jassert (stops.size() >= 2);
    const auto outer = (stops.end() - 1)->first;
    juce::ColourGradient gradient (stops.begin()->second, centre, (stops.end() - 1)->second, centre.translated (outer, 0.0f), true);
    // JUCE wants proportions, so radii 0, 4 and 6 become 0, 0.667 and 1; the constructor has
    // already set the centre and outer colours.
    for (auto it = stops.begin(); it != stops.end() - 1; ++it)
        if (it->first > 0.0f)
            gradient.addColour (it->first / outer, it->second);
    return gradient;
}
} // namespace artwork
