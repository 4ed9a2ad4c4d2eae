/*
 * Checks how the decision preview reshapes bars that are already generated: it strips fills and
 * decoration, softens hats, brings back or adds pickups and places crashes. Each test builds bars
 * and a plan of per-bar decisions, lets the preview edit the bars in place, then compares the
 * resulting events, mostly as whole lists, so the order of the hits counts too. The fixture's
 * default decision is confident and asks for nothing, so a case sets only the fields that trigger
 * its rule. Bars and decisions meet by bar number, not by position in their lists.
 */
#include "DecisionPreviewFixtures.h"

using namespace patterns_test;
using namespace refinement_test;
using korvane::drums::DrumPatternEngine;

namespace
{
// The bars are changed through the reference, so a test that needs the incoming events afterwards
// must keep its own copy.
void preview (std::vector<GeneratedBar>& bars, const RenderPlan& plan) { DrumPatternEngine::applyDecisionPreview (bars, plan); }

/** A bar that every pass would change if it had a decision asking for it. */
Events busyBar()
{
    // Under an unsure decision the crash, the tom and the late snares are what would go; the kick
    // at 0 and the snare at 4 are plain groove.
    return { ev ("crash", 0, 100, 3), ev ("kick", 0, 100), ev ("snare", 4, 96), ev ("tom_1", 10, 90), ev ("snare", 11, 80), ev ("snare", 13, 84) };
}
} // namespace

TEST (DecisionPreview, LeavesBarsAloneWithoutAMatchingDecision)
{
    std::vector<GeneratedBar> bars { bar (0, "verse", 0, 8, busyBar()), bar (1, "verse", 0, 8, busyBar()) };
    const auto before = bars;
    // Names both bars with a confidence low enough to strip them, but is passed only with the
    // empty bar list below.
    const RenderPlan unsure { decision (0).conf (0.3f), decision (1).conf (0.3f) };

    preview (bars, {});
    EXPECT_EQ (bars[0].events, before[0].events);

    // Neither 5 nor -1 is the number of a bar here. Matching by position instead would apply these
    // two unsure decisions to bars 0 and 1 and strip both.
    preview (bars, { decision (5).conf (0.3f), decision (-1).conf (0.3f) });
    EXPECT_EQ (bars[0].events, before[0].events);
    EXPECT_EQ (bars[1].events, before[1].events);

    // The reverse case, a plan without bars, must neither add a bar nor fail.
    std::vector<GeneratedBar> none;
    preview (none, unsure);
    EXPECT_TRUE (none.empty());
}

TEST (DecisionPreview, TheLaterOfTwoDecisionsForABarIsUsed)
{
    // There is no snare on 4 or 12, so once the run at 9 to 11 is stripped only the kick is left.
    const Events fill { ev ("kick", 0, 100), ev ("snare", 9, 80), ev ("snare", 10, 82), ev ("snare", 11, 84) };

    std::vector<GeneratedBar> keep { bar (2, "verse", 0, 8, fill) };
    preview (keep, { decision (2).conf (0.3f), decision (2) });
    EXPECT_EQ (keep[0].events, fill);

    // Same two decisions in the other order. Taking the first match would swap the two results,
    // and taking the lower confidence would already fail the case above.
    std::vector<GeneratedBar> strip { bar (2, "verse", 0, 8, fill) };
    preview (strip, { decision (2), decision (2).conf (0.3f) });
    EXPECT_EQ (strip[0].events, Events { ev ("kick", 0, 100) });
}

