#include "PatternTestSupport.h"
#include "patterns/SongGroove.h"

#include <cmath>

namespace
{
using namespace korvane::drums;

constexpr double kRate = 44100.0;
constexpr int kBars = 8;

/** A made-up song in 4/4: the listed sounds in every bar, at sixteenth steps (a fractional
    step for a swung or triplet place). */
struct MadeUpSong
{
    std::vector<float> bassSteps; // 55 Hz notes: bass and anything kick-like
    std::vector<float> stabSteps; // short chords around 400 Hz
    double bpm = 120.0;
    int bars = kBars;
    float level = 0.3f;

    std::vector<float> samples() const
    {
        const double stepSeconds = 60.0 / bpm / 4.0;
        const auto length = (size_t) std::llround (bars * 16 * stepSeconds * kRate);
        std::vector<float> out (length, 0.0f);
        const double twoPi = 2.0 * juce::MathConstants<double>::pi;

        auto add = [&] (double start, double seconds, double decay, std::initializer_list<double> hz)
        {
            const auto first = (size_t) std::llround (start * kRate);
            for (size_t i = 0; i < (size_t) (seconds * kRate) && first + i < out.size(); ++i)
            {
                const double t = (double) i / kRate;
                const double envelope = std::min (1.0, t / 0.003) * std::exp (-t / decay);
                double sum = 0.0;
                for (const double f : hz)
                    sum += std::sin (twoPi * f * t);
                out[first + i] += (float) (level * envelope * sum / (double) hz.size());
            }
        };

        for (int bar = 0; bar < bars; ++bar)
        {
            for (const float step : bassSteps)
                add ((bar * 16 + step) * stepSeconds, 0.22, 0.08, { 55.0 });
            for (const float step : stabSteps)
                add ((bar * 16 + step) * stepSeconds, 0.12, 0.04, { 392.0, 494.0, 587.0 });
        }
        return out;
    }

