#include "DrumPatternEngine.h"
#include "StepHelpers.h"

namespace korvane::drums
{
namespace detail
{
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
        const auto stride = juce::jmax (1, interval);

        EventRow events;
        for (int step = 0; step < kStepsPerBar; step += stride)
            events.push_back (hit (voice::closedHat, (float) step, velocity));
        return events;
    }

    EventRow snareSteps (const std::vector<int>& steps, int baseVelocity)
    {
        EventRow events;
        for (auto step : steps)
            events.push_back (hit (voice::snare, (float) step, baseVelocity + step));
        return events;
    }
} // namespace detail
} // namespace korvane::drums