TEST (DecisionPreview, AnUnsureMiddleBarLosesItsFillAndDecoration)
{
    std::vector<GeneratedBar> bars { bar (2,
                                          "verse",
                                          0,
                                          8,
                                          { ev ("kick", 0, 100),
                                            ev ("closed_hat", 0, 80),
                                            ev ("perc_1", 2, 70),
                                            ev ("snare", 4, 96),
                                            ev ("tom_1", 6, 80),
                                            ev ("crash", 0, 100, 3),
                                            ev ("kick", 8, 100),
                                            ev ("snare", 9, 60),
                                            ev ("tom_2", 10, 90),
                                            ev ("snare", 12, 96),
                                            ev ("closed_hat", 14, 40) }) };

    // Bar 2 of 0 to 8 is neither a section edge nor a phrase end, so even a fill chance of 0.9
    // does not save the fill.
    preview (bars, { decision (2).conf (0.44f).chance (0.9f) });

    // The hat at 0 keeps its 80: low confidence removes hits, while softening the timekeeping
    // needs the restraint that is left at 0.3 here.
    const Events expected { ev ("kick", 0, 100), ev ("closed_hat", 0, 80), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) };
    EXPECT_EQ (bars[0].events, expected);
}

TEST (DecisionPreview, AnUnsurePhraseEndKeepsEarlyTomsAndPercussionOnlyForAStrongFillChance)
{
    const Events incoming { ev ("kick", 0, 100),
                            ev ("perc_1", 2, 70),
                            ev ("crash", 0, 100, 3),
                            ev ("tom_1", 6, 80),
                            ev ("snare", 4, 96),
                            ev ("kick", 8, 100),
                            ev ("snare", 12, 96),
                            ev ("snare", 14, 80),
                            ev ("tom_2", 15, 90) };
    // The crash, the snare at 14 and the tom at 15 are lost whatever the fill chance; only the
    // percussion at 2 and the tom at 6 depend on it.
    const Events groove { ev ("kick", 0, 100), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) };
    const Events withDecoration { ev ("kick", 0, 100), ev ("perc_1", 2, 70), ev ("tom_1", 6, 80), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) };

    // 0.67 and 0.68 bracket the threshold from both sides, so a small shift of it in either
    // direction shows up here.
    for (auto [chance, expected] : { std::pair { 0.5f, groove }, std::pair { 0.67f, groove }, std::pair { 0.68f, withDecoration }, std::pair { 0.9f, withDecoration } })
    {
        std::vector<GeneratedBar> bars { bar (3, "verse", 0, 8, incoming, 0.5f, true) };
        preview (bars, { decision (3).conf (0.44f).chance (chance) });
        EXPECT_EQ (bars[0].events, expected) << "fill chance " << chance;
    }
}

TEST (DecisionPreview, AHeldBackBarIsTrimmedAndItsTimekeepingSoftened)
{
    std::vector<GeneratedBar> bars { bar (2,
                                          "verse",
                                          0,
                                          8,
                                          { ev ("kick", 0, 100),
                                            ev ("closed_hat", 0, 80),
                                            ev ("crash", 0, 100, 3),
                                            ev ("open_hat", 2, 70),
                                            ev ("perc_2", 3, 60),
                                            ev ("ride", 4, 100),
                                            ev ("snare", 4, 96),
                                            ev ("tom_1", 6, 80) }) };

    // Confidence 0.7 is not low, so it is the restraint of 0.7 that trims this bar.
    preview (bars, { decision (2).restraint (0.7f).conf (0.7f).chance (0.5f) });

    // Hats and ride are scaled by 0.88 and rounded: 80 gives 70, 70 gives 62, 100 gives 88. Kick
    // and snare keep their velocity. The tom at 6 does not return, unlike the tom at 8 in the
    // restored-fill test below.
    const Events expected { ev ("kick", 0, 100), ev ("closed_hat", 0, 70), ev ("open_hat", 2, 62), ev ("ride", 4, 88), ev ("snare", 4, 96) };
    EXPECT_EQ (bars[0].events, expected);
}

TEST (DecisionPreview, FillHitsThatMayNotPlayAreSoftenedWhenTheyStay)
{
    // Confidence 0.49 holds back without counting as low, and a fill chance of
    // 0.6 keeps the fill from being stripped: it stays, but quieter.
    std::vector<GeneratedBar> bars { bar (2, "verse", 0, 8, { ev ("kick", 0, 100), ev ("snare", 9, 120), ev ("tom_1", 10, 90), ev ("closed_hat", 14, 50) }) };

    preview (bars, { decision (2).conf (0.49f).restraint (0.7f).chance (0.6f) });

    // The tom goes as decoration although the snare at 9 may stay. That snare drops from 120 to
    // 95, the hat from 50 to 44.
    const Events expected { ev ("kick", 0, 100), ev ("snare", 9, 95), ev ("closed_hat", 14, 44) };
    EXPECT_EQ (bars[0].events, expected);
}

