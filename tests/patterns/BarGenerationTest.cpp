#include "PatternTestSupport.h"
#include "patterns/BarFinishing.h"

#include <algorithm>
#include <cmath>

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;
using korvane::drums::EngineControls;
using korvane::drums::PhraseInfo;
using korvane::drums::SongSegment;
namespace detail = korvane::drums::detail;

namespace
{
/** Everything generatePattern reads, with quiet defaults: no percussion, no fills beyond the
    transitions, a bar far from the pickups of bars 6 and 7, inside a phrase. */
struct BarSetup
{
    SongSegment segment { "verse", 16, 24, 0.5f, 2 };
    int bar = 17;
    bool transition = false;
    const char* style = "edm";
    juce::String variant = "A";
    juce::String next;
    EngineControls controls { 5.0f, 5.0f, 5.0f, 0.0f, 5.0f, 0.0f };
    PhraseInfo phrase { 2, 1, 8, false, false };
};

DrumPatternEngine::BarPattern generate (const BarSetup& s)
{
    return DrumPatternEngine::generatePattern (s.segment, s.bar, s.transition, profileFor (s.style), s.variant, s.next, s.controls, s.phrase);
}

/** The bar's hits as "voice@step", in event order. Humanisation moves a hit by less than 0.03
    of a step, so the nearest half step is the place the rules gave it. */
juce::String hitsOf (const Events& events)
{
    juce::StringArray hits;
    for (const auto& event : events)
        hits.add (event.drum + "@" + juce::String (std::round (event.step * 2.0f) / 2.0f));
    return hits.joinIntoString (" ");
}

juce::String hitsOf (const Events& events, const char* drum)
{
    Events only;
    std::copy_if (events.begin(), events.end(), std::back_inserter (only), [drum] (const PatternEvent& e)
                  { return e.drum == drum; });
    return hitsOf (only);
}

juce::String everyStep (const char* drum)
{
    juce::StringArray hits;
    for (int step = 0; step < 16; ++step)
        hits.add (juce::String (drum) + "@" + juce::String (step));
    return hits.joinIntoString (" ");
}

bool hasFillMaterial (const Events& events)
{
    return std::any_of (events.begin(), events.end(), DrumPatternEngine::isFillLikeEvent);
}
} // namespace

TEST (BarGeneration, EachSectionPlaysItsGrooveUnderItsLabel)
{
    struct Case
    {
        const char* what;
        BarSetup setup;
        juce::String hits;
        juce::String label;
    };

    auto with = [] (auto change)
    {
        BarSetup setup;
        change (setup);
        return setup;
    };

    const Case cases[] = {
        { "verse B: kick, snare and hat rows 1, chosen by the variant alone",
          with ([] (BarSetup& s)
                { s.variant = "B"; }),
          "kick@0 kick@8 snare@4 snare@11 snare@12 closed_hat@0 closed_hat@4 closed_hat@8 closed_hat@12",
          "verse foundation / B" },
        { "a variant outside the list plays A",
          with ([] (BarSetup& s)
                { s.variant = "X"; }),
          "kick@0 kick@4 kick@8 kick@12 snare@4 snare@12 closed_hat@2 closed_hat@6 closed_hat@10 closed_hat@14",
          "verse foundation / X" },
        { "bridge plays the verse groove",
          with ([] (BarSetup& s)
                { s.segment.label = "Bridge"; s.variant = "D"; s.controls.creativity = 10.0f; }),
          "kick@0 kick@8 snare@4 snare@12 snare@15 closed_hat@2 closed_hat@6 closed_hat@10 closed_hat@13 closed_hat@14",
          "verse foundation / D" },
        { "verse-variant C in pop: variant hat row",
          with ([] (BarSetup& s)
                { s.segment.label = "verse_variant"; s.variant = "C"; s.style = "pop"; }),
          "kick@0 kick@6 kick@10 snare@8 closed_hat@1 closed_hat@2 closed_hat@5 closed_hat@6 closed_hat@9 closed_hat@10 closed_hat@13 closed_hat@14",
          "verse variant lift / C" },
        { "first drop bar carries the crash",
          with ([] (BarSetup& s)
                { s.segment.label = "drop"; s.bar = 16; s.style = "house"; }),
          "kick@0 kick@4 kick@8 kick@12 snare@4 snare@12 " + everyStep ("closed_hat") + " open_hat@2 open_hat@10 crash@0",
          "drop full energy / A" },
        { "later drop bars drop the empty crash slot; a chorus is a drop",
          with ([] (BarSetup& s)
                { s.segment.label = "Chorus"; s.style = "house"; }),
          "kick@0 kick@4 kick@8 kick@12 snare@4 snare@12 " + everyStep ("closed_hat") + " open_hat@2 open_hat@10",
          "drop full energy / A" },
        { "intro walks the sparse hat table",
          with ([] (BarSetup& s)
                { s.segment.label = "intro"; s.bar = 18; }),
          "closed_hat@14",
          "intro airy ticks / A" },
        { "break without transition is silent",
          with ([] (BarSetup& s)
                { s.segment.label = "break"; }),
          "",
          "break silence / A" },
        { "early outro: kick, snare and outro hats walk bar by bar",
          with ([] (BarSetup& s)
                { s.segment.label = "outro"; s.bar = 16; s.variant = "B"; }),
          "kick@0 kick@8 snare@4 snare@11 snare@12 closed_hat@0 closed_hat@8",
          "outro reduction / B" },
        { "late outro: only sparse hats",
          with ([] (BarSetup& s)
                { s.segment.label = "outro"; s.bar = 21; }),
          "closed_hat@4 closed_hat@12",
          "outro reduction / A" },
        { "an empty outro bar gets the pickup: a hat and the first two hits of general fill row 3",
          with ([] (BarSetup& s)
                { s.segment.label = "outro"; s.bar = 23; }),
          "closed_hat@14 tom_1@9 tom_2@10",
          "outro reduction / A" },
    };

    for (const auto& c : cases)
    {
        const auto pattern = generate (c.setup);
        EXPECT_EQ (hitsOf (pattern.events), c.hits) << c.what;
        EXPECT_EQ (pattern.patternLabel, c.label) << c.what;
        EXPECT_EQ (pattern.variant, c.setup.variant) << c.what;
    }
}

