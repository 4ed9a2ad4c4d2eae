#pragma once

#include <juce_core/juce_core.h>

namespace korvane::cli
{
/** What a compressed file really holds. The header's length is a promise: a file cut off or
    damaged decodes to less, and the reader would fill the rest with silence. */
struct DecodeCheck
{
    /** Samples per channel that decode. */
    juce::int64 decodableSamples = 0;
    /** Stretches lost to damage with good audio after them (bad frames, lost sync, holes in
        the stream): damage inside the file rather than its end missing. */
    int damagedBlocks = 0;

    /** Decodes the whole file once, keeping nothing but the counts. */
    static DecodeCheck ofFlac (const juce::File& file);
    static DecodeCheck ofOggVorbis (const juce::File& file);
};
} // namespace korvane::cli
