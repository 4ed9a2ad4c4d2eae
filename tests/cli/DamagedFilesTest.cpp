/*
 * Damages audio files on purpose and runs the whole tool on them, to see that it plays just the
 * samples that are there and reports the loss. Each file is first written whole and then changed
 * as raw bytes: either the samples are cut short while the header keeps its old size, or the
 * header is made to claim far more than the file holds. Both changes depend on finding where the
 * samples start. The printed report and the JSON must then agree on the length held.
 */
#include "ToolFixture.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
// cutOff turns seconds into bytes with this rate, so the files it cuts must be written at it: 20 s
// is 20 × 16000 × 2 = 640000 bytes.
constexpr double kRate = 16000.0;

/** Sixteen bars of two seconds at 120 BPM. */
juce::AudioBuffer<float> sixteenBars()
{
    return synthesiseSong (kRate, 1, 120.0, 4, 16);
}

bool writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // A JUCE file output stream appends to an existing file, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr : aiff.createWriterFor (stream.get(), kRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream once it has been created. Releasing it before the null check
    // would leak it on failure.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Where the samples start: after the chunk header named `tag` (with AIFF's offset and block size). */
size_t samplesStart (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* data = static_cast<const char*> (bytes.getData());

    // The first match counts. A start is at least 8, so 0 can stand for "not found".
    for (size_t i = 0; i + 8 < bytes.getSize(); ++i)
        if (std::memcmp (data + i, tag, 4) == 0)
            return i + 8 + (std::strcmp (tag, "SSND") == 0 ? 8 : 0);

    return 0;
}

/** Keeps the header and `seconds` of 16-bit mono samples. */
bool cutOff (const juce::File& file, const char* tag, double seconds)
{
    auto bytes = bytesOf (file);
    const auto start = samplesStart (bytes, tag);
    // The header bytes stay untouched, so they still claim the full length. The time must be
    // shorter than the song, or the block would grow instead.
    bytes.setSize (start + (size_t) (seconds * kRate) * 2);
    return start > 0 && file.replaceWithData (bytes.getData(), bytes.getSize());
}

/** Claims nearly four gigabytes of samples in the header of a whole file. */
bool claimGigabytes (const juce::File& file)
{
    auto bytes = bytesOf (file);
    const auto start = samplesStart (bytes, "data");
    const auto huge = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0xffffffb0u); // stored little-endian

    if (start == 0)
        return false;

    // The chunk's size field is the four bytes just before the samples.
    std::memcpy (static_cast<char*> (bytes.getData()) + start - 4, &huge, 4);
    return file.replaceWithData (bytes.getData(), bytes.getSize());
}
} // namespace

TEST (DamagedFiles, OnlyTheAudioThatIsThereIsPlayedAndTheCutIsReported)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto song = sixteenBars();

    ASSERT_TRUE (writeWav (root.getChildFile ("cut.wav"), song, kRate));
    ASSERT_TRUE (cutOff (root.getChildFile ("cut.wav"), "data", 20.0));
    ASSERT_TRUE (writeAiff (root.getChildFile ("cut.aiff"), song));
    ASSERT_TRUE (cutOff (root.getChildFile ("cut.aiff"), "SSND", 12.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("huge.wav"), song, kRate));
    ASSERT_TRUE (claimGigabytes (root.getChildFile ("huge.wav")));

    // At two seconds a bar, 20 s hold 10 bars, 12 s hold 6, and the whole 32 s behind the false
    // header hold 16.
    const struct
    {
        const char* song;
        double seconds;
        int bars;
    } cases[] = {
        { "cut.wav", 20.0, 10 },
        { "cut.aiff", 12.0, 6 },
        { "huge.wav", 32.0, 16 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.song);
        const auto run = runTool ({ "generate", c.song, "--bpm", "120", "--json", "out.json" }, root);
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;
        EXPECT_TRUE (run.out.contains ("damaged      the file is cut off: it holds " + juce::String (c.seconds, 1) + " s of the ")) << run.out;
        EXPECT_TRUE (run.out.contains ("bars         " + juce::String (c.bars) + "\n")) << run.out;
        EXPECT_FALSE (run.out.contains ("silence")) << run.out;

        const auto json = juce::JSON::parse (root.getChildFile ("out.json"));
        EXPECT_TRUE ((bool) json["cutOff"]);
        EXPECT_NEAR ((double) json["audioSeconds"], c.seconds, 0.001);
        EXPECT_GT ((double) json["claimedSeconds"], c.seconds);
        EXPECT_EQ ((int) json["barCount"], c.bars);
    }

    // A whole file says nothing of the kind.
    ASSERT_TRUE (writeWav (root.getChildFile ("whole.wav"), song, kRate));
    // Overwrites the out.json of the last damaged file, so its "cutOff" must turn false again.
    const auto run = runTool ({ "generate", "whole.wav", "--bpm", "120", "--json", "out.json" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;
    EXPECT_FALSE (run.out.contains ("cut off")) << run.out;
    EXPECT_FALSE ((bool) juce::JSON::parse (root.getChildFile ("out.json"))["cutOff"]);
}

TEST (DamagedFiles, AFileCutOffInItsSilenceSaysSo)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    juce::AudioBuffer<float> silence (1, (int) kRate * 4);
    silence.clear();
    ASSERT_TRUE (writeWav (root.getChildFile ("silent.wav"), silence, kRate));
    ASSERT_TRUE (cutOff (root.getChildFile ("silent.wav"), "data", 1.5));

    const auto run = runTool ({ "generate", "silent.wav" }, root);
    EXPECT_EQ (run.exitCode, kExitFailed);
    // Both findings go into one message, the cut first, because the missing part may be where the
    // music was.
    EXPECT_EQ (run.err, "groovesmith: silent.wav: the file is cut off: it holds 1.5 s of the 4.0 s its header claims; "
                        "nothing audible in it: every sample stays below the plug-in's threshold of -66 dBFS\n");
}
