/*
 * Runs libFLAC over a whole file and tallies the samples and errors its callbacks report, writing
 * no audio anywhere. The decoder hands the same Counts to both callbacks through its data pointer,
 * so it must outlive the decoding.
 */
#include "FlacCheck.h"

#include <FLAC/stream_decoder.h>

namespace korvane::cli
{
namespace
{
    struct Counts
    {
        FlacCheck check;
        /** Errors since the last good frame: damage when a good frame follows, the cut end when none does. */
        int sinceLastFrame = 0;
    };

    FLAC__StreamDecoderWriteStatus countFrame (const FLAC__StreamDecoder*, const FLAC__Frame* frame, const FLAC__int32* const[], void* data)
    {
        auto& counts = *static_cast<Counts*> (data);
        counts.check.decodableSamples += frame->header.blocksize;
        // Errors become damage only here, when a frame follows them; those still pending at the
        // end are left out of the result.
        counts.check.damagedFrames += counts.sinceLastFrame;
        counts.sinceLastFrame = 0;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    void countDamage (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void* data)
    {
        ++static_cast<Counts*> (data)->sinceLastFrame;
    }
} // namespace

FlacCheck FlacCheck::of (const juce::File& file)
{
    Counts counts;
    auto* decoder = FLAC__stream_decoder_new();

    if (decoder == nullptr)
        return counts.check;

    // When the file cannot be opened, decoding is skipped and both counts stay zero, but the
    // decoder is still deleted below.
    if (FLAC__stream_decoder_init_file (decoder, file.getFullPathName().toRawUTF8(), countFrame, nullptr, countDamage, &counts)
        == FLAC__STREAM_DECODER_INIT_STATUS_OK)
        FLAC__stream_decoder_process_until_end_of_stream (decoder);

    FLAC__stream_decoder_delete (decoder);
    return counts.check;
}
} // namespace korvane::cli
