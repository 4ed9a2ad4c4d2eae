/*
 * Finishes the events of one bar in two separate steps. applyFinalPass returns a thinned copy with
 * scaled velocities, and humanise shifts timing and velocity in place. Neither draws random
 * numbers: the choices come from hashes of text and list position, so equal input gives equal
 * output. Position is part of each hash, so adding, removing or reordering events changes the
 * outcome for those behind them.
 */
#include "BarFinishing.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

namespace korvane::drums::detail
{
namespace
{
    using namespace voice;

    bool isPercussion (const PatternEvent& event)
    {
        return event.drum == perc1 || event.drum == perc2;
    }

    /** A tight kick stays only on the beats the feel's drive asks for. */
    bool isTightKickStep (float step, float kickDrive)
    {
        const float hundredths = step * 100.0f;
        // Comparing rounded hundredths lets a step such as 8.004 still count as 8.
        const int rounded = roundHalfAway (hundredths);
        if (rounded == 0 || rounded == 800)
            return true;
        return kickDrive >= 0.82f && (rounded == 400 || rounded == 1200);
    }

    bool isCymbalOrHat (const PatternEvent& event)
    {
        return event.drum == closedHat || event.drum == openHat || event.drum == ride || event.drum == crash;
    }

    const juce::String kSeparator { "|" };

    struct VelocityBand
    {
        int low, high;
    };

