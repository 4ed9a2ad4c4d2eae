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
        /** A place in a bar is struck when the low end or the attacks rise there at least this
            share as strongly as at the bar's strongest place, and by at least the least rise:
            a level at least this many nepers up (after compression), well above the flicker of
            a steady chord or of two tones beating. */
        float struckShare = 0.6f;
        float leastRise = 1.5f;
        /** A beat or an eighth beyond the downbeat and the middle beat gets a kick when it is
            struck in at least this share of the section's sounding bars: the song plays there
            in most of its bars, as a bass line's accents do. Across the tuning half, a kick
            there was the song's own drummer's in over 40% of such places and in under 30% of
            the others, and a hit that right that often adds to the F-measure. MOVEMENT lowers
            it, TIGHTNESS raises it, by up to this much. */
        float kickBarShare = 0.6f;
        float kickBarSharePerControl = 0.3f;
        /** A section shorter than this is read over the bars around it too: energy sections
            of a bar or two would otherwise change the groove bar by bar. */
        int leastReadingBars = 8;
        /** Fills close phrases of this many bars from the song's first bar, as a drummer's do. */
        int fillPhraseBars = 4;
        /** Beats shorter than this (above 190 a minute) put the backbeat once a bar, on its
            middle beat: no drummer plays 2 and 4 that fast, the song's drummers play half time. */
        double halfTimeBeatSeconds = 60.0 / 190.0;
        /** Between the beats the song plays at all when something starts there at least this
            share as strongly as on the beats; else the hats keep to plain eighths. */
        float betweenShare = 0.25f;
        /** The off-beats are swung when the places two thirds through the beat start at least
            this many times as strongly as those half-way. */
        float swingRatio = 1.3f;
        /** The song moves in sixteenths when they start at least this share as strongly as its
            off-beat eighths. */
        float sixteenthShare = 0.6f;
        /** Only the busier feels (club, house, trap, techno and big room, not pop or the organic
            kit) play sixteenths on the hats where the song moves in them; the others keep eighths. */
        float sixteenthHatsDensity = 0.7f;
    };

    constexpr SongGrooveSettings kSongGroove;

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
    const float loud = percentileOfSorted (sorted, kSongGroove.loudPercentile);
    const float floor = loud * kSongGroove.soundingShare;

    for (size_t bar = 0; bar < levels.size(); ++bar)
        sounding[bar] = loud > 0.0f && levels[bar] >= floor;
    return sounding;
}

SectionGroove readSectionGroove (const SongRhythm& rhythm, int startBar, int endBar, const DrumFeelProfile& profile, const EngineControls& controls)
{
    return readSectionGroove (rhythm, soundingBars (rhythm), startBar, endBar, profile, controls);
}