TEST (DecisionPreview, AnAllowedFillThatTrimmingTookOutComesBackSofter)
{
    std::vector<GeneratedBar> bars { bar (2, "verse", 0, 8, { ev ("kick", 0, 100), ev ("closed_hat", 2, 80), ev ("tom_1", 8, 100), ev ("tom_2", 10, 90), ev ("perc_1", 11, 86) }) };

    // The restraint takes out both toms and the percussion first; what comes back is taken from
    // the bar as it was before trimming.
    preview (bars, { decision (2).restraint (0.7f).conf (0.7f).chance (0.4f) });

    // Only the first fill hit returns in the middle of a section, held at 74.
    const Events expected { ev ("kick", 0, 100), ev ("closed_hat", 2, 70), ev ("tom_1", 8, 74) };
    EXPECT_EQ (bars[0].events, expected);
}

TEST (DecisionPreview, SectionAndPhraseEndsThatAskForAFillGetAPickup)
{
    const Events groove { ev ("kick", 0, 100), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) };
    // Pickup hits are expected after the groove, since the lists are compared in order. The local
    // copy is needed because groove is shared by all the cases.
    const auto withPickup = [&] (Events pickup)
    {
        auto events = groove;
        events.insert (events.end(), pickup.begin(), pickup.end());
        return events;
    };

    struct Case
    {
        const char* what;
        int index, start, end;
        bool phraseEnd;
        float chance;
        Events expected;
    };
    // The k in the names fits (index + start) mod 3: 7 + 0 gives 1, 8 + 1 gives 0, 8 + 0 gives 2.
    // It selects the drums at 13 and 15, not their velocities. Two hits need a section end and a
    // chance of 0.7 here; a phrase end gets the single soft snare even at 0.9.
    const Case cases[] = {
        { "section end, k = 1", 7, 0, 8, false, 0.7f, withPickup ({ ev ("snare", 13, 70), ev ("tom_2", 15, 78) }) },
        { "section end, k = 0", 8, 1, 9, false, 0.7f, withPickup ({ ev ("tom_1", 13, 70), ev ("snare", 15, 78) }) },
        { "section end, k = 2", 8, 0, 9, false, 0.75f, withPickup ({ ev ("snare", 13, 70), ev ("snare", 15, 78) }) },
        { "section end, weaker chance", 7, 0, 8, false, 0.65f, withPickup ({ ev ("snare", 15, 54) }) },
        { "phrase end", 3, 0, 8, true, 0.9f, withPickup ({ ev ("snare", 15, 54) }) },
        { "phrase end, chance too low", 3, 0, 8, true, 0.59f, groove },
        { "middle bar", 3, 0, 8, false, 0.9f, groove },
    };
    for (const auto& c : cases)
    {
        std::vector<GeneratedBar> bars { bar (c.index, "verse", c.start, c.end, groove, 0.5f, c.phraseEnd) };
        preview (bars, { decision (c.index).chance (c.chance).restraint (0.1f) });
        EXPECT_EQ (bars[0].events, c.expected) << c.what;
    }
}