    SongRhythm rhythm() const
    {
        const auto mono = samples();
        SignalSketch sketch (kRate, (juce::int64) mono.size());
        sketch.addFloat (0, mono.data(), mono.data(), (int) mono.size());
        const double barSamples = 4.0 * 60.0 / bpm * kRate;
        return SongRhythm::measure (sketch, barSamples, bars, 4, 4);
    }
};

const auto house = patterns_test::profileFor ("house");

std::vector<float> stepsOf (const std::vector<SectionGroove::Hit>& hits)
{
    std::vector<float> steps;
    for (const auto& h : hits)
        steps.push_back (std::round (h.step * 100.0f) / 100.0f);
    std::sort (steps.begin(), steps.end());
    return steps;
}

TEST (SongGroove, LaysTheKickSnareAndHatsTheSongImplies)
{
    struct Case
    {
        const char* name;
        MadeUpSong song;
        std::vector<float> kicks, snares;
        bool everyBeat, halfTime, swung;
    };

    // The stabs on 2 and 4 where the kick is the question are left out: a struck chord counts
    // for the kick as a bass note does.
    const std::vector<float> fourBeats { 0, 4, 8, 12 };
    const Case cases[] {
        { "a low end on every beat drives a kick on every beat", { fourBeats, {} }, fourBeats, { 4, 12 }, true, false, false },
        { "a syncopated bass line adds kicks on its pushes", { { 0, 6, 10 }, {} }, { 0, 6, 8, 10 }, { 4, 12 }, false, false, false },
        { "a bass on 1 and 3 keeps the kick there", { { 0, 8 }, {} }, { 0, 8 }, { 4, 12 }, false, false, false },
        { "a bass on the downbeat alone still has the bar's middle", { { 0 }, {} }, { 0, 8 }, { 4, 12 }, false, false, false },
        { "a beat too fast for 2 and 4 puts the snare once a bar", { { 0, 8 }, {}, 200.0 }, { 0, 8 }, { 8 }, false, true, false },
        { "swung eighths swing the hats", { fourBeats, { 0, 2.667f, 4, 6.667f, 8, 10.667f, 12, 14.667f } }, fourBeats, { 4, 12 }, true, false, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto groove = readSectionGroove (c.song.rhythm(), 0, kBars, house, {});
        EXPECT_TRUE (groove.sounds);
        EXPECT_EQ (stepsOf (groove.kicks), c.kicks);
        EXPECT_EQ (stepsOf (groove.snares), c.snares);
        EXPECT_EQ (groove.everyBeat, c.everyBeat);
        EXPECT_EQ (groove.halfTime, c.halfTime);
        EXPECT_EQ (groove.swung, c.swung);
    }
}

TEST (SongGroove, HatsFollowTheSongsSubdivisionAndSwing)
{
    MadeUpSong straight { { 0, 4, 8, 12 }, { 2, 6, 10, 14 } };
    MadeUpSong sixteenths { { 0, 4, 8, 12 }, { 1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15 } };
    MadeUpSong swung { { 0, 4, 8, 12 }, { 2.667f, 6.667f, 10.667f, 14.667f } };

    const auto eighths = std::vector<float> { 0, 2, 4, 6, 8, 10, 12, 14 };
    EXPECT_EQ (stepsOf (readSectionGroove (straight.rhythm(), 0, kBars, house, {}).hats), eighths);
    EXPECT_EQ (stepsOf (readSectionGroove (sixteenths.rhythm(), 0, kBars, house, {}).hats).size(), 16u);
    // A pop feel keeps its eighths over the same song.
    EXPECT_EQ (stepsOf (readSectionGroove (sixteenths.rhythm(), 0, kBars, patterns_test::profileFor ("pop"), {}).hats), eighths);
    EXPECT_EQ (stepsOf (readSectionGroove (swung.rhythm(), 0, kBars, house, {}).hats), (std::vector<float> { 0, 2.67f, 4, 6.67f, 8, 10.67f, 12, 14.67f }));
}

TEST (SongGroove, TightnessHoldsTheKickToTheBeatsAndMovementFollowsThePushes)
{
    // The bass pushes into beat 4 in five bars of eight and into beat 2 in three: a loose
    // setting follows both, a neutral one the push the song plays in most bars, a tight one
    // neither.
    MadeUpSong song { { 0, 8 }, {} };
    auto rhythm = song.rhythm();
    for (size_t bar = 0; bar < rhythm.bars.size(); ++bar)
    {
        auto& low = rhythm.bars[bar].low;
        const float loudest = *std::max_element (low.begin(), low.end());
        low[bar < 5 ? 30 : 18] = loudest;
    }

    EngineControls tight, loose;
    tight.stability = 10.0f;
    tight.creativity = 0.0f;
    loose.creativity = 10.0f;
    loose.stability = 0.0f;

    EXPECT_EQ (stepsOf (readSectionGroove (rhythm, 0, kBars, house, tight).kicks), (std::vector<float> { 0, 8 }));
    EXPECT_EQ (stepsOf (readSectionGroove (rhythm, 0, kBars, house, {}).kicks), (std::vector<float> { 0, 8, 10 }));
    EXPECT_EQ (stepsOf (readSectionGroove (rhythm, 0, kBars, house, loose).kicks), (std::vector<float> { 0, 6, 8, 10 }));
}

TEST (SongGroove, ACompoundMetreIsFeltInDottedQuarters)
{
    // 12/8 at 120 quarters a minute: four beats of three eighths, a bass on each beat.
    MadeUpSong song { { 0, 4, 8, 12 }, { 4, 12 } };
    const auto mono = song.samples();
    SignalSketch sketch (kRate, (juce::int64) mono.size());
    sketch.addFloat (0, mono.data(), mono.data(), (int) mono.size());
    const auto rhythm = SongRhythm::measure (sketch, 2.0 * kRate, kBars, 12, 8);
    ASSERT_EQ (rhythm.beatsPerBar, 4);
    EXPECT_TRUE (rhythm.compound);

    const auto groove = readSectionGroove (rhythm, 0, kBars, house, {});
    EXPECT_EQ (stepsOf (groove.snares), (std::vector<float> { 4, 12 }));
    // The hats on every eighth: three to the beat.
    EXPECT_EQ (stepsOf (groove.hats), (std::vector<float> { 0, 1.33f, 2.67f, 4, 5.33f, 6.67f, 8, 9.33f, 10.67f, 12, 13.33f, 14.67f }));
}

TEST (SongGroove, SilentBarsLoseTheirDrumsAndFillsStay)
{
    MadeUpSong song { { 0, 4, 8, 12 }, { 4, 12 } };
    auto rhythm = song.rhythm();
    for (auto& bar : { 2, 3 }) // two bars of silence
    {
        auto& heard = rhythm.bars[(size_t) bar];
        heard.level = 0.0f;
        std::fill (heard.low.begin(), heard.low.end(), 0.0f);
        std::fill (heard.mid.begin(), heard.mid.end(), 0.0f);
    }

    DrumArrangement arrangement;
    auto& bars = arrangement.bars;
    for (int i = 0; i < kBars; ++i)
    {
        GeneratedBar bar;
        bar.barIndex = i;
        bar.section = { "verse", 0, kBars, 0.6f, 0 };
        // The feel's own groove: a kick on 1 and 3, the backbeat, eighth hats and a crash.
        bar.events = patterns_test::join ({ patterns_test::run ("kick", { 0, 8 }, 100), patterns_test::run ("snare", { 4, 12 }, 100),
                                            patterns_test::run ("closed_hat", { 0, 2, 4, 6, 8, 10, 12, 14 }, 70), { patterns_test::ev ("crash", 0, 110) } });
        if (i == kBars - 1) // a fill of toms and snares to close the section
            bar.events = patterns_test::join ({ bar.events, patterns_test::run ("snare", { 13, 14, 15 }, 80), patterns_test::run ("tom_1", { 10, 11 }, 90) });
        bars.push_back (bar);
    }

    DrumPatternEngine::applySongGroove (arrangement, rhythm, "house", {});
    EXPECT_EQ (arrangement.groove, GrooveMethod::song);

    auto count = [] (const GeneratedBar& bar, const char* drum)
    { return std::count_if (bar.events.begin(), bar.events.end(), [drum] (const PatternEvent& e) { return e.drum == drum; }); };

    EXPECT_EQ (count (bars[0], "kick"), 4); // the song drives every beat
    EXPECT_EQ (count (bars[0], "crash"), 1); // the feel's cymbal stays
    EXPECT_EQ (count (bars[2], "kick") + count (bars[2], "snare") + count (bars[2], "closed_hat"), 0);
    EXPECT_EQ (count (bars[3], "kick"), 0);
    // The fill bar keeps its fill and plays the groove only up to it.
    EXPECT_EQ (count (bars[7], "tom_1"), 2);
    EXPECT_EQ (count (bars[7], "snare"), 4); // the backbeat on 4, then the fill's three
    for (const auto& e : bars[7].events)
        if (e.drum == "kick")
            EXPECT_LT (e.step, 10.0f);
}

TEST (SongGroove, IsTheSameOnEveryRunAndChangesNothingWithoutARhythm)
{
    MadeUpSong song { { 0, 6, 10 }, { 4, 12 } };
    const auto a = readSectionGroove (song.rhythm(), 0, kBars, house, {});
    const auto b = readSectionGroove (song.rhythm(), 0, kBars, house, {});
    EXPECT_EQ (stepsOf (a.kicks), stepsOf (b.kicks));
    EXPECT_EQ (stepsOf (a.hats), stepsOf (b.hats));

    DrumArrangement arrangement;
    arrangement.bars.resize (1);
    arrangement.bars[0].events = patterns_test::run ("kick", { 0, 8 }, 100);
    const auto before = arrangement.bars[0].events;
    DrumPatternEngine::applySongGroove (arrangement, SongRhythm {}, "pop", {});
    EXPECT_EQ (arrangement.bars[0].events, before);
    EXPECT_EQ (arrangement.groove, GrooveMethod::text);
}
} // namespace
