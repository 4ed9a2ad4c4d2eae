/*
 * Pins the small ornaments that DrumPatternEngine returns for verse and drop bars, and the
 * percussion layer that creativity scales. Each test walks a table of inputs with the Events
 * expected for them and makes one engine call per case. The lists are compared whole, so the order
 * of the events counts as well as their values.
 */
#include "PatternTestSupport.h"

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;

TEST (DetailEvents, VerseDetailsQuietOrEmphasised)
{
    struct Case
    {
        int index;
        bool emphasis;
        Events expected;
    };

    // Indices wrap over four rows: 4 gives row 0 again, 5 gives row 1 and 7 gives row 3. Emphasis
    // picks other rows and does not scale the quiet ones, as index 0 shows by moving from snares
    // at 31 and 38 to toms at 84 and 91.
    const Case cases[] = {
        { 0, false, { ev ("snare", 13, 31), ev ("snare", 15, 38) } },
        { 4, false, { ev ("snare", 13, 31), ev ("snare", 15, 38) } },
        { 5, false, { ev ("snare", 15, 32) } },
        { 6, false, { ev ("snare", 7, 29) } },
        { 3, false, { ev ("perc_1", 15, 30) } },
        { 0, true, { ev ("tom_1", 13, 84), ev ("tom_2", 15, 91) } },
        { 1, true, { ev ("snare", 15, 84) } },
        { 2, true, { ev ("snare", 7, 72) } },
        { 7, true, { ev ("perc_1", 15, 76) } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::verseDetailEvents (c.index, c.emphasis), c.expected) << c.index << " " << c.emphasis;
}

TEST (DetailEvents, DropDetails)
{
    // The rows wrap here as well, 5 to row 1 and 7 to row 3, so these four cases cover four
    // different rows.
    const std::pair<int, Events> cases[] = {
        { 0, { ev ("snare", 13, 91), ev ("snare", 15, 93) } },
        { 5, { ev ("tom_2", 14, 94) } },
        { 2, { ev ("perc_1", 13, 82), ev ("tom_1", 15, 93) } },
        { 7, { ev ("snare", 14, 89), ev ("perc_2", 15, 86) } },
    };

    for (const auto& [index, expected] : cases)
        EXPECT_EQ (DrumPatternEngine::dropDetailEvents (index), expected) << index;
}

TEST (DetailEvents, PercussionLayerScaledByCreativity)
{
    struct Case
    {
        const char* section;
        int first, second;
        float creativity;
        Events expected;
    };

    // The figures fit a factor of 0.55 plus 0.07 per point of creativity, rounded after scaling:
    // 31 becomes 27.9 and so 28 at 5, and 38.75 and so 39 at 10. Creativity 20 still gives 39, so
    // nothing is gained above 10.
    const Case cases[] = {
        // verse row 0 (perc_1 12 at 31) across the creativity range
        { "verse", 0, 0, 5.0f, { ev ("perc_1", 12, 28) } },
        { "verse", 0, 0, 0.0f, { ev ("perc_1", 12, 20) } }, // 17 raised to the floor
        { "verse", 0, 0, -3.0f, { ev ("perc_1", 12, 20) } },
        { "verse", 0, 0, 10.0f, { ev ("perc_1", 12, 39) } },
        { "verse", 0, 0, 20.0f, { ev ("perc_1", 12, 39) } },
        // the two indices add up to the row
        { "verse", 1, 0, 5.0f, { ev ("perc_1", 4, 30) } },
        { "verse", 1, 1, 5.0f, { ev ("perc_2", 15, 27) } },
        { "verse", 1, 1, 10.0f, { ev ("perc_2", 15, 38) } }, // 37.5 rounds away from zero
        { "verse", 2, 1, 10.0f, {} },
        { "verse", 3, 4, 10.0f, {} },
        { "verse-variant", 0, 0, 0.0f, { ev ("perc_1", 4, 41), ev ("perc_1", 12, 41) } },
        { "verse-variant", 0, 1, 5.0f, { ev ("perc_2", 3, 68), ev ("perc_2", 11, 68) } },
        { "drop", 0, 0, 5.0f, { ev ("perc_1", 4, 77), ev ("perc_1", 12, 77) } },
        { "drop", 0, 2, 10.0f, { ev ("perc_1", 4, 108), ev ("perc_1", 12, 108) } }, // 107.5
        { "drop", 3, 0, 10.0f, run ("perc_2", { 3, 7, 11, 15 }, 110) },
        { "outro", 0, 0, 0.0f, { ev ("perc_1", 12, 20) } },
        { "outro", 0, 1, 10.0f, {} },
        { "outro", 1, 1, 5.0f, { ev ("perc_2", 10, 25) } },
        { "outro", 2, 1, 10.0f, {} },
        // no layer in other sections; names are compared exactly
        { "intro", 0, 0, 10.0f, {} },
        { "build", 0, 0, 10.0f, {} },
        { "break", 0, 0, 10.0f, {} },
        { "bridge", 0, 0, 10.0f, {} },
        { "Verse", 0, 0, 10.0f, {} },
    };

    for (const auto& c : cases)
    {
        korvane::drums::EngineControls controls;
        controls.creativity = c.creativity;
        EXPECT_EQ (DrumPatternEngine::percussionDetailEvents (c.section, c.first, c.second, controls), c.expected)
            << c.section << " " << c.first << "+" << c.second << " creativity " << c.creativity;
    }
}
