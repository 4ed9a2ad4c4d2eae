/*
 * Forwards every read to another reader with the position shifted by a fixed start, under a copy
 * of that reader's format.
 */
#include "OffsetReader.h"

#include <vector>

namespace korvane::drums
{
OffsetReader::OffsetReader (juce::AudioFormatReader& sourceReader, juce::int64 startSample, juce::int64 sourceLength)
    : juce::AudioFormatReader (nullptr, sourceReader.getFormatName()),
      source (sourceReader),
      start (startSample)
{
    sampleRate = source.sampleRate;
    bitsPerSample = source.bitsPerSample;
    numChannels = source.numChannels;
    usesFloatingPointData = source.usesFloatingPointData;
    // A negative start lengthens the result: -100 on 1000 samples gives 1100. A start past the end
    // gives 0.
    lengthInSamples = juce::jmax ((juce::int64) 0, sourceLength - start);
}

bool OffsetReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    // The source's own read fills whatever lies before its first sample with silence.
    std::vector<int*> channels ((size_t) numDestChannels);

    // Null marks a channel the caller doesn't want, so it must stay null and not gain an offset.
    for (int c = 0; c < numDestChannels; ++c)
        channels[(size_t) c] = destSamples[c] != nullptr ? destSamples[c] + startOffsetInDestBuffer : nullptr;

    return source.read (channels.data(), numDestChannels, startSampleInFile + start, numSamples, false);
}
} // namespace korvane::drums
