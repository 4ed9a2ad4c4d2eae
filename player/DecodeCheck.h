#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace korvane::player
{
/** The samples of a whole FLAC file as JUCE's FLAC reader hands them on (each channel's
    integers shifted up to 32 bits), kept while the file is checked so that a file that
    decodes whole is played from memory instead of being decoded a second time. */
class DecodedFlac
{
public:
    /** Room for `length` samples of each of `channels` channels at `bitsPerSample` bits, the
        reader's own figures; holds nothing when that is more than `byteLimit` or the memory
        cannot be had. */
    DecodedFlac (int channels, juce::int64 length, int bitsPerSample, juce::int64 byteLimit);

    bool holdsRoom() const { return samples != nullptr; }
    int getNumChannels() const { return channels; }
    juce::int64 getLength() const { return length; }
    const int* channel (int c) const { return samples.get() + (size_t) c * (size_t) length; }

    /** Appends one decoded frame, shifted as JUCE's reader shifts it. */
    void append (const int32_t* const frame[], int frameChannels, int frameLength);

    /** Every sample is stored, and every frame fit the reader's channels and length. */
    bool complete() const { return holdsRoom() && ! mismatched && stored == length; }

    /** A reader that serves the kept samples as the file's reader would serve the file,
        with its rate, length and bit depth; it keeps this object alive. */
    static std::unique_ptr<juce::AudioFormatReader> createReader (std::unique_ptr<DecodedFlac> kept, const juce::AudioFormatReader& fileReader);

private:
    struct Free
    {
        void operator() (int* p) const { std::free (p); }
    };

    int channels = 0;
    juce::int64 length = 0;
    int shift = 0;
    std::unique_ptr<int, Free> samples;
    /** Samples of each channel stored so far, in file order. */
    juce::int64 stored = 0;
    /** A frame did not fit what the reader reported (channels or length): nothing kept is used. */
    bool mismatched = false;
};

/** What a compressed file really holds. The header's length is a promise: a file cut off or
    damaged decodes to less, and the reader would fill the rest with silence. */
struct DecodeCheck
{
    /** Samples per channel that decode. */
    juce::int64 decodableSamples = 0;
    /** Stretches lost to damage with good audio after them (bad frames, lost sync, holes in
        the stream): damage inside the file rather than its end missing. */
    int damagedBlocks = 0;

    /** Decodes the whole file once, keeping nothing but the counts, and the samples in `keep`
        when given one with room. */
    static DecodeCheck ofFlac (const juce::File& file, DecodedFlac* keep = nullptr);

    /** The samples kept in `keep` are the file's, exactly as its reader would read them: the
        file decoded with no damage and to the length its reader reports, and every frame fit. */
    bool kept (const DecodedFlac& keep) const;
    static DecodeCheck ofOggVorbis (const juce::File& file);
};
} // namespace korvane::player
