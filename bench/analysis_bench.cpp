// analyzeWavFile on a five-minute capture, against the floor of reading the
// same file's samples with the same JUCE reader into float buffers.
#include "analysis/DrumAnalysisEngine.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/resource.h>

#include <cmath>
#include <map>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kSeconds = 300;

/** The capture: a mono 16-bit WAV like the one the processor writes, with a
    song's rise and fall so that every stage of the analysis has work to do. */
struct Capture
{
    // Initialised in declaration order: `file` is built from `folder`, so `folder` must stay
    // declared first.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("groovesmith-analysis-bench", {});
    juce::File file = folder.getChildFile ("capture.wav");

    Capture()
    {
        folder.createDirectory();
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It is destroyed as the constructor ends,
        // which completes the WAV header before anything reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), kSampleRate, 1, 16, {}, 0));

        juce::AudioBuffer<float> block (1, 4800);
        // The fixed seed gives the same noise, and so the same capture, on every run.
        juce::Random random (7);
        // 300 s at 48 kHz is 14,400,000 samples, exactly 3000 blocks of 4800, so the last block is
        // full.
        for (int start = 0; start < kSeconds * (int) kSampleRate; start += block.getNumSamples())
        {
            const double seconds = start / kSampleRate;
            // One level per 0.1 s block: it swells between 0.1 and 0.8, and the last 6 s of every
            // 30 s shrink the swell to a tenth (0.1 to 0.17). The tone and noise below add up to
            // at most 0.9, so the peak stays near 0.72 and never clips.
            const float level = 0.1f + 0.35f * (float) (1.0 + std::sin (seconds * 0.05)) * (std::fmod (seconds, 30.0) < 24.0 ? 1.0f : 0.1f);
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                const double t = (start + i) / kSampleRate;
                // A 20 ms noise burst every 0.46875 s, which is 60 / 128: a steady 128 beats per
                // minute.
                const bool hit = std::fmod (t, 0.46875) < 0.02;
                block.setSample (0, i, level * (0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t) + (hit ? 0.4f * (random.nextFloat() * 2.0f - 1.0f) : 0.0f)));
            }
            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    ~Capture() { folder.deleteRecursively(); }
};

const Capture& capture()
{
    // Built on the first call and shared by both benchmarks; its folder is removed when the
    // program exits.
    static const Capture c;
    return c;
}

void readAllSamples (benchmark::State& state)
{
    bench::readAllSamples (state, capture().file);
}

void analyzeWavFile (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto result = korvane::drums::DrumAnalysisEngine().analyzeWavFile (capture().file, {}, {});
        benchmark::DoNotOptimize (result);
        // An analysis that gave up early would otherwise pass for a fast one.
        if (! result.summary.startsWith ("Local analysis complete"))
            state.SkipWithError (result.summary.toRawUTF8());
    }
}

// `main` finds the times by the prefixes "floor/" and "analysis/", so the names must keep them.
BENCHMARK (readAllSamples)->Name ("floor/readAllSamples")->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (analyzeWavFile)->Name ("analysis/analyzeWavFile")->Unit (benchmark::kMillisecond)->MinTime (2.0);


long peakResidentKilobytes()
{
    // A high-water mark that never falls, in KiB on Linux.
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    // Writes the capture now, so that its cost falls neither in a timed loop nor in the memory
    // growth.
    capture();
    const long residentBefore = peakResidentKilobytes();

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const auto timeOf = bench::RatioReporter::timeOf;
    const double floor = timeOf (reporter.seconds, "floor/"), analysis = timeOf (reporter.seconds, "analysis/");
    const double floorCpu = timeOf (reporter.cpuSeconds, "floor/"), analysisCpu = timeOf (reporter.cpuSeconds, "analysis/");
    // A floor left out by a benchmark filter reads as 0, and the ratio is then not printed.
    if (floor > 0.0 && floorCpu > 0.0)
        std::printf ("analyzeWavFile / read floor on %d s of 48 kHz mono 16-bit: %.2fx wall (%.1f / %.1f ms), %.2fx CPU (%.1f / %.1f ms); target at most 2x\n",
                     kSeconds,
                     analysis / floor,
                     analysis * 1000.0,
                     floor * 1000.0,
                     analysisCpu / floorCpu,
                     analysisCpu * 1000.0,
                     floorCpu * 1000.0);

    std::printf ("peak resident memory grew by %ld KiB during the runs (capture file %lld KiB)\n",
                 peakResidentKilobytes() - residentBefore,
                 (long long) capture().file.getSize() / 1024);
    benchmark::Shutdown();
    return 0;
}
