// Speed of the two processor paths that run on every capture: processBlock while listening
// (the audio thread) and writing the five-minute capture WAV (the message thread). Each is
// measured beside a floor taken in the same run, and the ratios are printed at the end.

#include "BenchSupport.h"
#include "processor/PluginProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 512;
constexpr int kChannels = 2;

struct PlayingHost : juce::AudioPlayHead
{
    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (124.0);
        return info;
    }
};

juce::AudioBuffer<float> musicBlock (int numSamples)
{
    juce::AudioBuffer<float> block (kChannels, numSamples);

    for (int c = 0; c < kChannels; ++c)
        for (int i = 0; i < numSamples; ++i)
            block.setSample (c, i, 0.3f * std::sin (0.0213f * (float) i + (float) c) + 0.1f * std::sin (0.31f * (float) i));

    return block;
}

struct ListeningProcessor
{
    ListeningProcessor()
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        arm();
    }

    ~ListeningProcessor() { processor.setPlayHead (nullptr); }

    void arm()
    {
        processor.beginCapture ("edm", {});

        // Past 240 columns, so the spectrogram scrolls as it does for most of a capture.
        for (int i = 0; i < 1000; ++i)
            processor.processBlock (block, midi);
    }

    bool listening() const { return processor.getStatusSnapshot().state == KorvaneBeatloomAudioProcessor::JobState::Listening; }

    PlayingHost playHead;
    KorvaneBeatloomAudioProcessor processor;
    juce::AudioBuffer<float> block = musicBlock (kBlock);
    juce::MidiBuffer midi;
};

