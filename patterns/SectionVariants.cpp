/*
 * Chooses a pattern variant for each section, lets repeats of a section reuse its first bars, and
 * tidies the segment list for a preview. Variants and variation codes come from hashing a
 * section's fields as text, so equal fields give equal results. Section memory walks the generated
 * bars in order, storing the first occurrence of each label and copying it into later ones.
 * Preview preparation promotes early builds, folds one-bar fragments, joins equal neighbours and
 * renumbers, in that order, because each step works on the labels and bounds the one before it
 * left.
 */
#include "../analysis/EngineMath.h"
#include "DrumPatternEngine.h"
#include "SectionHashText.h"

#include <set>

namespace korvane::drums
{
namespace detail
{
    // The end bar is left out, so lengthening a section without changing its other fields keeps
    // its variant. Changing the order or the separators changes the hash and with it the chosen
    // variants.
    juce::String variantHashText (const SongSegment& segment)
    {
        return segment.label
               + "|" + juce::String (segment.index)
               + "|" + juce::String (segment.startBar)
               + "|" + fixedFourDecimals ((double) segment.energy);
    }

    juce::String variationHashText (const SongSegment& segment, int bar, const juce::String& a, const juce::String& b)
    {
        return segment.label
               + "|" + juce::String (segment.index)
               + "|" + juce::String (segment.startBar)
               + "|" + juce::String (segment.endBar)
               + "|" + fixedFourDecimals ((double) segment.energy)
               + "|" + juce::String (bar)
               + "|" + a
               + "|" + b;
    }
} // namespace detail

namespace
{
    using core::RenderDecision;
    using DecisionsByBar = std::map<int, RenderDecision>;

    bool isOneOf (const juce::String& text, std::initializer_list<const char*> names)
    {
        for (auto* name : names)
            if (text == name)
                return true;
        return false;
    }

    juce::String kindOf (const SongSegment& segment)
    {
        return DrumPatternEngine::normalizeSection (segment.label);
    }

    // The pointer refers into the map, so it is valid only while the map lives and keeps that
    // entry. A bar without a decision gives null, which callers must check.
    const RenderDecision* decisionAt (const DecisionsByBar& decisions, int bar)
    {
        const auto found = decisions.find (bar);
        return found != decisions.end() ? &found->second : nullptr;
    }

    /** Energy of two merged segments, weighted by their lengths (each at least one bar). */
    float mergedEnergy (const SongSegment& receiver, const SongSegment& absorbed)
    {
        // A segment of zero or negative length counts as one bar, which also keeps the divisor
        // above zero. Four bars at 0.5 and one at 1.0 give (2.0 + 1.0) / 5 = 0.6.
        const auto receiverLength = (float) juce::jmax (1, receiver.endBar - receiver.startBar);
        const auto absorbedLength = (float) juce::jmax (1, absorbed.endBar - absorbed.startBar);
        const float receiverWeight = receiver.energy * receiverLength;
        const float absorbedWeight = absorbed.energy * absorbedLength;
        const float weight = receiverWeight + absorbedWeight;
        const float length = receiverLength + absorbedLength;
        return weight / length;
    }

    //==============================================================================
    // Section memory

    struct SectionMemory
    {
        // Identifies the first occurrence: a bar whose section starts here is stored, one that
        // starts elsewhere is a repeat.
        int firstStartBar = 0;
        // Indexed by the bar's offset from its section's start; an offset that was skipped holds
        // an empty row.
        std::vector<std::vector<PatternEvent>> bars;
    };

    /** The one change a repeated occurrence gets on its first bar, so a repeat is heard as a repeat. */
    void addRepeatVariation (const juce::String& label, std::vector<PatternEvent>& events)
    {
        if (label == "verse" || label == "verse-variant")
        {
            // The fields run drum, step, length, velocity, so this is a soft hat of velocity 54 on
            // the last step. The helper hit() takes velocity before length.
            events.push_back ({ voice::closedHat, 15.0f, 1, 54 });
        }
        else if (label == "drop")
        {
            // Hats whose rounded step is a multiple of four change voice but keep their step,
            // length and velocity. A hat at step 3.6 rounds to 4 and moves to the ride; one at
            // step 2 stays.
            for (auto& event : events)
                if (event.drum == voice::closedHat && roundHalfAway (event.step) % 4 == 0)
                    event.drum = voice::ride;
        }
    }

    //==============================================================================
    // Preview segments

