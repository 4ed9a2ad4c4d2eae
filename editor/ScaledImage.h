#pragma once

#include <juce_graphics/juce_graphics.h>

/** A picture drawn at one size many times a second: it is resampled once per size (and
    display scale) and then copied pixel for pixel, instead of being resampled at every paint. */
class ScaledImage
{
public:
    void setSource (const juce::Image& image)
    {
        source = image;
        scaled = {};
    }

    bool isValid() const noexcept { return source.isValid(); }

    /** Draws the picture stretched over `area` (whole pixels) at the context's pixel scale. */
    void draw (juce::Graphics& g, juce::Rectangle<int> area)
    {
        if (! source.isValid() || area.isEmpty())
            return;

        const auto pixelScale = g.getInternalContext().getPhysicalPixelScaleFactor();
        const auto width = juce::jmax (1, juce::roundToInt ((float) area.getWidth() * pixelScale));
        const auto height = juce::jmax (1, juce::roundToInt ((float) area.getHeight() * pixelScale));

        if (scaled.getWidth() != width || scaled.getHeight() != height)
            scaled = source.rescaled (width, height, juce::Graphics::highResamplingQuality);

        g.drawImage (scaled, area.toFloat());
    }

private:
    juce::Image source, scaled;
};
