#include "SongGroove.h"

#include "../analysis/EngineMath.h"
#include "BarFinishing.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    using namespace detail;

    /** Every threshold of the song groove, with its reason. Chosen on the tuning half of the
        grooves development set (bench/groove_bench.cpp), whose songs' own drummers they follow. */
    struct SongGrooveSettings
    {
        /** A bar sounds when its power is at least this share of the song's loud bars' (the
            90th percentile): -30 dB, far below a quiet verse, above a reverb's tail. */
        float soundingShare = 0.001f;
        float loudPercentile = 0.9f;
        /** The low end drives every beat when its weakest beat starts at least this share as
            strongly as its strongest one: a bass or kick-like sound on each beat. */
        float everyBeatShare = 0.55f;
        /** An off-beat eighth gets a kick when the low end starts there at least this share as
            strongly as on its strongest beat and more strongly than on the beat after it: the
            bass line pushes ahead of the beat. MOVEMENT lowers it, TIGHTNESS raises it. */
        float syncopationShare = 0.9f;
        float syncopationPerControl = 0.3f;
        /** Beats shorter than this (above 190 a minute) put the backbeat once a bar, on its
            middle beat: no drummer plays 2 and 4 that fast, the song's drummers play half time. */
        double halfTimeBeatSeconds = 60.0 / 190.0;
        /** Between the beats the song plays at all when something starts there at least this
            share as strongly as on the beats; else the hats keep to plain eighths. */
        float betweenShare = 0.25f;
        /** The off-beats are swung when the places two thirds through the beat start at least
            this many times as strongly as those half-way. */
        float swingRatio = 1.3f;
        /** The hats play sixteenths when the song's sixteenths start at least this share as
            strongly as its off-beat eighths. */
        float sixteenthShare = 0.6f;
    };

    constexpr SongGrooveSettings kSettings;

    // Velocities of the song groove's hits before the feel's accent scales them.
    constexpr int kDownbeatKick = 104;
    constexpr int kBeatKick = 96;
    constexpr int kSyncopatedKick = 88;
    constexpr int kBackbeatSnare = 100;
    constexpr int kHatOnBeat = 78;
    constexpr int kHatBetween = 58;

    /** The mean of a band over the sounding bars of a section, tick by tick. */
    std::vector<float> meanProfile (const SongRhythm& rhythm, const std::vector<bool>& sounding, int startBar, int endBar, bool low)
    {
        std::vector<float> mean ((size_t) rhythm.ticksPerBar(), 0.0f);
        int count = 0;

        for (int bar = std::max (0, startBar); bar < std::min (endBar, (int) rhythm.bars.size()); ++bar)
        {
            if (! sounding[(size_t) bar])
                continue;
            const auto& heard = low ? rhythm.bars[(size_t) bar].low : rhythm.bars[(size_t) bar].mid;
            for (size_t t = 0; t < mean.size(); ++t)
                mean[t] += heard[t];
            ++count;
        }

        if (count > 0)
            for (auto& v : mean)
                v /= (float) count;
        return mean;
    }

    /** The bar's steps of a tick: sixteen steps a bar whatever its metre. */
    float stepOf (int tick, int ticksPerBar)
    {
        const float scaled = (float) tick * (float) kStepsPerBar;
        return scaled / (float) ticksPerBar;
    }

    /** The beats of the backbeat in a bar of `beats` beats: every other beat from the second
        (2 and 4 in four), the middle one of three. */
    std::vector<int> backbeats (int beats)
    {
        if (beats % 2 != 0)
            return { beats / 2 };
        std::vector<int> list;
        for (int beat = 1; beat < beats; beat += 2)
            list.push_back (beat);
        return list;
    }
} // namespace

std::vector<bool> soundingBars (const SongRhythm& rhythm)
{
    std::vector<float> levels;
    for (const auto& bar : rhythm.bars)
        levels.push_back (bar.level);

    std::vector<bool> sounding (levels.size(), false);
    if (levels.empty())
        return sounding;

    auto sorted = levels;
    std::sort (sorted.begin(), sorted.end());
    const float loud = percentileOfSorted (sorted, kSettings.loudPercentile);
    const float floor = loud * kSettings.soundingShare;

    for (size_t bar = 0; bar < levels.size(); ++bar)
        sounding[bar] = loud > 0.0f && levels[bar] >= floor;
    return sounding;
}