    /** A loud, confident build at the very start of the song (or straight after a quiet
        opening) already is the drop: the analysis only saw it rising because it had nothing before. */
    void promoteEarlyDrops (std::vector<SongSegment>& segments, const DecisionsByBar& decisions)
    {
        // Writing i + 1 < size avoids the unsigned wrap that size - 1 would give on an empty list.
        // The last segment is never promoted, as it has no drop after it.
        for (size_t i = 0; i + 1 < segments.size(); ++i)
        {
            auto& build = segments[i];
            if (kindOf (build) != "build" || kindOf (segments[i + 1]) != "drop")
                continue;

            const auto* decision = decisionAt (decisions, build.startBar);
            if (decision == nullptr)
                continue;

            bool early = i == 0;
            if (! early)
            {
                const auto& before = segments[i - 1];
                early = before.energy <= 0.25f && (isOneOf (kindOf (before), { "intro", "break", "outro" }) || build.startBar <= 1);
            }

            // Only the label changes here; the later join fuses the new drop with the one that
            // follows if they touch.
            if (early && decision->confidence >= 0.5f && decision->density >= 0.7f
                && decision->audioLoudness >= 0.86f && build.energy >= 0.98f)
                build.label = "drop";
        }
    }

    /** A confident, loud one-bar drop or build is a real hit, not a detection fragment. */
    bool isProtected (const SongSegment& segment, const DecisionsByBar& decisions)
    {
        // The decision of the first bar speaks for the segment; without one the segment is not
        // protected.
        const auto* decision = decisionAt (decisions, segment.startBar);
        return decision != nullptr
               && isOneOf (kindOf (segment), { "drop", "build" })
               && segment.energy >= 0.72f
               && decision->confidence >= 0.55f
               && decision->density >= 0.55f
               && decision->audioLoudness >= 0.4f;
    }

    /** Folds one-bar fragments into the neighbour they belong to, for a structure the plan is unsure of. */
    std::vector<SongSegment> foldFragments (std::vector<SongSegment> input, const DecisionsByBar& decisions)
    {
        // The first segment is always kept, so kept.back() below has something to return, and the
        // last is never folded, so input[i + 1] exists. The input is taken by value because
        // folding forward edits the segment still to be visited.
        std::vector<SongSegment> kept;

        for (size_t i = 0; i < input.size(); ++i)
        {
            const auto& fragment = input[i];
            const bool outer = i == 0 || i + 1 == input.size();

            if (outer || fragment.endBar - fragment.startBar > 1 || isProtected (fragment, decisions))
            {
                kept.push_back (fragment);
                continue;
            }

            auto& previous = kept.back();
            auto& next = input[i + 1];

            bool intoNext = false;
            if (isOneOf (kindOf (fragment), { "intro", "break", "outro" })
                && isOneOf (kindOf (previous), { "verse", "verse-variant", "build", "drop" })
                && isOneOf (kindOf (next), { "intro", "break", "outro" }))
            {
                // A quiet bar before a quiet section already belongs to it.
                intoNext = true;
            }
            else
            {
                // The fragment goes to the neighbour nearer in energy, with a lean of 0.05 towards
                // the previous one. A fragment at 0.5 between 0.8 and 0.46 has distances 0.30 and
                // 0.04; 0.30 exceeds 0.09, so it joins the next unless that one is protected.
                const float previousDistance = std::abs (previous.energy - fragment.energy);
                const float nextDistance = std::abs (next.energy - fragment.energy);
                const float nextMargin = nextDistance + 0.05f;
                intoNext = previousDistance > nextMargin && ! isProtected (next, decisions);
            }

            if (intoNext)
            {
                // The energy must be merged before the bounds move, since mergedEnergy reads the
                // lengths from them; otherwise the fragment's bars would be counted twice.
                next.energy = mergedEnergy (next, fragment);
                next.startBar = fragment.startBar;
            }
            else
            {
                previous.energy = mergedEnergy (previous, fragment);
                previous.endBar = fragment.endBar;
            }
        }

        return kept;
    }

    std::vector<SongSegment> joinTouchingSameKind (const std::vector<SongSegment>& segments)
    {
        std::vector<SongSegment> joined;

        for (const auto& segment : segments)
        {
            // Kinds are compared after normalizing, and the joined segment keeps the first one's
            // label. A gap between two segments keeps them apart.
            if (! joined.empty() && kindOf (segment) == kindOf (joined.back()) && segment.startBar == joined.back().endBar)
            {
                auto& previous = joined.back();
                previous.energy = mergedEnergy (previous, segment);
                previous.endBar = segment.endBar;
            }
            else
            {
                joined.push_back (segment);
            }
        }

        return joined;
    }

