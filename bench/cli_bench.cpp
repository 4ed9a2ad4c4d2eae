// `groovesmith generate` on a four-and-a-half-minute 48 kHz stereo song, in this process,
// against the floor of decoding the same file with the JUCE reader, for each file format a
// user is likely to hand it: the command plays the file through the processor in host-sized
// blocks, the processor captures and writes the capture, the job analyses it and writes the
// MIDI file. Both sides are measured in process CPU time (the job runs on its own thread),
// and the ratio is a counter of the generate benchmark and printed after the run.
//
// Decoding a WAV file costs little more than copying it, so the ratio depends on the format;
// the target (at most 3x) is set for the 16-bit FLAC file, the usual compressed song.
#include "BenchSupport.h"
#include "cli/CommandLine.h"
#include "cli/GenerateCommand.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_events/juce_events.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <map>
#include <sstream>
#include <string>

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kSeconds = 270;
constexpr double kBpm = 124.0;
constexpr double kTwoPi = 6.283185307179586;

/** The file formats the song is written in: WAV at 16 and 24 bits and FLAC at 16 bits. */
struct Format
{
    const char* name;
    const char* extension;
    bool flac;
    int bits;
};

constexpr std::array<Format, 3> kFormats { { { "wav16", ".wav", false, 16 },
                                             { "wav24", ".wav", false, 24 },
                                             { "flac16", ".flac", true, 16 } } };

/** A section of the song and what plays in it, at levels from 0 to 1. */
struct Section
{
    int bars;
    float pads, kick, bass, hats, riser;
    bool rising; // the kick and the riser climb through the section
};

// Intro, verses, builds, drops and breaks as a dance track lays them out; 140 bars of
// 124 BPM are a little over 270 s, and the song is cut at 270 s.
// clang-format off
constexpr Section kSections[] = {
    //  bars  pads   kick   bass   hats   riser  rising
    {   8,   0.25f, 0.00f, 0.00f, 0.05f, 0.00f, false }, // intro
    {  16,   0.30f, 0.50f, 0.25f, 0.10f, 0.00f, false }, // verse
    {   8,   0.35f, 0.80f, 0.00f, 0.15f, 0.50f, true  }, // build
    {  16,   0.40f, 0.90f, 0.45f, 0.20f, 0.00f, false }, // drop
    {   8,   0.28f, 0.00f, 0.00f, 0.00f, 0.00f, false }, // break
    {  16,   0.30f, 0.50f, 0.25f, 0.10f, 0.00f, false }, // verse
    {   8,   0.35f, 0.80f, 0.00f, 0.15f, 0.50f, true  }, // build
    {  24,   0.40f, 0.90f, 0.45f, 0.20f, 0.00f, false }, // drop
    {   8,   0.25f, 0.00f, 0.10f, 0.00f, 0.00f, false }, // break
    {  16,   0.42f, 0.95f, 0.45f, 0.22f, 0.00f, false }, // drop
    {  12,   0.25f, 0.40f, 0.00f, 0.05f, 0.00f, false }, // outro
};
// clang-format on

/** xorshift32 from a fixed seed, so every run writes the same song. */
struct Noise
{
    uint32_t state;

    float next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return (float) ((double) state / 2147483648.0 - 1.0);
    }
};

/** The whole song as a stereo buffer: kick on every beat, off-beat bass, a detuned pad
    over a four-chord loop, noise hats and a noise riser in the builds. */
