/*
 * Compares two pictures pixel by pixel and writes pictures to disk as PNG. One pass over the
 * rendering gathers the count, the largest change and the marked copy together.
 */
#include "PictureComparison.h"

#include <cstdlib>

namespace
{
int channelDistance (juce::Colour a, juce::Colour b)
{
    // Channels promote to int before subtracting, so differences may go negative; 10 against 14
    // gives 4.
    return juce::jmax (std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()));
}
} // namespace

PictureDifference comparePictures (const juce::Image& reference, const juce::Image& rendering, int channelTolerance)
{
    PictureDifference difference;
    difference.marked = juce::Image (juce::Image::ARGB, rendering.getWidth(), rendering.getHeight(), true);

    for (int y = 0; y < rendering.getHeight(); ++y)
    {
        for (int x = 0; x < rendering.getWidth(); ++x)
        {
            // The loops follow the rendering's size, so the reference must match it.
            const auto was = reference.getPixelAt (x, y);
            const auto distance = channelDistance (rendering.getPixelAt (x, y), was);
            difference.largestChannelChange = juce::jmax (difference.largestChannelChange, distance);
            const bool changed = distance > channelTolerance;

            // The count rises only for changed pixels, so this keeps the topmost, then leftmost
            // one; with none changed it stays at the origin.
            if (changed && difference.changedPixels++ == 0)
                difference.firstChanged = { x, y };

            difference.marked.setPixelAt (x, y, changed ? juce::Colours::red : was.withMultipliedBrightness (0.3f));
        }
    }

    return difference;
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    // JUCE's file stream appends to an existing file, so the old picture must go first.
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        return juce::PNGImageFormat().writeImageToStream (image, *stream);

    return false;
}