    /** Summed in double so that a plan of equal confidences has exactly that confidence as its mean. */
    float meanConfidence (const core::RenderPlan& plan)
    {
        // The plan must not be empty, as its size is the divisor; preparePreviewSegments returns
        // early in that case.
        double sum = 0.0;
        for (const auto& decision : plan)
            sum += (double) decision.confidence;
        return (float) (sum / (double) plan.size());
    }
} // namespace

//==============================================================================
std::map<int, juce::String> DrumPatternEngine::resolveSectionVariants (const std::vector<SongSegment>& segments)
{
    std::map<int, juce::String> variants;
    juce::String previousLabel;
    int previousVariant = -1;
    const auto letters = (uint32_t) kVariants.size();

    for (const auto& segment : segments)
    {
        // The remainder turns the hash into an index into kVariants: with four letters, a hash of
        // 10 gives index 2.
        auto variant = (int) (fnv1a (detail::variantHashText (segment)) % letters);

        // Neighbouring occurrences of one section must not sound the same.
        if (variant == previousVariant && segment.label == previousLabel)
            variant = (variant + 1) % (int) letters;

        variants[segment.startBar] = kVariants[(size_t) variant];
        // Stores the index after any shift, so the next segment is compared with the variant
        // really given to its neighbour.
        previousVariant = variant;
        previousLabel = segment.label;
    }

    return variants;
}

juce::String DrumPatternEngine::variationCode (const SongSegment& segment, int bar, const juce::String& a, const juce::String& b)
{
    return juce::String::toHexString (fnv1a (detail::variationHashText (segment, bar, a, b)));
}

// Bars must come in song order, since the first start bar met for a label becomes its model. If
// that occurrence had two bars, a repeat's bar at offset 3 takes row 3 % 2 = 1.
void DrumPatternEngine::applySectionMemory (std::vector<GeneratedBar>& bars)
{
    std::map<juce::String, SectionMemory> memories;
    std::set<int> variedOccurrences;

    for (auto& bar : bars)
    {
        const auto label = normalizeSection (bar.section.label);
        if (isOneOf (label, { "intro", "outro", "break", "build" }))
            continue;

        // A bar before the start of its section (a gap in the structure) is no part of
        // any occurrence; reading or storing it would index outside the memory.
        const int startBar = bar.section.startBar;
        const int offset = bar.barIndex - startBar;
        if (offset < 0)
            continue;

        // try_emplace leaves an existing entry alone, so the start bar of the first occurrence is
        // never overwritten by a repeat.
        auto& memory = memories.try_emplace (label, SectionMemory { startBar, {} }).first->second;

        if (startBar == memory.firstStartBar)
        {
            if ((size_t) offset >= memory.bars.size())
                memory.bars.resize ((size_t) offset + 1);
            memory.bars[(size_t) offset] = bar.events;
            continue;
        }

        // The check guards the remainder against a size of zero.
        if (! memory.bars.empty())
            bar.events = memory.bars[(size_t) offset % memory.bars.size()];

        // insert reports true just once per start bar, so one bar of each repeat is varied. The
        // change is made to the bar's own copy, leaving the memory unaltered for later repeats.
        if (variedOccurrences.insert (startBar).second)
            addRepeatVariation (label, bar.events);
    }
}

std::vector<SongSegment> DrumPatternEngine::preparePreviewSegments (std::vector<SongSegment> segments, const core::RenderPlan& plan)
{
    if (segments.size() < 2 || plan.empty())
        return segments;

    DecisionsByBar decisions;
    // If two decisions name the same bar, the later one in the plan wins.
    for (const auto& decision : plan)
        decisions[decision.bar] = decision;

    promoteEarlyDrops (segments, decisions);

    // Fewer than three segments have no inner one to fold, since both ends are always kept.
    if (meanConfidence (plan) < 0.62f && segments.size() >= 3)
        segments = foldFragments (std::move (segments), decisions);

    // Folding can bring equal kinds together: a verse, a one-bar break folded back into it and
    // another verse become two touching verses, joined here into one.
    segments = joinTouchingSameKind (segments);

    // Merging leaves holes in the numbering, and the index is part of both hash texts.
    for (size_t i = 0; i < segments.size(); ++i)
        segments[i].index = (int) i;

    return segments;
}
} // namespace korvane::drums
