/*
 * Supplies the short runs of hits that fill a bar, and tells fill hits apart from the groove
 * beneath them. fillEvents picks a row by section label, next section and index, and returns it as
 * a copy. isFillLikeEvent and isCoreGrooveEvent judge single hits by voice and position; for a
 * snare they are exact opposites, and a kick is never fill-like. fillCostForEvents and
 * reduceFillSize both rest on isFillLikeEvent, so changing that test moves the cost of a bar and
 * what a reduction removes together.
 */
#include "../analysis/EngineMath.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using namespace voice;

    // The build and hat rolls accelerate into the drop: eighths, then sixteenths, then half steps.
    const std::vector<float> kRollSteps { 8.0f, 10.0f, 12.0f, 13.0f, 14.0f, 14.5f, 15.0f, 15.5f };

    // Velocity i belongs to kRollSteps[i], so the list must hold exactly eight values; the loop
    // runs over the steps and trusts the list to be as long.
    EventRow roll (const juce::String& drum, const std::vector<int>& velocities)
    {
        jassert (velocities.size() == kRollSteps.size());
        EventRow events;
        for (size_t i = 0; i < kRollSteps.size(); ++i)
            events.push_back (hit (drum, kRollSteps[i], velocities[i]));
        return events;
    }

    const EventTable& breakFills()
    {
        static const EventTable table {
            { hit (snare, 15, 86) },
            { hit (snare, 14, 78), hit (snare, 15, 90) },
            { hit (snare, 14.5f, 76), hit (snare, 15, 88) },
            { hit (snare, 14, 74), hit (snare, 14.5f, 82), hit (snare, 15, 92) },
        };
        return table;
    }

    const EventTable& introFills()
    {
        static const EventTable table {
            { hit (closedHat, 14, 33) },
            { hit (perc2, 15, 30) },
            { hit (closedHat, 12, 32), hit (closedHat, 14, 38) },
            EventRow {},
        };
        return table;
    }

    // snareSteps adds the step to the base velocity, so the first row rises 84, 85, 86, 87. Row
    // order matters, because fillEvents limits some bars to the first two rows.
    const EventTable& generalFills()
    {
        static const EventTable table {
            snareSteps ({ 8, 9, 10, 11 }, 76),
            { hit (tom1, 8, 82), hit (tom2, 10, 90), hit (perc1, 11, 86) },
            snareSteps ({ 8, 9, 10, 11 }, 72),
            { hit (tom1, 9, 88), hit (tom2, 10, 94), hit (snare, 11, 104) },
        };
        return table;
    }

    const EventTable& buildRolls()
    {
        static const EventTable table {
            roll (snare, { 76, 82, 89, 94, 101, 106, 111, 115 }),
            roll (tom2, { 76, 82, 89, 94, 101, 106, 111, 115 }),
        };
        return table;
    }

    const EventRow& hatRoll()
    {
        static const EventRow row = roll (closedHat, { 74, 78, 84, 88, 94, 99, 106, 111 });
        return row;
    }

    /** The step rounded to the nearest half step, in half steps (4.2 -> 8, 4.3 -> 9). */
    int halfSteps (float step)
    {
        const float doubled = step * 2.0f;
        return roundHalfAway (doubled);
    }

    // Half steps 8, 16 and 24 are steps 4, 8 and 12. Rounding forgives small timing shifts: 4.2
    // still counts as step 4, while 4.3 becomes half step 9 and does not.
    bool isBackbeatSnareStep (float step)
    {
        const auto half = halfSteps (step);
        return half == 8 || half == 16 || half == 24;
    }
} // namespace

// The current section is compared as given and only nextSection is normalized here, so callers
// pass section already in its normalized spelling.
std::vector<PatternEvent> DrumPatternEngine::fillEvents (const juce::String& section,
                                                         int index,
                                                         const juce::String& nextSection,
                                                         const DrumFeelProfile& profile)
{
    const auto next = normalizeSection (nextSection);

    if (section == "break")
        return rowAt (breakFills(), index);
    if (section == "intro")
        return rowAt (introFills(), index);

    if (section == "build" && next == "drop")
    {
        if (profile.fillCharacter == "hat-roll")
            return hatRoll();
        return rowAt (buildRolls(), index);
    }

    // Only the first two rows suit a bar that must land on a drop or keep a build moving.
    const auto& general = generalFills();
    const int rows = (section == "build" || next == "drop") ? 2 : (int) general.size();
    return general[wrapIndex (index, rows)];
}

bool DrumPatternEngine::isFillLikeEvent (const PatternEvent& event)
{
    const auto drum = event.drum.toLowerCase();
    const auto step = event.step;

    if (drum == tom1 || drum == tom2 || drum == perc1 || drum == perc2)
        return step >= 8.0f;
    if (drum == snare)
        return ! isBackbeatSnareStep (step);
    // Only soft, late hats count: one on step 14 at velocity 33 is fill-like, one at 76 is part of
    // the groove.
    if (drum == closedHat)
        return step >= 14.0f && event.velocity < 55;
    return false;
}

bool DrumPatternEngine::isCoreGrooveEvent (const PatternEvent& event)
{
    const auto drum = event.drum.toLowerCase();

    if (drum == kick)
    {
        // Rounding can carry a late kick out of the bar: 15.8 gives half step 32 and is refused,
        // 15.7 gives 31 and counts.
        const auto half = halfSteps (event.step);
        return half >= 0 && half < 2 * kStepsPerBar;
    }
    if (drum == snare)
        return isBackbeatSnareStep (event.step);
    return false;
}

// The cost rises in fixed levels with the number of fill-like hits. A snare run on steps 8 to 11
// costs 0.35: step 8 is a backbeat and is skipped, which leaves three hits, none of them at step
// 13 or later.
float DrumPatternEngine::fillCostForEvents (const std::vector<PatternEvent>& events)
{
    int count = 0;
    bool late = false;
    bool tom = false;

    for (const auto& event : events)
    {
        if (! isFillLikeEvent (event))
            continue;

        ++count;
        late = late || event.step >= 13.0f;
        tom = tom || event.drum.toLowerCase().startsWith ("tom");
    }

    if (count == 0)
        return 0.0f;
    if (count == 1)
        return 0.15f;
    if (count == 2)
        return tom ? 0.35f : 0.15f;
    if (count <= 4)
        return late ? 0.6f : 0.35f;
    return 1.0f;
}

void DrumPatternEngine::reduceFillSize (std::vector<PatternEvent>& events, float threshold, bool keepPickup)
{
    const auto first = std::find_if (events.begin(), events.end(), isFillLikeEvent);
    if (first == events.end())
        return;

    // Copied before the erase, which moves elements and would leave the iterator useless. The hit
    // taken is the first in vector order, not the earliest step. A tom on step 8 at velocity 82
    // becomes a tom on step 14 at 48.
    const PatternEvent pickup { first->drum,
                                juce::jlimit (14.0f, 15.5f, first->step),
                                1,
                                juce::jlimit (28, 48, first->velocity) };

    events.erase (std::remove_if (events.begin(), events.end(), isFillLikeEvent), events.end());

    // The pickup goes to the end of the vector whatever its step, so the events may no longer be
    // in step order.
    if (keepPickup && threshold < 0.85f)
        events.push_back (pickup);
}
} // namespace korvane::drums
