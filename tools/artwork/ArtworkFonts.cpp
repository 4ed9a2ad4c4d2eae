/*
 * Reads the two font files into memory and makes a typeface from each.
 */
#include "Artwork.h"

namespace artwork
{
namespace
{
    juce::Typeface::Ptr loadTypeface (const juce::File& file)
    {
        juce::MemoryBlock data;
        // An unreadable or empty file gives a null face, and the other face still loads, so
        // callers must check both.
        if (! file.loadFileAsData (data) || data.isEmpty())
            return nullptr;
        return juce::Typeface::createSystemTypefaceFor (data.getData(), data.getSize());
    }
} // namespace

ArtworkFonts loadFonts (const juce::File& resourcesFolder)
{
    return { loadTypeface (resourcesFolder.getChildFile ("InterRegular.otf")),
             loadTypeface (resourcesFolder.getChildFile ("InterMedium.otf")) };
}
} // namespace artwork
