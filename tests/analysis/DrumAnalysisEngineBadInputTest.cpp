/*
 * Feeds DrumAnalysisEngine files that are missing, damaged, mislabelled or dishonest about their
 * size, and tempo contexts that make no sensible grid. Helpers build each file from a good one or
 * from seeded noise, a table pairs it with the expected summary and bar count, and
 * expectCompleteFallback() checks that the result hangs together whatever the input was. Two
 * further tests look closer, at a truncated file and at files with misleading metadata chunks.
 */
#include "AudioFixtures.h"
#include "analysis/CaptureFileReader.h"
#include "analysis/DrumAnalysisEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <limits>

using namespace korvane::drums;

namespace
{
// These repeat the engine's own wording, so a change there must be made here too. The first three
// are whole lines, while kComplete is only the start of one; expectCompleteFallback() relies on
// that difference.
const juce::String kMissing ("Local analysis fallback: WAV file missing.");
const juce::String kReaderFailed ("Local analysis fallback: WAV reader failed.");
const juce::String kTooShort ("Local analysis fallback: capture too short for section detection, using duration-based structure.");
const juce::String kComplete ("Local analysis complete: ");

// The file is deleted first because appendData() adds to what is there. It is created explicitly
// so that writing no bytes still leaves an empty file, which is a different case from a missing
// one.
void writeBytes (const juce::File& file, const void* data, size_t size)
{
    file.deleteFile();
    file.create();
    file.appendData (data, size);
}

// The fixed seed gives the same bytes in every run, so a failure can be repeated.
void writeRandomBytes (const juce::File& file, int size, int seed)
{
    juce::Random random (seed);
    juce::MemoryBlock bytes ((size_t) size);
    random.fillBitsRandomly (bytes.getData(), bytes.getSize());
    writeBytes (file, bytes.getData(), bytes.getSize());
}

/** Twenty seconds of a varied 8 kHz mono song as exact 16-bit samples. */
std::vector<int16_t> twentySeconds()
{
    // One level per second: a ramp from 0.05 to 0.29 that restarts every seven bars, with 0.4 more
    // in bars 9 to 13. The changes give section detection something to find, and the highest
    // level, 0.69 in bar 13, stays clear of 16-bit full scale.
    std::vector<double> levels;
    for (int bar = 0; bar < 20; ++bar)
        levels.push_back (0.05 + 0.04 * (bar % 7) + (bar > 8 && bar < 14 ? 0.4 : 0.0));
    return fixtures::toneBars (levels, 8000, 8000);
}

/** A good WAV, then part of it cut away. */
void writeTruncatedWav (const juce::File& file, size_t keepBytes)
{
    // The header goes on declaring all 320000 data bytes after the cut. One second is 8000 samples
    // of 2 bytes, so 44 + 3 * 16000 keeps the header and three seconds. The bytes are loaded
    // before writeBytes() deletes the file.
    fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds());
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    writeBytes (file, bytes.getData(), std::min (keepBytes, bytes.getSize()));
}

/** A good FLAC file whose stream header then claims 2^36 - 1 samples. */
void writeFlacWithHugeLength (const juce::File& file)
{
    // Only the length is made false; the audio frames behind it stay valid. The ASSERT lines
    // return from this helper alone, not from the test that called it.
    ASSERT_TRUE (fixtures::writeAudio (file, 8000.0, 1, 6 * 8000, [] (int, juce::int64 i)
                                       { return 0.3f * fixtures::noiseAt (i); }));
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    auto* b = static_cast<uint8_t*> (bytes.getData());
    ASSERT_EQ (juce::String::fromUTF8 ((const char*) b, 4), juce::String ("fLaC"));
    ASSERT_EQ (b[4] & 0x7f, 0); // STREAMINFO comes first; its 36-bit sample total sits in bytes 21..25
    // Only the low half of byte 21 belongs to the sample total. Its high half is part of the
    // bits-per-sample field and must keep its value.
    b[21] |= 0x0f;
    for (int i = 22; i <= 25; ++i)
        b[i] = 0xff;
    writeBytes (file, bytes.getData(), bytes.getSize());
}

/** A good WAV followed by a sampler chunk (counted in the RIFF size) that claims a megabyte and
    2^31 loops while it holds 36 bytes. */
