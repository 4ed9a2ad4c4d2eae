/*
 * Pins the rows that the kick, snare and hat builders return for the different feels, together
 * with the step helpers they can be built from. The table tests compare chosen rows event by
 * event. The last test then runs each feel profile through twelve indices and checks ranges and
 * wrapping, which also reaches rows that the tables do not list.
 */
#include "PatternTestSupport.h"
#include "patterns/StepHelpers.h"

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;
namespace detail = korvane::drums::detail;

namespace
{
// Shared because two hat cases expect the same list: pop in a drop at index 2 and edm in a
// verse-variant at index 0.
const Events eighths75 = run ("closed_hat", { 0, 2, 4, 6, 8, 10, 12, 14 }, 75);

// Spelled out step by step, so that comparing it with detail::everyHat (1, velocity) is not
// circular.
Events everyStep (int velocity)
{
    return run ("closed_hat", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15 }, velocity);
}

Events eighths (int velocity)
{
    return run ("closed_hat", { 0, 2, 4, 6, 8, 10, 12, 14 }, velocity);
}
} // namespace

TEST (StepHelpers, BuildEventListsInTheOrderGiven)
{
    // snareSteps adds the step to the base velocity: base 62 at step 8 gives 70, and base 78 at
    // step 15 gives 93. hats keeps one velocity throughout. merge only joins its lists, without
    // sorting or removing equal steps, so the hat and the snare at 4 both stay, in argument order.
    const std::pair<Events, Events> cases[] = {
        { detail::snareSteps ({ 8, 9, 10, 11 }, 62), { ev ("snare", 8, 70), ev ("snare", 9, 71), ev ("snare", 10, 72), ev ("snare", 11, 73) } },
        { detail::snareSteps ({ 15, 13 }, 78), { ev ("snare", 15, 93), ev ("snare", 13, 91) } },
        { detail::hats ({ 14, 2 }, 50), { ev ("closed_hat", 14, 50), ev ("closed_hat", 2, 50) } },
        { detail::hats ({}, 50), {} },
        { detail::everyHat (1, 70), everyStep (70) },
        { detail::everyHat (2, 71), eighths (71) },
        { detail::merge ({}), {} },
        { detail::merge ({ {}, {} }), {} },
        { detail::merge ({ detail::hats ({ 4 }, 60), {}, detail::snareSteps ({ 4 }, 80) }), { ev ("closed_hat", 4, 60), ev ("snare", 4, 84) } },
    };

    for (const auto& [actual, expected] : cases)
        EXPECT_EQ (actual, expected);
}

TEST (GrooveBuilders, KickTableByStyleTextAndWrappedIndex)
{
    // A kick on every beat. It is also what a style text that matches no feel gets at index 0.
    const Events defaultRow0 { ev ("kick", 0, 112, 2), ev ("kick", 4, 108, 2), ev ("kick", 8, 112, 2), ev ("kick", 12, 108, 2) };
    const Events defaultRow1 { ev ("kick", 0, 110, 2), ev ("kick", 8, 104, 2) };

    struct Case
    {
        const char* style;
        int index;
        Events expected;
    };

    // Trap and acoustic repeat after three rows, the default table after four. Trap index 3 is
    // therefore row 0 again and 5 is row 2, and acoustic 4 is row 1, whereas edm 4 is default row
    // 0 and techno 5 is default row 1.
    const Case cases[] = {
        { "house", 0, defaultRow0 },
        { "edm", 4, defaultRow0 },
        { "techno", 5, defaultRow1 },
        { "bigroom", 2, { ev ("kick", 0, 110, 2), ev ("kick", 6, 92), ev ("kick", 10, 98) } },
        { "pop", 3, { ev ("kick", 0, 106, 2), ev ("kick", 8, 102, 2) } },
        { "Trap", 0, defaultRow0 }, // the style text is compared exactly
        { "", 1, defaultRow1 },
        { "trap", 0, { ev ("kick", 0, 110, 2), ev ("kick", 7, 96), ev ("kick", 11, 92), ev ("kick", 14, 86) } },
        { "trap", 3, { ev ("kick", 0, 110, 2), ev ("kick", 7, 96), ev ("kick", 11, 92), ev ("kick", 14, 86) } },
        { "trap", 5, { ev ("kick", 0, 110, 2), ev ("kick", 6, 92), ev ("kick", 10, 98) } },
        { "acoustic", 0, { ev ("kick", 0, 86, 2), ev ("kick", 8, 80, 2) } },
        { "acoustic", 4, { ev ("kick", 0, 106, 2), ev ("kick", 8, 102, 2) } },
        { "acoustic", 2, defaultRow1 },
    };

    // The kick follows the style text it is given, not the profile's style.
    const auto trapProfile = profileFor ("trap");
    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::kickPattern (trapProfile, c.style, c.index), c.expected) << c.style << " " << c.index;
}