TEST (DecisionPreview, PickupsAndRestoredFillsAreAtLeastFourBarsApart)
{
    const Events groove { ev ("kick", 0, 100), ev ("snare", 4, 96) };
    const Events trimmedFill { ev ("kick", 0, 100), ev ("tom_1", 8, 80), ev ("tom_2", 10, 90), ev ("perc_1", 11, 86) };

    for (bool restoreFirst : { false, true })
    {
        std::vector<GeneratedBar> bars;
        RenderPlan plan;
        // Bar 8 takes a pickup at a phrase end, or gets its trimmed fill back in the middle of a phrase.
        bars.push_back (bar (8, "verse", 0, 16, restoreFirst ? trimmedFill : groove, 0.5f, ! restoreFirst));
        // The setters return a reference to a temporary that lives until the end of the statement,
        // so the decision has to be converted and stored right here; keeping the reference for
        // later would leave it dangling.
        plan.push_back (restoreFirst ? decision (8).restraint (0.7f).chance (0.4f) : decision (8).chance (0.65f));
        for (int i = 9; i <= 12; ++i)
        {
            // Every one of these bars is a phrase end with a sufficient chance, so a missing
            // pickup can only come from the spacing. None is a section end, which keeps a pickup
            // to one hit.
            bars.push_back (bar (i, "verse", 0, 16, groove, 0.5f, true));
            plan.push_back (decision (i).chance (0.65f));
        }

        preview (bars, plan);

        for (int i = 9; i <= 11; ++i)
            EXPECT_EQ (bars[(size_t) i - 8].events, groove) << "bar " << i << (restoreFirst ? " after a restored fill" : " after a pickup");
        // 12 - 8 = 4 is the first distance allowed again. The list starts at bar 8, so bar 12 is
        // at index 4.
        EXPECT_EQ (bars[4].events.size(), groove.size() + 1) << "bar 12";
    }
}

TEST (DecisionPreview, StrongSectionStartsTakeACrashSpacedOverTheSong)
{
    // The hats at -0.04 and 0.04 lie inside the 0.05 window around the downbeat, the one at 0.06
    // just outside.
    const Events downbeat { ev ("closed_hat", -0.04f, 80), ev ("kick", 0, 100), ev ("closed_hat", 0.04f, 80), ev ("closed_hat", 0.06f, 80), ev ("closed_hat", 2, 80) };

    // Sections start at 0, 5, 6 and 12; only section starts have a decision,
    // the bars between still count towards the spacing.
    const std::pair<const char*, int> sections[] = { { "drop", 0 }, { "verse", 5 }, { "verse", 6 }, { "drop", 12 }, { "drop", 16 } };
    std::vector<GeneratedBar> bars;
    RenderPlan plan;
    // The last entry only supplies the end, 16, of the section from 12. Sections join without gaps
    // from 0, so a bar's number is also its index in the list.
    for (size_t s = 0; s + 1 < std::size (sections); ++s)
        for (int i = sections[s].second; i < sections[s + 1].second; ++i)
        {
            bars.push_back (bar (i, sections[s].first, sections[s].second, sections[s + 1].second, downbeat));
            if (i == sections[s].second)
                plan.push_back (decision (i).gap (0.2f).impact (0.6f));
        }

    preview (bars, plan);

    // The crash takes the place of the hats within 0.05 of the downbeat.
    const Events withCrash { ev ("kick", 0, 100), ev ("closed_hat", 0.06f, 80), ev ("closed_hat", 2, 80), ev ("crash", 0, 102, 3) };
    EXPECT_EQ (bars[0].events, withCrash) << "the first section start";
    EXPECT_EQ (bars[5].events, downbeat) << "five bars after a crash";
    // Bar 5 asked and was refused, and that does not restart the count: the distance is still
    // measured from the crash in bar 0.
    EXPECT_EQ (bars[6].events.back(), ev ("crash", 0, 90, 3)) << "six bars after, not a drop";
    EXPECT_EQ (bars[12].events.back(), ev ("crash", 0, 102, 3)) << "six bars after, a drop";
}

