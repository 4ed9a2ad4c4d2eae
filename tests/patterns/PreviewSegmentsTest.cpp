/*
 * Checks how a song's segments are tidied for the preview, given a plan with one decision per bar.
 * The tables cover three behaviours: an early loud build turning into the drop, one-bar fragments
 * folding into a neighbour when the plan is unsure, and touching segments of one kind being
 * joined. Each row goes through check(), which runs preparePreviewSegments and compares every
 * field of the result. Merged segments carry the mean of their energies weighted by bars, and rows
 * with several segments and a plan expect indices renumbered from 0.
 */
#include "PatternTestSupport.h"

using korvane::drums::DrumPatternEngine;
using korvane::drums::SongSegment;
using korvane::drums::core::RenderDecision;
using korvane::drums::core::RenderPlan;

namespace
{
// The index defaults to 0, so many input rows give all segments the same index, and the expected
// 0, 1, 2 then shows the renumbering.
SongSegment seg (const char* label, int startBar, int endBar, float energy, int index = 0)
{
    return { label, startBar, endBar, energy, index };
}

/** One decision per bar, all alike. */
RenderPlan plan (int bars, float confidence, float density = 0.8f, float loudness = 0.9f)
{
    // Decision i sits at position i and describes bar i; withBar relies on this. The default
    // density and loudness are high enough for a build to be promoted, so a row that tests a
    // refusal needs to lower just one of them.
    RenderPlan decisions;
    for (int bar = 0; bar < bars; ++bar)
    {
        RenderDecision decision;
        decision.bar = bar;
        decision.confidence = confidence;
        decision.density = density;
        decision.audioLoudness = loudness;
        decisions.push_back (decision);
    }
    return decisions;
}

// Takes the plan by value, so a shared plan such as the one for the sure rows stays unchanged. The
// bar is used directly as a position in the vector and must therefore be smaller than the number
// of decisions.
RenderPlan withBar (RenderPlan decisions, int bar, float confidence, float density, float loudness)
{
    auto& decision = decisions[(size_t) bar];
    decision.confidence = confidence;
    decision.density = density;
    decision.audioLoudness = loudness;
    return decisions;
}

struct Case
{
    const char* what;
    std::vector<SongSegment> segments;
    RenderPlan plan;
    std::vector<SongSegment> expected;
};

// The ASSERT on the size protects the indexing into the expected list below. It returns from this
// helper only, so the remaining rows of the table still run, and the trace puts the row's
// description into each failure message.
void check (const Case& c)
{
    SCOPED_TRACE (c.what);
    const auto actual = DrumPatternEngine::preparePreviewSegments (c.segments, c.plan);
    ASSERT_EQ (actual.size(), c.expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
    {
        EXPECT_EQ (actual[i].label, c.expected[i].label) << "segment " << i;
        EXPECT_EQ (actual[i].startBar, c.expected[i].startBar) << "segment " << i;
        EXPECT_EQ (actual[i].endBar, c.expected[i].endBar) << "segment " << i;
        // Merged energies are computed means, so they may differ from the written decimals in the
        // last float digits.
        EXPECT_NEAR (actual[i].energy, c.expected[i].energy, 1e-6f) << "segment " << i;
        EXPECT_EQ (actual[i].index, c.expected[i].index) << "segment " << i;
    }
}

// Sixteen bars reach the end of the longest song in the tables. A confidence of 0.9 lies well
// above the 0.62 at which fragments are already kept, so folding does not interfere with the rows
// that use this plan.
const auto sure = plan (16, 0.9f);
} // namespace

TEST (PreviewSegments, EarlyLoudBuildBecomesTheDrop)
{
    // In the first row the build has 4 bars at 0.99 and the drop 8 bars at 0.9, so the joined drop
    // gets (3.96 + 7.2) / 12 = 0.93. The refusal rows mostly change one condition of that row:
    // what comes before, the build's energy, the decision at its first bar, or what follows. The
    // plan of 4 decisions ends at bar 3, which leaves the build at bar 4 without one.
    const Case cases[] = {
        { "after a quiet intro, and joins the drop",
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 16, 0.9f, 2) },
          sure,
          { seg ("intro", 0, 4, 0.2f, 0), seg ("drop", 4, 16, 0.93f, 1) } },
        { "first in the song; pre-chorus and chorus count as build and drop",
          { seg ("Pre Chorus", 0, 4, 0.98f), seg ("Chorus", 4, 8, 0.9f) },
          sure,
          { seg ("drop", 0, 8, 0.94f, 0) } },
        { "after a quiet first bar of any kind",
          { seg ("verse", 0, 1, 0.2f), seg ("build", 1, 5, 0.99f), seg ("drop", 5, 9, 0.9f) },
          sure,
          { seg ("verse", 0, 1, 0.2f, 0), seg ("drop", 1, 9, 0.945f, 1) } },
        { "not after a verse",
          { seg ("verse", 0, 4, 0.5f, 5), seg ("build", 4, 8, 0.99f, 6), seg ("drop", 8, 16, 0.9f, 7) },
          sure,
          { seg ("verse", 0, 4, 0.5f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 16, 0.9f, 2) } },
        { "not after a louder break",
          { seg ("break", 0, 4, 0.26f), seg ("build", 4, 8, 0.99f), seg ("drop", 8, 12, 0.9f) },
          sure,
          { seg ("break", 0, 4, 0.26f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 12, 0.9f, 2) } },
        { "not below 0.98 energy",
          { seg ("intro", 0, 4, 0.2f), seg ("build", 4, 8, 0.97f), seg ("drop", 8, 12, 0.9f) },
          sure,
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.97f, 1), seg ("drop", 8, 12, 0.9f, 2) } },
        { "not when the decision is too sparse",
          { seg ("intro", 0, 4, 0.2f), seg ("build", 4, 8, 0.99f), seg ("drop", 8, 12, 0.9f) },
          withBar (sure, 4, 0.9f, 0.69f, 0.9f),
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 12, 0.9f, 2) } },
        { "not when the decision is too quiet",
          { seg ("intro", 0, 4, 0.2f), seg ("build", 4, 8, 0.99f), seg ("drop", 8, 12, 0.9f) },
          withBar (sure, 4, 0.9f, 0.8f, 0.85f),
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 12, 0.9f, 2) } },
        { "not without a decision for the build's first bar",
          { seg ("intro", 0, 4, 0.2f), seg ("build", 4, 8, 0.99f), seg ("drop", 8, 12, 0.9f) },
          plan (4, 0.9f),
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("drop", 8, 12, 0.9f, 2) } },
        { "not when no drop follows",
          { seg ("intro", 0, 4, 0.2f), seg ("build", 4, 8, 0.99f), seg ("verse", 8, 12, 0.9f) },
          sure,
          { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.99f, 1), seg ("verse", 8, 12, 0.9f, 2) } },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (PreviewSegments, UnsurePlansFoldOneBarFragments)
{
    // Density and loudness keep their high defaults here, so confidence alone separates this plan
    // from the one below. With bar 5 raised to 0.9 the mean is (11 * 0.5 + 0.9) / 12, about 0.53,
    // still under 0.62, so folding stays active while that drop is protected.
    const auto unsure = plan (12, 0.5f);
    // Bar 5 alone is confident and loud: a drop starting there is protected (mean confidence stays low).
    const auto sureAtBar5 = withBar (unsure, 5, 0.9f, 0.8f, 0.9f);

    // The expected energy shows which neighbour received the fragment. A one-bar break at 0.85
    // gives (0.85 + 4 * 0.9) / 5 = 0.89 when it joins the drop, but (4 * 0.5 + 0.85) / 5 = 0.57
    // when the drop is protected and the verse takes it. In the row with two breaks, the first
    // joins the second to make two bars at 0.425, which is no longer a one-bar fragment and so
    // stays.
    const Case cases[] = {
        { "a break close in energy to the verse before it",
          { seg ("verse", 0, 4, 0.5f), seg ("break", 4, 5, 0.45f), seg ("drop", 5, 9, 0.9f) },
          unsure,
          { seg ("verse", 0, 5, 0.49f, 0), seg ("drop", 5, 9, 0.9f, 1) } },
        { "a loud break goes into the drop after it",
          { seg ("verse", 0, 4, 0.5f), seg ("break", 4, 5, 0.85f), seg ("drop", 5, 9, 0.9f) },
          unsure,
          { seg ("verse", 0, 4, 0.5f, 0), seg ("drop", 4, 9, 0.89f, 1) } },
        { "but not into a protected drop",
          { seg ("verse", 0, 4, 0.5f), seg ("break", 4, 5, 0.85f), seg ("drop", 5, 9, 0.9f) },
          sureAtBar5,
          { seg ("verse", 0, 5, 0.57f, 0), seg ("drop", 5, 9, 0.9f, 1) } },
        { "a quiet bar before a quiet section belongs to it, whatever the energies",
          { seg ("drop", 0, 4, 0.9f), seg ("break", 4, 5, 0.85f), seg ("outro", 5, 8, 0.2f) },
          unsure,
          { seg ("drop", 0, 4, 0.9f, 0), seg ("outro", 4, 8, 0.3625f, 1) } },
        { "a protected one-bar drop stays",
          { seg ("verse", 0, 5, 0.5f), seg ("drop", 5, 6, 0.9f), seg ("verse", 6, 9, 0.5f) },
          sureAtBar5,
          { seg ("verse", 0, 5, 0.5f, 0), seg ("drop", 5, 6, 0.9f, 1), seg ("verse", 6, 9, 0.5f, 2) } },
        { "the first and the last segment always stay",
          { seg ("intro", 0, 1, 0.1f), seg ("verse", 1, 5, 0.5f), seg ("outro", 5, 6, 0.1f) },
          unsure,
          { seg ("intro", 0, 1, 0.1f, 0), seg ("verse", 1, 5, 0.5f, 1), seg ("outro", 5, 6, 0.1f, 2) } },
        { "a fragment folded forward is judged again as part of its receiver",
          { seg ("verse", 0, 4, 0.5f), seg ("break", 4, 5, 0.45f), seg ("break", 5, 6, 0.4f), seg ("drop", 6, 10, 0.9f) },
          unsure,
          { seg ("verse", 0, 4, 0.5f, 0), seg ("break", 4, 6, 0.425f, 1), seg ("drop", 6, 10, 0.9f, 2) } },
        { "a plan as sure as 0.62 keeps fragments",
          { seg ("verse", 0, 4, 0.5f), seg ("break", 4, 5, 0.45f), seg ("drop", 5, 9, 0.9f) },
          plan (9, 0.62f),
          { seg ("verse", 0, 4, 0.5f, 0), seg ("break", 4, 5, 0.45f, 1), seg ("drop", 5, 9, 0.9f, 2) } },
    };

    for (const auto& c : cases)
        check (c);
}

