/*
 * Shared building blocks for the pattern tests: comparison and printing for events, short builders
 * for event lists, and a feel profile lookup by style. Tests write expected events with these
 * helpers and compare whole lists.
 */
#pragma once

#include "patterns/DrumPatternEngine.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

namespace korvane::drums
{
inline bool operator== (const PatternEvent& a, const PatternEvent& b)
{
    // Steps compare exactly, with no tolerance, so a hit moved by a rounding error counts as
    // different.
    return a.drum == b.drum && a.step == b.step && a.lengthSteps == b.lengthSteps && a.velocity == b.velocity;
}

inline void PrintTo (const PatternEvent& e, std::ostream* os)
{
    *os << e.drum << "@" << e.step << " len " << e.lengthSteps << " vel " << e.velocity;
}
} // namespace korvane::drums

namespace patterns_test
{
using korvane::drums::PatternEvent;
using Events = std::vector<PatternEvent>;

/** An event as the tables write it: voice, step, velocity, length. */
inline PatternEvent ev (const char* drum, float step, int velocity, int length = 1)
{
    // PatternEvent takes length before velocity, the reverse of this helper's parameters.
    return { drum, step, length, velocity };
}

/** One event per step at one velocity, as the tables' "voice 2, 6, 10 vel 76" shorthand. */
inline Events run (const char* drum, std::initializer_list<float> steps, int velocity, int length = 1)
{
    Events events;
    for (auto step : steps)
        events.push_back (ev (drum, step, velocity, length));
    return events;
}

inline Events join (std::initializer_list<Events> parts)
{
    Events events;
    for (const auto& part : parts)
        events.insert (events.end(), part.begin(), part.end());
    return events;
}

inline korvane::drums::DrumFeelProfile profileFor (const juce::String& style)
{
    for (const auto& profile : korvane::drums::kFeelProfiles)
        if (profile.style == style)
            return profile;
    // ADD_FAILURE records the failure without returning, so a default profile follows.
    ADD_FAILURE() << "no profile " << style;
    return {};
}
} // namespace patterns_test
