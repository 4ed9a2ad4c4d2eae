#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvane::drums
{
/** A reader whose sample 0 is sample `start` of another: silence where that lies before
    the other's first sample, so a capture can be read from a bar line before it began. */
class OffsetReader : public juce::AudioFormatReader
{
public:
    /** The source must outlive this reader. */
    OffsetReader (juce::AudioFormatReader& source, juce::int64 start, juce::int64 sourceLength);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::AudioFormatReader& source;
    juce::int64 start;
};
} // namespace korvane::drums
