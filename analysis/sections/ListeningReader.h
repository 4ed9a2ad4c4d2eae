#pragma once

#include "SignalSketch.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <vector>

namespace korvane::drums
{
/** A reader that passes every read on to another and hands what it read to a sketch, so
    the phrase analysis hears the capture in the same pass that measures its bars. */
class ListeningReader : public juce::AudioFormatReader
{
public:
    /** The source and the sketch must outlive this reader. */
    ListeningReader (juce::AudioFormatReader& source, SignalSketch& sketch);

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override;

private:
    juce::AudioFormatReader& source;
    SignalSketch& sketch;
};
} // namespace korvane::drums
