/*
 * Edits the events of finished bars in place around section changes and fills: it strips or thins
 * fills, clears time-keeping before a drop, restores the beat after a break and spaces out
 * crashes. Passes that depend on a neighbour find it by bar index and then compare section bounds
 * and labels. The fill budget and the crash spacing carry running state from bar to bar, so they
 * need the list in song order.
 */
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using namespace voice;

    /** The bar whose barIndex is offset away from this one's, or null. The arrangement keeps
        bar i at position i, so the neighbour in the list is checked first. */
    const GeneratedBar* barAt (const std::vector<GeneratedBar>& bars, size_t position, int offset)
    {
        const int wanted = bars[position].barIndex + offset;
        // Signed arithmetic lets position 0 with offset -1 become -1 and fail the range test
        // instead of wrapping. When the guess misses, the whole list is searched.
        const auto guess = (std::ptrdiff_t) position + offset;
        if (guess >= 0 && guess < (std::ptrdiff_t) bars.size() && bars[(size_t) guess].barIndex == wanted)
            return &bars[(size_t) guess];

        for (const auto& bar : bars)
            if (bar.barIndex == wanted)
                return &bar;
        return nullptr;
    }

    bool startsSegment (const GeneratedBar& bar)
    {
        return bar.barIndex == bar.section.startBar;
    }

    bool endsSegment (const GeneratedBar& bar)
    {
        // endBar is exclusive: a section from 8 to 16 ends with bar 15.
        return bar.barIndex == bar.section.endBar - 1;
    }

    bool hasVoice (const GeneratedBar& bar, const juce::String& drum)
    {
        return std::any_of (bar.events.begin(), bar.events.end(), [&] (const PatternEvent& e)
                            { return e.drum == drum; });
    }

    template <typename Predicate>
    void removeEvents (GeneratedBar& bar, Predicate shouldGo)
    {
        bar.events.erase (std::remove_if (bar.events.begin(), bar.events.end(), shouldGo), bar.events.end());
    }
} // namespace

void DrumPatternEngine::applyTransitionCleanup (std::vector<GeneratedBar>& bars)
{
    for (size_t i = 0; i < bars.size(); ++i)
    {
        const auto* next = barAt (bars, i, 1);
        if (next == nullptr || ! startsSegment (*next))
            continue;

        const auto& label = next->section.label;
        if (label != "break" && label != "outro")
            continue;

        // A quiet section is entered cleanly: at most one snare leads into it.
        auto& bar = bars[i];
        // Stripping comes before adding, so the lead-in snare is not itself put to the fill test.
        removeEvents (bar, isFillLikeEvent);
        // Variants with an even index get the soft lead-in on step 14; those with an odd index get
        // none added.
        if (variantIndex (bar.variant) % 2 == 0)
            bar.events.push_back (hit (snare, 14, 68));
    }
}

void DrumPatternEngine::applyFillBudget (std::vector<GeneratedBar>& bars)
{
    float load = 0.0f;
    // Far enough back that the first heavy fill is never taken for a close follower of another.
    int lastHeavyFill = -1000;

    for (auto& bar : bars)
    {
        // The load of earlier fills fades by 0.12 a bar.
        const float faded = load - 0.12f;
        // The floor at zero stops long quiet stretches from saving up credit. A load of 0.8
        // carries 0.68 into the next bar and 0.56 into the one after.
        const float carried = juce::jmax (faded, 0.0f);
        const float cost = fillCostForEvents (bar.events);

        // A bar without fill material has nothing to reduce and costs nothing.
        if (! bar.phrase.phraseEnd)
        {
            if (cost > 0.0f)
                reduceFillSize (bar.events, carried, false); // leaves nothing fill-like
            load = carried;
            continue;
        }

        bool reduced = cost > 0.0f;
        if (! endsSegment (bar) && bar.phrase.phraseIndex % 2 != 0)
        {
            // Odd phrases inside a section only hint at their fill.
            if (cost >= 0.35f)
                reduceFillSize (bar.events, carried, true);
            else if (carried >= 0.75f)
                reduceFillSize (bar.events, carried, cost < 1.0f);
            else
                reduced = false;
        }
        else if (carried >= 0.75f || (cost >= 0.6f && bar.barIndex - lastHeavyFill <= 3))
        {
            // Reached by even phrases and by the last bar of a section. After a heavy fill in bar
            // 7, one costing 0.6 in bar 10 is cut, as 10 - 7 is 3; in bar 11 it passes if the
            // carried load is below 0.75.
            reduceFillSize (bar.events, carried, cost < 1.0f);
        }
        else
        {
            reduced = false;
        }

        // Reducing changes the events, so their cost is measured again; what remains, not what was
        // planned, decides whether this counts as a heavy fill and what later bars carry.
        const float remaining = reduced ? fillCostForEvents (bar.events) : cost;
        if (remaining >= 0.6f)
            lastHeavyFill = bar.barIndex;
        load = remaining + carried;

        // A build that has spent no fill still gets one snare into what follows.
        if (endsSegment (bar) && load < 0.35f && bar.section.label == "build")
            bar.events.push_back (hit (snare, 15, 74));
    }
}