TEST (PreviewSegments, TouchingSegmentsOfOneKindAreJoined)
{
    // Four bars at 0.5 and four at 0.7 join to 0.6. Segments touch when one's end bar equals the
    // next one's start bar, so an end at 4 and a start at 5 leave a gap. The last two rows keep
    // their odd indices 7, 3 and 9, which shows that a single segment or an empty plan skips the
    // renumbering as well as the merging.
    const Case cases[] = {
        { "even with a sure plan",
          { seg ("verse", 0, 4, 0.5f), seg ("verse", 4, 8, 0.7f), seg ("drop", 8, 12, 0.9f) },
          sure,
          { seg ("verse", 0, 8, 0.6f, 0), seg ("drop", 8, 12, 0.9f, 1) } },
        { "compared normalised, kept as written",
          { seg ("Verse", 0, 4, 0.5f), seg ("verse", 4, 8, 0.7f) },
          sure,
          { seg ("Verse", 0, 8, 0.6f, 0) } },
        { "not across a gap",
          { seg ("verse", 0, 4, 0.5f, 3), seg ("verse", 5, 8, 0.7f, 3) },
          sure,
          { seg ("verse", 0, 4, 0.5f, 0), seg ("verse", 5, 8, 0.7f, 1) } },
        { "one segment comes back untouched",
          { seg ("Verse", 0, 4, 0.5f, 7) },
          sure,
          { seg ("Verse", 0, 4, 0.5f, 7) } },
        { "an empty plan leaves everything untouched",
          { seg ("verse", 0, 4, 0.5f, 3), seg ("verse", 4, 8, 0.7f, 9) },
          {},
          { seg ("verse", 0, 4, 0.5f, 3), seg ("verse", 4, 8, 0.7f, 9) } },
    };

    for (const auto& c : cases)
        check (c);
}
