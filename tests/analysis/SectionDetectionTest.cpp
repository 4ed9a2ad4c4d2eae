/*
 * Checks how a list of bar energies becomes labelled song segments. The tests take the work apart:
 * thresholdsFor turns the sensitivities into energy limits, labelBars names single bars,
 * repairStructure mends a given segment list, and detectSections goes from energies to the
 * finished song. Bars count from 0 and endBar is one past the last bar, so a segment's end equals
 * the start of the next. Two local helpers build segment lists and compare them field by field.
 */
#include "analysis/SectionDetection.h"

#include <gtest/gtest.h>

using korvane::drums::EngineControls;
using korvane::drums::SectionDetection;
using korvane::drums::SongSegment;

namespace
{
struct Expected
{
    const char* label;
    int startBar, endBar;
    float energy;
};

// Also requires each segment's index to equal its place in the list, which catches a merge or
// relabelling that leaves old numbers behind.
void expectSegments (const std::vector<SongSegment>& actual, const std::vector<Expected>& expected)
{
    // Ends the helper on a size mismatch, since the loop would otherwise read past the shorter
    // list. The calling test itself carries on.
    ASSERT_EQ (actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        SCOPED_TRACE ("segment " + std::to_string (i));
        EXPECT_EQ (actual[i].label, juce::String (expected[i].label));
        EXPECT_EQ (actual[i].startBar, expected[i].startBar);
        EXPECT_EQ (actual[i].endBar, expected[i].endBar);
        EXPECT_FLOAT_EQ (actual[i].energy, expected[i].energy);
        EXPECT_EQ (actual[i].index, (int) i);
    }
}

// Builds the input for repairStructure from the same rows that describe expected results; the
// index is the list's size before each push, so it runs 0, 1, 2 and so on.
std::vector<SongSegment> segments (const std::vector<Expected>& list)
{
    std::vector<SongSegment> result;
    for (const auto& e : list)
        result.push_back ({ e.label, e.startBar, e.endBar, e.energy, (int) result.size() });
    return result;
}
} // namespace

TEST (SectionDetection, TwelveBarSongComesOutAsDescribed)
{
    // Each segment's energy is the mean of its bars: the first build is (0.3 + 0.5 + 0.7) / 3 =
    // 0.5, the second break (0.2 + 0.1) / 2 = 0.15.
    const std::vector<float> energy { 0.1f, 0.2f, 0.3f, 0.5f, 0.7f, 0.9f, 0.9f, 0.2f, 0.1f, 0.6f, 0.9f, 0.3f };

    // Bar 10 is outro although its energy is 0.9: the last two bars always are.
    expectSegments (SectionDetection::detectSections (energy, {}),
                    { { "intro", 0, 1, 0.1f },
                      { "break", 1, 2, 0.2f },
                      { "build", 2, 5, 0.5f },
                      { "drop", 5, 7, 0.9f },
                      { "break", 7, 9, 0.15f },
                      { "build", 9, 10, 0.6f },
                      { "outro", 10, 12, 0.6f } });
}

TEST (SectionDetection, ControlsMoveTheThresholds)
{
    // The limits move in a straight line between controls 0 and 10: at 5 the break ceiling is
    // halfway from 0.12 to 0.36, which is 0.24. A higher control raises the break ceiling but
    // lowers the other two limits; values below 0 read as 0.
    const struct
    {
        float control;
        float breakCeiling, riseThreshold, dropFloor;
    } cases[] = {
        { 0.0f, 0.12f, 0.18f, 0.78f },
        { 5.0f, 0.24f, 0.13f, 0.64f },
        { 10.0f, 0.36f, 0.08f, 0.50f },
        { 25.0f, 0.36f, 0.08f, 0.50f }, // controls beyond 10 read as 10
        { -4.0f, 0.12f, 0.18f, 0.78f },
    };

    for (const auto& c : cases)
    {
        EngineControls controls;
        // All three get the same value here; the tests below vary them separately and so show
        // which one governs which label.
        controls.breakSensitivity = controls.buildSensitivity = controls.dropSensitivity = c.control;
        const auto t = SectionDetection::thresholdsFor (controls);
        EXPECT_FLOAT_EQ (t.breakCeiling, c.breakCeiling) << c.control;
        EXPECT_FLOAT_EQ (t.riseThreshold, c.riseThreshold) << c.control;
        EXPECT_FLOAT_EQ (t.dropFloor, c.dropFloor) << c.control;
    }
}