void DrumPatternEngine::applyBuildDropOut (std::vector<GeneratedBar>& bars)
{
    for (size_t i = 0; i < bars.size(); ++i)
    {
        auto& bar = bars[i];
        if (bar.section.label != "build" || ! endsSegment (bar))
            continue;

        const auto* next = barAt (bars, i, 1);
        if (next == nullptr || next->section.label != "drop")
            continue;

        // The drop must be clearly louder to earn the gap: from 0.6 to 0.9 the rise of 0.3 passes,
        // from 0.7 to 0.9 it does not.
        const float rise = next->section.energy - bar.section.energy;
        if (rise < 0.24f)
            continue;

        // Kick, hats and ride fall silent from step 8, the second half of the bar, while other
        // voices stay. The snare added afterwards on step 15 leads into the drop.
        removeEvents (bar, [] (const PatternEvent& event)
                      {
                          const auto drum = event.drum.toLowerCase();
                          const bool timeKeeper = drum == kick || drum == closedHat || drum == openHat || drum == ride;
                          return timeKeeper && event.step >= 8.0f; });
        bar.events.push_back (hit (snare, 15, 84));
    }
}

void DrumPatternEngine::applyDropReEntry (std::vector<GeneratedBar>& bars)
{
    for (size_t i = 0; i < bars.size(); ++i)
    {
        auto& bar = bars[i];
        if (! startsSegment (bar) || ! (bar.section.label == "drop" || bar.section.energy >= 0.72f))
            continue;

        const auto* previous = barAt (bars, i, -1);
        if (previous == nullptr || previous->section.label != "break")
            continue;

        // A kick slightly off the grid still counts as the downbeat: step 0.1 does, step 0.2 does
        // not, so no second kick is stacked on the first.
        const bool hasDownbeatKick = std::any_of (bar.events.begin(), bar.events.end(), [] (const PatternEvent& event)
                                                  { return event.drum == kick && event.step < 0.15f; });
        if (! hasDownbeatKick)
            bar.events.push_back (hit (kick, 0, 112, 2));

        // One snare, hat or ride is enough to leave the bar's own rhythm alone. Without any, it
        // gets a backbeat on steps 4 and 12 with hats halfway between the beats.
        if (! (hasVoice (bar, snare) || hasVoice (bar, closedHat) || hasVoice (bar, openHat) || hasVoice (bar, ride)))
        {
            bar.events.push_back (hit (snare, 4, 96, 2));
            bar.events.push_back (hit (snare, 12, 98, 2));
            for (auto& hat : hats ({ 2, 6, 10, 14 }, 76))
                bar.events.push_back (hat);
        }
    }
}

void DrumPatternEngine::applyCrashSpacing (std::vector<GeneratedBar>& bars)
{
    // Starts high so that the first crash is not refused for spacing.
    int barsSinceCrash = 1000;

    for (auto& bar : bars)
    {
        // Counted before the test and for bars without a crash too. After a crash in bar 0, bar 7
        // sees 7 and is too soon, while bar 8 sees 8 and may pass.
        ++barsSinceCrash;
        if (! hasVoice (bar, crash))
            continue;

        const auto& label = bar.section.label;
        const float energy = bar.section.energy;
        const bool start = startsSegment (bar);

        // A strong drop keeps its crash however recent the last one was, and still restarts the
        // count.
        const bool strongDrop = start && label == "drop" && energy >= 0.72f;
        const bool spaced = barsSinceCrash > 7
                            && ((start && (label == "drop" || label == "build" || label == "outro"))
                                || (! start && bar.phrase.phraseStart && label == "drop" && energy >= 0.86f));

        if (strongDrop || spaced)
        {
            // The crash takes the downbeat; a hat on the same spot would only blur it.
            removeEvents (bar, [] (const PatternEvent& event)
                          { return event.drum == closedHat && std::abs (event.step) < 0.05f; });
            barsSinceCrash = 0;
            continue;
        }

        // A refused crash does not reset the count, so it cannot delay the next one. The start of
        // a drop gets an open hat on the downbeat in its place.
        removeEvents (bar, [] (const PatternEvent& event)
                      { return event.drum == crash; });
        if (start && label == "drop")
            bar.events.push_back (hit (openHat, 0, 84, 2));
    }
}
} // namespace korvane::drums
