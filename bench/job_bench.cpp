// The whole generation job (analysis, track model and plan, generation, refinement, summary,
// rendering and the MIDI file) through the engine's entry point on a five-minute 48 kHz
// capture, against the floor of reading the same file's samples with the JUCE reader.
#include "engine/GenerationPipeline.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>

namespace
{
namespace drums = korvane::drums;

// The song's length, tempo and bar size fit together: at 128 BPM a beat is 0.46875 s and a
// four-beat bar 1.875 s, so 300 s hold exactly 160 bars, or five full 32-bar rounds.
constexpr double kSampleRate = 48000.0;
constexpr int kSeconds = 300;
constexpr double kBpm = 128.0;

/** A mono 16-bit capture like the one the processor writes: a song whose sections (quiet
    intro and breaks, a rising build, loud drops) every stage of the job has work with. */
struct Capture
{
    // `file` and `midi` are built from `folder`, so it has to stay declared first. The
    // non-existent child name keeps two runs at once out of each other's files.
    juce::File folder = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("groovesmith-job-bench", {});
    juce::File file = folder.getChildFile ("capture.wav");
    juce::File midi = folder.getChildFile ("capture.mid");

    Capture()
    {
        folder.createDirectory();
        juce::WavAudioFormat wav;
        // The writer takes over the released stream. It is destroyed when the constructor ends,
        // which completes the WAV header before anything reads the file.
        std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), kSampleRate, 1, 16, {}, 0));

        // Bar levels of one 32-bar round: intro, verse, build, drop, break; repeated over the song.
        const auto barLevel = [] (int bar)
        {
            const int inRound = bar % 32;

            if (inRound < 4)
                return 0.08f;
            if (inRound < 12)
                return 0.35f;
            // Bars 12 to 15 of a round step through 0.45, 0.55, 0.65 and 0.75, up towards the
            // drop's 0.9.
            if (inRound < 16)
                return 0.35f + 0.1f * (float) (inRound - 11);
            if (inRound < 28)
                return 0.9f;
            return 0.06f;
        };

        const double beatSeconds = 60.0 / kBpm;
        juce::AudioBuffer<float> block (1, 4800);
        // A fixed seed gives the same hiss, and so the same input, on every run.
        juce::Random random (7);

        // The 14,400,000 samples divide evenly into 3000 blocks of 4800, so the last block ends
        // exactly at the song's end.
        for (int start = 0; start < kSeconds * (int) kSampleRate; start += block.getNumSamples())
        {
            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                // Time comes from the absolute sample position, so the bass and the beat grid
                // carry on unbroken across block edges.
                const double t = (start + i) / kSampleRate;
                const int bar = (int) (t / (4.0 * beatSeconds));
                const double inBeat = std::fmod (t, beatSeconds);
                const float level = barLevel (bar);
                // Quiet bars (0.08 and 0.06) get no kick. Elsewhere its phase restarts on each
                // beat, and the cut at 0.1 s falls after six whole 60 Hz cycles, where the sine is
                // back at zero and the envelope near 0.05, so it leaves no click.
                const float kick = level > 0.3f && inBeat < 0.1 ? (float) std::exp (-inBeat * 30.0) * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * inBeat) : 0.0f;
                const float bass = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);
                const float hiss = 0.2f * (random.nextFloat() * 2.0f - 1.0f);
                // The loudest possible sum is 0.9 * (0.5 + 0.4 + 0.2) = 0.99, which stays below
                // full scale in the 16-bit file.
                block.setSample (0, i, level * (0.5f * kick + bass + hiss));
            }

            writer->writeFromAudioSampleBuffer (block, 0, block.getNumSamples());
        }
    }

    ~Capture() { folder.deleteRecursively(); }

    drums::GenerationRequest request() const
    {
        // The tempo and 4/4 given here are those the samples were made with, so change them
        // together with the synthesis above.
        return { file, "edm", {}, { true, kBpm, true, 4, 4 }, drums::EngineMode::Preview };
    }
};

