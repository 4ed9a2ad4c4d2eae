/*
 * Checks how fills are recognised, weighed, cut down and chosen. The first test fixes which hits
 * count as fill material and which as core groove. The expected costs and the hits that
 * reduceFillSize removes agree with that split, so moving a classifier boundary means looking at
 * those tables too. The last test covers fillEvents, which picks its row from the section, the
 * index, the next section and the feel profile.
 */
#include "PatternTestSupport.h"

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;

TEST (FillClassifiers, FillMaterialAndCoreGrooveByVoiceStepAndVelocity)
{
    struct Case
    {
        PatternEvent event;
        bool fillLike;
        // Not the opposite of fillLike: a closed hat at 55 on step 14 is neither, and no case here
        // is both.
        bool core;
    };

    // The kick limits fit the same half-step rounding as the snares: 15.74 is 31.48 half steps and
    // rounds to 31, inside the bar, while 15.75 is 31.5 and rounds to 32, which is step 16. At the
    // front -0.2 rounds to 0, but -0.25 is -0.5 half steps and rounds away from zero to -1. Snare
    // and tom names match whatever their letter case.
    const Case cases[] = {
        // Snares are judged on the nearest half step; only the backbeats 4, 8 and 12 are groove.
        { ev ("snare", 4.2f, 90), false, true },
        { ev ("snare", 4.3f, 90), true, false },
        { ev ("snare", 3.75f, 90), false, true }, // 7.5 half steps round away from zero to 8
        { ev ("snare", 8, 90), false, true },
        { ev ("snare", 12, 90), false, true },
        { ev ("snare", 14.5f, 90), true, false },
        { ev ("snare", 0, 90), true, false },
        { ev ("Snare", 12, 90), false, true },
        // Soft hats at the very end of the bar are pickups, loud ones keep time.
        { ev ("closed_hat", 14, 55), false, false },
        { ev ("closed_hat", 14, 54), true, false },
        { ev ("closed_hat", 13.9f, 30), false, false },
        // Toms and percussion only count as fill in the second half of the bar.
        { ev ("tom_1", 7.5f, 90), false, false },
        { ev ("tom_1", 8, 90), true, false },
        { ev ("Tom_1", 8, 90), true, false },
        { ev ("TOM_2", 9, 90), true, false },
        { ev ("perc_1", 4, 90), false, false },
        { ev ("perc_2", 15, 90), true, false },
        // Kicks anywhere inside the bar are groove, never fill.
        { ev ("kick", 15.74f, 100), false, true },
        { ev ("kick", 15.75f, 100), false, false },
        { ev ("kick", -0.2f, 100), false, true },
        { ev ("kick", -0.25f, 100), false, false },
        { ev ("open_hat", 15, 30), false, false },
        { ev ("crash", 14, 30), false, false },
        { ev ("ride", 15, 20), false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::PrintToString (c.event));
        EXPECT_EQ (DrumPatternEngine::isFillLikeEvent (c.event), c.fillLike);
        EXPECT_EQ (DrumPatternEngine::isCoreGrooveEvent (c.event), c.core);
    }
}

TEST (FillClassifiers, FillCostCountsOnlyFillMaterial)
{
    // The cost depends on more than the number of fill hits. Two hits cost 0.35 with a tom among
    // them but 0.15 with percussion instead; four hits ending on step 12 cost 0.35, while three
    // whose last falls on 13 cost 0.6. Results are compared exactly, so the function has to return
    // these very float values and not a sum that rounds differently.
    const std::pair<Events, float> cases[] = {
        { {}, 0.0f },
        { join ({ run ("kick", { 0, 8 }, 110), run ("snare", { 4, 12 }, 96) }), 0.0f },
        { run ("snare", { 8, 9 }, 90), 0.15f }, // the snare at 8 is a backbeat
        { { ev ("tom_1", 14, 90) }, 0.15f },
        { { ev ("tom_1", 8, 90), ev ("snare", 9, 90) }, 0.35f },
        { { ev ("Tom_2", 9, 90), ev ("snare", 10, 90) }, 0.35f },
        { { ev ("perc_1", 9, 90), ev ("snare", 15, 90) }, 0.15f },
        { run ("snare", { 9, 10, 11 }, 90), 0.35f },
        { run ("snare", { 9, 10, 13 }, 90), 0.6f },
        { join ({ run ("snare", { 9, 10, 11 }, 90), { ev ("tom_1", 12, 90) } }), 0.35f },
        { join ({ run ("snare", { 9, 10, 11 }, 90), { ev ("closed_hat", 15, 40) } }), 0.6f },
        { run ("snare", { 9, 10, 11, 13, 14.5f }, 90), 1.0f },
    };

    for (const auto& [events, cost] : cases)
        EXPECT_EQ (DrumPatternEngine::fillCostForEvents (events), cost) << testing::PrintToString (events);
}

