/*
 * Builds the drum events of one bar from its section, its place in that section and the controls.
 * generatePattern works out the place once, lets baseGroove pick the section's groove, and then
 * edits that one event list in turn: fill, clearing before a break or outro, pickup. The order
 * matters, since the clearing has to see the fill and the pickup test has to see what the clearing
 * left. The last two stages thin and scale the list, then humanise it. Nothing here is remembered
 * from one bar to the next.
 */
#include "BarFinishing.h"
#include "DrumPatternEngine.h"
#include "SectionHashText.h"
#include "StepHelpers.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using namespace voice;

    bool isOdd (int value)
    {
        // A negative odd value leaves -1 in C++, so the test is against 0 and not against 1.
        return value % 2 != 0;
    }

    bool isEven (int value)
    {
        return ! isOdd (value);
    }

    /** Where the bar stands in its section, and which table rows it reads there. */
    struct BarPlace
    {
        juce::String section;
        juce::String next;
        // Counts from 0, as does lastBar, so the two can be compared directly.
        int barInSection = 0;
        int length = 0;
        int lastBar = 0;
        // Runs from 0 in the first bar to 1 in the last; the build and outro stages are cut from
        // it.
        float progress = 0.0f;
        int variantIndex = 0;
        int index = 0; // walks through the intro, build and outro tables bar by bar
        int detailIndex = 0;
        // Held apart from isLastBar because the caller decides it; a last bar need not be a
        // transition bar.
        bool transitionBar = false;
        bool intoBreak = false;
        bool isLastBar() const { return barInSection == lastBar; }
    };

    // endBar is exclusive. For a segment from 8 to 12, bar 11 gives barInSection 3, length 4,
    // lastBar 3 and progress 1. A one-bar section divides by 1 instead of 0 and so has progress 0,
    // not 1.
    BarPlace placeOf (const SongSegment& segment, int bar, bool transitionBar, const juce::String& variant, const juce::String& nextSectionName, const PhraseInfo& phrase)
    {
        BarPlace place;
        place.section = DrumPatternEngine::normalizeSection (segment.label);
        place.next = DrumPatternEngine::normalizeSection (nextSectionName);
        place.barInSection = juce::jmax (0, bar - segment.startBar);
        place.length = segment.endBar - segment.startBar;
        place.lastBar = juce::jmax (place.length, 1) - 1;
        place.progress = (float) place.barInSection / (float) juce::jmax (place.lastBar, 1);
        place.variantIndex = variantIndex (variant);
        // The variant shifts the starting row: bar 0 of variant index 1 reads the row that bar 1
        // of variant index 0 reads.
        place.index = place.barInSection + place.variantIndex;
        // Phrases of one section move on through the detail rows, since phraseIndex is part of the
        // sum.
        place.detailIndex = place.variantIndex + phrase.phraseIndex;
        place.transitionBar = transitionBar;
        place.intoBreak = transitionBar && (place.next == "break" || place.next == "outro");
        return place;
    }

    struct BaseGroove
    {
        EventRow events;
        const char* label;
    };

    BaseGroove introGroove (const BarPlace& place, const DrumFeelProfile& profile, const PhraseInfo& phrase)
    {
        auto events = DrumPatternEngine::hatPattern (profile, "sparse", place.index);
        // An intro of odd phrase number announces its end with one soft kick.
        if (place.length > 1 && place.isLastBar() && isOdd (phrase.phraseIndex))
            events.push_back (hit (kick, 12, 78, 2));
        return { events, "intro airy ticks" };
    }

    // Kicks and hats share the limits 0.34 and 0.67, so they step up together. In a four-bar build
    // the progress is 0, 0.333, 0.667 and 1: the first two bars stay on the lowest stage, the
    // third reaches the middle one and only the fourth the top.
    BaseGroove buildGroove (const BarPlace& place, const DrumFeelProfile& profile)
    {
        const float progress = place.progress;

        // The kick doubles up as the build rises: downbeat, half notes, then every beat.
        std::vector<int> kickSteps { 0 };
        if (progress >= 0.67f)
            kickSteps = { 0, 4, 8, 12 };
        else if (progress >= 0.34f)
            kickSteps = { 0, 8 };
        // Comes after the stage is chosen, because the assignments above replace the whole list
        // and would lose step 14.
        if (progress >= 0.34f && isOdd (place.index))
            kickSteps.push_back (14);

        EventRow kicks;
        const int kickVelocity = progress < 0.67f ? 78 : 91;
        for (auto step : kickSteps)
            kicks.push_back (hit (kick, (float) step, kickVelocity, 2));

        const char* hatMode = progress < 0.34f ? "verse" : (progress < 0.67f ? "build" : "drop");

        static const EventTable accentRows {
            { hit (perc1, 12, 74) },
            { hit (tom1, 14, 76) },
            { hit (perc2, 7, 74), hit (tom2, 15, 82) },
            { hit (tom1, 11, 76), hit (perc1, 15, 79) },
        };

        EventRow rises;
        if (profile.style != "acoustic")
        {
            if (progress > 0.55f)
                rises = progress > 0.82f ? snareSteps ({ 8, 9, 10, 11 }, 62) : snareSteps ({ 10, 11 }, 62);
            // A one-bar build has progress 0 and misses the limits above, so this is what gives it
            // a snare rise.
            if (place.isLastBar())
                rises = merge ({ rises, snareSteps ({ 8, 9, 10, 11 }, 62) });
        }

        // The accent row number is twice barInSection plus the variant index, so it moves on by
        // two per bar: variant index 1 asks for 1, 3, 5.
        return { merge ({ kicks,
                          DrumPatternEngine::hatPattern (profile, hatMode, place.index),
                          rowAt (accentRows, place.barInSection + place.index),
                          rises }),
                 "build rising hats" };
    }

    // Snares stop at progress 0.28, percussion at 0.34 and kicks at 0.42; from 0.67 the hats turn
    // sparse. A five-bar outro has progress 0, 0.25, 0.5, 0.75 and 1, so two bars play all parts,
    // the third has hats alone and the last two have sparse hats.
    BaseGroove outroGroove (const BarPlace& place, const DrumFeelProfile& profile, const EngineControls& controls)
    {
        const float progress = place.progress;

        // The outro sheds its parts one by one: snare first, then kick, then the percussion.
        EventRow kicks, snares, percussion;
        if (progress < 0.42f)
        {
            kicks = DrumPatternEngine::kickPattern (profile, profile.style, place.index);
            if (progress < 0.28f)
                snares = DrumPatternEngine::snarePattern (profile, place.index);
        }

        const auto hats = DrumPatternEngine::hatPattern (profile, progress < 0.67f ? "outro" : "sparse", place.index);

        if (progress < 0.34f)
            percussion = DrumPatternEngine::percussionDetailEvents ("outro", place.barInSection, place.index, controls);

        return { merge ({ kicks, snares, hats, percussion }), "outro reduction" };
    }

    BaseGroove dropGroove (const BarPlace& place, const DrumFeelProfile& profile, const EngineControls& controls, const PhraseInfo& phrase, bool firstBar)
    {
        // The crash slot keeps the event positions of every drop bar alike, so the percussion
        // hash below picks the same hits in the first bar as in the others.
        const PatternEvent crashSlot = firstBar ? hit (crash, 0, 112, 3) : hit ({}, 0, 80);

        // The groove rows are read by variantIndex and not by index, so the bars of one drop
        // repeat the same kick, snare and hats. The unnamed hit in the crash slot is a placeholder
        // that applyFinalPass drops.
        return { merge ({ DrumPatternEngine::kickPattern (profile, profile.style, place.variantIndex),
                          DrumPatternEngine::snarePattern (profile, place.variantIndex),
                          DrumPatternEngine::hatPattern (profile, "drop", place.variantIndex),
                          { crashSlot },
                          phrase.phraseEnd ? DrumPatternEngine::dropDetailEvents (place.detailIndex) : EventRow {},
                          DrumPatternEngine::percussionDetailEvents ("drop", 0, place.variantIndex, controls) }),
                 "drop full energy" };
    }

    // Also serves section names that baseGroove does not recognise. Those get the verse groove but
    // no percussion, because percussionDetailEvents has no table for them.
    BaseGroove verseGroove (const BarPlace& place, const DrumFeelProfile& profile, const EngineControls& controls, const PhraseInfo& phrase)
    {
        const bool variantVerse = place.section == "verse-variant";
        const auto hatMode = variantVerse ? "verse-variant" : "verse";

        return { merge ({ DrumPatternEngine::kickPattern (profile, profile.style, place.variantIndex),
                          DrumPatternEngine::snarePattern (profile, place.variantIndex),
                          DrumPatternEngine::hatPattern (profile, hatMode, place.variantIndex),
                          phrase.phraseEnd ? DrumPatternEngine::verseDetailEvents (place.detailIndex, variantVerse) : EventRow {},
                          DrumPatternEngine::percussionDetailEvents (place.section, 0, place.variantIndex, controls) }),
                 variantVerse ? "verse variant lift" : "verse foundation" };
    }

    BaseGroove baseGroove (const BarPlace& place, const SongSegment& segment, int bar, const DrumFeelProfile& profile, const EngineControls& controls, const PhraseInfo& phrase)
    {
        if (place.section == "intro")
            return introGroove (place, profile, phrase);
        // The empty list is kept silent later by the section test in front of addPickup.
        if (place.section == "break")
            return { {}, "break silence" };
        if (place.section == "build")
            return buildGroove (place, profile);
        if (place.section == "drop")
            return dropGroove (place, profile, controls, phrase, bar == segment.startBar);
        if (place.section == "outro")
            return outroGroove (place, profile, controls);
        return verseGroove (place, profile, controls, phrase);
    }

    // The order of the tests is the priority: intro and break rules, then transition bars, then
    // the fill control, which runs from 0 to 1. In an eight-bar verse, 0.3 gives fills in bars 3
    // and 7 counted from 0, and 0.7 gives them in bars 1, 3, 5 and 7. In a six-bar verse, 0.3
    // fills bar 3 alone, while 0.5 adds the last bar.
    bool barGetsFill (const BarPlace& place, float fill)
    {
        if (place.section == "intro")
            return place.transitionBar;
        // A break followed by another break stays without a fill, so the silence runs on across
        // the boundary.
        if (place.section == "break")
            return place.transitionBar && place.next != "break";
        if (place.transitionBar)
            return true;

        // Outros wind down without fills of their own.
        const bool outro = place.section == "outro";
        if (fill <= 0.03f)
            return false;
        if (fill >= 0.66f)
            return ((place.length > 1 && isOdd (place.barInSection)) || place.isLastBar()) && ! outro;
        if (place.length > 3 && place.barInSection % 4 == 3)
            return ! outro && fill >= 0.18f;
        return fill >= 0.42f && place.isLastBar() && ! outro;
    }

    /** The one snare that may lead into a break or an outro, on even variants only. */
    void addBreakLeadIn (EventRow& events, const BarPlace& place)
    {
        if (isEven (place.variantIndex))
            events.push_back (hit (snare, 14, 68));
    }

    void addFill (EventRow& events, const BarPlace& place, const DrumFeelProfile& profile, const juce::String& nextSectionName, const PhraseInfo& phrase, float fill)
    {
        if (place.intoBreak)
        {
            addBreakLeadIn (events, place);
            return;
        }

        auto fillHits = DrumPatternEngine::fillEvents (place.section, place.index, nextSectionName, profile);

        // Inside a section a phrase end only hints at the fill.
        if (! place.transitionBar && phrase.phraseEnd)
            DrumPatternEngine::reduceFillSize (fillHits, 0.0f, true);

        // The factor runs from 0.65 at fill 0 to 1.3 at fill 1. At 0.5 it is 0.975, turning
        // velocity 80 into 78; at 1, velocity 100 would be 130 and is held at 115. A pickup left
        // by the reduction above is scaled as well.
        const float spread = 0.65f * fill;
        const float scale = 0.65f + spread;
        for (auto& event : fillHits)
            event.velocity = scaledVelocity (event.velocity, scale);

        events.insert (events.end(), fillHits.begin(), fillHits.end());
    }

    /** A bar before a break or an outro keeps at most its single lead-in snare as fill material. */
    void cleanIntoBreak (EventRow& events, const BarPlace& place)
    {
        // The groove's own fill-like hits go too, not just those from addFill. The lead-in is
        // appended after the erase, because an off-backbeat snare counts as fill material and
        // would be removed if it were added first.
        events.erase (std::remove_if (events.begin(), events.end(), DrumPatternEngine::isFillLikeEvent), events.end());
        addBreakLeadIn (events, place);
    }

    void addPickup (EventRow& events, const BarPlace& place, const DrumFeelProfile& profile)
    {
        if (place.section == "intro")
        {
            events.push_back (hit (closedHat, 14, 34));
            return;
        }

        // The hits borrowed from the fill keep their table velocity, as the scaling in addFill is
        // not applied here. The count is capped by the size of the fill, so a shorter or empty one
        // is not read past its end.
        events.push_back (hit (closedHat, 14, 72));
        const auto lead = DrumPatternEngine::fillEvents (place.section, place.index, {}, profile);
        const auto count = juce::jmin ((size_t) 2, lead.size());
        events.insert (events.end(), lead.begin(), lead.begin() + (std::ptrdiff_t) count);
    }
} // namespace