juce::AudioBuffer<float> renderSong()
{
    const int length = kSeconds * (int) kSampleRate;
    juce::AudioBuffer<float> song (2, length);
    const double beatSeconds = 60.0 / kBpm;
    const double barSeconds = 4.0 * beatSeconds;
    const double chordRoots[] = { 110.0, 87.31, 130.81, 98.0 }; // A, F, C, G
    Noise hatNoise { 0x9e3779b9u }, riserNoise { 0x85ebca6bu };
    double padPhase[3] {}, bassPhase = 0.0, riser = 0.0, hatHigh = 0.0, lastHat = 0.0;

    int sectionIndex = 0, sectionStartBar = 0;

    for (int n = 0; n < length; ++n)
    {
        const double t = n / kSampleRate;
        const int bar = (int) (t / barSeconds);

        while (sectionIndex + 1 < (int) std::size (kSections) && bar >= sectionStartBar + kSections[sectionIndex].bars)
            sectionStartBar += kSections[sectionIndex++].bars;

        const auto& section = kSections[sectionIndex];
        const double progress = (t / barSeconds - sectionStartBar) / section.bars;
        const double rise = section.rising ? progress : 1.0;
        const double sinceBeat = std::fmod (t, beatSeconds);
        const double beatPosition = sinceBeat / beatSeconds;

        const double kick = section.kick > 0.0f
                                ? std::sin (kTwoPi * (45.0 * sinceBeat + 3.8 * (1.0 - std::exp (-sinceBeat / 0.035)))) * std::exp (-sinceBeat / 0.16)
                                : 0.0;
        const double root = chordRoots[(bar / 2) % 4];

        // Off-beat bass: silent on the beat, a decaying saw-like tone on the off-beat.
        bassPhase += root / kSampleRate;
        bassPhase -= std::floor (bassPhase);
        const double bass = beatPosition >= 0.5 ? (2.0 * bassPhase - 1.0) * std::exp (-(beatPosition - 0.5) * beatSeconds / 0.12) : 0.0;

        double pad = 0.0;
        const double ratios[] = { 2.0, 2.0 * 1.2599, 2.0 * 1.4983 };
        for (int v = 0; v < 3; ++v)
        {
            padPhase[v] += root * ratios[v] / kSampleRate;
            padPhase[v] -= std::floor (padPhase[v]);
            pad += std::sin (kTwoPi * padPhase[v]) / 3.0;
        }

        // Hats: high-passed noise on every eighth, decaying fast.
        const double hatRaw = hatNoise.next();
        hatHigh = hatRaw - lastHat;
        lastHat = hatRaw;
        const double sinceEighth = std::fmod (sinceBeat, beatSeconds / 2.0);
        const double hats = hatHigh * std::exp (-sinceEighth / 0.02);

        riser = 0.9 * riser + 0.1 * riserNoise.next();
        const double riserLevel = section.riser * progress;

        const double pump = section.kick > 0.0f ? 1.0 - 0.5 * std::exp (-sinceBeat / 0.1) : 1.0;
        const double centre = section.kick * rise * kick + section.bass * bass * pump + section.hats * hats;
        const double left = centre + section.pads * pad * pump + riserLevel * riser;
        const double right = centre + section.pads * pad * pump * 0.9 + riserLevel * riser * 1.1;

        song.setSample (0, n, (float) (0.9 * std::tanh (left)));
        song.setSample (1, n, (float) (0.9 * std::tanh (right)));
    }

    return song;
}

/** The song written once in every format, removed after the run. */
struct Songs
{
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("groovesmith-cli-bench", {});
    std::map<std::string, juce::File> files;

    Songs()
    {
        folder.createDirectory();
        const auto song = renderSong();

        for (const auto& format : kFormats)
        {
            const auto file = folder.getChildFile (juce::String ("song-") + format.name + format.extension);
            std::unique_ptr<juce::AudioFormat> writerFormat;

            if (format.flac)
                writerFormat = std::make_unique<juce::FlacAudioFormat>();
            else
                writerFormat = std::make_unique<juce::WavAudioFormat>();

            auto stream = file.createOutputStream();
            std::unique_ptr<juce::AudioFormatWriter> writer (writerFormat->createWriterFor (stream.get(), kSampleRate, 2, format.bits, {}, 0));

            if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples()))
            {
                std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
                std::abort();
            }

            stream.release(); // the writer owns it
            writer.reset();
            files[format.name] = file;
        }
    }

    ~Songs() { folder.deleteRecursively(); }
};

std::unique_ptr<Songs> songs;

/** The process's CPU time so far, in seconds: every thread, the job's included. */
double processCpuSeconds()
{
    timespec now {};
    ::clock_gettime (CLOCK_PROCESS_CPUTIME_ID, &now);
    return (double) now.tv_sec + (double) now.tv_nsec * 1e-9;
}