void writeWavWithOverlongSamplerChunk (const juce::File& file)
{
    fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds());
    juce::MemoryOutputStream out;
    // Copies the whole good file, so that the extra chunk lands directly after its samples.
    out.writeFromInputStream (*file.createInputStream(), -1);
    out.write ("smpl", 4);
    // The claimed length is 1048576 bytes, while the loop below writes nine 4-byte fields.
    out.writeInt (1 << 20);
    for (int field = 0; field < 9; ++field)
        out.writeInt (field == 7 ? 0x7fffffff : 0); // the eighth field counts the loops

    auto bytes = out.getMemoryBlock();
    // The RIFF size leaves out its own 8-byte start. Without this update the new chunk would lie
    // outside the RIFF and a reader could stop before reaching it. The field is little-endian on
    // every machine, hence the swap on big-endian ones.
    const auto riffSize = juce::ByteOrder::swapIfBigEndian ((juce::uint32) bytes.getSize() - 8);
    bytes.copyFrom (&riffSize, 4, 4);
    writeBytes (file, bytes.getData(), bytes.getSize());
}

/** A good AIFF followed by a chunk (counted in the FORM size) whose length field says
    `claimedLength` while it holds `payload`. */
void writeAiffWithChunk (const juce::File& file, const char* id, juce::uint32 claimedLength, const std::vector<juce::uint8>& payload)
{
    // The 16-bit samples are divided by 32768 because the writer takes floats within -1..1.
    const auto tone = twentySeconds();
    fixtures::writeAudio (file, 8000.0, 1, (juce::int64) tone.size(), [&] (int, juce::int64 i)
                          { return tone[(size_t) i] / 32768.0f; });
    juce::MemoryOutputStream out;
    out.writeFromInputStream (*file.createInputStream(), -1);
    out.write (id, 4);
    // Written as given, whatever the payload's real size, so a caller can make the length false or
    // leave it true and put the fault inside the payload.
    out.writeIntBigEndian ((int) claimedLength);
    out.write (payload.data(), payload.size());

    auto bytes = out.getMemoryBlock();
    // AIFF stores its sizes big-endian, the reverse of the WAV helper above. The size sits at
    // offset 4 here too.
    const auto formSize = juce::ByteOrder::swapIfLittleEndian ((juce::uint32) bytes.getSize() - 8);
    bytes.copyFrom (&formSize, 4, 4);
    writeBytes (file, bytes.getData(), bytes.getSize());
}

// One row of the table: `make` builds the input inside the folder it is given and returns its
// path, and the remaining fields say what the analysis must report. Rows that leave out `context`
// run with a default one.
struct BadInput
{
    const char* what;
    std::function<juce::File (const fixtures::TempFolder&)> make;
    juce::String summary; // the whole line, or the start of a complete analysis
    int barCount;
    MusicalContext context {};
};

// Holds for complete analyses and fallbacks alike: the segments must cover bar 0 to the bar count
// with no gap or overlap. `endBar` is exclusive, so a segment ending at 8 is followed by one
// starting at 8.
void expectCompleteFallback (const AnalysisResult& result, const BadInput& c)
{
    if (c.summary == kComplete)
        EXPECT_TRUE (result.summary.startsWith (kComplete)) << result.summary;
    else
        EXPECT_EQ (result.summary, c.summary);

    EXPECT_EQ (result.barCount, c.barCount);
    // Has to stop here when there are no segments, since front() and back() need at least one.
    ASSERT_FALSE (result.segments.empty());
    EXPECT_EQ (result.segments.front().startBar, 0);
    EXPECT_EQ (result.segments.back().endBar, result.barCount);
    for (size_t i = 1; i < result.segments.size(); ++i)
        EXPECT_EQ (result.segments[i].startBar, result.segments[i - 1].endBar);
    // Only a summary that starts as complete may come with a detected structure; every other line
    // must set the flag.
    EXPECT_EQ (result.fallbackStructure, c.summary != kComplete);
    EXPECT_TRUE (std::isfinite (result.durationSeconds));
    // When nothing could be opened there are no samples to measure, so the duration is 0 and there
    // are no metrics, though the bar count and segments are still filled in.
    if (c.summary == kMissing || c.summary == kReaderFailed)
    {
        EXPECT_TRUE (result.barMetrics.empty());
        EXPECT_EQ (result.durationSeconds, 0.0);
    }
}
} // namespace

