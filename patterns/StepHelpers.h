#pragma once

#include "DrumPatternModel.h"

#include <iterator>
#include <vector>

// The small event-list builders the pattern tables are written with. They are
// private to the pattern engine's sources: callers outside patterns/ get whole
// bars from DrumPatternEngine instead.
namespace korvane::drums::detail
{
using EventRow = std::vector<PatternEvent>;
using EventTable = std::vector<EventRow>;

/** One event, written in the order the tables read: voice, step, velocity, length. */
inline PatternEvent hit (const juce::String& drum, float step, int velocity, int length = 1)
{
    return { drum, step, length, velocity };
}

/** All events of the first list, then all of the second, and so on; nothing sorted or removed. */
EventRow merge (const std::vector<EventRow>& parts);

/** One closed hat per listed step, in list order, length 1. */
EventRow hats (const std::vector<int>& steps, int velocity);

/** A closed hat on every step (interval 1) or every second step (interval 2). */
EventRow everyHat (int interval, int velocity);

/** One snare per listed step whose velocity is base + step, so a run rises in loudness. */
EventRow snareSteps (const std::vector<int>& steps, int baseVelocity);

/** index modulo size; a negative index wraps round instead of reading outside a table. */
inline size_t wrapIndex (int index, int size)
{
    jassert (size > 0);
    return (size_t) (((index % size) + size) % size);
}

/** table[index modulo table size]. */
template <typename Table>
const auto& rowAt (const Table& table, int index)
{
    return table[wrapIndex (index, (int) std::size (table))];
}
} // namespace korvane::drums::detail
