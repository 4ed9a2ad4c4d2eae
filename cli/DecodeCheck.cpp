/*
 * Decodes a FLAC or Ogg Vorbis file to its end and counts what comes out, without keeping audio.
 * Both decoders feed one Counts: good audio goes through good(), and errors wait in sinceLastGood
 * until good audio settles them as damage. A file that cannot be opened gives zero for both
 * counts.
 */
#include "DecodeCheck.h"

#include <FLAC/stream_decoder.h>
#include <vorbis/vorbisfile.h>

namespace korvane::cli
{
namespace
{
    /** Errors since the last good audio count as damage once more good audio follows; with
        none after them they are the cut end. */
    struct Counts
    {
        DecodeCheck check;
        int sinceLastGood = 0;

        // With two errors, a good block and one more error, damagedBlocks ends at 2; the last
        // error stays pending and is not reported.
        void good (juce::int64 samples)
        {
            check.decodableSamples += samples;
            check.damagedBlocks += sinceLastGood;
            sinceLastGood = 0;
        }
    };

    FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        static_cast<Counts*> (data)->good (frame->header.blocksize);
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void countDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        ++static_cast<Counts*> (data)->sinceLastGood;
    }
} // namespace

DecodeCheck DecodeCheck::ofFlac (const juce::File& file)
{
    Counts counts;
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return counts.check;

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

        // OV_HOLE is itself negative, so it must be tested before the general error case. A hole
        // lets reading go on, whereas another error ends it with the counts reached so far.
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
} // namespace korvane::cli