TEST (BarGeneration, VariationCodeIdentifiesTheBarAndItsFeel)
{
    BarSetup setup;
    setup.variant = "C";
    const auto pattern = generate (setup);
    // FNV-1a of verse|2|16|24|0.5000|17|edm| ; the feel is part of the identity.
    EXPECT_EQ (pattern.variationCode, "18bef756");
    setup.style = "house";
    EXPECT_EQ (generate (setup).variationCode, "fb3c25ce");
}

TEST (BarGeneration, BuildKicksDoubleAndSnaresRiseAsTheBuildProgresses)
{
    // An eight-bar build in variant A: progress is bar / 7, the walking index is the bar itself.
    const char* const kicks[] = {
        "kick@0",
        "kick@0",
        "kick@0",
        "kick@0 kick@8 kick@14",
        "kick@0 kick@8",
        "kick@0 kick@4 kick@8 kick@12 kick@14",
        "kick@0 kick@4 kick@8 kick@12",
        "kick@0 kick@4 kick@8 kick@12 kick@14",
    };
    // Rises start once progress passes 0.55, which is already bar 4 (4/7); the last bar rises twice.
    const char* const snares[] = {
        "",
        "",
        "",
        "",
        "snare@10 snare@11",
        "snare@10 snare@11",
        "snare@8 snare@9 snare@10 snare@11",
        "snare@8 snare@9 snare@10 snare@11 snare@8 snare@9 snare@10 snare@11",
    };

    for (int bar = 0; bar < 8; ++bar)
    {
        BarSetup setup;
        setup.segment = { "build", 16, 24, 0.6f, 3 };
        setup.bar = 16 + bar;
        const auto pattern = generate (setup);
        EXPECT_EQ (hitsOf (pattern.events, "kick"), kicks[bar]) << "bar " << bar;
        EXPECT_EQ (hitsOf (pattern.events, "snare"), snares[bar]) << "bar " << bar;
        EXPECT_EQ (pattern.patternLabel, "build rising hats / A");

        // The kick is soft until two thirds of the way, then hits harder (still in the normal band here).
        const auto kickVelocity = pattern.events.front().velocity;
        EXPECT_TRUE (kickVelocity >= 70 && kickVelocity <= 95) << kickVelocity;

        setup.style = "acoustic";
        EXPECT_EQ (hitsOf (generate (setup).events, "snare"), "") << "an acoustic build has no rises, bar " << bar;
    }
}

