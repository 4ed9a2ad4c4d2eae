#include "DecisionPreviewFixtures.h"

#include <algorithm>
#include <functional>

using namespace patterns_test;
using namespace refinement_test;
using korvane::drums::DrumPatternEngine;

namespace
{
/** The clean first bar of a section: its kick and backbeat are what later bars should play. */
Events referenceBar() { return { ev ("kick", 0, 100), ev ("closed_hat", 2, 70), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) }; }

Events referenceCore() { return { ev ("kick", 0, 100), ev ("snare", 4, 96), ev ("kick", 8, 100), ev ("snare", 12, 96) }; }

/** A bar whose kick has wandered off; it also carries hats and a ghost snare that are not groove. */
Events wanderingBar()
{
    return { ev ("kick", 0, 90), ev ("closed_hat", 0.03f, 60), ev ("snare", 4, 80), ev ("kick", 6, 90), ev ("closed_hat", 8, 60), ev ("snare", 9, 50), ev ("snare", 12, 80) };
}

Events hatsOnly() { return { ev ("closed_hat", 0, 60), ev ("closed_hat", 4, 60), ev ("closed_hat", 8, 60), ev ("closed_hat", 12, 60) }; }

/** The section [start, start + length): the first bar from `first`, every other bar from `rest`, a plain decision for each. */
struct Song
{
    std::vector<GeneratedBar> bars;
    RenderPlan plan;
};

Song section (const char* label, int start, int length, Events first, Events rest)
{
    Song song;
    for (int i = start; i < start + length; ++i)
    {
        song.bars.push_back (bar (i, label, start, start + length, i == start ? first : rest));
        song.plan.push_back (decision (i));
    }
    return song;
}

Events sortedCopy (Events events)
{
    std::sort (events.begin(), events.end(), [] (const PatternEvent& a, const PatternEvent& b)
               { return std::tie (a.step, a.drum, a.velocity) < std::tie (b.step, b.drum, b.velocity); });
    return events;
}
} // namespace

TEST (GrooveContinuity, OnlyVerseAndDropSectionsLongerThanThreeBarsAreHeldTogether)
{
    struct Case
    {
        const char* label;
        int length;
        bool held;
    };
    const Case cases[] = {
        { "verse", 4, true },
        { "verse", 3, false },
        { "Verse Variant", 5, true },
        { "Chorus", 4, true }, // a chorus is a drop
        { "drop", 8, true },
        { "build", 8, false },
        { "intro", 8, false },
        { "bridge", 8, false },
    };
    for (const auto& c : cases)
    {
        // One reference (bar 0); the hats-only bars add none, so bar 1 on may be rewritten.
        auto song = section (c.label, 0, c.length, referenceBar(), hatsOnly());
        DrumPatternEngine::applyGrooveContinuity (song.bars, song.plan);
        const auto expected = c.held ? sortedCopy ({ ev ("closed_hat", 0, 60), ev ("kick", 0, 100), ev ("closed_hat", 4, 60), ev ("snare", 4, 96), ev ("closed_hat", 8, 60), ev ("kick", 8, 100), ev ("closed_hat", 12, 60), ev ("snare", 12, 96) })
                                     : hatsOnly();
        EXPECT_EQ (song.bars[1].events, expected) << c.label << " of " << c.length << " bars";
        EXPECT_EQ (song.bars.front().events, referenceBar()) << c.label;
        EXPECT_EQ (song.bars.back().events, hatsOnly()) << "a section end is never rewritten";
    }
}

TEST (GrooveContinuity, RewritingStartsAfterTheReferenceBars)
{
    // One reference: from the second bar of the section on.
    auto one = section ("verse", 8, 6, referenceBar(), hatsOnly());
    DrumPatternEngine::applyGrooveContinuity (one.bars, one.plan);
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ (one.bars[i].events.size(), hatsOnly().size() + referenceCore().size()) << "bar " << one.bars[i].barIndex;

    // Two references: from the third bar on, and always with the first reference's hits.
    auto two = section ("verse", 8, 6, referenceBar(), hatsOnly());
    two.bars[1].events = wanderingBar();
    DrumPatternEngine::applyGrooveContinuity (two.bars, two.plan);
    EXPECT_EQ (two.bars[1].events, wanderingBar());
    for (size_t i = 2; i < 5; ++i)
    {
        Events core;
        std::copy_if (two.bars[i].events.begin(), two.bars[i].events.end(), std::back_inserter (core), DrumPatternEngine::isCoreGrooveEvent);
        EXPECT_EQ (core.size(), referenceCore().size()) << "bar " << two.bars[i].barIndex;
        for (size_t k = 0; k < core.size(); ++k)
            EXPECT_EQ (core[k].step, referenceCore()[k].step) << "bar " << two.bars[i].barIndex;
    }
}