/** The file step as the job has it, writing over the same file every round. */
juce::File writeMidiFile (const std::vector<drums::MidiWriter::Note>& notes, const drums::DrumArrangement& arrangement, const juce::File& target)
{
    return drums::MidiFileWriter::writeMidiFile (notes, arrangement, target) ? target : juce::File();
}

const Capture& capture()
{
    // Built on the first call and shared by all the benchmarks; its folder, MIDI file included, is
    // deleted at program exit.
    static const Capture c;
    return c;
}

void readAllSamples (benchmark::State& state)
{
    bench::readAllSamples (state, capture().file);
}

void wholeJob (benchmark::State& state)
{
    for (auto _ : state)
    {
        auto outcome = drums::GenerationPipeline::run (capture().request(), capture().midi, writeMidiFile);
        benchmark::DoNotOptimize (outcome);

        // A time from such a round would not stand for the whole job, so it is reported as an
        // error.
        if (! outcome.midiWritten || outcome.analysis.fallbackStructure)
            state.SkipWithError ("the job fell back or wrote no file");

        state.counters["bars"] = outcome.arrangement.totalBars;
        state.counters["segments"] = (double) outcome.arrangement.segments.size();
    }
}

// The stages on their own, to show where the job's time goes.
void analysisStage (benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize (drums::GenerationPipeline::analyse (capture().request()));
}

void generationStage (benchmark::State& state)
{
    // Analysed once, outside the timed loop.
    const auto analysed = drums::GenerationPipeline::analyse (capture().request());

    for (auto _ : state)
    {
        // `generate` works on the outcome in place, so each round starts from a fresh copy; the
        // copy's cost is part of the time.
        auto outcome = analysed;
        drums::GenerationPipeline::generate (outcome, capture().request());
        benchmark::DoNotOptimize (outcome);
    }
}

void fileStage (benchmark::State& state)
{
    // Both earlier stages run untimed, leaving only rendering and writing in the loop.
    auto outcome = drums::GenerationPipeline::analyse (capture().request());
    drums::GenerationPipeline::generate (outcome, capture().request());

    for (auto _ : state)
        benchmark::DoNotOptimize (drums::GenerationPipeline::writeMidiFile (outcome, capture().midi, writeMidiFile));
}

// `main` looks up the "floor/" and "job/" prefixes for its ratio, so renaming these two benchmarks
// means changing it too. The "stage/" rows appear only in the table.
BENCHMARK (readAllSamples)->Name ("floor/readAllSamples")->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (wholeJob)->Name ("job/wholeJob")->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (analysisStage)->Name ("stage/analyse")->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (generationStage)->Name ("stage/generateRefineSummarise")->Unit (benchmark::kMillisecond)->MinTime (1.0);
BENCHMARK (fileStage)->Name ("stage/renderAndWriteMidi")->Unit (benchmark::kMillisecond)->MinTime (1.0);

} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    // Makes the capture now, so that synthesising five minutes of audio does not land in the first
    // benchmark's time.
    capture();

    bench::RatioReporter reporter;
    const auto timeOf = bench::RatioReporter::timeOf;
    benchmark::RunSpecifiedBenchmarks (&reporter);

    const double floor = timeOf (reporter.seconds, "floor/"), job = timeOf (reporter.seconds, "job/");
    const double floorCpu = timeOf (reporter.cpuSeconds, "floor/"), jobCpu = timeOf (reporter.cpuSeconds, "job/");

    // Both floors are divisors and must be above zero. The line is left out when a needed time is
    // not positive, and the target is only printed: the exit code does not depend on it.
    if (floor > 0.0 && floorCpu > 0.0 && job > 0.0)
        std::printf ("whole job / read floor on %d s of 48 kHz mono 16-bit: %.2fx wall (%.1f / %.1f ms), %.2fx CPU (%.1f / %.1f ms); target at most 2.5x\n",
                     kSeconds,
                     job / floor,
                     job * 1000.0,
                     floor * 1000.0,
                     jobCpu / floorCpu,
                     jobCpu * 1000.0,
                     floorCpu * 1000.0);

    benchmark::Shutdown();
    return 0;
}