TEST (BarGeneration, FillsFollowTheFillAmountAndTheSection)
{
    struct Case
    {
        const char* section;
        int length;
        float fillFrequency;
        std::vector<int> barsWithFill;
    };

    const Case cases[] = {
        { "verse", 8, 10.0f, { 1, 3, 5, 7 } }, // every odd bar and the last
        { "drop", 7, 10.0f, { 1, 3, 5, 6 } },
        { "build", 8, 7.0f, { 1, 3, 5, 7 } },
        { "build", 8, 6.6f, { 3, 7 } }, // 6.6 / 10 is just below 0.66 in float
        { "verse", 8, 5.0f, { 3, 7 } }, // the fourth bar of every four
        { "verse", 8, 2.0f, { 3, 7 } },
        { "verse", 8, 1.5f, {} },
        { "verse", 3, 4.2f, { 2 } }, // too short for the four-bar rule: only the last bar
        { "verse", 3, 4.0f, {} },
        { "verse", 8, 0.0f, {} },
        { "outro", 8, 10.0f, {} }, // outros, intros and breaks fill only on a transition
        { "intro", 8, 10.0f, {} },
        { "break", 8, 10.0f, {} },
    };

    for (const auto& c : cases)
    {
        // A fill only ever adds hits to what the same bar plays with fills switched off.
        std::vector<int> barsWithFill;
        for (int bar = 0; bar < c.length; ++bar)
        {
            BarSetup setup;
            setup.segment = { c.section, 16, 16 + c.length, 0.5f, 0 };
            setup.bar = 16 + bar;
            const auto without = generate (setup).events.size();
            setup.controls.fillFrequency = c.fillFrequency;
            if (generate (setup).events.size() > without)
                barsWithFill.push_back (bar);
        }

        EXPECT_EQ (barsWithFill, c.barsWithFill) << c.section << " of " << c.length << " at " << c.fillFrequency;
    }
}

TEST (BarGeneration, TransitionFillsAndTheirLoudness)
{
    struct Case
    {
        const char* what;
        const char* section;
        const char* next;
        const char* variant;
        float fillFrequency;
        juce::String hits;
        int lowestVelocity, highestVelocity;
    };

    const Case cases[] = {
        // Break row 0, snare 15 at 86: x1.3 and the accent scale keep it an accent; x0.65 makes it a normal hit.
        { "break into verse, fills at 10", "break", "Verse", "A", 10.0f, "snare@15", 100, 115 },
        { "break into verse, fills at 0", "break", "verse", "A", 0.0f, "snare@15", 70, 95 },
        { "break into break, variant B", "break", "break", "B", 10.0f, "", 0, 0 },
        { "break into outro: only the lead-in snare", "break", "outro", "A", 10.0f, "snare@14", 70, 95 },
        // Intro fill row 0 is one soft hat at 14, after the intro's own hats.
        { "intro into verse", "intro", "verse", "A", 0.0f, "closed_hat@2 closed_hat@10 closed_hat@14", 20, 40 },
        { "build into drop: the snare roll", "build", "Chorus", "A", 0.0f, "kick@0 closed_hat@2 closed_hat@6 closed_hat@10 closed_hat@14 snare@8 snare@10 snare@12 snare@13 snare@14 snare@14.5 snare@15 snare@15.5", 20, 115 },
        { "trap build into drop: the hat roll", "build", "drop", "A", 0.0f, "kick@0 closed_hat@0 closed_hat@2 closed_hat@4 closed_hat@6 closed_hat@8 closed_hat@10 closed_hat@12 closed_hat@14 closed_hat@8 closed_hat@10 closed_hat@12 closed_hat@13 closed_hat@14 closed_hat@14.5 closed_hat@15 closed_hat@15.5", 20, 115 },
    };

    for (const auto& c : cases)
    {
        BarSetup setup;
        setup.segment = { c.section, 16, 18, 0.5f, 0 };
        setup.bar = 16;
        setup.transition = true;
        setup.next = c.next;
        setup.variant = c.variant;
        setup.style = juce::String (c.what).startsWith ("trap") ? "trap" : "edm";
        setup.controls.fillFrequency = c.fillFrequency;
        const auto events = generate (setup).events;

        // The build's accent row (perc_1 at 12) goes with creativity 0; its toms are not compared here.
        Events withoutToms;
        std::copy_if (events.begin(), events.end(), std::back_inserter (withoutToms), [] (const PatternEvent& e)
                      { return ! e.drum.startsWith ("tom"); });
        EXPECT_EQ (hitsOf (withoutToms), c.hits) << c.what;
        for (const auto& event : withoutToms)
        {
            EXPECT_GE (event.velocity, c.lowestVelocity) << c.what;
            EXPECT_LE (event.velocity, c.highestVelocity) << c.what;
        }
    }
}