TEST (AnalysisOfBadInput, AlwaysReturnsACompleteResultNamingTheFallback)
{
    using Folder = fixtures::TempFolder;
    // A bar lasts 4 * 0.5 = 2 seconds, so the twenty seconds of silence make ten bars.
    const MusicalContext at120 { true, 120.0, true, 4, 4 };

    // Inputs that cannot be opened all give 24 bars. A context whose bars are endlessly short or
    // not a number is dropped, and the song gets the same eleven bars as with no context. One
    // whose bars are enormous is kept: at 1e-9 BPM a bar lasts 2.4e11 seconds, so the whole file
    // falls in one bar and is too short for sections.
    const BadInput cases[] = {
        { "missing file", [] (const Folder& f)
          { return f.file ("nothing-here.wav"); },
          kMissing,
          24 },
        { "a folder, not a file", [] (const Folder& f)
          { auto d = f.file ("folder.wav"); d.createDirectory(); return d; },
          kMissing,
          24 },
        { "empty file", [] (const Folder& f)
          { auto file = f.file ("empty.wav"); writeBytes (file, "", 0); return file; },
          kReaderFailed,
          24 },
        { "random bytes .wav", [] (const Folder& f)
          { auto file = f.file ("noise.wav"); writeRandomBytes (file, 5000, 1); return file; },
          kReaderFailed,
          24 },
        { "random bytes .flac", [] (const Folder& f)
          { auto file = f.file ("noise.flac"); writeRandomBytes (file, 5000, 2); return file; },
          kReaderFailed,
          24 },
        { "random bytes .ogg", [] (const Folder& f)
          { auto file = f.file ("noise.ogg"); writeRandomBytes (file, 5000, 3); return file; },
          kReaderFailed,
          24 },
        { "random bytes .aif", [] (const Folder& f)
          { auto file = f.file ("noise.aif"); writeRandomBytes (file, 5000, 4); return file; },
          kReaderFailed,
          24 },
        { "WAV data named .txt", [] (const Folder& f)
          { auto file = f.file ("song.txt"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "WAV data named .flac", [] (const Folder& f)
          { auto file = f.file ("song.flac"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "no suffix", [] (const Folder& f)
          { auto file = f.file ("song"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "cut inside the header", [] (const Folder& f)
          { auto file = f.file ("cut.wav"); writeTruncatedWav (file, 30); return file; },
          kReaderFailed,
          24 },
        { "header only", [] (const Folder& f)
          { auto file = f.file ("header.wav"); writeTruncatedWav (file, 44); return file; },
          kReaderFailed,
          24 },
        // Twenty seconds declared, three present: only what the file holds is analysed.
        { "truncated data", [] (const Folder& f)
          { auto file = f.file ("short.wav"); writeTruncatedWav (file, 44 + 3 * 16000); return file; },
          kTooShort,
          2 },
        { "truncated to 12 s", [] (const Folder& f)
          { auto file = f.file ("twelve.wav"); writeTruncatedWav (file, 44 + 12 * 16000); return file; },
          kComplete,
          7 },
        { "zero sample rate", [] (const Folder& f)
          { auto file = f.file ("rate0.wav"); fixtures::writePcm16Wav (file, { 0, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "sample rate 500 Hz", [] (const Folder& f)
          { auto file = f.file ("rate500.wav"); fixtures::writePcm16Wav (file, { 500, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "sample rate 5 MHz", [] (const Folder& f)
          { auto file = f.file ("rate5M.wav"); fixtures::writePcm16Wav (file, { 5000000, 1 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        { "zero channels", [] (const Folder& f)
          { auto file = f.file ("mute.wav"); fixtures::writePcm16Wav (file, { 8000, 0 }, twentySeconds()); return file; },
          kReaderFailed,
          24 },
        // A writer that never patched its header: 4 GB declared, twenty seconds present.
        { "huge declared WAV length", [] (const Folder& f)
          { auto file = f.file ("huge.wav"); fixtures::writePcm16Wav (file, { 8000, 1, 0xfffffff0LL }, twentySeconds()); return file; },
          kComplete,
          11 },
        { "huge declared FLAC length", [] (const Folder& f)
          { auto file = f.file ("huge.flac"); writeFlacWithHugeLength (file); return file; },
          kReaderFailed,
          24 },
        { "silence with a tempo", [] (const Folder& f)
          { auto file = f.file ("quiet.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, std::vector<int16_t> (20 * 8000)); return file; },
          "Local analysis fallback: capture energy too low, using duration-based structure.",
          10,
          at120 },
        // Contexts no host sends: a grid that cannot be measured is read as no context.
        { "infinite tempo", [] (const Folder& f)
          { auto file = f.file ("fast.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kComplete,
          11,
          { true, std::numeric_limits<double>::infinity(), true, 4, 4 } },
        { "absurd tempo", [] (const Folder& f)
          { auto file = f.file ("fast.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kComplete,
          11,
          { true, 1e12, true, 4, 4 } },
        { "absurd metre", [] (const Folder& f)
          { auto file = f.file ("metre.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kComplete,
          11,
          { true, 120.0, true, 4, 1 << 30 } },
        { "NaN tempo", [] (const Folder& f)
          { auto file = f.file ("nan.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kComplete,
          11,
          { true, std::numeric_limits<double>::quiet_NaN(), true, 4, 4 } },
        { "glacial tempo", [] (const Folder& f)
          { auto file = f.file ("slow.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kTooShort,
          1,
          { true, 1e-9, true, 4, 4 } },
        { "endless bar", [] (const Folder& f)
          { auto file = f.file ("long.wav"); fixtures::writePcm16Wav (file, { 8000, 1 }, twentySeconds()); return file; },
          kTooShort,
          1,
          { true, 120.0, true, INT_MAX, 4 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A fresh folder for each case, because some cases use the same file name.
        fixtures::TempFolder folder;
        const auto file = c.make (folder);
        // Declared outside the macro, whose statement runs in a scope of its own, so that the
        // checks below can use it.
        AnalysisResult result;
        EXPECT_NO_THROW (result = DrumAnalysisEngine().analyzeWavFile (file, c.context, {}));
        expectCompleteFallback (result, c);
    }
}

TEST (AnalysisOfBadInput, TruncatedFileIsAnalysedForWhatItHolds)
{
    fixtures::TempFolder folder;
    const auto file = folder.file ("twelve.wav");
    // 44 + 192000 bytes: twelve seconds remain of the twenty that the header declares.
    writeTruncatedWav (file, 44 + 12 * 16000);
    const auto result = DrumAnalysisEngine().analyzeWavFile (file, {}, {});
    EXPECT_DOUBLE_EQ (result.durationSeconds, 12.0);
    // Bars laid over the declared length would be more than seven, and the later ones would hold
    // no audio.
    ASSERT_EQ (result.barMetrics.size(), 7u);
    for (const auto& bar : result.barMetrics)
        EXPECT_TRUE (bar.hasAudio) << "no bar is made of padding";
}

TEST (AnalysisOfBadInput, ChunksTheReaderCannotBeTrustedWithAreNeverParsed)
{
    // JUCE's readers would allocate what the chunk claims and read what it declares (some
    // 40000 loops, a unity note, 65535 markers from the bytes after an 18-byte chunk); the
    // samples before the chunk are read as usual.
    struct Case
    {
        const char* name;
        std::function<void (const juce::File&)> write;
        // A metadata key that JUCE's reader fills in when it parses the chunk; its absence shows
        // that the chunk was passed over.
        const char* keyFromTheChunk;
    };

    const Case cases[] = {
        { "loops.wav", writeWavWithOverlongSamplerChunk, "NumSampleLoops" },
        { "inst.aif", [] (const juce::File& f)
          { writeAiffWithChunk (f, "INST", 0xfffffff5u, std::vector<juce::uint8> (20, 60)); },
          "MidiUnityNote" },
        { "markers.aif", [] (const juce::File& f)
          {
              // The chunk's length is true here. The fault is in its first two bytes, the
              // big-endian marker count.
              std::vector<juce::uint8> markers (18, 0);
              markers[0] = markers[1] = 0xff; // 65535 markers in 18 bytes
              writeAiffWithChunk (f, "MARK", (juce::uint32) markers.size(), markers);
          },
          "NumCuePoints" },
        { "tags.aif", [] (const juce::File& f)
          {
              // Category tags of 51 bytes: the parser's second step lands one byte before the
              // end of its copy and reads three.
              std::vector<juce::uint8> tags (4 + 51, 0);
              const char tag[] = "Drums";
              // Copies the five letters without the terminating zero; the vector is already filled
              // with zeros.
              std::memcpy (tags.data() + 4, tag, 5);
              tags[4 + 50] = 'A';
              writeAiffWithChunk (f, "cate", (juce::uint32) tags.size(), tags);
          },
          juce::AiffAudioFormat::appleTag },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        fixtures::TempFolder folder;
        const auto file = folder.file (c.name);
        c.write (file);

        // The file is opened directly first, because the analysis result does not show which
        // metadata the reader took in.
        const auto opened = CaptureFileReader::open (file);
        ASSERT_NE (opened.reader, nullptr);
        // The added chunk must neither shorten nor lengthen the audio: 160000 samples, as written.
        EXPECT_EQ (opened.lengthInSamples, 20 * 8000);
        EXPECT_FALSE (opened.reader->metadataValues.containsKey (c.keyFromTheChunk));
        // Catches entries under other keys as well, such as those of thousands of loops or
        // markers.
        EXPECT_LT (opened.reader->metadataValues.size(), 100);

        // The same file then goes through the whole analysis, which has to finish as it would
        // without the chunk.
        const auto result = DrumAnalysisEngine().analyzeWavFile (file, {}, {});
        EXPECT_TRUE (result.summary.startsWith (kComplete)) << result.summary;
        EXPECT_DOUBLE_EQ (result.durationSeconds, 20.0);
    }
}