DrumPatternEngine::BarPattern DrumPatternEngine::generatePattern (const SongSegment& segment,
                                                                  int bar,
                                                                  bool transitionBar,
                                                                  const DrumFeelProfile& profile,
                                                                  const juce::String& variant,
                                                                  const juce::String& nextSectionName,
                                                                  const EngineControls& controls,
                                                                  const PhraseInfo& phrase)
{
    const auto place = placeOf (segment, bar, transitionBar, variant, nextSectionName, phrase);
    const float fill = controlUnit (controls.fillFrequency);

    auto groove = baseGroove (place, segment, bar, profile, controls, phrase);
    // Refers into the local groove, so the steps below change the list that applyFinalPass
    // receives.
    auto& events = groove.events;

    if (barGetsFill (place, fill))
        addFill (events, place, profile, nextSectionName, phrase, fill);

    if (place.intoBreak)
        cleanIntoBreak (events, place);

    // Bars 6 and 7 lead the song out of its opening; an empty bar outside a break still ticks.
    if (place.section != "break" && (events.empty() || bar == 6 || bar == 7))
        addPickup (events, place, profile);

    // The bar's code and its humanisation seed are variationCode with the texts "" and
    // "humanize"; as that text comes last in the hashed identity, one hash serves both.
    const auto identity = fnv1a (variationHashText (segment, bar, profile.style, {}));
    const auto humanizeCode = juce::String::toHexString (fnv1a ("humanize", identity));

    // Humanising comes last so that its velocity bands apply to the scaled values and no later
    // scaling moves them again.
    auto finished = applyFinalPass (events, place.section, profile, controls);
    humanise (finished, humanizeCode, bar, profile);

    // The separator is wrapped in a juce::String because two plain character pointers cannot be
    // added.
    return { groove.label + juce::String (" / ") + variant,
             juce::String::toHexString (identity),
             variant,
             std::move (finished) };
}
} // namespace korvane::drums