TEST (GrooveContinuity, AMiddleBarTakesTheReferenceSkeletonAndKeepsItsOtherHits)
{
    auto song = section ("drop", 4, 8, referenceBar(), wanderingBar());
    DrumPatternEngine::applyGrooveContinuity (song.bars, song.plan);

    // Bars 6, 7 and 8 shift the reference velocities by -2, 0 and +2; a hat 0.03
    // after the downbeat counts as the same place and sorts before the kick by name.
    for (auto [index, shift] : { std::pair { 6, -2 }, std::pair { 7, 0 }, std::pair { 8, 2 } })
    {
        const Events expected { ev ("closed_hat", 0.03f, 60),
                                ev ("kick", 0, 100 + shift),
                                ev ("snare", 4, 96 + shift),
                                ev ("closed_hat", 8, 60),
                                ev ("kick", 8, 100 + shift),
                                ev ("snare", 9, 50),
                                ev ("snare", 12, 96 + shift) };
        EXPECT_EQ (song.bars[(size_t) index - 4].events, expected) << "bar " << index;
    }
}

TEST (GrooveContinuity, FillsStrongDecisionsAndUnsureBarsAreNotRewritten)
{
    struct Case
    {
        const char* what;
        bool rewritten;
        std::function<void (GeneratedBar&, RenderPlan&)> change;
    };
    const Case cases[] = {
        { "plain middle bar", true, [] (GeneratedBar&, RenderPlan&) {} },
        { "fill chance 0.57", true, [] (GeneratedBar&, RenderPlan& p)
          { p[3].fillChance = 0.57f; } },
        { "fill chance 0.58", false, [] (GeneratedBar&, RenderPlan& p)
          { p[3].fillChance = 0.58f; } },
        { "impact 0.58", false, [] (GeneratedBar&, RenderPlan& p)
          { p[3].impact = 0.58f; } },
        { "confidence 0.49", false, [] (GeneratedBar&, RenderPlan& p)
          { p[3].confidence = 0.49f; } },
        { "phrase end", false, [] (GeneratedBar& b, RenderPlan&)
          { b.phrase.phraseEnd = true; } },
        { "no decision", false, [] (GeneratedBar&, RenderPlan& p)
          { p[3].bar = 99; } },
        { "a fill costing 0.35", false, [] (GeneratedBar& b, RenderPlan&)
          { b.events.push_back (ev ("snare", 10, 70)); b.events.push_back (ev ("snare", 11, 72)); } },
    };
    for (const auto& c : cases)
    {
        auto song = section ("verse", 0, 8, referenceBar(), wanderingBar());
        c.change (song.bars[3], song.plan);
        const auto before = song.bars[3].events;

        DrumPatternEngine::applyGrooveContinuity (song.bars, song.plan);

        if (c.rewritten)
            EXPECT_NE (song.bars[3].events, before) << c.what;
        else
            EXPECT_EQ (song.bars[3].events, before) << c.what;
    }
}

TEST (GrooveContinuity, ReferencesNeedCleanBarsWithAGroove)
{
    // Every bar ends a phrase: no reference, nothing changes.
    auto song = section ("verse", 0, 6, referenceBar(), wanderingBar());
    for (auto& b : song.bars)
        b.phrase.phraseEnd = true;
    const auto before = song.bars;
    DrumPatternEngine::applyGrooveContinuity (song.bars, song.plan);
    for (size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ (song.bars[i].events, before[i].events);

    // A reference that doubles a hit within 0.05 of a step writes it once.
    auto doubled = section ("verse", 0, 6, { ev ("kick", 0, 100), ev ("kick", 0.02f, 90), ev ("snare", 4, 96) }, hatsOnly());
    DrumPatternEngine::applyGrooveContinuity (doubled.bars, doubled.plan);
    EXPECT_EQ (doubled.bars[1].events, sortedCopy ({ ev ("closed_hat", 0, 60), ev ("kick", 0, 100), ev ("closed_hat", 4, 60), ev ("snare", 4, 96), ev ("closed_hat", 8, 60), ev ("closed_hat", 12, 60) }));
}

TEST (GrooveContinuity, HitsChainedWithinTheSameStepAreAllKept)
{
    // kick 0, crash 0.04 and closed_hat 0.08: each near pair orders by name, the far
    // pair by step, so no order satisfies all three; the pass must still keep every hit.
    auto song = section ("verse", 0, 6, referenceBar(), { ev ("crash", 0.04f, 90, 3), ev ("closed_hat", 0.08f, 60), ev ("closed_hat", 2, 60) });
    DrumPatternEngine::applyGrooveContinuity (song.bars, song.plan);

    const Events expected { ev ("closed_hat", 0.08f, 60), ev ("closed_hat", 2, 60), ev ("crash", 0.04f, 90, 3), ev ("kick", 0, 100), ev ("kick", 8, 100), ev ("snare", 4, 96), ev ("snare", 12, 96) };
    auto kept = song.bars[1].events;
    std::sort (kept.begin(), kept.end(), [] (const PatternEvent& a, const PatternEvent& b)
               { return std::tie (a.drum, a.step) < std::tie (b.drum, b.step); });
    EXPECT_EQ (kept, expected);
}
