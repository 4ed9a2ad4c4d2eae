/*
 * Writes a synthetic song as WAV, AIFF, FLAC or Ogg Vorbis into a scratch folder, damages the
 * bytes of the finished file and runs the tool's generate command on it. The exit code, the
 * printed report and the JSON must then agree on how much audio was there and what was lost. The
 * helpers work in pairs: a writer makes a whole file, then a second step rewrites it in place
 * while its header goes on claiming the old or an even greater length. The byte arithmetic relies
 * on the files being 16-bit mono at the one shared rate.
 */
#include "cli/CommandLine.h"
#include "cli/ToolFixture.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
// One second of 16-bit mono is 32000 bytes at this rate, and a bar of 2 s is 32000 samples. The
// writers, `cutOff` and the preview check all count with it.
constexpr double kRate = 16000.0;

/** Sixteen bars of two seconds at 120 BPM. */
juce::AudioBuffer<float> sixteenBars()
{
    return synthesiseSong (kRate, 1, 120.0, 4, 16);
}

bool writeAiff (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    // JUCE's output stream appends to a file that exists, so an old one has to go first.
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::AiffAudioFormat aiff;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr : aiff.createWriterFor (stream.get(), kRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // The writer owns the stream from here on. Releasing it before the null check would leak it
    // when no writer was made; not releasing it would delete it twice. The header gets its final
    // lengths when the writer is destroyed on return.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

bool writeFlac (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::FlacAudioFormat flac;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr : flac.createWriterFor (stream.get(), kRate, 1, 16, {}, 0));

    if (writer == nullptr)
        return false;

    // As in `writeAiff`, ownership passes to the writer only once there is one.
    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

// Follows the same steps as `writeAiff`; the final 5 is an index into the format's list of quality
// options.
bool writeOgg (const juce::File& file, const juce::AudioBuffer<float>& audio)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
    juce::OggVorbisAudioFormat ogg;
    std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr : ogg.createWriterFor (stream.get(), kRate, 1, 16, {}, 5));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** Where the first FLAC frame starts: its sync code after the stream's header. */
size_t firstFlacFrame (const juce::MemoryBlock& bytes)
{
    const auto* data = static_cast<const juce::uint8*> (bytes.getData());

    // The search starts behind the 4-byte stream marker, the 4-byte block header and the 34 bytes
    // of stream information, 42 in all. The mask drops the lowest bit, so both ff f8 and ff f9
    // count as a frame start. The result 0 means none was found.
    for (size_t i = 42; i + 1 < bytes.getSize(); ++i)
        if (data[i] == 0xff && (data[i + 1] & 0xfe) == 0xf8)
            return i;

    return 0;
}

/** Where the samples start: after the chunk header named `tag` (with AIFF's offset and block size). */
size_t samplesStart (const juce::MemoryBlock& bytes, const char* tag)
{
    const auto* data = static_cast<const char*> (bytes.getData());

    // Takes the first match of the four letters anywhere in the bytes, without walking from chunk
    // to chunk. An id at byte 36 gives 36 + 8 = 44 for "data"; for "SSND" the same place gives 52.
    // A found start is at least 8, which leaves 0 free to mean not found.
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
    // Only the tail goes; the lengths in the header stay as written, and that mismatch is what the
    // tool has to notice. Keeping 20 s leaves 20 * 16000 * 2 = 640000 bytes of samples. `seconds`
    // must not exceed what the file holds, or the block would grow instead.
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

    // The length field of the "data" chunk is the four bytes right before the samples. The value
    // is even, so it still stands for whole 16-bit samples, about 37 hours of them.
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
    ASSERT_TRUE (writeFlac (root.getChildFile ("cut.flac"), song));
    auto flacBytes = bytesOf (root.getChildFile ("cut.flac"));
    // Six tenths of the bytes end somewhere in the compressed frames, while the stream information
    // at the front still gives the full sample count.
    flacBytes.setSize (flacBytes.getSize() * 6 / 10);
    ASSERT_TRUE (root.getChildFile ("cut.flac").replaceWithData (flacBytes.getData(), flacBytes.getSize()));
    ASSERT_TRUE (writeWav (root.getChildFile ("huge.wav"), song, kRate));
    ASSERT_TRUE (claimGigabytes (root.getChildFile ("huge.wav")));

    const struct
    {
        const char* song;
        double seconds;
        int bars;
    } cases[] = {
        { "cut.wav", 20.0, 10 },
        { "cut.aiff", 12.0, 6 },
        { "huge.wav", 32.0, 16 },
        { "cut.flac", 0.0, 0 }, // whole frames only: the seconds depend on the encoder
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.song);
        // Every case writes to the same out.json and out.wav, so both have to be read before the
        // next run replaces them.
        const auto run = runTool ({ "generate", c.song, "--bpm", "120", "--json", "out.json", "--preview", "out.wav" }, root);
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;
        const auto json = juce::JSON::parse (root.getChildFile ("out.json"));
        const auto seconds = c.seconds > 0.0 ? c.seconds : (double) json["audioSeconds"];

        // The preview, too, is as long as the audio that is there.
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> preview (wav.createReaderFor (root.getChildFile ("out.wav").createInputStream().release(), true));
        ASSERT_NE (preview, nullptr);
        EXPECT_EQ (preview->lengthInSamples, std::llround ((double) json["audioSeconds"] * kRate));
        // Bars last 2 s and a started bar counts: 19.1 s gives ceil (9.54) = 10. The 0.01 forgives
        // up to 20 ms past a bar line, so 20.01 s is still 10 bars, not 11.
        const auto bars = c.bars > 0 ? c.bars : (int) std::ceil (seconds / 2.0 - 0.01);

        EXPECT_TRUE (run.out.contains ("damaged      the file is cut off: it holds " + juce::String (seconds, 1) + " s of the ")) << run.out;
        EXPECT_TRUE (run.out.contains (" s its header claims; only the audio there was played\n")) << run.out;
        EXPECT_TRUE (run.out.contains ("bars         " + juce::String (bars) + "\n")) << run.out;
        EXPECT_FALSE (run.out.contains ("silence")) << run.out;

        EXPECT_TRUE ((bool) json["cutOff"]);
        EXPECT_NEAR ((double) json["audioSeconds"], seconds, 0.001);
        EXPECT_GT ((double) json["claimedSeconds"], seconds);
        EXPECT_EQ ((int) json["barCount"], bars);
    }

    // A whole file says nothing of the kind.
    ASSERT_TRUE (writeWav (root.getChildFile ("whole.wav"), song, kRate));
    const auto run = runTool ({ "generate", "whole.wav", "--bpm", "120", "--json", "out.json" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;
    EXPECT_FALSE (run.out.contains ("damaged")) << run.out;
    EXPECT_FALSE ((bool) juce::JSON::parse (root.getChildFile ("out.json"))["cutOff"]);

    // FLAC is checked whole as well, so that neither a cut nor lost frames are reported for a
    // sound file.
    ASSERT_TRUE (writeFlac (root.getChildFile ("whole.flac"), song));
    const auto flac = runTool ({ "generate", "whole.flac", "--bpm", "120", "--json", "out.json" }, root);
    ASSERT_EQ (flac.exitCode, kExitOk) << flac.err;
    EXPECT_FALSE (flac.out.contains ("damaged")) << flac.out;
    EXPECT_TRUE (flac.out.contains ("bars         16\n")) << flac.out;
    EXPECT_EQ ((int) juce::JSON::parse (root.getChildFile ("out.json"))["damagedStretches"], 0);
}

TEST (DamagedFiles, AFileCutOffInItsSilenceSaysSo)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    juce::AudioBuffer<float> silence (1, (int) kRate * 4);
    silence.clear();
    ASSERT_TRUE (writeWav (root.getChildFile ("silent.wav"), silence, kRate));
    // Of the 4 s the header claims, 1.5 s stay. The message must give both facts, the cut first,
    // since the missing part might have held the sound.
    ASSERT_TRUE (cutOff (root.getChildFile ("silent.wav"), "data", 1.5));

    const auto run = runTool ({ "generate", "silent.wav" }, root);
    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_EQ (run.err, "groovesmith: silent.wav: the file is cut off: it holds 1.5 s of the 4.0 s its header claims; "
                        "nothing audible in it: every sample stays below the plug-in's threshold of -66 dBFS\n");
}

TEST (DamagedFiles, AFlacFileWhoseFramesAreLostCannotBeDecoded)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto file = root.getChildFile ("lost.flac");
    ASSERT_TRUE (writeFlac (file, sixteenBars()));

    // The header stays, every frame after it is wiped.
    auto bytes = bytesOf (file);
    const auto frames = firstFlacFrame (bytes);
    // With 0 the wipe below would take the header too, and the file would no longer be a FLAC file
    // with lost frames.
    ASSERT_GT (frames, 0u);
    std::memset (static_cast<char*> (bytes.getData()) + frames, 0, bytes.getSize() - frames);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runTool ({ "generate", "lost.flac" }, root);
    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_EQ (run.err, "groovesmith: lost.flac: it cannot be decoded: no part of it is valid FLAC\n");

    // Frames lost inside the file, good ones after them: damage, not a cut end.
    const auto middle = root.getChildFile ("middle.flac");
    ASSERT_TRUE (writeFlac (middle, sixteenBars()));
    bytes = bytesOf (middle);
    // Zeroes a tenth of the file from four tenths in and keeps its size, so that decoding can pick
    // up again behind the gap and reach the end.
    std::memset (static_cast<char*> (bytes.getData()) + bytes.getSize() * 4 / 10, 0, bytes.getSize() / 10);
    ASSERT_TRUE (middle.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto damaged = runTool ({ "generate", "middle.flac", "--json", "middle.json" }, root);
    ASSERT_EQ (damaged.exitCode, kExitOk) << damaged.err;
    const auto json = juce::JSON::parse (root.getChildFile ("middle.json"));
    // How many stretches are lost depends on where the encoder put its frames, so the test takes
    // the number from the JSON and asks the report for the same one.
    const auto lost = (int) json["damagedStretches"];
    EXPECT_GT (lost, 0);
    EXPECT_TRUE (damaged.out.contains ("damaged      the file is damaged: " + juce::String (lost) + " stretches of it do not decode and play as silence\n")) << damaged.out;
}

TEST (DamagedFiles, AnOggVorbisFileWithAHoleSaysSo)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto file = root.getChildFile ("hole.ogg");
    ASSERT_TRUE (writeOgg (file, sixteenBars()));

    auto bytes = bytesOf (file);
    // Ogg pages carry a checksum, so a page touched by the zeros no longer passes, while the pages
    // before and after the gap remain readable.
    std::memset (static_cast<char*> (bytes.getData()) + bytes.getSize() * 4 / 10, 0, bytes.getSize() / 10);
    ASSERT_TRUE (file.replaceWithData (bytes.getData(), bytes.getSize()));

    const auto run = runTool ({ "generate", "hole.ogg", "--json", "hole.json" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;
    const auto lost = (int) juce::JSON::parse (root.getChildFile ("hole.json"))["damagedStretches"];
    EXPECT_GT (lost, 0);
    EXPECT_TRUE (run.out.contains ("damaged      the file is damaged: " + juce::String (lost))) << run.out;
}
