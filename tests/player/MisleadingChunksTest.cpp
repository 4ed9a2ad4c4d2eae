/*
 * Puts chunks with false or awkward contents into otherwise good AIFF files and checks that they
 * change nothing about the result. A plain file made by the same helper is run first; its MIDI
 * bytes and JSON are the yardstick for the others. Each case must finish in time, give the same
 * drums and hand the preview the song's own samples.
 */
#include "cli/CommandLine.h"
#include "cli/ToolFixture.h"
#include "preview/DrumPreview.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace korvane::cli;
using korvane::preview::DrumPreview;
using namespace tool_fixture;

namespace
{
constexpr double kRate = 16000.0;

/** `song` as a 16-bit mono AIFF with `chunk` (id, length field, payload) put just before the
    samples or after them, the FORM size counting it. */
bool writeAiffWithChunk (const juce::File& file, const juce::AudioBuffer<float>& song, const char* id, const std::vector<juce::uint8>& payload, bool beforeSamples)
{
    juce::MemoryBlock plain;
    {
        // The inner scope matters: destroying the writer completes the header and closes the
        // stream, which trims `plain` to the bytes written. Only then may the block be read.
        juce::AiffAudioFormat aiff;
        auto stream = std::make_unique<juce::MemoryOutputStream> (plain, false);
        std::unique_ptr<juce::AudioFormatWriter> writer (aiff.createWriterFor (stream.get(), kRate, 1, 16, {}, 0));

        if (writer == nullptr)
            return false;

        stream.release();
        writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples());
    }

    const auto* bytes = static_cast<const char*> (plain.getData());
    size_t samples = 0;

    // Starts behind the 12 bytes of the FORM header, so 0 can stand for no sample chunk found.
    for (size_t i = 12; i + 4 <= plain.getSize() && samples == 0; ++i)
        if (std::memcmp (bytes + i, "SSND", 4) == 0)
            samples = i;

    if (samples == 0)
        return false;

    juce::MemoryOutputStream chunk;
    // Chunk lengths are big-endian in AIFF and leave out the 8 bytes of id and length. No pad byte
    // is added, so a payload put before the samples needs an even size, as the 18 bytes of markers
    // have, to keep the next chunk on an even offset.
    chunk.write (id, 4);
    chunk.writeIntBigEndian ((int) payload.size());
    chunk.write (payload.data(), payload.size());

    const auto at = beforeSamples ? samples : plain.getSize();
    juce::MemoryOutputStream out;
    out.write (bytes, at);
    out.write (chunk.getData(), chunk.getDataSize());
    out.write (bytes + at, plain.getSize() - at);

    auto result = out.getMemoryBlock();
    // The FORM size at byte 4 covers all that follows it, hence the file size less 8. It is
    // patched after the insertion because the writer counted only its own chunks.
    const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) result.getSize() - 8);
    result.copyFrom (&formSize, 4, 4);
    return file.replaceWithData (result.getData(), result.getSize());
}

std::vector<juce::uint8> impossibleMarkers()
{
    // Both marker and comment chunks open with a 16-bit count, so the same payload serves for
    // "MARK" and "COMT".
    std::vector<juce::uint8> markers (18, 0);
    markers[0] = markers[1] = 0xff; // 65535 markers in 18 bytes
    return markers;
}

std::vector<juce::uint8> categoryTags()
{
    // Tags of 51 bytes: JUCE's parser steps one byte before the end of its copy and reads three.
    std::vector<juce::uint8> tags (4 + 51, 0);
    std::memcpy (tags.data() + 4, "Drums", 5);
    // Index 54 is the last byte of the payload, so the tags end in a letter and not in a zero.
    tags[4 + 50] = 'A';
    return tags;
}
} // namespace

TEST (MisleadingChunks, AnAiffSongPlaysAsTheAnalysisReadsItQuicklyAndWithItsOwnSamples)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto song = synthesiseSong (kRate, 1, 120.0, 4, 8);
    const auto plain = root.getChildFile ("plain.aif");
    // Goes through the same helper with an empty chunk, so the files compared differ only in the
    // chunk they carry.
    ASSERT_TRUE (writeAiffWithChunk (plain, song, "hide", {}, false));

    const auto reference = runTool ({ "generate", "plain.aif", "--bpm", "120", "--json", "plain.json" }, root);
    ASSERT_EQ (reference.exitCode, kExitOk) << reference.err;
    const auto referenceMidi = bytesOf (root.getChildFile ("plain.mid"));
    const auto referenceJson = juce::JSON::parse (root.getChildFile ("plain.json"));
    ASSERT_GT (referenceMidi.getSize(), 0u);

    const struct
    {
        const char* name;
        const char* id;
        std::vector<juce::uint8> payload;
        bool beforeSamples;
    } cases[] = {
        { "markers-after.aif", "MARK", impossibleMarkers(), false },
        { "markers-before.aif", "MARK", impossibleMarkers(), true },
        { "notes-before.aif", "COMT", impossibleMarkers(), true },
        { "tags.aif", "cate", categoryTags(), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto file = root.getChildFile (c.name);
        ASSERT_TRUE (writeAiffWithChunk (file, song, c.id, c.payload, c.beforeSamples));
        const auto stem = file.getFileNameWithoutExtension();

        // Unguarded, JUCE's reader spends well over ten seconds on the made-up markers or
        // notes; the plain file takes a fraction of a second.
        const auto started = std::chrono::steady_clock::now();
        const auto run = runTool ({ "generate", c.name, "--bpm", "120", "--json", stem + ".json" }, root);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;
        EXPECT_LT (took.count(), 5.0);

        const auto json = juce::JSON::parse (root.getChildFile (stem + ".json"));
        EXPECT_FALSE ((bool) json["cutOff"]);
        // Equality without a tolerance is fair here: both files hold the same number of samples at
        // the same rate.
        EXPECT_EQ ((double) json["audioSeconds"], (double) referenceJson["audioSeconds"]);
        EXPECT_EQ ((int) json["barCount"], 8);
        EXPECT_TRUE (bytesOf (root.getChildFile (stem + ".mid")) == referenceMidi) << "the drums differ from the plain file's";

        // The preview reads the song again, through the same guards.
        juce::AudioBuffer<float> audio;
        ASSERT_EQ (DrumPreview::readSong (file, song.getNumSamples(), audio), "");
        // Has to stop the test on a mismatch, since the loop below reads as many samples as the
        // song has.
        ASSERT_EQ (audio.getNumSamples(), song.getNumSamples());

        // The tolerance is one step of 16 bits, the rounding the file format brings in. A chunk
        // read as audio, or samples shifted by some bytes, would go beyond it.
        for (int i = 0; i < song.getNumSamples(); ++i)
            ASSERT_NEAR (audio.getSample (0, i), song.getSample (0, i), 1.0f / 32768.0f) << "sample " << i;
    }
}
