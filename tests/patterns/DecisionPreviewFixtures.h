#pragma once

// Bars and render decisions for the tests of the refinement passes (decision
// preview, groove continuity, committed restraint).

#include "PatternTestSupport.h"

namespace refinement_test
{
using korvane::drums::GeneratedBar;
using korvane::drums::core::RenderDecision;
using korvane::drums::core::RenderPlan;
using patterns_test::Events;

/** One bar of a section [start, end) with the given events. */
inline GeneratedBar bar (int index, const char* label, int start, int end, Events events, float energy = 0.5f, bool phraseEnd = false)
{
    GeneratedBar b;
    b.barIndex = index;
    b.section = { label, start, end, energy, 0 };
    b.phrase.phraseEnd = phraseEnd;
    b.events = std::move (events);
    return b;
}

/** A confident, unremarkable decision, changed field by field: decision (3).conf (0.44f).chance (0.7f). */
struct Decision
{
    RenderDecision d;

    explicit Decision (int barNumber)
    {
        d.bar = barNumber;
        d.confidence = 0.8f;
        d.decisionGap = 0.0f;
        d.restraint = 0.3f;
        d.fillChance = 0.2f;
        d.impact = 0.2f;
        d.transitionIntent = 0.2f;
        d.density = 0.5f;
        d.audioLoudness = 0.5f;
        d.targetEnergy = 0.5f;
    }

    Decision& conf (float v)
    {
        d.confidence = v;
        return *this;
    }
    Decision& gap (float v)
    {
        d.decisionGap = v;
        return *this;
    }
    Decision& restraint (float v)
    {
        d.restraint = v;
        return *this;
    }
    Decision& chance (float v)
    {
        d.fillChance = v;
        return *this;
    }
    Decision& impact (float v)
    {
        d.impact = v;
        return *this;
    }
    Decision& intent (float v)
    {
        d.transitionIntent = v;
        return *this;
    }
    Decision& density (float v)
    {
        d.density = v;
        return *this;
    }
    Decision& loud (float v)
    {
        d.audioLoudness = v;
        return *this;
    }

    operator RenderDecision() const { return d; }
};

inline Decision decision (int barNumber) { return Decision (barNumber); }
} // namespace refinement_test
