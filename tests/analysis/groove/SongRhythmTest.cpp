#include "../sections/BlockSongs.h"
#include "analysis/groove/SongRhythm.h"
#include "engine/GenerationPipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>

using namespace korvane::drums;

namespace
{
constexpr double kRate = 44100.0;
constexpr double kBarSeconds = 2.0; // 120 BPM in 4/4
constexpr int kBars = 6;

/** A bar of 4/4 at 120 BPM with a 55 Hz bass note at each of `bassTicks` and a short chord
    around 500 Hz at each of `chordTicks` (ticks of twelve to the beat). */
std::vector<float> barsOf (std::initializer_list<int> bassTicks, std::initializer_list<int> chordTicks, float gain = 1.0f)
{
    std::vector<float> out ((size_t) (kBars * kBarSeconds * kRate), 0.0f);
    const double tickSeconds = kBarSeconds / 48.0;
    const double twoPi = 2.0 * juce::MathConstants<double>::pi;

    auto add = [&] (double start, double decay, std::initializer_list<double> hz)
    {
        const auto first = (size_t) std::llround (start * kRate);
        for (size_t i = 0; i < (size_t) (0.2 * kRate) && first + i < out.size(); ++i)
        {
            const double t = (double) i / kRate;
            double sum = 0.0;
            for (const double f : hz)
                sum += std::sin (twoPi * f * t);
            out[first + i] += gain * (float) (0.3 * std::min (1.0, t / 0.003) * std::exp (-t / decay) * sum / (double) hz.size());
        }
    };

    for (int bar = 0; bar < kBars; ++bar)
    {
        for (const int tick : bassTicks)
            add (bar * kBarSeconds + tick * tickSeconds, 0.08, { 55.0 });
        for (const int tick : chordTicks)
            add (bar * kBarSeconds + tick * tickSeconds, 0.04, { 440.0, 554.0, 659.0 });
    }
    return out;
}

SongRhythm measure (const std::vector<float>& mono, int numerator = 4, int denominator = 4)
{
    SignalSketch sketch (kRate, (juce::int64) mono.size());
    sketch.addFloat (0, mono.data(), mono.data(), (int) mono.size());
    return SongRhythm::measure (sketch, kBarSeconds * kRate, kBars, numerator, denominator);
}

/** The `count` ticks where a band of a bar rises most strongly, in tick order. */
std::vector<int> strongestTicks (const std::vector<float>& band, size_t count)
{
    std::vector<int> ticks ((size_t) band.size());
    std::iota (ticks.begin(), ticks.end(), 0);
    std::stable_sort (ticks.begin(), ticks.end(), [&] (int a, int b) { return band[(size_t) a] > band[(size_t) b]; });
    ticks.resize (count);
    std::sort (ticks.begin(), ticks.end());
    return ticks;
}
} // namespace

TEST (SongRhythm, HearsTheBassInTheLowBandAndTheChordsInTheMiddle)
{
    // The bass on 1 and the "and" of 2, the chords on 2 and 4.
    const auto rhythm = measure (barsOf ({ 0, 18 }, { 12, 36 }));
    ASSERT_EQ (rhythm.bars.size(), (size_t) kBars);
    EXPECT_EQ (rhythm.ticksPerBar(), 48);
    EXPECT_NEAR (rhythm.beatSeconds, 0.5, 1.0e-9);

    for (size_t bar = 1; bar < rhythm.bars.size(); ++bar) // the first bar has no sound before it
    {
        SCOPED_TRACE (bar);
        const auto& heard = rhythm.bars[bar];
        EXPECT_EQ (strongestTicks (heard.low, 2), (std::vector<int> { 0, 18 }));
        EXPECT_EQ (strongestTicks (heard.mid, 2), (std::vector<int> { 12, 36 }));
        EXPECT_GT (heard.level, 0.0f);
        // Each band hears its own instrument far more strongly than the other's.
        EXPECT_GT (heard.low[0], 3.0f * heard.low[12]);
        EXPECT_GT (heard.mid[12], 1.2f * heard.mid[0]);
    }
}

