/*
 * Decodes a whole FLAC or Ogg Vorbis file once to learn how many samples really come out and how
 * often good audio resumes after errors. Both formats feed the same running counts: libFLAC pushes
 * frames and errors through callbacks, while vorbisfile is pulled in a loop. A FLAC check can also
 * copy each frame into a sample store as it is counted. Once the decode is over, the counts and
 * the store together tell whether a memory-backed reader may stand in for the file's.
 */
#include "DecodeCheck.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace korvane::player
{
namespace
{
    /** Errors since the last good audio count as damage once more good audio follows; with
        none after them they are the cut end. */
    struct Counts
    {
        DecodeCheck check;
        int sinceLastGood = 0;
        DecodedFlac* keep = nullptr;

        // Two errors between two frames of 4096 samples give 8192 decodable samples and 2 damaged
        // blocks; a third error with no frame after it stays in sinceLastGood and is not reported.
        void good (juce::int64 samples)
        {
            check.decodableSamples += samples;
            check.damagedBlocks += sinceLastGood;
            sinceLastGood = 0;
        }
    };

    // The block size is per channel, as decodableSamples is. A frame the store refuses is still
    // counted, so the counts do not depend on keeping.
    FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const buffer[], void* data)
    {
        auto& counts = *static_cast<Counts*> (data);

        if (counts.keep != nullptr)
            counts.keep->append (buffer, (int) frame->header.channels, (int) frame->header.blocksize);

        counts.good (frame->header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    /** Serves kept samples the way JUCE's FLAC reader serves a file it reads from the start:
        the same integers, zeros past the end, and the base class turns them into floats. */
    class KeptSamplesReader final : public juce::AudioFormatReader
    {
    public:
        // The base class gets no stream because the samples come from memory. The file's reader is
        // used only during construction.
        KeptSamplesReader (std::unique_ptr<DecodedFlac> keptToUse, const juce::AudioFormatReader& fileReader)
            : juce::AudioFormatReader (nullptr, fileReader.getFormatName()), kept (std::move (keptToUse))
        {
            sampleRate = fileReader.sampleRate;
            bitsPerSample = fileReader.bitsPerSample;
            lengthInSamples = fileReader.lengthInSamples;
            numChannels = fileReader.numChannels;
            usesFloatingPointData = fileReader.usesFloatingPointData;
        }

        bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer, juce::int64 startSampleInFile, int numSamples) override
        {
            // With 1000 kept samples, a read of 512 from 900 copies 100 and zeroes 412. A start
            // past the end gives a negative difference, clamped to 0.
            const auto available = juce::jlimit ((juce::int64) 0, (juce::int64) numSamples, kept->getLength() - startSampleInFile);

            for (int c = 0; c < juce::jmin (numDestChannels, kept->getNumChannels()); ++c)
            {
                if (destSamples[c] == nullptr)
                    continue;

                if (available > 0)
                    std::memcpy (destSamples[c] + startOffsetInDestBuffer, kept->channel (c) + startSampleInFile, (size_t) available * sizeof (int));

                if (available < numSamples)
                    std::memset (destSamples[c] + startOffsetInDestBuffer + available, 0, (size_t) (numSamples - available) * sizeof (int));
            }

            return true;
        }

    private:
        std::unique_ptr<DecodedFlac> kept;
    };

    // Only counts: libFLAC looks for the next frame by itself, and that frame's arrival turns the
    // error into damage.
    void countDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        ++static_cast<Counts*> (data)->sinceLastGood;
    }
} // namespace

DecodedFlac::DecodedFlac (int channelsToKeep, juce::int64 lengthToKeep, int bitsPerSample, juce::int64 byteLimit)
    : channels (channelsToKeep), length (lengthToKeep), shift (32 - bitsPerSample)
{
    // Dividing the limit keeps the size from overflowing, and the channel test comes first so the
    // divisor is never zero. Any refusal leaves samples null, which holdsRoom() reports.
    if (channels <= 0 || length <= 0 || shift < 0 || shift > 31 || length > byteLimit / ((juce::int64) channels * (juce::int64) sizeof (int)))
        return;

    const auto bytes = (size_t) channels * (size_t) length * sizeof (int);
    samples.reset (static_cast<int*> (std::malloc (bytes)));

    if (samples == nullptr)
        return;

#ifdef MADV_HUGEPAGE
    // Filled once, front to back: in huge pages that is one page fault for every 2 MB rather
    // than for every 4 KB, which on a virtual machine costs more than the copying.
    const auto page = (uintptr_t) ::sysconf (_SC_PAGESIZE);

    if (page > 0 && (page & (page - 1)) == 0)
    {
        // The start is rounded up and the end down, so the advice covers only whole pages inside
        // the allocation.
        const auto first = ((uintptr_t) samples.get() + page - 1) & ~(page - 1);
        const auto end = ((uintptr_t) samples.get() + bytes) & ~(page - 1);

        if (end > first)
            ::madvise ((void*) first, end - first, MADV_HUGEPAGE);
    }
#endif
}

std::unique_ptr<juce::AudioFormatReader> DecodedFlac::createReader (std::unique_ptr<DecodedFlac> kept, const juce::AudioFormatReader& fileReader)
{
    return std::make_unique<KeptSamplesReader> (std::move (kept), fileReader);
}

void DecodedFlac::append (const int32_t* const frame[], int frameChannels, int frameLength)
{
    if (mismatched || ! holdsRoom())
        return;

    // One misfit spoils the store for good: later frames are ignored and complete() stays false.
    if (frameChannels != channels || frameLength < 0 || frameLength > length - stored)
    {
        mismatched = true;
        return;
    }

    // The shift JUCE's reader applies to every sample, so the floats made from these are its own.
    for (int c = 0; c < frameChannels; ++c)
    {
        // Channels lie one after another, each `length` long: with length 1000 and 100 stored,
        // channel 1 continues at index 1100.
        auto* dest = samples.get() + (size_t) c * (size_t) length + stored;
        const auto* src = frame[c];

        for (int j = 0; j < frameLength; ++j)
            dest[j] = src[j] << shift;
    }

    // Advanced only after the last channel, since all channels write at the same offset.
    stored += frameLength;
}

bool DecodeCheck::kept (const DecodedFlac& keep) const
{
    // Errors after the last good frame are missing from damagedBlocks; a tail lost that way shows
    // as too few samples.
    return keep.complete() && damagedBlocks == 0 && decodableSamples == keep.getLength();
}

DecodeCheck DecodeCheck::ofFlac (const juce::File& file, DecodedFlac* keep)
{
    Counts counts;
    counts.keep = keep;
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return counts.check;

    // Both callbacks receive &counts, so it must outlive the decoder. If decoding stops early, the
    // counts keep what was reached; a file that does not open leaves them at zero.
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrame, nullptr, countDamage, &counts)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return counts.check;
}

DecodeCheck DecodeCheck::ofOggVorbis (const juce::File& file)
{
    Counts counts;
    OggVorbis_File vorbis;

    if (ov_fopen (file.getFullPathName().toRawUTF8(), &vorbis) != 0)
        return counts.check;

    for (;;)
    {
        float** pcm = nullptr;
        int section = 0;
        const auto got = ov_read_float (&vorbis, &pcm, 4096, &section);

        if (got == 0)
            break;

        // A hole is a gap vorbisfile can read past, so the loop goes on; any other negative result
        // ends the count with what decoded so far.
        if (got == OV_HOLE)
            ++counts.sinceLastGood;
        else if (got < 0)
            break;
        else
            counts.good (got);
    }

    ov_clear (&vorbis);
    return counts.check;
}
} // namespace korvane::player
