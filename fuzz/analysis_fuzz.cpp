// Arbitrary bytes as a capture file, under each suffix the analysis reads:
// whatever the bytes are, the result must be complete.
#include "analysis/CaptureFileReader.h"
#include "analysis/DrumAnalysisEngine.h"

#include <cstddef>
#include <cstdint>

namespace
{
/** A folder of this process's own, removed when the fuzzer exits. */
struct FuzzFolder
{
    // Named uniquely: parallel fuzzing jobs each need their own.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("groovesmith-analysis-fuzz-" + juce::Uuid().toString());

    FuzzFolder() { folder.createDirectory(); }
    ~FuzzFolder() { folder.deleteRecursively(); }
};

const juce::File& fuzzFolder()
{
    static const FuzzFolder fuzz;
    return fuzz.folder;
}

/** Sixty-four kilobytes of WAV or AIFF hold at most 65,536 frames, so this bound only stops
    compressed files whose few bytes declare minutes of audio: the decoder pads what it cannot
    decode with silence, and analysing that silence would take whole seconds per run while
    exercising nothing new. Their headers and first blocks are still read. */
constexpr juce::int64 kMaxAnalysedFrames = 1 << 18;

bool isComplete (const korvane::drums::AnalysisResult& result)
{
    if (result.segments.empty() || result.barCount < 1 || ! result.summary.startsWith ("Local analysis "))
        return false;
    if (result.segments.front().startBar != 0 || result.segments.back().endBar != result.barCount)
        return false;
    for (size_t i = 0; i < result.segments.size(); ++i)
        if (result.segments[i].endBar <= result.segments[i].startBar || (i > 0 && result.segments[i].startBar != result.segments[i - 1].endBar))
            return false;
    return result.barMetrics.empty() || result.barMetrics.size() == (size_t) result.barCount;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    const korvane::drums::MusicalContext context { true, 120.0, true, 4, 4 };

    for (auto suffix : { ".wav", ".flac", ".ogg", ".aif" })
    {
        const auto file = fuzzFolder().getChildFile (juce::String ("input") + suffix);
        file.replaceWithData (data, size);

        if (auto opened = korvane::drums::CaptureFileReader::open (file); opened.lengthInSamples > kMaxAnalysedFrames)
        {
            juce::AudioBuffer<float> block (juce::jlimit (1, 8, (int) opened.reader->numChannels), 4096);
            opened.reader->read (&block, 0, block.getNumSamples(), 0, true, true);
            file.deleteFile();
            continue;
        }

        const auto result = korvane::drums::DrumAnalysisEngine().analyzeWavFile (file, context, {});
        if (! isComplete (result))
            __builtin_trap();
        file.deleteFile();
    }
    return 0;
}
