/*
 * Keeps the newest samples of a running stream in a fixed-size ring and copies them out again in
 * time order. append writes at writePosition and wraps at the end of the buffer, so the held audio
 * is the heldSamples samples that end at writePosition, and copyNewest reads back from there.
 * Until allocate has succeeded the ring has no size: append then does nothing and copyNewest gives
 * only silence.
 */
#include "LeadInRing.h"

#include <new>

void LeadInRing::allocate (int channels, int capacity)
{
    try
    {
        buffer.setSize (channels, capacity, false, true, false);
    }
    catch (const std::bad_alloc&)
    {
        // Without a lead-in the capture still begins on the bar line, with silence before its first sound.
        buffer.setSize (0, 0);
    }

    clear();
}

void LeadInRing::release()
{
    buffer.setSize (0, 0);
    clear();
}

void LeadInRing::clear() noexcept
{
    writePosition = 0;
    heldSamples = 0;
}

void LeadInRing::append (const float* const* source, int sourceCount, int numSamples) noexcept
{
    const int size = buffer.getNumSamples();

    if (size == 0 || sourceCount <= 0 || numSamples <= 0)
        return;

    // Only the newest `size` samples of a block longer than the ring can stay.
    const int skipped = juce::jmax (0, numSamples - size);
    int position = skipped;

    // At most two passes: with size 10 and writePosition 8, a block of 5 puts 2 samples at 8 and 3
    // at 0, leaving writePosition at 3.
    while (position < numSamples)
    {
        const int todo = juce::jmin (numSamples - position, size - writePosition);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            juce::FloatVectorOperations::copy (buffer.getWritePointer (c, writePosition),
                                               source[juce::jmin (c, sourceCount - 1)] + position,
                                               todo);

        position += todo;
        writePosition = (writePosition + todo) % size;
    }

    heldSamples = juce::jmin (size, heldSamples + numSamples);
}

void LeadInRing::copyNewest (int count, juce::AudioBuffer<float>& dest, int destStart, int destChannels) const noexcept
{
    const int size = buffer.getNumSamples();
    const int fromRing = juce::jmin (count, heldSamples);
    const int silence = count - fromRing;
    const int channels = juce::jmin (destChannels, dest.getNumChannels());

    for (int c = 0; c < channels; ++c)
    {
        juce::FloatVectorOperations::clear (dest.getWritePointer (c, destStart), silence);

        // Also keeps a ring of size 0 away from the modulo below, which would divide by zero.
        if (fromRing == 0)
            continue;

        // The newest fromRing samples end at writePosition; they may wrap round the end.
        const int start = (writePosition - fromRing + size) % size;
        // With size 10, writePosition 3 and 5 samples wanted, start is 8: 2 come from the end,
        // then 3 from index 0.
        const int first = juce::jmin (fromRing, size - start);
        const int ringChannel = juce::jmin (c, buffer.getNumChannels() - 1);
        float* out = dest.getWritePointer (c, destStart + silence);

        juce::FloatVectorOperations::copy (out, buffer.getReadPointer (ringChannel, start), first);
        juce::FloatVectorOperations::copy (out + first, buffer.getReadPointer (ringChannel, 0), fromRing - first);
    }
}