TEST (GrooveBuilders, SnareTableByProfileStyle)
{
    struct Case
    {
        const char* style;
        int index;
        Events expected;
    };

    // The profile alone decides here, as no style text is passed. Trap and acoustic wrap after
    // three rows again, so trap 3 shows row 0 and acoustic 4 row 1, while pop 6 is row 2 of four.
    // Two trap rows end with a percussion hit, so a caller cannot assume that the result holds
    // only snares.
    const Case cases[] = {
        { "house", 0, { ev ("snare", 4, 96, 2), ev ("snare", 12, 98, 2) } },
        { "edm", 1, { ev ("snare", 4, 94, 2), ev ("snare", 11, 68), ev ("snare", 12, 100, 2) } },
        { "pop", 6, { ev ("snare", 8, 102, 2) } },
        { "bigroom", 3, { ev ("snare", 4, 92, 2), ev ("snare", 12, 104, 2), ev ("snare", 15, 66) } },
        { "trap", 3, { ev ("snare", 8, 102, 2) } },
        { "trap", 1, { ev ("snare", 8, 98, 2), ev ("perc_1", 15, 72) } },
        { "trap", 2, { ev ("snare", 8, 104, 2), ev ("perc_2", 12, 74) } },
        { "acoustic", 0, { ev ("snare", 4, 72, 2), ev ("snare", 12, 75, 2) } },
        { "acoustic", 4, { ev ("snare", 4, 68, 2), ev ("snare", 12, 74, 2) } },
        { "acoustic", 2, { ev ("snare", 4, 74, 2), ev ("snare", 12, 78, 2) } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::snarePattern (profileFor (c.style), c.index), c.expected) << c.style << " " << c.index;
}

TEST (GrooveBuilders, HatTableByModeThenStyle)
{
    struct Case
    {
        const char* style;
        const char* mode;
        int index;
        Events expected;
    };

    // A row may hold two hits on one step, and both are expected: trap in a drop at index 2 has
    // step 14 at 74 from the eighths and again at 82 from the closing run. Mode names are compared
    // exactly, so "Drop" falls back to the verse rows, where index 4 wraps to row 0, the same row
    // that acoustic expects for verse 0.
    const Case cases[] = {
        // Sparse and outro win over every style.
        { "trap", "sparse", 0, run ("closed_hat", { 2, 10 }, 34) },
        { "edm", "sparse", 1, run ("closed_hat", { 4, 12 }, 36) },
        { "acoustic", "sparse", 2, run ("closed_hat", { 14 }, 33) },
        { "house", "sparse", 3, {} },
        { "pop", "sparse", 7, {} },
        { "trap", "outro", 0, run ("closed_hat", { 2, 6, 10, 14 }, 72) },
        { "edm", "outro", 1, run ("closed_hat", { 0, 8 }, 70) },
        { "pop", "outro", 2, run ("closed_hat", { 2, 10 }, 72) },
        { "acoustic", "outro", 3, run ("closed_hat", { 6 }, 70) },
        // Trap keeps its own hats in every other mode.
        { "trap", "verse", 0, eighths (73) },
        { "trap", "build", 1, everyStep (76) },
        { "trap", "drop", 2, join ({ eighths (74), run ("closed_hat", { 13, 14, 15 }, 82) }) },
        { "trap", "verse-variant", 3, eighths (73) },
        // Acoustic only for build and drop.
        { "acoustic", "build", 0, eighths (64) },
        { "acoustic", "drop", 1, eighths (66) },
        { "acoustic", "drop", 2, run ("closed_hat", { 0, 4, 8, 12 }, 62) },
        { "acoustic", "verse-variant", 1, join ({ eighths (78), { ev ("open_hat", 14, 72, 2) } }) },
        { "acoustic", "verse", 0, run ("closed_hat", { 2, 6, 10, 14 }, 76) },
        // Pop only for drop.
        { "pop", "drop", 1, join ({ eighths (78), { ev ("open_hat", 14, 72, 2) } }) },
        { "pop", "drop", 2, eighths75 },
        { "pop", "build", 1, join ({ everyStep (77), { ev ("open_hat", 14, 74, 2) } }) },
        // The shared tables.
        { "edm", "build", 0, everyStep (74) },
        { "techno", "build", 2, everyStep (72) },
        { "edm", "drop", 0, join ({ everyStep (82), run ("open_hat", { 2, 10 }, 88, 2) }) },
        { "house", "drop", 1, join ({ run ("closed_hat", { 0, 1, 2, 4, 6, 7, 8, 10, 12, 14, 15 }, 80), run ("open_hat", { 2, 10 }, 90, 2) }) },
        { "bigroom", "drop", 2, join ({ everyStep (82), run ("open_hat", { 2, 6, 10, 14 }, 88, 2) }) },
        { "edm", "verse-variant", 0, eighths75 },
        { "pop", "verse-variant", 2, run ("closed_hat", { 1, 2, 5, 6, 9, 10, 13, 14 }, 73) },
        { "edm", "verse", 1, run ("closed_hat", { 0, 4, 8, 12 }, 72) },
        { "house", "verse", 2, run ("closed_hat", { 2, 6, 9, 14 }, 74) },
        { "edm", "chorus", 3, run ("closed_hat", { 2, 6, 10, 13, 14 }, 70) }, // unknown modes play as verse
        { "edm", "Drop", 4, run ("closed_hat", { 2, 6, 10, 14 }, 76) },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::hatPattern (profileFor (c.style), c.mode, c.index), c.expected) << c.style << " " << c.mode << " " << c.index;
}

TEST (GrooveBuilders, EveryRowIsPlayableAndTheIndexWraps)
{
    // StringArray::contains is case-sensitive by default, so a row spelled "Snare" would fail here
    // although the fill classifiers accept that name.
    const juce::StringArray voices { "kick", "snare", "closed_hat", "open_hat", "crash", "ride", "tom_1", "tom_2", "perc_1", "perc_2" };
    const juce::StringArray modes { "sparse", "verse", "build", "drop", "outro", "verse-variant" };

    // EXPECT rather than ASSERT lets the loop report each bad hit instead of stopping at the
    // first. An empty bar passes, which the empty sparse row at index 3 relies on.
    auto checkBar = [&] (const Events& events, const juce::String& what)
    {
        SCOPED_TRACE (what);
        for (const auto& e : events)
        {
            EXPECT_TRUE (voices.contains (e.drum)) << e.drum;
            // Step 16 would already be the start of the next bar, so the upper limit is exclusive.
            EXPECT_TRUE (e.step >= 0.0f && e.step < 16.0f) << e.step;
            EXPECT_TRUE (e.lengthSteps == 1 || e.lengthSteps == 2) << e.lengthSteps;
            EXPECT_TRUE (e.velocity >= 20 && e.velocity <= 115) << e.velocity;
        }
    };

    // Every table has 2, 3 or 4 rows, so each repeats after 12.
    for (const auto& profile : korvane::drums::kFeelProfiles)
    {
        // Twelve is the least common multiple of 2, 3 and 4, so these indices reach each row and
        // index + 12 lands on the same one. A table of five different rows would break the
        // comparison, since 12 modulo 5 is 2; the period would then have to grow to 60.
        for (int index = 0; index < 12; ++index)
        {
            const auto where = profile.style + " index " + juce::String (index);
            // kickPattern goes by the text, so passing profile.style is what makes each feel reach
            // its own kick table.
            const auto kicks = DrumPatternEngine::kickPattern (profile, profile.style, index);
            const auto snares = DrumPatternEngine::snarePattern (profile, index);
            checkBar (kicks, "kick " + where);
            checkBar (snares, "snare " + where);
            EXPECT_EQ (kicks, DrumPatternEngine::kickPattern (profile, profile.style, index + 12));
            EXPECT_EQ (snares, DrumPatternEngine::snarePattern (profile, index + 12));

            for (const auto& mode : modes)
            {
                const auto hatsForMode = DrumPatternEngine::hatPattern (profile, mode, index);
                checkBar (hatsForMode, "hats " + mode + " " + where);
                EXPECT_EQ (hatsForMode, DrumPatternEngine::hatPattern (profile, mode, index + 12));
            }
        }
    }
}