TEST (SongRhythm, IsTheSameAtAnyLevelAndSilentWhereTheSongIs)
{
    const auto loud = measure (barsOf ({ 0, 24 }, { 12, 36 }));
    const auto quiet = measure (barsOf ({ 0, 24 }, { 12, 36 }, 0.1f));
    const auto silent = measure (std::vector<float> ((size_t) (kBars * kBarSeconds * kRate), 0.0f));

    for (size_t bar = 0; bar < loud.bars.size(); ++bar)
        for (size_t t = 0; t < loud.bars[bar].low.size(); ++t)
        {
            EXPECT_NEAR (loud.bars[bar].low[t], quiet.bars[bar].low[t], 1.0e-3f);
            EXPECT_NEAR (loud.bars[bar].mid[t], quiet.bars[bar].mid[t], 1.0e-3f);
            EXPECT_EQ (silent.bars[bar].low[t], 0.0f);
        }
    EXPECT_EQ (silent.bars[0].level, 0.0f);
}

TEST (SongRhythm, FeelsACompoundMetreInDottedQuarters)
{
    struct Case
    {
        int numerator, denominator, beats;
        bool compound;
    };
    const Case cases[] { { 4, 4, 4, false }, { 3, 4, 3, false }, { 6, 8, 2, true }, { 12, 8, 4, true }, { 3, 8, 3, false }, { 7, 8, 7, false } };

    for (const auto& c : cases)
    {
        const auto rhythm = measure (barsOf ({ 0 }, {}), c.numerator, c.denominator);
        EXPECT_EQ (rhythm.beatsPerBar, c.beats) << c.numerator << "/" << c.denominator;
        EXPECT_EQ (rhythm.compound, c.compound) << c.numerator << "/" << c.denominator;
        EXPECT_NEAR (rhythm.beatSeconds, kBarSeconds / c.beats, 1.0e-9);
    }
}

TEST (SongRhythm, TheSongGrooveFollowsTheSongThroughTheWholeEngine)
{
    using namespace blocks;
    // A kick-like thump on every beat over a chord, four bars of silence, then again with hats.
    const std::vector<Block> song { { 8, kick | chords }, { 4, 0 }, { 8, kick | chords | hats } };
    fixtures::TempFolder folder;
    const auto file = folder.file ("song.wav");
    ASSERT_TRUE (writeSong (file, song));

    GenerationRequest request;
    EXPECT_EQ (request.groove, GrooveMethod::text);
    request.wavFile = file;
    request.style = "pop";
    request.hostContext = oneSecondBars();

    auto text = GenerationPipeline::analyse (request);
    GenerationPipeline::generate (text, request);
    EXPECT_TRUE (text.analysis.rhythm.bars.empty()); // the text groove does not listen for it
    EXPECT_EQ (text.arrangement.groove, GrooveMethod::text);

    request.groove = GrooveMethod::song;
    auto followed = GenerationPipeline::analyse (request);
    GenerationPipeline::generate (followed, request);
    EXPECT_EQ (followed.arrangement.groove, GrooveMethod::song);
    ASSERT_EQ (followed.arrangement.bars.size(), (size_t) barsOf (song));

    auto count = [] (const GeneratedBar& bar, const juce::String& drum)
    { return std::count_if (bar.events.begin(), bar.events.end(), [&] (const PatternEvent& e) { return e.drum == drum; }); };

    for (const auto& bar : followed.arrangement.bars)
    {
        SCOPED_TRACE ("bar " + std::to_string (bar.barIndex));
        const bool silent = bar.barIndex >= 8 && bar.barIndex < 12;
        if (silent)
        {
            EXPECT_EQ (count (bar, voice::kick) + count (bar, voice::snare), 0);
            continue;
        }
        // The thump drives every beat; at 240 BPM the backbeat falls once a bar, in its middle.
        if (bar.barIndex % 4 != 3) // a phrase's last bar may carry a fill instead
        {
            EXPECT_EQ (count (bar, voice::kick), 4);
            EXPECT_EQ (count (bar, voice::snare), 1);
        }
    }
}