TEST (DecisionPreview, ATrimmedCrashReturnsOnASureSectionStart)
{
    const Events incoming { ev ("crash", 0, 110, 3), ev ("closed_hat", 0, 80), ev ("kick", 0, 100) };

    for (auto [label, velocity] : { std::pair { "verse", 88 }, std::pair { "drop", 98 } })
    {
        // Held back (restraint 0.7): the crash is trimmed, then restored because the bar starts a section.
        std::vector<GeneratedBar> bars { bar (4, label, 4, 8, incoming, 0.5f) };
        // The crash comes back at a velocity set by the section, 88 or 98, not at its incoming
        // 110, and again displaces the hat on the downbeat.
        preview (bars, { decision (4).restraint (0.7f).conf (0.7f).impact (0.5f) });
        EXPECT_EQ (bars[0].events, (Events { ev ("kick", 0, 100), ev ("crash", 0, velocity, 3) })) << label;
    }

    // Bar 3 has a confident decision and keeps its own crash, which blocks the return in bar 4.
    // With no crash to displace it, the hat stays, softened to 70.
    std::vector<GeneratedBar> tooSoon { bar (3, "verse", 0, 4, incoming), bar (4, "verse", 4, 8, incoming) };
    preview (tooSoon, { decision (3), decision (4).restraint (0.7f).conf (0.7f).impact (0.5f) });
    EXPECT_EQ (tooSoon[1].events, (Events { ev ("closed_hat", 0, 70), ev ("kick", 0, 100) })) << "a crash one bar earlier";
}

TEST (DecisionPreview, AStrongLiftKeepsItsCrashAndPercussionWhereAnUnsureEntryLosesThem)
{
    const Events incoming { ev ("crash", 0, 100, 3), ev ("kick", 0, 100), ev ("perc_1", 2, 70), ev ("snare", 4, 96), ev ("perc_2", 6, 60) };
    const auto run = [&] (float density, float chance)
    {
        std::vector<GeneratedBar> bars { bar (8, "drop", 8, 16, incoming, 0.8f) };
        // Confidence 0.57 alone would cost the entry its decoration; loudness and impact are the
        // same in all runs, so density decides whether it counts as a lift.
        preview (bars, { decision (8).conf (0.57f).density (density).loud (0.6f).impact (0.4f).chance (chance) });
        return bars[0].events;
    };

    EXPECT_EQ (run (0.6f, 0.5f), incoming);
    EXPECT_EQ (run (0.4f, 0.5f), (Events { ev ("kick", 0, 100), ev ("snare", 4, 96) }));
    // A fill chance of 0.68 saves the percussion, as at a phrase end, but not the crash.
    EXPECT_EQ (run (0.4f, 0.68f), (Events { ev ("kick", 0, 100), ev ("perc_1", 2, 70), ev ("snare", 4, 96), ev ("perc_2", 6, 60) }));
}

TEST (DecisionPreview, TrimmingIgnoresCaseButCrashPlacementComparesNamesExactly)
{
    // Trimming lower-cases: a "Crash" and a "TOM_1" go from an unsure middle bar.
    std::vector<GeneratedBar> unsure { bar (2, "verse", 0, 8, { ev ("Crash", 0, 100, 3), ev ("kick", 0, 100), ev ("TOM_1", 2, 80) }) };
    // Restraint stays at 0.3, so a confidence of 0.55 is already low enough to trim a middle bar.
    preview (unsure, { decision (2).conf (0.55f) });
    EXPECT_EQ (unsure[0].events, Events { ev ("kick", 0, 100) });

    // Placement looks for "crash" exactly: a "Crash" does not count, and a "Closed_Hat" on the downbeat stays.
    std::vector<GeneratedBar> lift { bar (0, "drop", 0, 8, { ev ("Crash", 0, 100, 3), ev ("Closed_Hat", 0, 80), ev ("closed_hat", 0, 80), ev ("kick", 0, 100) }, 0.8f) };
    // Density and loudness make this a lift, so trimming spares the "Crash"; gap and impact ask
    // for a new one.
    preview (lift, { decision (0).gap (0.2f).impact (0.6f).density (0.6f).loud (0.6f) });
    // The bar ends up with both spellings, and only the lower-case hat gives way to the new crash.
    const Events expected { ev ("Crash", 0, 100, 3), ev ("Closed_Hat", 0, 80), ev ("kick", 0, 100), ev ("crash", 0, 102, 3) };
    EXPECT_EQ (lift[0].events, expected);
}
