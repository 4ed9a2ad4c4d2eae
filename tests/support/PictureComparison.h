#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** How a rendering differs from its reference picture of the same size. */
struct PictureDifference
{
    int64_t changedPixels = 0;
    int largestChannelChange = 0;
    juce::Point<int> firstChanged;
    /** Changed pixels in red over a dimmed copy of the reference, for a reviewer to look at. */
    juce::Image marked;
};

/** A pixel counts as changed when one of its channels moves by more than `channelTolerance`. */
PictureDifference comparePictures (const juce::Image& reference, const juce::Image& rendering, int channelTolerance);

/** Writes the picture as a PNG file, replacing any file there; false when it cannot. */
bool writePng (const juce::Image& image, const juce::File& file);
