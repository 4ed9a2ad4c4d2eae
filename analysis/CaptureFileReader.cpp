#include "CaptureFileReader.h"

#include <cmath>
#include <cstring>
#include <vector>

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

    /** How a container lays out its chunks: RIFF (WAV) is little-endian, FORM (AIFF) big. */
    struct ChunkLayout
    {
        const char* containers[2];
        const char* samplesChunk;
        bool bigEndian;
    };

    constexpr ChunkLayout kWavLayout { { "RIFF", "RF64" }, "data", false };
    constexpr ChunkLayout kAiffLayout { { "FORM", "FORM" }, "SSND", true };

    /** The bytes of a WAV or AIFF file the reader may see: all of them, or those before the
        first chunk that claims more bytes than the file has left, other than the samples
        (which a truncated capture cuts short). JUCE's readers allocate whatever a metadata
        chunk claims (and the WAV reader lists every loop or cue point it declares), so a
        200-byte file could ask for gigabytes. The chunks to hide from the reader are added
        to `hiddenChunks`. */
    juce::int64 trustworthyBytes (juce::InputStream& in, const ChunkLayout& layout, std::vector<juce::int64>& hiddenChunks)
    {
        const auto end = in.getTotalLength();
        char id[4] {};

        if (in.read (id, 4) != 4 || (std::memcmp (id, layout.containers[0], 4) != 0 && std::memcmp (id, layout.containers[1], 4) != 0))
            return end;

        in.setPosition (12); // past the container's size and its form ("WAVE", "AIFF", "AIFC")

        while (in.getPosition() + 8 <= end)
        {
            const auto chunkStart = in.getPosition();
            in.read (id, 4);
            const auto length = (juce::int64) (juce::uint32) (layout.bigEndian ? in.readIntBigEndian() : in.readInt());

            if (length > end - in.getPosition())
                return std::memcmp (id, layout.samplesChunk, 4) == 0 ? end : chunkStart;

            // AIFF's marker and comment chunks start with a count, and JUCE's reader reads
            // that many entries whatever the chunk's length (on into the next chunks), each
            // one into its metadata: 65,535 markers from an 18-byte chunk take seconds. Such a
            // chunk is hidden, not cut at: it may come before the samples.
            if (layout.bigEndian && (std::memcmp (id, "MARK", 4) == 0 || std::memcmp (id, "COMT", 4) == 0))
            {
                const auto dataStart = in.getPosition();
                constexpr juce::int64 smallestEntry = 8;
                const auto count = length >= 2 ? (juce::int64) (juce::uint16) in.readShortBigEndian() : 0;

                if (count * smallestEntry > length - 2)
                    hiddenChunks.push_back (chunkStart);

                in.setPosition (dataStart);
            }

            // JUCE's parser of AIFF category tags reads up to two bytes past its copy of the
            // chunk for some lengths; nothing here needs the tags.
            if (layout.bigEndian && std::memcmp (id, "cate", 4) == 0)
                hiddenChunks.push_back (chunkStart);

            in.setPosition (in.getPosition() + length + (length & 1));
        }

        return end;
    }

    /** A stream that shows the chunks at the given offsets under an id no reader knows, so
        the reader steps over them. */
    class HiddenChunksStream : public juce::InputStream
    {
    public:
        HiddenChunksStream (std::unique_ptr<juce::InputStream> s, std::vector<juce::int64> offsets)
            : source (std::move (s)), chunkOffsets (std::move (offsets))
        {
        }

        juce::int64 getTotalLength() override { return source->getTotalLength(); }
        bool isExhausted() override { return source->isExhausted(); }
        juce::int64 getPosition() override { return source->getPosition(); }
        bool setPosition (juce::int64 position) override { return source->setPosition (position); }

        int read (void* destination, int maxBytes) override
        {
            const auto start = source->getPosition();
            const int got = source->read (destination, maxBytes);
            auto* bytes = static_cast<char*> (destination);

            for (const auto offset : chunkOffsets)
                for (int k = 0; k < 4; ++k)
                    if (offset + k >= start && offset + k < start + got)
                        bytes[offset + k - start] = kHiddenId[k];

            return got;
        }

    private:
        static constexpr char kHiddenId[] = "hide";
        std::unique_ptr<juce::InputStream> source;
        std::vector<juce::int64> chunkOffsets;
    };

    std::unique_ptr<juce::AudioFormatReader> createReader (juce::AudioFormat& format, const juce::File& file)
    {
        auto stream = file.createInputStream();
        if (stream == nullptr)
            return nullptr;

        // The reader takes the stream; a failed attempt deletes it.
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (CaptureFileReader::guardedStream (std::move (stream)).release(), true));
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

std::unique_ptr<juce::InputStream> CaptureFileReader::guardedStream (std::unique_ptr<juce::InputStream> source)
{
    char id[4] {};
    const auto start = source->getPosition();
    const bool read = source->read (id, 4) == 4;
    source->setPosition (start);

    const bool wav = read && (std::memcmp (id, "RIFF", 4) == 0 || std::memcmp (id, "RF64", 4) == 0);
    const bool aiff = read && std::memcmp (id, "FORM", 4) == 0;

    if (! wav && ! aiff)
        return source;

    std::vector<juce::int64> hidden;
    const auto length = trustworthyBytes (*source, wav ? kWavLayout : kAiffLayout, hidden);
    source->setPosition (0);

    // A whole file is read as it is, so a read past its end still comes up short at the
    // source: the command line tells a cut-off file by that.
    if (length < source->getTotalLength())
        source = std::make_unique<juce::SubregionStream> (source.release(), 0, length, true);

    if (! hidden.empty())
        source = std::make_unique<HiddenChunksStream> (std::move (source), std::move (hidden));

    return source;
}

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

juce::int64 CaptureFileReader::lastFrameAbove (float threshold) const
{
    if (reader == nullptr || reader->numChannels == 0)
        return -1;

    // Read from the end backwards: what is sought usually lies in the last few blocks.
    constexpr int kBlock = 16384;
    juce::AudioBuffer<float> block ((int) reader->numChannels, kBlock);

    for (auto end = lengthInSamples; end > 0; end -= kBlock)
    {
        const auto start = juce::jmax ((juce::int64) 0, end - kBlock);
        const auto n = (int) (end - start);

        if (! reader->read (block.getArrayOfWritePointers(), block.getNumChannels(), start, n))
            continue;

        for (int i = n; --i >= 0;)
            for (int c = 0; c < block.getNumChannels(); ++c)
                if (std::abs (block.getSample (c, i)) > threshold)
                    return start + i;
    }

    return -1;
}
} // namespace korvane::drums
