#include "CaptureFileReader.h"

namespace korvane::drums
{
namespace
{
    // A header can declare anything. Beyond these bounds no real audio file
    // lies, and trusting them would let a few corrupt bytes ask the analysis
    // for hours of work or gigabytes of bars.
    constexpr double kMinSampleRate = 1000.0;
    constexpr double kMaxSampleRate = 768000.0;
    constexpr double kMaxSeconds = 3600.0; // twelve times the longest capture

    std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormat& format, const juce::File& file)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;

        // The reader takes the stream; a failed attempt deletes it.
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
    }

    /** Sample frames an uncompressed file can hold at most, or the declared
        length for compressed formats. A truncated WAV or AIFF (or one whose
        writer never patched its header) declares more than it has, and the
        reader would pad the difference with silence. The bound counts the
        smallest header of the format; extra chunks before the samples can
        only make it generous. */
    juce::int64 framesTheFileCanHold (const juce::AudioFormat& format, const juce::AudioFormatReader& reader, const juce::File& file)
    {
        juce::int64 smallestHeader = 0;
        if (dynamic_cast<const juce::WavAudioFormat*> (&format) != nullptr)
            smallestHeader = 44;
        else if (dynamic_cast<const juce::AiffAudioFormat*> (&format) != nullptr)
            smallestHeader = 54;
        else
            return reader.lengthInSamples;

        const auto bytesPerFrame = (juce::int64) juce::jmax (1u, reader.numChannels) * juce::jmax (1u, reader.bitsPerSample / 8u);
        return juce::jmin (reader.lengthInSamples, juce::jmax ((juce::int64) 0, file.getSize() - smallestHeader) / bytesPerFrame);
    }
} // namespace

CaptureFileReader CaptureFileReader::open (const juce::File& file)
{
    juce::AudioFormatManager formats;
    formats.registerFormat (new juce::WavAudioFormat(), true);
    formats.registerFormat (new juce::AiffAudioFormat(), false);
    formats.registerFormat (new juce::FlacAudioFormat(), false);
    formats.registerFormat (new juce::OggVorbisAudioFormat(), false);

    CaptureFileReader opened;

    for (int i = 0; i < formats.getNumKnownFormats() && opened.reader == nullptr; ++i)
    {
        auto* format = formats.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        if (auto reader = createReader (*format, file))
        {
            opened.lengthInSamples = framesTheFileCanHold (*format, *reader, file);
            opened.reader = std::move (reader);
        }
    }

    if (opened.reader != nullptr)
    {
        const double rate = opened.reader->sampleRate;
        const bool plausible = opened.lengthInSamples > 0
                               && rate >= kMinSampleRate && rate <= kMaxSampleRate
                               && (double) opened.lengthInSamples / rate <= kMaxSeconds;
        if (! plausible)
            return {};
    }

    return opened;
}
} // namespace korvane::drums