TEST (BarGeneration, BarIntoABreakOrOutroEndsWithAtMostOneSnare)
{
    for (const char* next : { "Break", "outro" })
    {
        for (const char* variant : { "A", "B", "C", "D" })
        {
            // The last bar of a verse at a phrase end, with details, percussion and loud fills switched on.
            BarSetup setup;
            setup.bar = 23;
            setup.transition = true;
            setup.next = next;
            setup.variant = variant;
            setup.controls = { 5.0f, 5.0f, 5.0f, 10.0f, 5.0f, 10.0f };
            setup.phrase = { 2, 7, 8, false, true };
            const auto events = generate (setup).events;

            Events fillMaterial;
            std::copy_if (events.begin(), events.end(), std::back_inserter (fillMaterial), DrumPatternEngine::isFillLikeEvent);

            const bool even = juce::String (variant) == "A" || juce::String (variant) == "C";
            EXPECT_EQ (hitsOf (fillMaterial), even ? "snare@14" : "") << next << " " << variant;
        }
    }

    // Into anything else the fill stays.
    BarSetup setup;
    setup.transition = true;
    setup.next = "drop";
    EXPECT_TRUE (hasFillMaterial (generate (setup).events));
}

TEST (BarGeneration, IntroEndsWithAKickOnlyInOddPhrases)
{
    struct Case
    {
        int bar;
        int phraseIndex;
        bool kick;
    };

    const Case cases[] = { { 17, 1, true }, { 17, 0, false }, { 17, 3, true }, { 16, 1, false } };

    for (const auto& c : cases)
    {
        BarSetup setup;
        setup.segment = { "intro", 16, 18, 0.2f, 0 };
        setup.bar = c.bar;
        setup.phrase.phraseIndex = c.phraseIndex;
        EXPECT_EQ (hitsOf (generate (setup).events, "kick"), c.kick ? "kick@12" : "") << c.bar << " in phrase " << c.phraseIndex;
    }
}

TEST (BarGeneration, PickupsOnBarsSixAndSevenAndOnEmptyBars)
{
    struct Case
    {
        const char* what;
        SongSegment segment;
        int bar;
        juce::String hits;
    };

    const Case cases[] = {
        // Verse A, walking index 6: general fill row 2 gives its first two snares.
        { "verse bar 6", { "verse", 0, 16, 0.5f, 0 }, 6, "kick@0 kick@4 kick@8 kick@12 snare@4 snare@12 closed_hat@2 closed_hat@6 closed_hat@10 closed_hat@14 closed_hat@14 snare@8 snare@9" },
        { "verse bar 5 has none", { "verse", 0, 16, 0.5f, 0 }, 5, "kick@0 kick@4 kick@8 kick@12 snare@4 snare@12 closed_hat@2 closed_hat@6 closed_hat@10 closed_hat@14" },
        // Intro A at index 7: sparse row 3 is empty, so the soft intro pickup is all there is.
        { "intro bar 7", { "intro", 0, 16, 0.2f, 0 }, 7, "closed_hat@14" },
        { "intro bar 6", { "intro", 0, 16, 0.2f, 0 }, 6, "closed_hat@14 closed_hat@14" },
        { "an empty intro bar elsewhere", { "intro", 16, 24, 0.2f, 0 }, 19, "closed_hat@14" },
        { "break bar 6 stays silent", { "break", 0, 16, 0.2f, 0 }, 6, "" },
    };

    for (const auto& c : cases)
    {
        BarSetup setup;
        setup.segment = c.segment;
        setup.bar = c.bar;
        const auto events = generate (setup).events;
        EXPECT_EQ (hitsOf (events), c.hits) << c.what;

        // The intro pickup is a ghost note, the others a normal hat.
        if (juce::String (c.segment.label) == "intro" && ! events.empty())
            EXPECT_LE (events.back().velocity, 40) << c.what;
    }
}