TEST (SectionDetection, SensitivitiesChangeWhatABarIs)
{
    // Twenty bars; bar 10 is the bar under test, its neighbours flat at its own energy.
    const struct
    {
        // Each energy lies between the limits of two settings. 0.30 is above the break ceiling
        // 0.24 at 5 but under 0.36 at 10; 0.60 misses the drop floor 0.64 at 5 but passes 0.50 at
        // 10.
        float energy;
        float breakSensitivity, dropSensitivity;
        const char* label;
    } cases[] = {
        { 0.30f, 5.0f, 5.0f, "verse" },
        { 0.30f, 10.0f, 5.0f, "break" }, // more SPACE: quieter bars count as break
        { 0.20f, 5.0f, 5.0f, "break" },
        { 0.20f, 0.0f, 5.0f, "verse" },
        { 0.60f, 5.0f, 5.0f, "verse" },
        { 0.60f, 5.0f, 10.0f, "drop" }, // more IMPACT: lower energy counts as drop
        { 0.70f, 5.0f, 0.0f, "verse" },
    };

    for (const auto& c : cases)
    {
        EngineControls controls;
        controls.breakSensitivity = c.breakSensitivity;
        controls.dropSensitivity = c.dropSensitivity;
        // Flat energy gives no rise, so no build can interfere, and bar 10 of 20 is far from the
        // intro and outro.
        const auto labels = SectionDetection::labelBars (std::vector<float> (20, c.energy), controls);
        EXPECT_EQ (labels[10], juce::String (c.label)) << c.energy << " " << c.breakSensitivity << " " << c.dropSensitivity;
    }
}

TEST (SectionDetection, RisesBecomeBuildsByTheRiseThreshold)
{
    // Bar 10 sits at 0.4 before a step to 0.5: the rise over the three-bar means is 0.0667.
    std::vector<float> energy (20, 0.4f);
    // The step starts at bar 11 so that bar 10 looks ahead over one low and two raised bars: (0.4
    // + 0.5 + 0.5) / 3 = 0.4667.
    for (size_t i = 11; i < 20; ++i)
        energy[i] = 0.5f;

    // The rise of 0.0667 is below both full thresholds, 0.13 and 0.08. Only the smaller margin of
    // 0.65 times the threshold tells them apart: 0.0845 is not reached, 0.052 is.
    EngineControls calm, eager;
    calm.buildSensitivity = 5.0f; // rise threshold 0.13: not a build by rule 6; rule 8 needs 0.4 + 0.0845
    eager.buildSensitivity = 10.0f; // 0.08: ahead mean 0.4667 beats 0.4 + 0.052
    EXPECT_EQ (SectionDetection::labelBars (energy, calm)[10], juce::String ("verse"));
    EXPECT_EQ (SectionDetection::labelBars (energy, eager)[10], juce::String ("build"));
}

TEST (SectionDetection, FiveRisingBarsOpenWithIntroAndCloseWithOutro)
{
    // Bars 3 and 4 are loud enough for a drop, at 0.7 and 0.9 against the default floor 0.64, yet
    // the closing outro takes precedence.
    const std::vector<float> energy { 0.1f, 0.3f, 0.5f, 0.7f, 0.9f };
    const auto labels = SectionDetection::labelBars (energy, {});
    EXPECT_EQ (labels[0], juce::String ("intro"));
    EXPECT_EQ (labels[3], juce::String ("outro"));
    EXPECT_EQ (labels[4], juce::String ("outro"));

    const auto song = SectionDetection::detectSections (energy, {});
    EXPECT_EQ (song.front().label, juce::String ("intro"));
    EXPECT_EQ (song.back().label, juce::String ("outro"));
    EXPECT_EQ (song.back().endBar, 5);
}

TEST (SectionDetection, LoudestInnerSectionBecomesTheDropWhenNoBarReachesTheFloor)
{
    // No bar can become a drop by its own energy, so the one found below must come from
    // relabelling a whole segment.
    std::vector<float> energy (20, 0.35f);
    for (size_t i = 8; i < 12; ++i)
        energy[i] = 0.6f; // below the default drop floor 0.64
    const auto song = SectionDetection::detectSections (energy, {});

    const auto drop = std::find_if (song.begin(), song.end(), [] (const SongSegment& s)
                                    { return s.label == "drop"; });
    ASSERT_NE (drop, song.end());
    // Skips the first and last segments, which stay intro and outro however loud they are. Adding
    // 1 to i, rather than subtracting from the unsigned size, avoids wrapping round.
    for (size_t i = 1; i + 1 < song.size(); ++i)
        EXPECT_LE (song[i].energy, drop->energy) << "segment " << i;
    // The drop may start up to two bars before the loud stretch of bars 8 to 11, but must not run
    // past it.
    EXPECT_GE (drop->startBar, 6);
    EXPECT_LE (drop->endBar, 12);
}

