#include "patterns/DrumPatternEngine.h"

#include <benchmark/benchmark.h>

using namespace korvane::drums;

namespace
{
// The longest song a capture can give: 300 seconds at 256 BPM in 4/4 is 320 bars.
constexpr int kSongBars = 320;

// The 20 microseconds a bar may take, so a whole song stays far below the audio analysis.
constexpr double kTargetSecondsPerBar = 20.0e-6;

std::vector<SongSegment> longSong()
{
    const std::pair<const char*, int> sections[] {
        { "intro", 16 },
        { "verse", 32 },
        { "build", 8 },
        { "drop", 32 },
        { "break", 16 },
        { "verse-variant", 32 },
        { "build", 8 },
        { "drop", 32 },
        { "break", 8 },
        { "bridge", 16 },
        { "build", 8 },
        { "drop", 48 },
        { "verse", 32 },
        { "outro", 32 },
    };

    std::vector<SongSegment> segments;
    int start = 0;
    for (const auto& [label, length] : sections)
    {
        const float energy = 0.2f + 0.05f * (float) (segments.size() % 15);
        segments.push_back ({ label, start, start + length, energy, (int) segments.size() });
        start += length;
    }
    return segments;
}

void generateLongSong (benchmark::State& state)
{
    const auto segments = longSong();
    const auto style = kFeelProfiles[(size_t) state.range (0)].style;
    const EngineControls controls;
    const MusicalContext context { true, 256.0, true, 4, 4 };

    for (auto _ : state)
    {
        auto arrangement = DrumPatternEngine::generate (segments, style, controls, context);
        benchmark::DoNotOptimize (arrangement);
    }

    state.SetLabel (style.toStdString());
    // Time per bar, and its share of the target (below 1 meets it).
    state.counters["per_bar"] = benchmark::Counter ((double) kSongBars, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["of_target"] = benchmark::Counter ((double) kSongBars * kTargetSecondsPerBar,
                                                      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK (generateLongSong)->DenseRange (0, (int) kFeelProfiles.size() - 1)->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
