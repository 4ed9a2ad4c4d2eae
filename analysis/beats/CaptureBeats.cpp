#include "CaptureBeats.h"

namespace korvane::drums
{
BeatTrack trackBeats (juce::AudioFormatReader& reader, juce::int64 length, int beatsPerBar)
{
    BeatTracker tracker (reader.sampleRate, beatsPerBar);
    tracker.reserve (length);
    juce::AudioBuffer<float> block ((int) juce::jlimit (1u, 2u, reader.numChannels), 16384);

    for (juce::int64 position = 0; position < length; position += block.getNumSamples())
    {
        const auto n = (int) juce::jmin ((juce::int64) block.getNumSamples(), length - position);

        // A block that does not read is silence: the beats around it still count.
        if (! reader.read (&block, 0, n, position, true, block.getNumChannels() > 1))
            block.clear();

        tracker.push (block.getArrayOfReadPointers(), block.getNumChannels(), n);
    }

    return tracker.finish();
}
} // namespace korvane::drums