TEST (FillClassifiers, ReduceFillSizeLeavesTheGrooveAndAtMostOneSoftPickup)
{
    const Events groove { ev ("kick", 0, 110, 2), ev ("snare", 4, 96, 2) };
    const auto withGeneralRow3 = join ({ groove, { ev ("tom_1", 9, 88), ev ("tom_2", 10, 94), ev ("snare", 11, 104) } });

    struct Case
    {
        Events events;
        // At 0.85 and above the pickup is dropped even when keepPickup is true; 0.84 still keeps
        // it.
        float threshold;
        bool keepPickup;
        Events expected;
    };

    // The pickup's step is held between 14 and 15.5 and its velocity between 28 and 48: step 9
    // moves to 14 and 15.9 to 15.5, velocity 10 rises to 28 and 120 falls to 48. First means first
    // in the list, not in time, so perc_2 at 15.9 wins over the snare at 9 listed after it.
    const Case cases[] = {
        { withGeneralRow3, 0.0f, true, join ({ groove, { ev ("tom_1", 14, 48) } }) },
        { withGeneralRow3, 0.84f, true, join ({ groove, { ev ("tom_1", 14, 48) } }) },
        { withGeneralRow3, 0.85f, true, groove },
        { withGeneralRow3, 0.9f, true, groove },
        { withGeneralRow3, 0.0f, false, groove },
        // The pickup copies the first fill hit, pulled to the bar's end and softened.
        { { ev ("perc_2", 15.9f, 10), ev ("kick", 8, 100, 2), ev ("snare", 9, 70) }, 0.0f, true, { ev ("kick", 8, 100, 2), ev ("perc_2", 15.5f, 28) } },
        { { ev ("Snare", 9, 120, 2), ev ("kick", 12, 100) }, 0.0f, true, { ev ("kick", 12, 100), ev ("Snare", 14, 48) } },
        // A bar without fill is left alone: nothing removed, no pickup invented.
        { join ({ groove, { ev ("closed_hat", 14, 60) } }), 0.0f, true, join ({ groove, { ev ("closed_hat", 14, 60) } }) },
    };

    for (const auto& c : cases)
    {
        // reduceFillSize edits the list in place, so it gets a copy and the failure message can
        // still print the input.
        auto events = c.events;
        DrumPatternEngine::reduceFillSize (events, c.threshold, c.keepPickup);
        EXPECT_EQ (events, c.expected) << "threshold " << c.threshold << " keep " << c.keepPickup << " on " << testing::PrintToString (c.events);
    }
}

TEST (Fills, TableChoiceBySectionNextSectionAndFillCharacter)
{
    const auto buildRollSteps = { 8.0f, 10.0f, 12.0f, 13.0f, 14.0f, 14.5f, 15.0f, 15.5f };
    // Pairs the roll steps with velocities in order. The iterator is not checked against the end,
    // so a caller must pass at least eight velocities, one for each step.
    auto roll = [&] (const char* drum, std::initializer_list<int> velocities)
    {
        Events events;
        auto velocity = velocities.begin();
        for (auto step : buildRollSteps)
            events.push_back (ev (drum, step, *velocity++));
        return events;
    };

    const Events general0 { ev ("snare", 8, 84), ev ("snare", 9, 85), ev ("snare", 10, 86), ev ("snare", 11, 87) };
    const Events general1 { ev ("tom_1", 8, 82), ev ("tom_2", 10, 90), ev ("perc_1", 11, 86) };
    const Events general2 { ev ("snare", 8, 80), ev ("snare", 9, 81), ev ("snare", 10, 82), ev ("snare", 11, 83) };
    const Events general3 { ev ("tom_1", 9, 88), ev ("tom_2", 10, 94), ev ("snare", 11, 104) };

    struct Case
    {
        const char* section;
        int index;
        const char* next;
        const char* style;
        Events expected;
    };

    // Break and intro use their own rows even before a drop. A build into a drop or chorus plays
    // the roll, on a voice that depends on style and index; the next section is trimmed and
    // matched in any letter case, as " Chorus " shows. The other pairs take a general row, where
    // index 3 gives general1 from a build or into a drop but general3 from verse to verse.
    const Case cases[] = {
        { "break", 0, "drop", "edm", { ev ("snare", 15, 86) } },
        { "break", 3, "verse", "edm", { ev ("snare", 14, 74), ev ("snare", 14.5f, 82), ev ("snare", 15, 92) } },
        { "break", 5, "", "trap", { ev ("snare", 14, 78), ev ("snare", 15, 90) } },
        { "break", 6, "", "edm", { ev ("snare", 14.5f, 76), ev ("snare", 15, 88) } },
        { "intro", 0, "drop", "trap", { ev ("closed_hat", 14, 33) } },
        { "intro", 1, "verse", "edm", { ev ("perc_2", 15, 30) } },
        { "intro", 2, "verse", "edm", { ev ("closed_hat", 12, 32), ev ("closed_hat", 14, 38) } },
        { "intro", 3, "verse", "edm", {} },
        { "build", 0, "drop", "edm", roll ("snare", { 76, 82, 89, 94, 101, 106, 111, 115 }) },
        { "build", 3, "drop", "edm", roll ("tom_2", { 76, 82, 89, 94, 101, 106, 111, 115 }) },
        { "build", 2, " Chorus ", "house", roll ("snare", { 76, 82, 89, 94, 101, 106, 111, 115 }) },
        { "build", 5, "drop", "trap", roll ("closed_hat", { 74, 78, 84, 88, 94, 99, 106, 111 }) },
        { "build", 3, "verse", "edm", general1 },
        { "build", 3, "verse", "trap", general1 },
        { "drop", 3, "drop", "edm", general1 },
        { "build", 4, "break", "trap", general0 },
        // Into a drop only the first two general rows are used.
        { "drop", 3, "drop", "edm", general1 },
        { "verse", 2, " DROP ", "edm", general0 },
        { "verse", 0, "verse", "edm", general0 },
        { "verse", 1, "", "edm", general1 },
        { "verse", 2, "", "pop", general2 },
        { "verse", 3, "verse", "edm", general3 },
        { "outro", 7, "", "acoustic", general3 },
        { "bridge", 6, "outro", "edm", general2 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::fillEvents (c.section, c.index, c.next, profileFor (c.style)), c.expected)
            << c.section << " -> '" << c.next << "' index " << c.index << " " << c.style;
}
