#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>

/** The last few seconds of audio the host played before a capture began, so the capture can
    start on a bar line that came before its first sound. Sized on the message thread; the
    audio thread only appends, copies out and forgets, without allocating. */
class LeadInRing
{
public:
    /** Room for `capacity` samples in each of `channels` channels; keeps nothing on failure. */
    void allocate (int channels, int capacity);
    void release();

    /** Forgets what it holds: what follows does not continue it. */
    void clear() noexcept;

    /** Appends a block; channel c takes source min (c, sourceCount - 1), as the capture does. */
    void append (const float* const* source, int sourceCount, int numSamples) noexcept;

    /** The samples held: what was appended since the last clear, at most the capacity. */
    int held() const noexcept { return heldSamples; }
    int capacity() const noexcept { return buffer.getNumSamples(); }

    /** Writes the newest `count` samples to dest from destStart in its first destChannels
        channels; where fewer are held, the earlier part is silence. */
    void copyNewest (int count, juce::AudioBuffer<float>& dest, int destStart, int destChannels) const noexcept;

private:
    juce::AudioBuffer<float> buffer;
    int writePosition = 0;
    int heldSamples = 0;
};