TEST (BarGeneration, TightnessKeepsTheFeelsKicksAndDropsSoftSnares)
{
    struct Case
    {
        const char* style;
        const char* variant;
        float stability;
        juce::String kicks;
        juce::String snares;
    };

    const Case cases[] = {
        // House drives hard enough for four on the floor; pop keeps beats 1 and 3 only.
        { "house", "A", 10.0f, "kick@0 kick@4 kick@8 kick@12", "snare@4 snare@12" },
        { "house", "C", 10.0f, "kick@0", "snare@8" },
        { "pop", "A", 10.0f, "kick@0 kick@8", "snare@4 snare@12" },
        { "pop", "B", 10.0f, "kick@0 kick@8", "snare@4 snare@12" }, // the 68 ghost at 11 is gone
        { "pop", "B", 9.8f, "kick@0 kick@8", "snare@4 snare@12" },
        { "pop", "B", 9.5f, "kick@0 kick@8", "snare@4 snare@11 snare@12" },
        { "house", "C", 9.8f, "kick@0 kick@6 kick@10", "snare@8" },
        { "trap", "A", 10.0f, "kick@0", "snare@8" },
    };

    for (const auto& c : cases)
    {
        BarSetup setup;
        setup.style = c.style;
        setup.variant = c.variant;
        setup.controls.stability = c.stability;
        const auto events = generate (setup).events;
        EXPECT_EQ (hitsOf (events, "kick"), c.kicks) << c.style << " " << c.variant << " " << c.stability;
        EXPECT_EQ (hitsOf (events, "snare"), c.snares) << c.style << " " << c.variant << " " << c.stability;
    }
}

TEST (BarGeneration, PercussionNeedsMovementAndKeepsTheSameHitsInEveryBar)
{
    auto percussionOf = [] (const char* label, int bar, float creativity)
    {
        BarSetup setup;
        setup.segment = { label, 16, 24, 0.6f, 0 };
        setup.bar = bar;
        setup.variant = "B";
        setup.controls.creativity = creativity;
        const auto events = generate (setup).events;
        return hitsOf (events, "perc_1") + "|" + hitsOf (events, "perc_2");
    };

    for (int bar = 16; bar < 24; ++bar)
    {
        EXPECT_EQ (percussionOf ("drop", bar, 0.0f), "|");
        EXPECT_EQ (percussionOf ("verse-variant", bar, 0.0f), "|");
        EXPECT_EQ (percussionOf ("drop", bar, 10.0f), percussionOf ("drop", 17, 10.0f)) << bar;
    }
    EXPECT_NE (percussionOf ("drop", 17, 10.0f), "|");
}

TEST (BarGenerationFinalPass, PercussionKeepHashScaleAndAccent)
{
    // "edm|verse|i" hashes to 422, 41, 184, 803, 898, 517, 660, 279 (mod 1000) for i = 0..7; the feel
    // keeps a hit when the hash is at most 690 (creativity 5), 790 (10) or 610 (1).
    const auto eightHits = run ("perc_1", { 0, 1, 2, 3, 4, 5, 6, 7 }, 50);
    const auto edm = profileFor ("edm");

    struct Case
    {
        float creativity;
        std::vector<float> keptSteps;
        int velocity; // 50 x (0.62 + 0.58 x creativity), then x 0.889
    };

    const Case cases[] = {
        { 5.0f, { 0, 1, 2, 5, 6, 7 }, 41 },
        { 10.0f, { 0, 1, 2, 5, 6, 7 }, 53 },
        { 1.0f, { 0, 1, 2, 5, 7 }, 30 },
        { 0.0f, {}, 0 },
    };

    for (const auto& c : cases)
    {
        EngineControls controls;
        controls.creativity = c.creativity;
        Events expected;
        for (auto step : c.keptSteps)
            expected.push_back (ev ("perc_1", step, c.velocity));
        EXPECT_EQ (detail::applyFinalPass (eightHits, "verse", edm, controls), expected) << c.creativity;
    }
}