SectionGroove readSectionGroove (const SongRhythm& rhythm, int startBar, int endBar, const EngineControls& controls)
{
    SectionGroove groove;
    const auto sounding = soundingBars (rhythm);

    for (int bar = std::max (0, startBar); bar < std::min (endBar, (int) sounding.size()); ++bar)
        groove.sounds = groove.sounds || sounding[(size_t) bar];

    if (! groove.sounds)
        return groove;

    const int beats = rhythm.beatsPerBar;
    const bool compound = rhythm.compound;
    const int ticks = rhythm.ticksPerBar();
    constexpr int perBeat = SongRhythm::kTicksPerBeat;
    const auto low = meanProfile (rhythm, sounding, startBar, endBar, true);
    const auto mid = meanProfile (rhythm, sounding, startBar, endBar, false);

    std::vector<float> both (low.size());
    for (size_t t = 0; t < both.size(); ++t)
        both[t] = low[t] + mid[t];

    auto at = [&] (const std::vector<float>& profile, int beat, int tick) { return profile[(size_t) ((beat * perBeat + tick) % ticks)]; };

    // The kick: on the downbeat and the bar's middle beat, on every beat where the low end
    // drives every beat, and on the off-beats where the bass line pushes ahead of the beat.
    float strongest = 0.0f, weakest = 1.0e9f;
    for (int beat = 0; beat < beats; ++beat)
    {
        strongest = std::max (strongest, at (low, beat, 0));
        weakest = std::min (weakest, at (low, beat, 0));
    }

    groove.everyBeat = strongest > 0.0f && weakest >= kSettings.everyBeatShare * strongest;
    const float push = controlUnit (controls.creativity) - controlUnit (controls.stability);
    const float syncopation = kSettings.syncopationShare - kSettings.syncopationPerControl * push;

    for (int beat = 0; beat < beats; ++beat)
    {
        const bool middle = beats % 2 == 0 && beat == beats / 2;
        if (beat == 0 || middle || groove.everyBeat)
            groove.kicks.push_back ({ stepOf (beat * perBeat, ticks), beat == 0 ? kDownbeatKick : kBeatKick });

        const float offBeat = at (low, beat, perBeat / 2);
        const float next = at (low, beat + 1, 0);
        if (! groove.everyBeat && strongest > 0.0f && offBeat >= syncopation * strongest && offBeat > next)
            groove.kicks.push_back ({ stepOf (beat * perBeat + perBeat / 2, ticks), kSyncopatedKick });
    }

    // The snare on the backbeat, or once in the middle of the bar where the beat is too fast for it.
    groove.halfTime = beats == 4 && rhythm.beatSeconds < kSettings.halfTimeBeatSeconds;

    if (groove.halfTime)
        groove.snares.push_back ({ stepOf (beats / 2 * perBeat, ticks), kBackbeatSnare });
    else
        for (const int beat : backbeats (beats))
            groove.snares.push_back ({ stepOf (beat * perBeat, ticks), kBackbeatSnare });

    // The hats in the song's subdivision and swing.
    float onBeats = 0.0f, straight = 0.0f, swung = 0.0f, sixteenths = 0.0f;
    for (int beat = 0; beat < beats; ++beat)
    {
        onBeats += at (both, beat, 0);
        straight += at (both, beat, perBeat / 2);
        swung += at (both, beat, 2 * perBeat / 3);
        sixteenths += 0.5f * (at (both, beat, perBeat / 4) + at (both, beat, 3 * perBeat / 4));
    }

    // A compound metre's eighths fall on the triplet ticks: they are its subdivision, not a swing.
    const float between = kSettings.betweenShare * onBeats;
    groove.swung = compound || (swung >= between && swung >= kSettings.swingRatio * straight);
    groove.sixteenths = ! groove.swung && sixteenths >= between && sixteenths >= kSettings.sixteenthShare * straight;

    for (int beat = 0; beat < beats; ++beat)
    {
        groove.hats.push_back ({ stepOf (beat * perBeat, ticks), kHatOnBeat });

        if (compound)
            for (const int part : { 1, 2 })
                groove.hats.push_back ({ stepOf (beat * perBeat + part * perBeat / 3, ticks), kHatBetween });
        else if (groove.swung)
            groove.hats.push_back ({ stepOf (beat * perBeat + 2 * perBeat / 3, ticks), kHatBetween });
        else if (groove.sixteenths)
            for (const int part : { 1, 2, 3 })
                groove.hats.push_back ({ stepOf (beat * perBeat + part * perBeat / 4, ticks), part == 2 ? kHatBetween + 8 : kHatBetween });
        else
            groove.hats.push_back ({ stepOf (beat * perBeat + perBeat / 2, ticks), kHatBetween });
    }

    return groove;
}

void DrumPatternEngine::applySongGroove (DrumArrangement& arrangement, const SongRhythm& rhythm, const juce::String& style, const EngineControls& controls)
{
    if (rhythm.bars.empty())
        return;

    arrangement.groove = GrooveMethod::song;
    auto& bars = arrangement.bars;
    const auto profile = feelProfileForStyle (style);
    const float accentOffset = profile.accentDepth - 0.5f;
    const float accentSpread = accentOffset * 0.18f;
    const float accentScale = 0.88f + accentSpread;
    const auto sounding = soundingBars (rhythm);

    size_t first = 0;
    while (first < bars.size())
    {
        // One section at a time: the bars that share its start.
        auto end = first;
        while (end < bars.size() && bars[end].section.startBar == bars[first].section.startBar)
            ++end;

        const auto groove = readSectionGroove (rhythm, bars[first].barIndex, bars[end - 1].barIndex + 1, controls);

        for (auto i = first; i < end; ++i)
        {
            auto& bar = bars[i];
            auto& events = bar.events;
            const bool fill = fillCostForEvents (events) >= 0.35f;

            // The feel's kick, backbeat and time-keeping hats give way to the song's; a real
            // fill, the cymbals, toms and percussion stay.
            events.erase (std::remove_if (events.begin(), events.end(), [fill] (const PatternEvent& e)
                                          { return e.drum == voice::kick || (e.drum == voice::snare && ! (fill && isFillLikeEvent (e)))
                                                   || (e.drum == voice::closedHat && ! (fill && isFillLikeEvent (e))); }),
                          events.end());

            const bool plays = bar.barIndex >= 0 && bar.barIndex < (int) sounding.size() && sounding[(size_t) bar.barIndex];
            if (! plays)
                continue;

            float fillStart = kStepsPerBar;
            if (fill)
                for (const auto& e : events)
                    if (isFillLikeEvent (e))
                        fillStart = std::min (fillStart, e.step);

            auto lay = [&] (const juce::String& drum, const std::vector<SectionGroove::Hit>& hits)
            {
                for (const auto& h : hits)
                    if (h.step < fillStart)
                        events.push_back (hit (drum, h.step, scaledVelocity (h.velocity, accentScale)));
            };

            lay (voice::kick, groove.kicks);
            lay (voice::snare, groove.snares);
            lay (voice::closedHat, groove.hats);
        }

        first = end;
    }
}
} // namespace korvane::drums
