/*
 * Reworks finished bars so that they follow a render plan. applyDecisionPreview looks up each
 * bar's decision by bar number and hands the bar to previewBar, which first derives its flags and
 * then strips, softens, restores and adds hits in seven steps. Each step reads the events as the
 * earlier ones left them, while an untouched copy of the incoming events serves for restoring. The
 * Spacing counters run through the whole pass, so the bars have to arrive in song order.
 */
#include "../analysis/EngineMath.h"
#include "DecisionsByBar.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    using namespace detail;

    // The event's name is lowered before the comparison, so the voice names passed in have to be
    // lower case to match. They come as pointers because an initializer list cannot hold
    // references.
    bool isAnyOf (const PatternEvent& event, std::initializer_list<const juce::String*> voices)
    {
        const auto drum = event.drum.toLowerCase();
        return std::any_of (voices.begin(), voices.end(), [&] (const juce::String* v)
                            { return drum == *v; });
    }

    bool isCrash (const PatternEvent& event) { return isAnyOf (event, { &voice::crash }); }

    bool isTomOrPercussion (const PatternEvent& event)
    {
        return isAnyOf (event, { &voice::perc1, &voice::perc2, &voice::tom1, &voice::tom2 });
    }

    bool isTimekeeper (const PatternEvent& event)
    {
        return isAnyOf (event, { &voice::closedHat, &voice::openHat, &voice::ride });
    }

    template <typename Predicate>
    void removeWhere (std::vector<PatternEvent>& events, Predicate predicate)
    {
        events.erase (std::remove_if (events.begin(), events.end(), predicate), events.end());
    }

    // The floor also lifts quiet hits: with factor 0.88 and low 20, velocity 15 becomes 13 and
    // then 20, louder than before.
    int scaledVelocity (int velocity, float factor, int low, int high)
    {
        const float scaled = (float) velocity * factor;
        return juce::jlimit (low, high, roundHalfAway (scaled));
    }

    // The crash and downbeat checks compare names exactly, unlike the trimming above them.
    bool holdsExactCrash (const std::vector<PatternEvent>& events)
    {
        return std::any_of (events.begin(), events.end(), [] (const PatternEvent& e)
                            { return e.drum == voice::crash; });
    }

    /** A crash on the downbeat takes the place of any closed hat there. */
    void putCrashOnDownbeat (std::vector<PatternEvent>& events, int velocity)
    {
        // Steps are fractions once a bar is humanised, hence a window and not a test for 0. A hat
        // moved by 0.05 of a step or more stays beside the crash.
        removeWhere (events, [] (const PatternEvent& e)
                     { return e.drum == voice::closedHat && e.step > -0.05f && e.step < 0.05f; });
        events.push_back (hit (voice::crash, 0.0f, velocity, 3));
    }

    /** The two-hit pickups into a new section, by (bar + section start) modulo 3. */
    struct SectionPickup
    {
        const juce::String& at13;
        const juce::String& at15;
    };

    // The rows bind references to the voice names and copy nothing, so the table does not need
    // those strings to be constructed before it.
    const SectionPickup kSectionPickups[] = {
        // step 13 vel 70   step 15 vel 78
        { voice::tom1, voice::snare },
        { voice::snare, voice::tom2 },
        { voice::snare, voice::snare },
    };

    /** The two counters that space crashes and fills over the song. */
    struct Spacing
    {
        // Both starting values lie far outside the spacing limits, so the song's first bars may
        // already take a crash or a pickup.
        int barsSinceCrash = 1000;
        int64_t lastFillBar = -1000;
    };

    void previewBar (GeneratedBar& bar, const core::RenderDecision& d, Spacing& spacing)
    {
        using Engine = DrumPatternEngine;
        auto& events = bar.events;

        // Step 0: what the bar is and what the decision asks of it.
        const auto incoming = events;
        const auto& section = bar.section;
        const auto label = Engine::normalizeSection (section.label);
        const float energy = section.energy;
        const float conf = d.confidence;
        const float gap = d.decisionGap;
        const float restraint = d.restraint;
        const float chance = d.fillChance;
        const float impact = d.impact;
        const float intent = d.transitionIntent;
        const float density = d.density;
        const float loud = d.audioLoudness;

        const bool unsure = conf < 0.6f;
        const bool low = conf < 0.45f;
        const bool thin = gap <= -0.16f;
        const bool hold = restraint >= 0.68f && conf >= 0.48f;
        const bool sectionStart = bar.barIndex == section.startBar;
        const bool sectionEnd = (int64_t) bar.barIndex == (int64_t) section.endBar - 1;
        const bool phraseEnd = bar.phrase.phraseEnd;
        const bool fillSlot = sectionStart || sectionEnd || phraseEnd;
        // 0.15 is the smallest cost above zero, so the tests against it ask whether there is fill
        // at all.
        const float incomingCost = Engine::fillCostForEvents (incoming);
        const bool dropOrBuild = label == "drop" || label == "build";

        bool fillAllowed = false;
        if (conf >= 0.5f)
        {
            const bool asked = incomingCost >= 0.15f || chance >= 0.45f || impact >= 0.45f;
            if (sectionStart)
                fillAllowed = asked || dropOrBuild || energy >= 0.7f;
            else if (sectionEnd || phraseEnd)
                fillAllowed = asked;
            else
                fillAllowed = incomingCost >= 0.15f && (chance >= 0.32f || intent >= 0.46f);
        }

        // Needs less confidence than lift, 0.55 against 0.62, so a strong drop can count as unsure
        // and still be spared by step 5.
        const bool strongLift = sectionStart && label == "drop" && conf >= 0.55f && energy >= 0.72f && density >= 0.58f
                                && loud >= 0.5f && impact >= 0.3f && restraint < 0.86f;
        const bool lift = sectionStart && (dropOrBuild || energy >= 0.7f) && conf >= 0.62f && density >= 0.58f
                          && loud >= 0.42f && restraint < 0.86f;
        // The counter has already been raised for this bar. After a crash in bar 8 it reads 6 in
        // bar 14, the first bar that passes.
        const bool accent = (strongLift || lift) && impact >= 0.54f && spacing.barsSinceCrash > 5;
        const bool keepCrash = accent || (sectionStart && label == "drop" && impact >= 0.76f && restraint < 0.82f);

        // Step 1: an unsure or held-back bar loses its fill.
        if (low)
            Engine::reduceFillSize (events, 0.0f, false);
        else if ((hold || thin) && ! fillAllowed && chance < 0.55f)
            Engine::reduceFillSize (events, 0.0f, fillSlot);

        // Step 2: trim the decoration and soften what keeps time.
        if (low || hold || (thin && ! fillAllowed))
        {
            removeWhere (events, [&] (const PatternEvent& e)
                         { return (isCrash (e) && ! keepCrash) || (! fillSlot && isTomOrPercussion (e)); });

            // Low confidence alone removes hits but softens none. Time keepers are tested first,
            // so a hat that also counts as fill is scaled by 0.88 and not by 0.82.
            if (hold || thin)
                for (auto& e : events)
                {
                    if (isTimekeeper (e))
                        e.velocity = scaledVelocity (e.velocity, 0.88f, 20, 115);
                    else if (! fillAllowed && Engine::isFillLikeEvent (e))
                        e.velocity = scaledVelocity (e.velocity, 0.82f, 20, 95);
                }
        }

        // Step 3: a fill the decision allows but trimming took out comes back, softer.
        if (fillAllowed && incomingCost >= 0.15f && Engine::fillCostForEvents (events) < 0.15f)
        {
            // A section end gets back up to three hits, other bars one. Velocity 100 becomes 88 at
            // a section end, but is held at 74 elsewhere.
            const size_t limit = sectionEnd ? 3 : 1;
            const int ceiling = sectionEnd ? 92 : 74;
            size_t restored = 0;
            for (const auto& e : incoming)
            {
                if (restored == limit)
                    break;
                if (! Engine::isFillLikeEvent (e))
                    continue;
                auto again = e;
                again.velocity = scaledVelocity (e.velocity, 0.88f, 32, ceiling);
                events.push_back (again);
                ++restored;
            }
            // Also keeps step 4 from adding a pickup to this same bar, since the distance is then
            // 0.
            spacing.lastFillBar = bar.barIndex;
        }

        // Step 4: a phrase or section end that asks for a fill and has little gets a pickup.
        if (conf >= 0.6f && chance >= 0.6f && (phraseEnd || sectionEnd) && Engine::fillCostForEvents (events) < 0.35f
            && bar.barIndex - spacing.lastFillBar > 3)
        {
            if (sectionEnd && chance >= 0.7f)
            {
                // For a section starting at bar 8, bar 15 gives 23, and 23 modulo 3 is 2: the row
                // with two snares.
                const auto& pickup = kSectionPickups[wrapIndex (bar.barIndex + section.startBar, 3)];
                events.push_back (hit (pickup.at13, 13.0f, 70));
                events.push_back (hit (pickup.at15, 15.0f, 78));
            }
            else
            {
                events.push_back (hit (voice::snare, 15.0f, 54));
            }
            // The distance must exceed 3, so after a pickup in bar 7 the next can come in bar 11
            // at the earliest.
            spacing.lastFillBar = bar.barIndex;
        }

        // Step 5: where the analysis is unsure, keep the bar plain.
        if (unsure && ! strongLift)
        {
            // Step 4 needs confidence 0.6 and this step less than 0.6, so new pickups are not cut
            // here; fills restored by step 3 can be.
            const bool keepDecoration = fillSlot && chance >= 0.68f;
            if (Engine::fillCostForEvents (events) >= 0.35f)
                Engine::reduceFillSize (events, 0.35f, keepDecoration);
            removeWhere (events, [&] (const PatternEvent& e)
                         { return isCrash (e) || (! keepDecoration && isTomOrPercussion (e)); });
        }

        // Step 6: crashes are spaced over the song and placed on strong section starts.
        if (holdsExactCrash (events))
        {
            // Crashes that came with the bar reset the counter too, not just those placed by this
            // pass.
            spacing.barsSinceCrash = 0;
        }
        else if (((conf >= 0.6f && gap >= 0.18f) || accent) && sectionStart && impact >= 0.54f && restraint < 0.88f
                 && spacing.barsSinceCrash > 5)
        {
            putCrashOnDownbeat (events, label == "drop" ? 102 : 90);
            spacing.barsSinceCrash = 0;
        }

        // Step 7: a section start whose crash was trimmed gets it back when the decision is sure enough.
        if (holdsExactCrash (incoming) && ! holdsExactCrash (events) && (conf >= 0.6f || strongLift) && sectionStart
            && impact >= 0.42f && restraint < 0.92f && spacing.barsSinceCrash > 3)
        {
            // Returning a crash needs a distance of four bars, where a new one in step 6 needs
            // six.
            putCrashOnDownbeat (events, label == "drop" ? 98 : 88);
            spacing.barsSinceCrash = 0;
        }
    }
} // namespace

void DrumPatternEngine::applyDecisionPreview (std::vector<GeneratedBar>& bars, const core::RenderPlan& plan)
{
    if (bars.empty() || plan.empty())
        return;

    const auto decisions = decisionsByBar (plan);
    Spacing spacing;

    for (auto& bar : bars)
    {
        // Bars without a decision still count towards the crash spacing.
        ++spacing.barsSinceCrash;
        // The lookup uses barIndex and not the position in the vector, so a list with gaps still
        // meets the right decisions.
        if (const auto found = decisions.find (bar.barIndex); found != decisions.end())
            previewBar (bar, found->second, spacing);
    }
}
} // namespace korvane::drums