TEST (BarGenerationFinalPass, PlaceholdersBreaksAndOutros)
{
    const auto edm = profileFor ("edm");
    EngineControls controls; // break sensitivity 5 (0.5)

    // The empty crash slot never survives; everything else is scaled by 0.889 for edm.
    EXPECT_EQ (detail::applyFinalPass ({ ev ("", 0, 80), ev ("kick", 0, 112, 2), ev ("snare", 4, 100, 2) }, "drop", edm, controls),
               (Events { ev ("kick", 0, 100, 2), ev ("snare", 4, 89, 2) }));

    // A spacious break keeps only its late snares.
    const Events breakBar { ev ("snare", 13.5f, 100), ev ("snare", 14, 100), ev ("closed_hat", 15, 100), ev ("snare", 15.5f, 100) };
    EXPECT_EQ (detail::applyFinalPass (breakBar, "break", edm, controls), (Events { ev ("snare", 14, 89), ev ("snare", 15.5f, 89) }));
    controls.breakSensitivity = 4.0f;
    EXPECT_EQ (detail::applyFinalPass (breakBar, "break", edm, controls).size(), 4u);

    // Outros soften their cymbals and hats by a further 0.75, not their drums.
    const Events outroBar { ev ("closed_hat", 2, 80), ev ("open_hat", 2, 72), ev ("ride", 4, 80), ev ("crash", 0, 80), ev ("kick", 0, 80) };
    EXPECT_EQ (detail::applyFinalPass (outroBar, "outro", edm, controls),
               (Events { ev ("closed_hat", 2, 53), ev ("open_hat", 2, 48), ev ("ride", 4, 53), ev ("crash", 0, 53), ev ("kick", 0, 71) }));

    // Velocities stay within 20..115 whatever the scale.
    EXPECT_EQ (detail::applyFinalPass ({ ev ("kick", 0, 20), ev ("kick", 8, 200) }, "verse", edm, controls),
               (Events { ev ("kick", 0, 20), ev ("kick", 8, 115) }));
}

TEST (BarGenerationHumanise, StepsStayInTheBarAndVelocitiesInTheirBand)
{
    const SongSegment segment { "drop", 0, 64, 0.9f, 1 };
    int heldAtEnd = 0, heldAtStart = 0;

    for (const auto* style : { "edm", "acoustic", "techno" })
    {
        const auto profile = profileFor (style);
        for (int bar = 0; bar < 64; ++bar)
        {
            Events events { ev ("snare", 15.95f, 50, 5), ev ("kick", 0, 112, 0), ev ("closed_hat", 15.5f, 30), ev ("snare", 14.5f, 100), ev ("ride", 8, 95, 2) };
            detail::humanise (events, DrumPatternEngine::variationCode (segment, bar, style, "humanize"), bar, profile);

            // Never more than half the timing range (0.003 + 0.019 x humanize) away from the grid.
            const float reach = 0.003f + 0.019f * profile.humanize + 1.0e-5f;
            EXPECT_LE (events[0].step, 15.95f);
            EXPECT_NEAR (events[0].step, 15.95f, reach);
            EXPECT_GE (events[1].step, 0.0f);
            EXPECT_NEAR (events[1].step, 0.0f, reach);
            EXPECT_NEAR (events[2].step, 15.5f, reach);
            heldAtEnd += events[0].step == 15.95f ? 1 : 0;
            heldAtStart += events[1].step == 0.0f ? 1 : 0;

            // 50 is a normal hit and ends in 70..95; ghosts stay ghosts, accents accents.
            EXPECT_TRUE (events[0].velocity >= 70 && events[0].velocity <= 95) << events[0].velocity;
            EXPECT_TRUE (events[1].velocity >= 100 && events[1].velocity <= 115) << events[1].velocity;
            EXPECT_TRUE (events[2].velocity >= 20 && events[2].velocity <= 40) << events[2].velocity;
            EXPECT_TRUE (events[3].velocity >= 100 && events[3].velocity <= 115) << events[3].velocity;
            EXPECT_TRUE (events[4].velocity >= 70 && events[4].velocity <= 95) << events[4].velocity;

            EXPECT_EQ (events[0].lengthSteps, 3);
            EXPECT_EQ (events[1].lengthSteps, 1);
            EXPECT_EQ (events[4].lengthSteps, 2);
        }
    }

    // About half the shifts point out of the bar and are held at its edges.
    EXPECT_GT (heldAtEnd, 30);
    EXPECT_GT (heldAtStart, 30);
}

TEST (BarGenerationHumanise, FourBarAccentRisesAcrossAlignedGroups)
{
    // One hit in the middle of the normal band: over many bars the mean velocity of each place in
    // the four-bar group follows the accent -2, -1, +1, +2 of the edm feel (the jitter averages out).
    const auto edm = profileFor ("edm");
    double sums[4] = {};
    const int groups = 400;
    for (int bar = 0; bar < 4 * groups; ++bar)
    {
        Events events { ev ("snare", 4, 82) };
        detail::humanise (events, DrumPatternEngine::variationCode ({ "verse", 0, 4 * groups, 0.5f, 0 }, bar, "edm", "humanize"), bar, edm);
        sums[bar % 4] += events[0].velocity - 82;
    }

    const double expected[] = { -2.0, -1.0, 1.0, 2.0 };
    for (int place = 0; place < 4; ++place)
        EXPECT_NEAR (sums[place] / groups, expected[place], 0.6) << "place " << place;
}
