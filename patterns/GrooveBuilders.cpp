/*
 * Holds the fixed one-bar patterns for kick, snare and hats, and the helpers that write them as
 * lists of steps. kickPattern, snarePattern and hatPattern each choose a table by style, and for
 * hats by mode too, then return a copy of the row rowAt finds for the index. The helpers in the
 * detail namespace are shared with the fill tables, which use snareSteps. Each table is built on
 * the first call of its function and only read afterwards.
 */
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

namespace korvane::drums
{
namespace detail
{
    // Joins the parts in the order given, without sorting or removing duplicates, so hits on the
    // same step all survive and the result need not be in step order.
    EventRow merge (const std::vector<EventRow>& parts)
    {
        EventRow events;
        for (const auto& part : parts)
            events.insert (events.end(), part.begin(), part.end());
        return events;
    }

    EventRow hats (const std::vector<int>& steps, int velocity)
    {
        EventRow events;
        for (auto step : steps)
            events.push_back (hit (voice::closedHat, (float) step, velocity));
        return events;
    }

    EventRow everyHat (int interval, int velocity)
    {
        jassert (interval == 1 || interval == 2);
        // Interval 1 gives sixteen hits and 2 gives eight. Where assertions are compiled out, zero
        // or less becomes 1, because a stride of 0 would never reach the end of the bar.
        const auto stride = juce::jmax (1, interval);

        EventRow events;
        for (int step = 0; step < kStepsPerBar; step += stride)
            events.push_back (hit (voice::closedHat, (float) step, velocity));
        return events;
    }