// Only labels change in these cases; bars and energies pass through. The ends are renamed whatever
// they were called, and are no candidates for the drop: in the last case 0.9 and 0.95 lose to an
// inner 0.7. Where only one inner segment is free beside the drop, it becomes the build and the
// song has no break.
TEST (SectionDetection, RepairInsertsWhatIsMissing)
{
    // Two segments: intro and outro only; nothing is inserted.
    expectSegments (SectionDetection::repairStructure (segments ({ { "verse", 0, 3, 0.5f }, { "drop", 3, 6, 0.9f } })),
                    { { "intro", 0, 3, 0.5f }, { "outro", 3, 6, 0.9f } });

    // One segment ends as outro.
    expectSegments (SectionDetection::repairStructure (segments ({ { "verse", 0, 6, 0.5f } })), { { "outro", 0, 6, 0.5f } });

    // A drop right after the intro: segment 2 turns into the build, after the drop.
    expectSegments (SectionDetection::repairStructure (segments ({ { "intro", 0, 2, 0.2f }, { "drop", 2, 4, 0.9f }, { "verse", 4, 6, 0.5f }, { "outro", 6, 8, 0.3f } })),
                    { { "intro", 0, 2, 0.2f }, { "drop", 2, 4, 0.9f }, { "build", 4, 6, 0.5f }, { "outro", 6, 8, 0.3f } });

    // Drop: the loudest inner non-break segment, the earliest of equals;
    // break: the quietest remaining; build: the segment before the first drop.
    expectSegments (SectionDetection::repairStructure (segments ({ { "intro", 0, 2, 0.9f },
                                                                   { "verse", 2, 4, 0.4f },
                                                                   { "verse", 4, 6, 0.7f },
                                                                   { "verse", 6, 8, 0.7f },
                                                                   { "verse", 8, 10, 0.3f },
                                                                   { "verse", 10, 12, 0.5f },
                                                                   { "outro", 12, 14, 0.95f } })),
                    { { "intro", 0, 2, 0.9f },
                      { "build", 2, 4, 0.4f },
                      { "drop", 4, 6, 0.7f },
                      { "verse", 6, 8, 0.7f },
                      { "break", 8, 10, 0.3f },
                      { "verse", 10, 12, 0.5f },
                      { "outro", 12, 14, 0.95f } });
}

// The merged energy is weighted by bars: (2 * 0.4 + 4 * 0.7) / 6 = 0.6, where a plain mean would
// give 0.55. Build, drop and break are already present, so merging is the only change.
TEST (SectionDetection, RepairMergesTouchingEqualNeighboursByLength)
{
    expectSegments (SectionDetection::repairStructure (segments ({ { "intro", 0, 2, 0.2f },
                                                                   { "verse", 2, 4, 0.4f },
                                                                   { "verse", 4, 8, 0.7f },
                                                                   { "build", 8, 9, 0.6f },
                                                                   { "drop", 9, 11, 0.9f },
                                                                   { "break", 11, 12, 0.1f },
                                                                   { "outro", 12, 14, 0.3f } })),
                    { { "intro", 0, 2, 0.2f },
                      { "verse", 2, 8, (2 * 0.4f + 4 * 0.7f) / 6 },
                      { "build", 8, 9, 0.6f },
                      { "drop", 9, 11, 0.9f },
                      { "break", 11, 12, 0.1f },
                      { "outro", 12, 14, 0.3f } });
}

TEST (SectionDetection, SegmentsAlwaysCoverTheSong)
{
    // Starts at a single bar to cover songs too short for every section. The sine keeps energy
    // within 0 to 1 and repeats about every seven bars, giving longer songs several rises and
    // falls.
    for (int n = 1; n <= 64; ++n)
    {
        std::vector<float> energy;
        for (int i = 0; i < n; ++i)
            energy.push_back (0.5f + 0.5f * std::sin ((float) i * 0.9f));
        const auto song = SectionDetection::detectSections (energy, {});
        // Must stop the test here, because front() and back() on an empty vector are undefined.
        ASSERT_FALSE (song.empty());
        EXPECT_EQ (song.front().startBar, 0);
        EXPECT_EQ (song.back().endBar, n);
        for (size_t i = 1; i < song.size(); ++i)
        {
            // Together with the two end checks, this rules out both gaps and overlaps.
            EXPECT_EQ (song[i].startBar, song[i - 1].endBar);
            EXPECT_NE (song[i].label, song[i - 1].label) << "equal neighbours must have merged";
        }
    }
}
