#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace korvane::drums
{
/** An opened capture file: the reader and the number of sample frames the
    analysis may trust it to deliver. */
struct CaptureFileReader
{
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::int64 lengthInSamples = 0;

    /** Opens the file with the first of the WAV, AIFF, FLAC and Ogg Vorbis
        formats that claims its suffix. The reader is empty when no format can
        read it or when it reports no samples, no sample rate, or figures no
        real capture has (see the .cpp). */
    static CaptureFileReader open (const juce::File& file);

    /** The last frame in which any channel is louder than `threshold`; -1 when none is.
        A stretch that cannot be read counts as silence. */
    juce::int64 lastFrameAbove (float threshold) const;

    /** What of a WAV or AIFF stream a reader may be given: the stream cut before any chunk
        that claims more than the file holds, with chunks JUCE's parsers mishandle hidden from
        them (see the .cpp). Other streams come back as they are. */
    static std::unique_ptr<juce::InputStream> guardedStream (std::unique_ptr<juce::InputStream> stream);
};
} // namespace korvane::drums
