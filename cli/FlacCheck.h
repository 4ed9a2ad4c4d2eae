#pragma once

#include <juce_core/juce_core.h>

namespace korvane::cli
{
/** What a FLAC file really holds. The header's sample count is a promise: a file cut off
    or damaged decodes to fewer samples, and the reader would fill the rest with silence. */
struct FlacCheck
{
    /** Samples per channel that decode, in every frame up to the first one that does not. */
    juce::int64 decodableSamples = 0;
    /** Decoding errors with good frames after them (bad headers, lost sync, checksums that do
        not match): damage inside the file rather than its end missing. */
    int damagedFrames = 0;

    /** Decodes the whole file once, keeping nothing but the counts. */
    static FlacCheck of (const juce::File& file);
};
} // namespace korvane::cli
