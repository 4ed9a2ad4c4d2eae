/*
 * Revises bars that already have their events, in two passes guided by the plan's decision for
 * each bar. applyGrooveContinuity gives the steady bars of a long verse or drop one shared kick
 * and backbeat. applyCommittedRestraint empties bars where the music nearly stops and keeps them
 * empty until it clearly returns. Both change only events, and leave a bar without a decision as
 * it is. The first needs the bars of a section side by side; the second carries state from bar to
 * bar, so it needs them in playing order.
 */
#include "../analysis/EngineMath.h"
#include "DecisionsByBar.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using Engine = DrumPatternEngine;
    using Decisions = std::map<int32_t, core::RenderDecision>;

    bool isSectionStart (const GeneratedBar& bar) { return bar.barIndex == bar.section.startBar; }

    // endBar is exclusive: a section from 8 to 12 ends with bar 11. The 64-bit subtraction cannot
    // overflow, even at the lowest endBar.
    bool isSectionEnd (const GeneratedBar& bar) { return (int64_t) bar.barIndex == (int64_t) bar.section.endBar - 1; }

    // Null when the plan has no decision for the bar. The pointer leads into the map, so the map
    // must outlive it.
    const core::RenderDecision* decisionFor (const Decisions& decisions, const GeneratedBar& bar)
    {
        const auto found = decisions.find (bar.barIndex);
        return found != decisions.end() ? &found->second : nullptr;
    }

    // Steps within 0.05 of each other count as one place in the bar and are ordered by
    // voice. That rule is not transitive (0, 0.04 and 0.08 can chain), which std::sort
    // must not be given; a stable insertion sort is well defined for any such rule.
    bool playsBefore (const PatternEvent& a, const PatternEvent& b)
    {
        if (std::abs (a.step - b.step) <= 0.05f)
            return a.drum < b.drum;
        return a.step < b.step;
    }

    // A kick at 4.03 listed after a snare at 4.0 moves ahead of it, since both share a place and
    // the voice name decides. Hits equal in place and voice keep their order.
    void sortByPlace (std::vector<PatternEvent>& events)
    {
        for (size_t i = 1; i < events.size(); ++i)
        {
            auto moving = events[i];
            size_t j = i;
            for (; j > 0 && playsBefore (moving, events[j - 1]); --j)
                events[j] = events[j - 1];
            events[j] = moving;
        }
    }

    std::vector<PatternEvent> coreGroove (const std::vector<PatternEvent>& events)
    {
        std::vector<PatternEvent> core;
        std::copy_if (events.begin(), events.end(), std::back_inserter (core), Engine::isCoreGrooveEvent);
        return core;
    }

    /** The bar's own skeleton swapped for the reference's, with a small three-bar velocity cycle. */
    void rewriteWithReference (GeneratedBar& bar, const std::vector<PatternEvent>& reference)
    {
        std::vector<PatternEvent> events;
        std::copy_if (bar.events.begin(), bar.events.end(), std::back_inserter (events), [] (const PatternEvent& e)
                      { return ! Engine::isCoreGrooveEvent (e); });

        // Bars 0, 1 and 2 shift by -2, 0 and +2, so a reference kick of 112 plays at 110, 112 and
        // 114.
        const int velocityShift = 2 * (int) wrapIndex (bar.barIndex, 3) - 2;
        for (const auto& hitOfReference : reference)
        {
            // The search covers reference hits added so far as well as the bar's own, so
            // near-duplicates within the reference shrink to the first.
            const bool alreadyThere = std::any_of (events.begin(), events.end(), [&] (const PatternEvent& e)
                                                   { return e.drum == hitOfReference.drum && std::abs (e.step - hitOfReference.step) < 0.05f; });
            if (alreadyThere)
                continue;

            auto copy = hitOfReference;
            copy.velocity = juce::jlimit (20, 115, hitOfReference.velocity + velocityShift);
            events.push_back (copy);
        }

        sortByPlace (events);
        bar.events = std::move (events);
    }

    // The range must not be empty, because its first bar supplies the section for the whole run.
    // Length is taken from the section's bounds, not from the number of bars in the range.
    void keepGrooveInRun (std::vector<GeneratedBar>::iterator first, std::vector<GeneratedBar>::iterator last, const Decisions& decisions)
    {
        const auto& section = first->section;
        const auto label = Engine::normalizeSection (section.label);
        const bool longSection = (int64_t) section.endBar - section.startBar > 3;
        if (! longSection || ! (label == "verse" || label == "verse-variant" || label == "drop"))
            return;

        // A cost below 0.35 still allows one fill-like hit, or two without a tom.
        const auto isSteadyBar = [&] (const GeneratedBar& bar, const core::RenderDecision* d)
        {
            return d != nullptr && d->confidence >= 0.5f && ! isSectionEnd (bar) && ! bar.phrase.phraseEnd
                   && Engine::fillCostForEvents (bar.events) < 0.35f;
        };

        // The references are copies taken before any bar is rewritten, so a rewritten bar never
        // becomes the model for another.
        std::vector<std::vector<PatternEvent>> references;
        for (auto it = first; it != last && references.size() < 2; ++it)
            if (isSteadyBar (*it, decisionFor (decisions, *it)))
                if (auto core = coreGroove (it->events); ! core.empty())
                    references.push_back (std::move (core));

        if (references.empty())
            return;

        for (auto it = first; it != last; ++it)
        {
            const auto* d = decisionFor (decisions, *it);
            // Only the first reference is copied into bars; the number found sets how many opening
            // bars stay as written. With two references and a section starting at bar 8, bars 8
            // and 9 stay and bar 10 is the first that can change.
            const bool rewrite = isSteadyBar (*it, d) && d->fillChance < 0.58f && d->impact < 0.58f
                                 && (int64_t) it->barIndex - section.startBar >= (int64_t) references.size()
                                 && ! isSectionStart (*it);
            if (rewrite)
                rewriteWithReference (*it, references.front());
        }
    }

    bool wantsSilence (const juce::String& label, float conf, float density, float loud, float restraint, float energy)
    {
        if (conf < 0.5f)
            return false;
        // At density 0.10 and loudness 0.15 an intro also needs restraint of 0.7 or more; at
        // density 0.05 and loudness 0.17 it is silent whatever the restraint.
        if (label == "intro" || label == "break")
            return (density <= 0.14f && loud <= 0.16f && (density <= 0.06f || restraint >= 0.7f))
                   || (density <= 0.06f && loud <= 0.18f);
        // An outro may also fall silent through low energy: density 0.17, loudness 0.17 and energy
        // 0.25 are enough here but not in an intro.
        if (label == "outro")
            return (density <= 0.14f && loud <= 0.16f && (density <= 0.06f || restraint >= 0.7f || energy <= 0.3f))
                   || (density <= 0.06f && loud <= 0.18f)
                   || (density <= 0.18f && loud <= 0.18f && energy <= 0.3f);
        return density <= 0.1f && loud <= 0.1f && restraint >= 0.7f && energy <= 0.2f;
    }
} // namespace