/** CPU seconds per decode of each format, for the ratio counter of the generate benchmark. */
std::map<std::string, double> decodeCpuSeconds;

/** Decodes the whole file the way a tool that reads songs would: a reader from the format
    manager, every sample of both channels into a float buffer, block by block. */
void decode (benchmark::State& state, const Format& format)
{
    const auto file = songs->files.at (format.name);
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> buffer (2, 65536);
    const double before = processCpuSeconds();

    for (auto _ : state)
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));

        for (juce::int64 start = 0; start < reader->lengthInSamples; start += buffer.getNumSamples())
        {
            const int n = (int) std::min<juce::int64> (buffer.getNumSamples(), reader->lengthInSamples - start);
            reader->read (&buffer, 0, n, start, true, true);
            benchmark::DoNotOptimize (buffer.getReadPointer (1)[n - 1]);
        }
    }

    decodeCpuSeconds[format.name] = (processCpuSeconds() - before) / (double) state.iterations();
    state.counters["file_MB"] = (double) file.getSize() / 1e6;
}

/** `groovesmith generate SONG -o SONG.mid` in this process, as a user types it. */
void generate (benchmark::State& state, const Format& format)
{
    const auto song = songs->files.at (format.name);
    const auto midi = songs->folder.getChildFile (juce::String ("song-") + format.name + ".mid");
    const auto commandLine = korvane::cli::parseCommandLine ({ "generate", song.getFullPathName(), "-o", midi.getFullPathName() }, songs->folder);

    if (commandLine.command != korvane::cli::Command::generate)
    {
        state.SkipWithError (commandLine.text.toRawUTF8());
        return;
    }

    const double before = processCpuSeconds();

    for (auto _ : state)
    {
        std::ostringstream out, err;

        if (korvane::cli::GenerateCommand::run (commandLine.generate, out, err, songs->folder) != korvane::cli::kExitOk)
        {
            state.SkipWithError (("generate failed: " + err.str()).c_str());
            return;
        }
    }

    const double cpu = (processCpuSeconds() - before) / (double) state.iterations();

    if (const auto floor = decodeCpuSeconds.find (format.name); floor != decodeCpuSeconds.end() && floor->second > 0.0)
    {
        state.counters["decode_ms"] = floor->second * 1000.0;
        state.counters["ratio_to_decode"] = cpu / floor->second;
    }
}

void registerBenchmarks()
{
    for (const auto& format : kFormats)
    {
        benchmark::RegisterBenchmark ((std::string ("decode/") + format.name).c_str(), decode, format)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->MinTime (2.0);
        benchmark::RegisterBenchmark ((std::string ("generate/") + format.name).c_str(), generate, format)
            ->Unit (benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->MinTime (4.0);
    }
}
} // namespace

int main (int argc, char** argv)
{
    const bench::ScopedScratchFolders scratch;

    {
        // The processor needs JUCE's message thread, as in the tool: this thread is it.
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        songs = std::make_unique<Songs>();
        registerBenchmarks();

        bench::RatioReporter reporter;
        benchmark::RunSpecifiedBenchmarks (&reporter);

        for (const auto& format : kFormats)
        {
            const double decodeCpu = bench::RatioReporter::timeOf (reporter.cpuSeconds, std::string ("decode/") + format.name);
            const double generateCpu = bench::RatioReporter::timeOf (reporter.cpuSeconds, std::string ("generate/") + format.name);

            if (decodeCpu > 0.0 && generateCpu > 0.0)
                std::printf ("generate / decode, %d s of 48 kHz stereo %s: %.2fx CPU (%.1f / %.1f ms)%s\n",
                             kSeconds,
                             format.name,
                             generateCpu / decodeCpu,
                             generateCpu * 1000.0,
                             decodeCpu * 1000.0,
                             std::string (format.name) == "flac16" ? "; target at most 3x" : "");
        }

        benchmark::Shutdown();
        songs.reset();
    }

    return 0;
}