    // Each hit is louder by its own step number, so a run grows towards the end of the bar: base
    // 72 on steps 8 to 11 gives 80, 81, 82, 83. The sum is not clamped here.
    EventRow snareSteps (const std::vector<int>& steps, int baseVelocity)
    {
        EventRow events;
        for (auto step : steps)
            events.push_back (hit (voice::snare, (float) step, baseVelocity + step));
        return events;
    }
} // namespace detail
} // namespace korvane::drums

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using namespace voice;

    /** Open-hat accents ring for two steps. */
    EventRow openHats (const std::vector<int>& steps, int velocity)
    {
        EventRow events;
        for (auto step : steps)
            events.push_back (hit (openHat, (float) step, velocity, 2));
        return events;
    }

    // A style without a branch of its own, such as house or techno, gets the default table. Row
    // counts differ, four by default and three for trap and acoustic, so no fixed index limit fits
    // every style.
    const EventTable& kickTableFor (const juce::String& style)
    {
        static const EventTable defaultKicks {
            { hit (kick, 0, 112, 2), hit (kick, 4, 108, 2), hit (kick, 8, 112, 2), hit (kick, 12, 108, 2) },
            { hit (kick, 0, 110, 2), hit (kick, 8, 104, 2) },
            { hit (kick, 0, 110, 2), hit (kick, 6, 92), hit (kick, 10, 98) },
            { hit (kick, 0, 106, 2), hit (kick, 8, 102, 2) },
        };
        static const EventTable trapKicks {
            { hit (kick, 0, 110, 2), hit (kick, 7, 96), hit (kick, 11, 92), hit (kick, 14, 86) },
            { hit (kick, 0, 110, 2), hit (kick, 8, 104, 2) },
            { hit (kick, 0, 110, 2), hit (kick, 6, 92), hit (kick, 10, 98) },
        };
        static const EventTable acousticKicks {
            { hit (kick, 0, 86, 2), hit (kick, 8, 80, 2) },
            { hit (kick, 0, 106, 2), hit (kick, 8, 102, 2) },
            { hit (kick, 0, 110, 2), hit (kick, 8, 104, 2) },
        };

        if (style == "trap")
            return trapKicks;
        if (style == "acoustic")
            return acousticKicks;
        return defaultKicks;
    }

    const EventTable& snareTableFor (const juce::String& style)
    {
        // The extra snares on steps 11 and 15 lie off the backbeat, so isFillLikeEvent counts
        // them: a bar with either row has a fill cost of 0.15 before any fill is added, and
        // reduceFillSize takes them out.
        static const EventTable defaultSnares {
            { hit (snare, 4, 96, 2), hit (snare, 12, 98, 2) },
            { hit (snare, 4, 94, 2), hit (snare, 11, 68), hit (snare, 12, 100, 2) },
            { hit (snare, 8, 102, 2) },
            { hit (snare, 4, 92, 2), hit (snare, 12, 104, 2), hit (snare, 15, 66) },
        };
        // Every trap row keeps its one snare on step 8, in the middle of the bar; the rows differ
        // in velocity and in the percussion added after it.
        static const EventTable trapSnares {
            { hit (snare, 8, 102, 2) },
            { hit (snare, 8, 98, 2), hit (perc1, 15, 72) },
            { hit (snare, 8, 104, 2), hit (perc2, 12, 74) },
        };
        static const EventTable acousticSnares {
            { hit (snare, 4, 72, 2), hit (snare, 12, 75, 2) },
            { hit (snare, 4, 68, 2), hit (snare, 12, 74, 2) },
            { hit (snare, 4, 74, 2), hit (snare, 12, 78, 2) },
        };

        if (style == "trap")
            return trapSnares;
        if (style == "acoustic")
            return acousticSnares;
        return defaultSnares;
    }

    // Hat rows: every-step and eighth-note rows come from everyHat, the others from hats;
    // open-hat accents follow the closed hats of their row.
    const EventTable& hatTableFor (const juce::String& style, const juce::String& mode)
    {
        // These hats are all softer than 55, so the lone one on step 14 counts as fill-like. The
        // empty row is a valid choice and gives a bar without hats.
        static const EventTable sparseHats {
            hats ({ 2, 10 }, 34),
            hats ({ 4, 12 }, 36),
            hats ({ 14 }, 33),
            EventRow {},
        };
        static const EventTable defaultHats {
            hats ({ 2, 6, 10, 14 }, 76),
            hats ({ 0, 4, 8, 12 }, 72),
            hats ({ 2, 6, 9, 14 }, 74),
            hats ({ 2, 6, 10, 13, 14 }, 70),
        };
        static const EventTable variantHats {
            everyHat (2, 75),
            merge ({ everyHat (2, 78), openHats ({ 14 }, 72) }),
            hats ({ 1, 2, 5, 6, 9, 10, 13, 14 }, 73),
        };
        static const EventTable buildHats {
            everyHat (1, 74),
            merge ({ everyHat (1, 77), openHats ({ 14 }, 74) }),
            everyHat (1, 72),
        };
        // Open accents are added to the closed hats, not swapped for them: in the first row, steps
        // 2 and 10 each hold one of both.
        static const EventTable dropHats {
            merge ({ everyHat (1, 82), openHats ({ 2, 10 }, 88) }),
            merge ({ hats ({ 0, 1, 2, 4, 6, 7, 8, 10, 12, 14, 15 }, 80), openHats ({ 2, 10 }, 90) }),
            merge ({ everyHat (1, 82), openHats ({ 2, 6, 10, 14 }, 88) }),
        };
        static const EventTable popDropHats {
            everyHat (2, 75),
            merge ({ everyHat (2, 78), openHats ({ 14 }, 72) }),
        };
        static const EventTable outroHats {
            hats ({ 2, 6, 10, 14 }, 72),
            hats ({ 0, 8 }, 70),
            hats ({ 2, 10 }, 72),
            hats ({ 6 }, 70),
        };
        static const EventTable trapHats {
            everyHat (2, 73),
            everyHat (1, 76),
            merge ({ everyHat (2, 74), hats ({ 13, 14, 15 }, 82) }), // step 14 twice, both kept
        };
        static const EventTable acousticHats {
            everyHat (2, 64),
            everyHat (2, 66),
            hats ({ 0, 4, 8, 12 }, 62),
        };

        // The order of these tests decides the table. Sparse and outro come before any style, so
        // trap in sparse mode gets sparseHats. For every other mode trap takes its own table, so a
        // trap drop does not reach dropHats.
        if (mode == "sparse")
            return sparseHats;
        if (mode == "outro")
            return outroHats;
        if (style == "trap")
            return trapHats;
        // Acoustic has its own hats only for build and drop; its verse-variant falls through to
        // variantHats. The pop test must stay ahead of the general drop test, or popDropHats could
        // not be chosen. A pop build uses buildHats.
        if (style == "acoustic" && (mode == "build" || mode == "drop"))
            return acousticHats;
        if (style == "pop" && mode == "drop")
            return popDropHats;
        if (mode == "build")
            return buildHats;
        if (mode == "drop")
            return dropHats;
        if (mode == "verse-variant")
            return variantHats;
        return defaultHats;
    }
} // namespace

// The style comes as its own argument and the profile is ignored, so the kick can follow a
// different style from the snare and hats, which read profile.style.
std::vector<PatternEvent> DrumPatternEngine::kickPattern (const DrumFeelProfile&, const juce::String& style, int index)
{
    return rowAt (kickTableFor (style), index);
}

std::vector<PatternEvent> DrumPatternEngine::snarePattern (const DrumFeelProfile& profile, int index)
{
    return rowAt (snareTableFor (profile.style), index);
}

std::vector<PatternEvent> DrumPatternEngine::hatPattern (const DrumFeelProfile& profile, const juce::String& mode, int index)
{
    return rowAt (hatTableFor (profile.style, mode), index);
}
} // namespace korvane::drums