void DrumPatternEngine::applyGrooveContinuity (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan)
{
    if (bars.empty() || plan.empty())
        return;

    const auto decisions = decisionsByBar (plan);
    for (auto first = bars.begin(); first != bars.end();)
    {
        // The first bar always matches itself, so last lies beyond first and the loop moves on.
        const auto last = std::find_if (first, bars.end(), [&] (const GeneratedBar& bar)
                                        { return bar.section.startBar != first->section.startBar; });
        keepGrooveInRun (first, last, decisions);
        first = last;
    }
}

// Works as a small state machine: playing, committed to silence, or committed with one loud bar
// heard. In one section, a silent bar followed by two loud ones gives empty, empty, playing.
void DrumPatternEngine::applyCommittedRestraint (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan)
{
    if (bars.empty() || plan.empty())
        return;

    const auto decisions = decisionsByBar (plan);
    bool committed = false;
    int32_t committedSection = -1;
    bool pendingResume = false;

    const auto release = [&]
    {
        committed = false;
        committedSection = -1;
        pendingResume = false;
    };

    for (auto& bar : bars)
    {
        // Skipping the bar also leaves the state alone, so two loud bars with an undecided bar
        // between them still count as consecutive.
        const auto* d = decisionFor (decisions, bar);
        if (d == nullptr)
            continue;

        const auto label = normalizeSection (bar.section.label);
        const float conf = d->confidence;
        const float density = d->density;
        const float loud = d->audioLoudness;
        const float energy = bar.section.energy;
        const bool sectionStart = isSectionStart (bar);

        // Tested ahead of everything else, so a strong section opening ends the silence at once
        // and keeps its own events.
        const bool liftEntry = (label == "drop" || label == "build" || label == "verse" || label == "verse-variant")
                               && sectionStart && conf >= 0.5f && density >= 0.5f && loud >= 0.34f && energy >= 0.52f;
        const bool silence = wantsSilence (label, conf, density, loud, d->restraint, energy);
        // Resuming needs density 0.42, while silence needs 0.18 at the very most. A bar at 0.3
        // therefore neither starts a drop-out nor ends one within its section.
        const bool resume = conf >= 0.5f && density >= 0.42f && loud >= 0.22f;

        if (liftEntry)
        {
            release();
        }
        else if (silence && ! committed)
        {
            committedSection = bar.section.startBar;
            pendingResume = false;
            bar.events.clear();
            committed = true;
        }
        else if (! committed)
        {
            // Playing, and nothing asks for silence: the bar stays as it is.
        }
        else if (sectionStart && committedSection != bar.section.startBar)
        {
            // A new section ends the drop-out unless it wants silence itself.
            if (! silence)
            {
                release();
            }
            else
            {
                pendingResume = false;
                bar.events.clear();
            }
        }
        else if (! silence && resume)
        {
            // One loud bar may be a passing swell: the music is back only on the second in a row.
            if (pendingResume)
            {
                release();
            }
            else
            {
                pendingResume = true;
                bar.events.clear();
            }
        }
        else
        {
            // Reached by bars that are still silent or too weak to resume. Either breaks the
            // count, so a later return needs two new loud bars.
            pendingResume = false;
            bar.events.clear();
        }
    }
}
} // namespace korvane::drums
