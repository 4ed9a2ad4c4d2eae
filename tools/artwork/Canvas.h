#pragma once

// EditorLayout.h leans on <cstddef>, which JUCE brings in first.
#include <juce_graphics/juce_graphics.h>

#include "editor/EditorLayout.h"

// Small drawing helpers shared by the images.
namespace artwork
{
// The images are stored at twice the size the window shows them.
inline constexpr int kImageScale = 2;

/** A transparent ARGB image in software memory, so every run rasterises identically. */
juce::Image blankImage (int width, int height);

inline juce::Rectangle<float> toRect (EditorLayout::Box box)
{
    return { (float) box.x, (float) box.y, (float) box.w, (float) box.h };
}

/** A hairline on the outermost pixels of an area, with rounded corners. Drawn in editor pixels
    under the image's 2x transform it covers whole image pixels, so it stays crisp. */
void drawEdge (juce::Graphics& g, juce::Rectangle<float> area, float cornerRadius, juce::Colour colour, float thickness = 1.0f);

/** A radial gradient from the centre outwards, with the colour at each given radius. */
juce::ColourGradient radialGradient (juce::Point<float> centre, std::initializer_list<std::pair<float, juce::Colour>> stops);
} // namespace artwork
