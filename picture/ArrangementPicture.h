#pragma once

#include "PictureStyle.h"
#include "patterns/DrumPatternModel.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace korvane::picture
{
/** The picture `groovesmith generate --png` writes: the song's sections as labelled
    coloured bands over the bars, the per-bar energy curve under them, and the drum grid
    (the ten voices by bar and step, shaded by velocity), with the tempo, metre and length
    in the header and the arrangement summary in the footer. The layout is PictureLayout's.
*/
struct ArrangementPicture
{
    /** The bars the picture shows: the most that the arrangement, the segments or the
        energy curve cover, so nothing handed in is cut off. */
    static int barCount (const std::vector<drums::SongSegment>& segments,
                         const std::vector<float>& barEnergy,
                         const drums::DrumArrangement& arrangement);

    /** Draws the picture. The title names the song (a file name, say); the tempo and
        metre come from the arrangement. Any input may be empty. */
    static juce::Image render (const juce::String& title,
                               const std::vector<drums::SongSegment>& segments,
                               const std::vector<float>& barEnergy,
                               const drums::DrumArrangement& arrangement,
                               const PictureFonts& fonts = PictureFonts::load());

    /** The image as PNG bytes; empty for an invalid image. */
    static juce::MemoryBlock pngBytes (const juce::Image& image);

    /** Writes the image as a PNG, replacing the file only once it is complete. Returns
        false when the file cannot be written. */
    static bool writePng (const juce::Image& image, const juce::File& file);
};
} // namespace korvane::picture