    /** Ghost notes stay ghosts and accents stay accents, whatever the jitter. */
    VelocityBand bandOf (int velocity)
    {
        // Values between the bands are pulled into the middle one by the caller's clamp: 55 comes
        // out as at least 70, and 97 as at most 95.
        if (velocity <= 40)
            return { 20, 40 };
        if (velocity >= 100)
            return { 100, 115 };
        return { 70, 95 };
    }
} // namespace

std::vector<PatternEvent> applyFinalPass (const std::vector<PatternEvent>& events,
                                          const juce::String& section,
                                          const DrumFeelProfile& profile,
                                          const EngineControls& controls)
{
    const float creativity = controlUnit (controls.creativity);
    const float stability = controlUnit (controls.stability);
    const float space = controlUnit (controls.breakSensitivity);

    // The share of percussion hits the feel keeps; which ones is decided by a hash of the
    // event's place, so a kept hit is kept in every bar of the section alike.
    const float percussionWeight = 0.44f * profile.percussionDensity;
    const float withPercussion = 0.22f + percussionWeight;
    const float grooveWeight = 0.14f * profile.grooveDensity;
    const float withGroove = withPercussion + grooveWeight;
    const float creativityWeight = 0.2f * creativity;
    // With both densities and creativity at 0.5 this is 0.22 + 0.22 + 0.07 + 0.1 = 0.61, so about
    // 610 in 1000 hash values keep their hit.
    const float keepChance = clamp01 (withGroove + creativityWeight);
    const float keepScaled = keepChance * 1000.0f;
    const auto keepPerMille = (uint32_t) keepScaled;

    const float percussionSpread = 0.58f * creativity;
    // Creativity 0.5 scales percussion by 0.91; full creativity lifts it to 1.2.
    const float percussionScale = 0.62f + percussionSpread;

    const float accentOffset = profile.accentDepth - 0.5f;
    const float accentSpread = accentOffset * 0.18f;
    // An accent depth of 0.5 gives 0.88, and a depth of 1 gives 0.97.
    const float accentScale = 0.88f + accentSpread;

    // style|section|i: the shared prefix is hashed once per bar.
    const auto percussionSeed = fnv1a (profile.style + kSeparator + section + kSeparator);

    const bool spaciousBreak = section == "break" && space >= 0.5f;
    const bool outro = section == "outro";

    std::vector<PatternEvent> kept;
    kept.reserve (events.size());

    for (size_t i = 0; i < events.size(); ++i)
    {
        auto event = events[i];

        if (event.drum.isEmpty())
            continue;
        // Only snares on the last two sixteenths survive, the same step 14 limit that MidiWriter
        // uses for a pickup out of a break.
        if (spaciousBreak && ! (event.drum == snare && event.step >= 14.0f))
            continue;

        if (isPercussion (event))
        {
            if (creativity <= 0.08f)
                continue;
            // The index counts events in the incoming list, including dropped ones, so dropping
            // one hit does not alter the choice for the next.
            const auto hash = fnv1a (juce::String ((int) i), percussionSeed);
            if (keepPerMille < hash % 1000u)
                continue;
            event.velocity = scaledVelocity (event.velocity, percussionScale);
        }

        if (event.drum == kick && stability >= 0.985f && ! isTightKickStep (event.step, profile.kickDrive))
            continue;
        // Tests the incoming velocity, so it has to stay ahead of the accent scaling below.
        if (event.drum == snare && stability >= 0.97f && event.velocity <= 71)
            continue;

        event.velocity = scaledVelocity (event.velocity, accentScale);

        // Comes on top of the accent scaling: at 0.88, a crash of 100 falls to 88 and then to
        // about 66.
        if (outro && isCymbalOrHat (event))
            event.velocity = scaledVelocity (event.velocity, 0.75f);

        kept.push_back (event);
    }

    return kept;
}

// The bar number affects only the accent; timing shift and jitter depend on the code, the position
// in the list and the voice.
void humanise (std::vector<PatternEvent>& events, const juce::String& humanizeCode, int bar, const DrumFeelProfile& profile)
{
    // code|i|voice for every event: the code is hashed once per bar.
    const auto seed = fnv1a (humanizeCode + kSeparator);

    const float timingSpread = 0.038f * profile.humanize;
    // This is the full width of the shift, in steps: a humanize of 1 gives 0.044, so at most 0.022
    // either way.
    const float timingRange = 0.006f + timingSpread;

    const float jitterSpread = 12.0f * profile.humanize;
    const float jitterUnclamped = 4.0f + jitterSpread;
    // A humanize of 0 gives 4 and 0.5 gives 10, while 1 would give 16 and is held at 12.
    const int jitterRange = juce::jlimit (2, 12, roundHalfAway (jitterUnclamped));
    const auto jitterChoices = (uint32_t) (2 * jitterRange + 1);

    // Each aligned group of four bars rises from quiet to loud.
    const float placeInGroup = (float) wrapIndex (bar, 4) - 1.5f;
    // With an accent depth of 0.5 the weight is 1.2, and the four bars get -2, -1, 1 and 2.
    const float accentWeight = 0.7f + profile.accentDepth;
    const float accentUnrounded = placeInGroup * accentWeight;
    const int accent = roundHalfAway (accentUnrounded);

    for (size_t i = 0; i < events.size(); ++i)
    {
        auto& event = events[i];
        const auto hash = fnv1a (event.drum, fnv1a (kSeparator, fnv1a (juce::String ((int) i), seed)));

        // Remainders run from 0 to 2000, so the unit includes both 0 and 1 and the shift is
        // symmetrical.
        const float unit = (float) (hash % 2001u) / 2000.0f;
        const float centred = unit - 0.5f;
        const float shift = centred * timingRange;
        const float moved = event.step + shift;
        // Keeps the hit inside its bar: one on step 0 cannot slip into the bar before.
        event.step = juce::jlimit (0.0f, kLastStepPosition, moved);

        // Dividing by 2001 removes the part of the hash already spent on timing, so jitter does
        // not simply follow the shift.
        const int jitter = (int) ((hash / 2001u) % jitterChoices) - jitterRange;
        // The band is chosen before accent and jitter are added; a 95 with +2 and +10 stays at 95
        // instead of turning into an accent.
        const auto band = bandOf (event.velocity);
        event.velocity = juce::jlimit (band.low, band.high, event.velocity + accent + jitter);

        event.lengthSteps = juce::jlimit (1, 3, event.lengthSteps);
    }
}
} // namespace korvane::drums::detail
