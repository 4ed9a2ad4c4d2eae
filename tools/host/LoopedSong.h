#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

/** A song held in memory at the host's sample rate, played round and round. Everything is
    read and resampled when loading, so handing out a block only copies samples. */
class LoopedSong
{
public:
    /** Reads any audio file JUCE's basic formats know, as stereo at the given rate.
        Returns an empty song and fills error when the file cannot be used. */
    static LoopedSong load (const juce::File& file, double sampleRate, juce::String& error);

    bool isEmpty() const { return samples.getNumSamples() == 0; }
    int64_t lengthInSamples() const { return samples.getNumSamples(); }

    /** Copies the song's samples from a position (counted from the first pass, any size)
        into the first two channels of block, wrapping to the start at the end. */
    void copyInto (juce::AudioBuffer<float>& block, int64_t position) const noexcept;

private:
    juce::AudioBuffer<float> samples;
};