void setAudioSecondsCounter (benchmark::State& state)
{
    // CPU seconds spent per second of audio.
    state.counters["cpu_per_audio_second"] =
        benchmark::Counter ((double) state.iterations() * kBlock / kRate, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void processBlockWhileListening (benchmark::State& state)
{
    ListeningProcessor host;
    int blocksLeft = (int) (290.0 * kRate / kBlock) - 1000;

    for (auto _ : state)
    {
        host.processor.processBlock (host.block, host.midi);

        if (--blocksLeft == 0)
        {
            // The capture buffer holds five minutes; start a new capture before it fills.
            state.PauseTiming();
            host.arm();
            blocksLeft = (int) (290.0 * kRate / kBlock) - 1000;
            state.ResumeTiming();
        }
    }

    if (! host.listening())
        state.SkipWithError ("the capture stopped during the run");

    setAudioSecondsCounter (state);
}

void plainCopyFloor (benchmark::State& state)
{
    // The same samples copied into a preallocated five-minute buffer, as the capture does.
    const auto block = musicBlock (kBlock);
    juce::AudioBuffer<float> destination (kChannels, (int) (300.0 * kRate));
    destination.clear();
    int position = 0;

    for (auto _ : state)
    {
        if (position + kBlock > destination.getNumSamples())
            position = 0;

        for (int c = 0; c < kChannels; ++c)
            juce::FloatVectorOperations::copy (destination.getWritePointer (c, position), block.getReadPointer (c), kBlock);

        position += kBlock;
        benchmark::DoNotOptimize (destination.getReadPointer (0));
        benchmark::ClobberMemory();
    }

    setAudioSecondsCounter (state);
}

//==============================================================================
struct FullCapture
{
    FullCapture()
    {
        processor.setPlayHead (&playHead);
        processor.setRateAndBufferSizeDetails (kRate, kBlock);
        processor.prepareToPlay (kRate, kBlock);
        processor.beginCapture ("edm", {});

        const auto block = musicBlock (8192);
        juce::MidiBuffer midi;
        juce::AudioBuffer<float> copy (block);

        while (processor.getStatusSnapshot().state != KorvaneBeatloomAudioProcessor::JobState::Analyzing)
            processor.processBlock (copy, midi);

        target = processor.makeTempFile (".wav");
    }

    ~FullCapture()
    {
        written.deleteFile();
        processor.setPlayHead (nullptr);
    }

    /** Writes the capture again in place of the last file written, as a new capture does. */
    bool rewrite()
    {
        written.deleteFile();
        written = processor.writeTempWavFile (target);
        return written != juce::File();
    }

    PlayingHost playHead;
    KorvaneBeatloomAudioProcessor processor;
    juce::File target, written;
};

// Made once for both file benchmarks, released before JUCE shuts down.
std::unique_ptr<FullCapture> sharedCapture;

FullCapture& fullCapture()
{
    if (sharedCapture == nullptr)
        sharedCapture = std::make_unique<FullCapture>();

    return *sharedCapture;
}

void writeTempWavOfFiveMinutes (benchmark::State& state)
{
    auto& capture = fullCapture();

    for (auto _ : state)
        if (! capture.rewrite())
            state.SkipWithError ("writing the WAV failed");

    state.counters["bytes"] = (double) capture.written.getSize();
}

void plainStreamFloor (benchmark::State& state)
{
    // The same number of bytes written with a plain file stream into the same folder.
    auto& capture = fullCapture();
    capture.rewrite();
    const auto size = (size_t) capture.written.getSize();
    const auto floorFile = capture.target.getSiblingFile ("plain_stream_floor.bin");
    juce::MemoryBlock bytes (size, true);

    for (auto _ : state)
    {
        floorFile.deleteFile();
        juce::FileOutputStream out (floorFile);
        out.write (bytes.getData(), size);
        out.flush();
    }

    state.counters["bytes"] = (double) floorFile.getSize();
    floorFile.deleteFile();
}

BENCHMARK (processBlockWhileListening)->MinTime (2.0);
BENCHMARK (plainCopyFloor)->MinTime (2.0);
BENCHMARK (writeTempWavOfFiveMinutes)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (plainStreamFloor)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);

/** Prints the table as usual and remembers each result for the ratios. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns (runs);

        for (const auto& run : runs)
            if (! run.error_occurred)
                times[run.run_name.function_name] = { run.GetAdjustedCPUTime(), run.GetAdjustedRealTime() };
    }

    /** One summary line: the measured time, the floor's and their ratio against the target. */
    void printRatio (const char* what, const std::string& measured, const std::string& floor, bool realTime, double scale, const char* unit, double target) const
    {
        const auto m = times.find (measured);
        const auto f = times.find (floor);

        if (m == times.end() || f == times.end())
        {
            std::printf ("%s: not measured\n", what);
            return;
        }

        const double mine = (realTime ? m->second.second : m->second.first) * scale;
        const double base = (realTime ? f->second.second : f->second.first) * scale;
        const double ratio = mine / base;
        std::printf ("%s: %.1f %s against a floor of %.1f %s = %.2fx", what, mine, unit, base, unit, ratio);

        if (target > 0.0)
            std::printf (" (target at most %.0fx) %s", target, ratio <= target ? "within target" : "OVER TARGET");

        std::printf ("\n");
    }

private:
    std::map<std::string, std::pair<double, double>> times;
};
} // namespace

int main (int argc, char** argv)
{
    const bench::ScopedScratchFolders scratch;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);

        RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);
        benchmark::Shutdown();

        sharedCapture.reset();

        // Per block (512 samples) to per second of audio: times 48000 / 512, and nanoseconds to microseconds.
        const double blocksPerSecond = kRate / kBlock;
        reporter.printRatio ("processBlock while listening, 48 kHz stereo, 512-sample blocks, CPU per second of audio",
                             "processBlockWhileListening",
                             "plainCopyFloor",
                             false,
                             blocksPerSecond / 1000.0,
                             "us",
                             4.0);
        reporter.printRatio ("writeTempWavFile of a 300-second 48 kHz capture, wall clock",
                             "writeTempWavOfFiveMinutes",
                             "plainStreamFloor",
                             true,
                             1.0,
                             "ms",
                             2.0);
        reporter.printRatio ("writeTempWavFile of a 300-second 48 kHz capture, CPU (for information)",
                             "writeTempWavOfFiveMinutes",
                             "plainStreamFloor",
                             false,
                             1.0,
                             "ms",
                             0.0);
    }

    return 0;
}