SectionGroove readSectionGroove (const SongRhythm& rhythm, const std::vector<bool>& sounding, int startBar, int endBar, const DrumFeelProfile& profile, const EngineControls& controls)
{
    SectionGroove groove;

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

    // The kick: on the downbeat and the bar's middle beat, where drummers put it whatever the
    // song, and on the beats and eighths the song strikes in most of the section's bars.
    const float push = controlUnit (controls.creativity) - controlUnit (controls.stability);
    const float barShare = kSongGroove.kickBarShare - kSongGroove.kickBarSharePerControl * push;
    const int eighth = compound ? perBeat / 3 : perBeat / 2;
    int heardBars = 0;
    std::vector<int> struck ((size_t) ticks, 0);

    for (int bar = std::max (0, startBar); bar < std::min (endBar, (int) sounding.size()); ++bar)
    {
        if (! sounding[(size_t) bar])
            continue;
        ++heardBars;
        const auto& heard = rhythm.bars[(size_t) bar];
        const float lowPeak = largestOf (heard.low.data(), heard.low.size(), 0.0f, [] (float v) { return v; });
        const float attackPeak = largestOf (heard.attack.data(), heard.attack.size(), 0.0f, [] (float v) { return v; });

        for (int tick = 0; tick < ticks; tick += eighth)
        {
            auto strikes = [] (float rise, float peak) { return rise >= kSongGroove.leastRise && rise >= kSongGroove.struckShare * peak; };
            const bool byLow = strikes (heard.low[(size_t) tick], lowPeak);
            const bool byAttack = strikes (heard.attack[(size_t) tick], attackPeak);
            struck[(size_t) tick] += byLow || byAttack ? 1 : 0;
        }
    }

    for (int tick = 0; tick < ticks; tick += eighth)
    {
        const bool onBeat = tick % perBeat == 0;
        const bool bedrock = tick == 0 || (beats % 2 == 0 && tick == beats / 2 * perBeat);
        const float share = (float) struck[(size_t) tick] / (float) std::max (heardBars, 1);

        if (bedrock || share >= barShare)
            groove.kicks.push_back ({ stepOf (tick, ticks), tick == 0 ? kDownbeatKick : (onBeat ? kBeatKick : kSyncopatedKick) });
    }

    groove.everyBeat = true;
    for (int beat = 0; beat < beats; ++beat)
        groove.everyBeat = groove.everyBeat && std::any_of (groove.kicks.begin(), groove.kicks.end(), [&] (const SectionGroove::Hit& h)
                                                            { return std::abs (h.step - stepOf (beat * perBeat, ticks)) < 0.01f; });

    // The snare on the backbeat, or once in the middle of the bar where the beat is too fast for it.
    groove.halfTime = beats == 4 && rhythm.beatSeconds < kSongGroove.halfTimeBeatSeconds;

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
    const float between = kSongGroove.betweenShare * onBeats;
    groove.swung = compound || (swung >= between && swung >= kSongGroove.swingRatio * straight);
    groove.sixteenths = ! groove.swung && sixteenths >= between && sixteenths >= kSongGroove.sixteenthShare * straight;

    for (int beat = 0; beat < beats; ++beat)
    {
        groove.hats.push_back ({ stepOf (beat * perBeat, ticks), kHatOnBeat });

        if (compound)
            for (const int part : { 1, 2 })
                groove.hats.push_back ({ stepOf (beat * perBeat + part * perBeat / 3, ticks), kHatBetween });
        else if (groove.swung)
            groove.hats.push_back ({ stepOf (beat * perBeat + 2 * perBeat / 3, ticks), kHatBetween });
        else if (groove.sixteenths && profile.grooveDensity >= kSongGroove.sixteenthHatsDensity)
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
        // One section at a time: the bars that share its start. A short section is read over
        // the bars around it as well, so that a bar or two of its own does not decide alone.
        auto end = first;
        while (end < bars.size() && bars[end].section.startBar == bars[first].section.startBar)
            ++end;

        const int startBar = bars[first].barIndex;
        const int endBar = bars[end - 1].barIndex + 1;
        const int widen = std::max (0, kSongGroove.leastReadingBars - (endBar - startBar));
        const int readFrom = std::max (0, startBar - widen / 2);
        const auto groove = readSectionGroove (rhythm, sounding, readFrom, std::max (endBar, readFrom + kSongGroove.leastReadingBars), profile, controls);

        for (auto i = first; i < end; ++i)
        {
            auto& bar = bars[i];
            auto& events = bar.events;

            // A fill closes a phrase of the song's own bars; the feel's other fills and rises
            // would play against the backbeat the song keeps.
            const bool phraseEnd = wrapIndex (bar.barIndex, kSongGroove.fillPhraseBars) == (size_t) kSongGroove.fillPhraseBars - 1;
            const bool fill = phraseEnd && fillCostForEvents (events) >= 0.35f;

            // The feel's kick, backbeat and time-keeping hats give way to the song's; a fill that
            // closes a phrase, the cymbals and the percussion stay.
            events.erase (std::remove_if (events.begin(), events.end(), [fill] (const PatternEvent& e)
                                          {
                                              const bool fillHit = fill && isFillLikeEvent (e);
                                              const bool tom = e.drum == voice::tom1 || e.drum == voice::tom2;
                                              return e.drum == voice::kick || ((e.drum == voice::snare || e.drum == voice::closedHat || tom) && ! fillHit);
                                          }),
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
