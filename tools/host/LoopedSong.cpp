/*
 * Decodes a whole song, resamples it to the host's rate and hands it out in blocks that wrap
 * round. load does the allocating and file reading, which leaves copyInto fit for the audio
 * thread.
 */
#include "LoopedSong.h"

#include <juce_audio_formats/juce_audio_formats.h>

LoopedSong LoopedSong::load (const juce::File& file, double sampleRate, juce::String& error)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

    if (reader == nullptr || reader->lengthInSamples <= 0 || reader->numChannels == 0)
    {
        error = "cannot read the song " + file.getFullPathName();
        return {};
    }

    const auto fileLength = (int) reader->lengthInSamples;
    juce::AudioBuffer<float> original (2, fileLength);
    // A mono file fills both channels.
    reader->read (&original, 0, fileLength, 0, true, true);

    const double speed = reader->sampleRate / sampleRate;
    // speed is the number of file samples used per output sample. One second at 44100 Hz played at
    // 48000 gives 0.91875 and floor (44099 / 0.91875) = 47998 samples, which keeps the
    // interpolator from reading past the end.
    const int length = (int) std::floor ((double) (fileLength - 1) / speed);

    LoopedSong song;
    song.samples.setSize (2, length);

    for (int channel = 0; channel < 2; ++channel)
    {
        // The interpolator remembers recent input, so each channel gets a fresh one.
        juce::LagrangeInterpolator interpolator;
        interpolator.process (speed, original.getReadPointer (channel), song.samples.getWritePointer (channel), length);
    }

    return song;
}

void LoopedSong::copyInto (juce::AudioBuffer<float>& block, int64_t position) const noexcept
{
    const auto length = lengthInSamples();
    // The song must not be empty, or this divides by zero; HostSession::open refuses an empty one.
    auto from = (int) (position % length);

    for (int done = 0; done < block.getNumSamples();)
    {
        // With a song of 1000 samples, position 2900 and a block of 512, this copies 100 samples
        // from 900, then 412 from the start.
        const int n = juce::jmin (block.getNumSamples() - done, (int) (length - from));

        for (int channel = 0; channel < juce::jmin (2, block.getNumChannels()); ++channel)
            block.copyFrom (channel, done, samples, channel, from, n);

        done += n;
        from = 0;
    }
}
