#pragma once

// What the benchmarks that compare with a floor share: the floor of reading a WAV file's
// samples with the JUCE reader, and a reporter that keeps each benchmark's mean times so
// the ratio to the floor can be printed after the run.
#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <map>
#include <string>

namespace bench
{
/** Points TMPDIR and XDG_CONFIG_HOME at a fresh folder for the whole run and removes it after:
    the benchmarks write temporary files and log lines, kept away from the user's own. */
class ScopedScratchFolders
{
public:
    ScopedScratchFolders()
    {
        char pattern[] = "/tmp/groovesmith-bench-XXXXXX";
        folder = juce::File (juce::String (::mkdtemp (pattern)));
        ::setenv ("TMPDIR", folder.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", folder.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedScratchFolders() { folder.deleteRecursively(); }

private:
    juce::File folder;
};

/** Reads every sample of a mono WAV file into float buffers, as the analysis reader does. */
inline void readAllSamples (benchmark::State& state, const juce::File& file)
{
    juce::AudioBuffer<float> buffer (1, 65536);

    for (auto _ : state)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

        for (juce::int64 start = 0; start < reader->lengthInSamples; start += buffer.getNumSamples())
        {
            const int n = (int) std::min<juce::int64> (buffer.getNumSamples(), reader->lengthInSamples - start);
            float* channels[2] = { buffer.getWritePointer (0), nullptr };
            reader->read (channels, 2, start, n);
            benchmark::DoNotOptimize (buffer.getReadPointer (0)[n - 1]);
        }
    }
}

/** Keeps each benchmark's mean wall and CPU time per iteration. */
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration && run.iterations > 0)
            {
                seconds[run.benchmark_name()] = run.real_accumulated_time / (double) run.iterations;
                cpuSeconds[run.benchmark_name()] = run.cpu_accumulated_time / (double) run.iterations;
            }
        }

        ConsoleReporter::ReportRuns (runs);
    }

    /** Reported names carry the run's options ("floor/readAllSamples/min_time:2.000"). */
    static double timeOf (const std::map<std::string, double>& times, const std::string& prefix)
    {
        for (const auto& [name, value] : times)
            if (name.rfind (prefix, 0) == 0)
                return value;

        return 0.0;
    }

    std::map<std::string, double> seconds, cpuSeconds;
};
} // namespace bench
