/*
 * Takes on the source's format, then answers reads from the source and adds the first two channels
 * to the sketch. The sketch accumulates, so a stretch read twice counts twice in it.
 */
#include "ListeningReader.h"

namespace korvane::drums
{
ListeningReader::ListeningReader (juce::AudioFormatReader& sourceReader, SignalSketch& sketchToFill)
    : juce::AudioFormatReader (nullptr, sourceReader.getFormatName()),
      source (sourceReader),
      sketch (sketchToFill)
{
    sampleRate = source.sampleRate;
    bitsPerSample = source.bitsPerSample;
    numChannels = source.numChannels;
    usesFloatingPointData = source.usesFloatingPointData;
    lengthInSamples = source.lengthInSamples;
}

bool ListeningReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples)
{
    std::vector<int*> channels ((size_t) numDestChannels);

    // The source gets no offset of its own, so the pointers are moved on here; null channels stay
    // null.
    for (int c = 0; c < numDestChannels; ++c)
        channels[(size_t) c] = destSamples[c] != nullptr ? destSamples[c] + startOffsetInDestBuffer : nullptr;

    if (! source.read (channels.data(), numDestChannels, startSampleInFile, numSamples, false))
        return false;

    if (numDestChannels < 1 || channels[0] == nullptr || numSamples <= 0)
        return true;

    const int* left = channels[0];
    // With one channel, both sides are the same, so the sketch's half-sum keeps its level.
    const int* right = numDestChannels > 1 && channels[1] != nullptr ? channels[1] : channels[0];

    // Float samples lie as float bits in the int buffers: they are reinterpreted, not converted.
    if (usesFloatingPointData)
        sketch.addFloat (startSampleInFile, reinterpret_cast<const float*> (left), reinterpret_cast<const float*> (right), numSamples);
    else
        sketch.addFixed (startSampleInFile, left, right, numSamples);

    return true;
}
} // namespace korvane::drums
