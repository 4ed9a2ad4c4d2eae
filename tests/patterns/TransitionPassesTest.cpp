/*
 * Runs five passes of DrumPatternEngine, one at a time, over hand-built bars and compares the
 * events they leave. The data takes the same path in each test: seg describes sections, barsFor
 * turns them into bars that all carry plainGroove, the test plants its own events, and the pass
 * changes the list in place. Tests index the list by bar number, which works only while segments
 * start at bar 0 and touch. Event lists are compared in order, so whatever a pass adds is expected
 * at the end of its bar.
 */
#include "PatternTestSupport.h"

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;
using korvane::drums::GeneratedBar;
using korvane::drums::SongSegment;

namespace
{
/** Kick, backbeat and hats: nothing a pass treats as fill material. */
const Events plainGroove { ev ("kick", 0, 100, 2), ev ("snare", 4, 96, 2), ev ("snare", 12, 96, 2), ev ("closed_hat", 2, 76), ev ("closed_hat", 6, 76), ev ("closed_hat", 10, 76), ev ("closed_hat", 14, 76) };

const Events fillThreeSnares = run ("snare", { 9, 10, 11 }, 90); // cost 0.35
const Events fillLate = run ("snare", { 9, 10, 13 }, 90); // cost 0.6
const Events fillFive = run ("snare", { 9, 10, 11, 13, 14.5f }, 90); // cost 1.0

// endBar is exclusive: 0 and 4 give bars 0 to 3. The default energy lies below the 0.72 at which a
// verse after a break counts as loud, so cases about loudness pass their own.
SongSegment seg (const char* label, int startBar, int endBar, float energy = 0.5f)
{
    return { label, startBar, endBar, energy, 0 };
}

/** The bars of touching segments as generation hands them over: a new phrase at every segment
    start and every phraseLength bars inside it, the last bar of a segment ending its phrase. */
std::vector<GeneratedBar> barsFor (const std::vector<SongSegment>& segments, int phraseLength = 4, const char* variant = "A")
{
    std::vector<GeneratedBar> bars;
    int phraseIndex = 0;
    for (const auto& segment : segments)
    {
        for (int bar = segment.startBar; bar < segment.endBar; ++bar)
        {
            const int barInPhrase = (bar - segment.startBar) % phraseLength;
            // The first bar of a segment is left out because the index already moved on after the
            // previous segment; counting it in both places would skip a number. Bars 0 to 11 in
            // fours get phrases 0, 1 and 2, so bar 7 ends an odd one.
            if (barInPhrase == 0 && bar != segment.startBar)
                ++phraseIndex;

            GeneratedBar generated;
            generated.barIndex = bar;
            generated.section = segment;
            generated.variant = variant;
            // A segment that is no multiple of phraseLength closes with a short phrase: bars 4 to
            // 9 in fours give 4 to 7, then 8 and 9, and bar 9 still counts as a phrase end.
            generated.phrase = { phraseIndex, barInPhrase, phraseLength, barInPhrase == 0, barInPhrase == phraseLength - 1 || bar == segment.endBar - 1 };
            generated.events = plainGroove;
            bars.push_back (generated);
        }
        ++phraseIndex;
    }
    return bars;
}

// Appends without sorting, so expected lists name the groove first and the planted events after
// it.
void addEvents (GeneratedBar& bar, const Events& more)
{
    bar.events.insert (bar.events.end(), more.begin(), more.end());
}

const PatternEvent leadInSnare = ev ("snare", 14, 68);
} // namespace

// Bar 3 is the last before the next section and the only one that may change. Before a break or
// outro its fill goes; A and C get the lead-in snare in return, B and D nothing.
TEST (TransitionCleanup, TheBarBeforeABreakOrOutroKeepsOnlyItsLeadInSnare)
{
    struct Case
    {
        const char* next;
        const char* variant;
        Events expectedTail; // after the plain groove
    };

    const Case cases[] = {
        { "break", "A", { leadInSnare } },
        { "outro", "C", { leadInSnare } },
        { "break", "B", {} },
        { "outro", "D", {} },
        { "break", "", { leadInSnare } }, // an unknown letter counts as A
        { "drop", "A", join ({ { ev ("perc_1", 3, 80) }, fillLate, { ev ("closed_hat", 15, 40) } }) },
    };

    for (const auto& c : cases)
    {
        auto bars = barsFor ({ seg ("verse", 0, 4), seg (c.next, 4, 6) }, 4, c.variant);
        // Early percussion is no fill; late snares and soft late hats are.
        addEvents (bars[3], join ({ { ev ("perc_1", 3, 80) }, fillLate, { ev ("closed_hat", 15, 40) } }));
        // The groove's own snare on 12 and hat on 14 must survive, so a late place alone makes no
        // fill: the hat at velocity 76 stays, the one on 15 at 40 goes.
        DrumPatternEngine::applyTransitionCleanup (bars);

        // The drop's tail already lists everything planted, perc_1 included; the other tails hold
        // only what replaces the fill, so perc_1 is put in here.
        const auto expected = juce::String (c.next) == "drop" ? join ({ plainGroove, c.expectedTail })
                                                              : join ({ plainGroove, { ev ("perc_1", 3, 80) }, c.expectedTail });
        EXPECT_EQ (bars[3].events, expected) << c.next << " " << c.variant;
        for (size_t i : { 0u, 1u, 2u, 4u, 5u })
            EXPECT_EQ (bars[i].events, plainGroove) << "bar " << i;
    }
}

TEST (FillBudget, FillsSurviveOnlyAtPhraseEndsAndUnderTheLoad)
{
    struct Case
    {
        const char* what;
        // One-bar segments make each bar a phrase end, so in the heavy-load case no fill goes
        // merely for lying inside a phrase.
        std::vector<SongSegment> segments;
        std::vector<std::pair<int, Events>> fills; // bar, fill added to the plain groove
        // Only listed bars are checked, so a bar that must end up plain needs an entry with an
        // empty tail.
        std::vector<std::pair<int, Events>> expected; // bar, what remains after the groove
    };

    const Case cases[] = {
        { "inside a phrase every fill goes, without a pickup; at its end it stays",
          { seg ("verse", 0, 8) },
          { { 2, fillThreeSnares }, { 3, fillThreeSnares } },
          { { 2, {} }, { 3, fillThreeSnares } } },
        { "a heavy fill three bars after another shrinks to one soft pickup",
          { seg ("verse", 0, 4), seg ("verse", 4, 7) },
          { { 3, fillLate }, { 6, fillLate } },
          { { 3, fillLate }, { 6, { ev ("snare", 14, 48) } } } },
        { "four bars apart both stay",
          { seg ("verse", 0, 4), seg ("verse", 4, 8) },
          { { 3, fillLate }, { 7, fillLate } },
          { { 3, fillLate }, { 7, fillLate } } },
        { "an odd phrase inside a section only hints at a fill of cost 0.35 or more",
          { seg ("verse", 0, 12) },
          { { 7, fillThreeSnares }, { 11, fillThreeSnares } },
          { { 7, { ev ("snare", 14, 48) } }, { 11, fillThreeSnares } } },
        { "a small fill in an odd phrase stays",
          { seg ("verse", 0, 12) },
          { { 7, { ev ("snare", 15, 40) } } },
          { { 7, { ev ("snare", 15, 40) } } } },
        { "under a heavy load (0.88) a fill goes without a trace",
          { seg ("verse", 0, 1), seg ("verse", 1, 2), seg ("verse", 2, 3) },
          { { 0, fillFive }, { 1, fillLate }, { 2, fillLate } },
          // load 1.0, then 0.88: removed; then 0.76: the pickup stays; a full fill (cost 1) never leaves one
          { { 0, fillFive }, { 1, {} }, { 2, { ev ("snare", 14, 48) } } } },
        { "a build that spent no fill leads on with one snare",
          { seg ("build", 0, 4), seg ("drop", 4, 8) },
          {},
          { { 3, { ev ("snare", 15, 74) } }, { 7, {} } } },
        { "a build that just filled does not",
          { seg ("build", 0, 4), seg ("drop", 4, 8) },
          { { 3, fillThreeSnares } },
          { { 3, fillThreeSnares } } },
    };

    for (const auto& c : cases)
    {
        auto bars = barsFor (c.segments);
        for (const auto& [bar, fill] : c.fills)
            addEvents (bars[(size_t) bar], fill);

        DrumPatternEngine::applyFillBudget (bars);

        for (const auto& [bar, tail] : c.expected)
            EXPECT_EQ (bars[(size_t) bar].events, join ({ plainGroove, tail })) << c.what << ", bar " << bar;
    }
}

// Against a build at 0.7, drops at 0.95 and 0.94 silence the bar and one at 0.9 does not: rises of
// 0.25 and 0.24 against 0.20. The last case rises most, by 0.45, but leads into a verse, so
// nothing goes.
TEST (BuildDropOut, TheLastBuildBarFallsSilentBeforeAMuchLouderDrop)
{
    struct Case
    {
        float buildEnergy, dropEnergy;
        const char* nextLabel;
        bool dropsOut;
    };

    const Case cases[] = {
        { 0.7f, 0.95f, "drop", true },
        { 0.7f, 0.94f, "drop", true },
        { 0.7f, 0.9f, "drop", false },
        { 0.5f, 0.95f, "verse", false },
    };

    // Kicks, hats and ride from step 8 on go, whatever the case of their names; snares, toms and crashes stay.
    const Events buildBar { ev ("kick", 0, 100, 2), ev ("Kick", 8, 100, 2), ev ("closed_hat", 7.99f, 70), ev ("closed_hat", 8, 70), ev ("OPEN_HAT", 10, 70, 2), ev ("ride", 15, 70), ev ("snare", 8, 70), ev ("tom_2", 15, 90), ev ("crash", 12, 90, 3) };
    // The survivors keep their order and one new snare on 15 leads into the drop. The hat at 7.99
    // stays while the one at 8 goes, so steps are not rounded before the cut.
    const Events droppedOut { ev ("kick", 0, 100, 2), ev ("closed_hat", 7.99f, 70), ev ("snare", 8, 70), ev ("tom_2", 15, 90), ev ("crash", 12, 90, 3), ev ("snare", 15, 84) };

    for (const auto& c : cases)
    {
        auto bars = barsFor ({ seg ("build", 0, 4, c.buildEnergy), seg (c.nextLabel, 4, 8, c.dropEnergy) });
        for (auto& bar : bars)
            bar.events = buildBar;

        DrumPatternEngine::applyBuildDropOut (bars);

        EXPECT_EQ (bars[3].events, c.dropsOut ? droppedOut : buildBar) << c.buildEnergy << " -> " << c.dropEnergy;
        for (size_t i : { 0u, 1u, 2u, 4u })
            EXPECT_EQ (bars[i].events, buildBar);
    }
}

// After a break, a drop qualifies even at energy 0.5, a verse only when loud. Kick and groove are
// judged apart: a lone ride or snare keeps the backbeat and hats out, and a kick at 0.14 keeps the
// downbeat kick out, while one at 0.15 stays and gets a second kick beside it.
TEST (DropReEntry, ALoudSectionAfterABreakComesBackWithAGroove)
{
    // Differs from plainGroove in more than the missing kick: the second snare is at 98, not 96.
    const Events reEntryGroove { ev ("snare", 4, 96, 2), ev ("snare", 12, 98, 2), ev ("closed_hat", 2, 76), ev ("closed_hat", 6, 76), ev ("closed_hat", 10, 76), ev ("closed_hat", 14, 76) };
    const PatternEvent downbeatKick = ev ("kick", 0, 112, 2);

    struct Case
    {
        const char* what;
        const char* before;
        SongSegment section;
        Events events;
        Events expected;
    };

    const Case cases[] = {
        { "an empty drop gets kick, backbeat and hats", "break", seg ("drop", 4, 8, 0.5f), {}, join ({ { downbeatKick }, reEntryGroove }) },
        { "a drop with a ride needs only the kick", "break", seg ("drop", 4, 8), { ev ("ride", 0, 80) }, { ev ("ride", 0, 80), downbeatKick } },
        { "a kick just after the downbeat counts", "break", seg ("drop", 4, 8), { ev ("kick", 0.14f, 90), ev ("open_hat", 2, 80) }, { ev ("kick", 0.14f, 90), ev ("open_hat", 2, 80) } },
        { "a late kick does not", "break", seg ("drop", 4, 8), { ev ("kick", 0.15f, 90), ev ("snare", 4, 80) }, { ev ("kick", 0.15f, 90), ev ("snare", 4, 80), downbeatKick } },
        { "a loud verse is treated like a drop", "break", seg ("verse", 4, 8, 0.72f), {}, join ({ { downbeatKick }, reEntryGroove }) },
        { "a quieter verse is left alone", "break", seg ("verse", 4, 8, 0.71f), {}, {} },
        { "a drop after a verse is left alone", "verse", seg ("drop", 4, 8, 0.9f), {}, {} },
    };

    for (const auto& c : cases)
    {
        auto bars = barsFor ({ seg (c.before, 0, 4), c.section });
        bars[4].events = c.events;
        bars[5].events = {};

        DrumPatternEngine::applyDropReEntry (bars);

        EXPECT_EQ (bars[4].events, c.expected) << c.what;
        EXPECT_TRUE (bars[5].events.empty()) << "only the first bar of the section, " << c.what;
    }
}

// Distance runs from the last crash kept: in the third case bar 16 is twelve bars from the crash
// on 4 but six from the one on 10, so it goes. Exactly eight bars are enough, as the outro on 20
// after the build on 12 shows.
TEST (CrashSpacing, StrongDropsKeepTheirCrashOthersWaitEightBars)
{
    const PatternEvent crash = ev ("crash", 0, 112, 3);
    const PatternEvent openHatInstead = ev ("open_hat", 0, 84, 2);

    struct Case
    {
        const char* what;
        std::vector<SongSegment> segments;
        int phraseLength;
        std::vector<int> barsWithCrash; // before the pass
        std::vector<int> keptCrashes;
        // An open hat stands in only where the opening crash of a drop is taken away; crashes
        // removed inside a drop or at the start of an outro leave nothing behind.
        std::vector<int> openHats;
    };

    const Case cases[] = {
        { "two quiet drops six bars apart", { seg ("verse", 0, 4), seg ("drop", 4, 10, 0.5f), seg ("drop", 10, 16, 0.5f) }, 4, { 4, 10 }, { 4 }, { 10 } },
        { "two loud drops six bars apart", { seg ("verse", 0, 4), seg ("drop", 4, 10, 0.8f), seg ("drop", 10, 16, 0.8f) }, 4, { 4, 10 }, { 4, 10 }, {} },
        { "the spacing counts from the last kept crash", { seg ("verse", 0, 4), seg ("drop", 4, 10, 0.8f), seg ("drop", 10, 16, 0.8f), seg ("drop", 16, 20, 0.5f) }, 4, { 4, 10, 16 }, { 4, 10 }, { 16 } },
        { "a crash copied into the middle of a drop goes", { seg ("drop", 0, 4, 0.9f), seg ("verse", 4, 8), seg ("drop", 8, 16, 0.9f) }, 4, { 0, 8, 12 }, { 0, 8 }, {} },
        { "copies on eight-bar phrase starts of a loud drop stay", { seg ("drop", 0, 8, 0.9f), seg ("drop", 8, 32, 0.9f) }, 8, { 0, 8, 16, 24 }, { 0, 8, 16, 24 }, {} },
        { "but not in a drop below 0.86", { seg ("drop", 0, 8, 0.85f), seg ("drop", 8, 32, 0.85f) }, 8, { 0, 8, 16, 24 }, { 0, 8 }, {} },
        { "builds and outros need eight bars of quiet", { seg ("build", 0, 4), seg ("outro", 4, 12), seg ("build", 12, 20), seg ("outro", 20, 24) }, 4, { 0, 4, 12, 20 }, { 0, 12, 20 }, {} },
    };

    for (const auto& c : cases)
    {
        auto bars = barsFor (c.segments, c.phraseLength);
        // The hats at 0.04 and -0.04 fall just after and just before the downbeat and give way to
        // a kept crash; the one at 0.06 is far enough off to stay.
        for (int bar : c.barsWithCrash)
            bars[(size_t) bar].events = { ev ("closed_hat", 0.04f, 76), ev ("closed_hat", -0.04f, 76), ev ("closed_hat", 0.06f, 76), crash };

        DrumPatternEngine::applyCrashSpacing (bars);

        for (const auto& bar : bars)
        {
            const int b = bar.barIndex;
            const auto has = [b] (const std::vector<int>& list)
            { return std::find (list.begin(), list.end(), b) != list.end(); };

            Events expected = plainGroove;
            // Kept crashes are tested first, because their bars are in barsWithCrash too and would
            // otherwise be taken for dropped ones.
            if (has (c.keptCrashes))
                expected = { ev ("closed_hat", 0.06f, 76), crash }; // the crash takes the downbeat from the hats
            else if (has (c.barsWithCrash))
                expected = { ev ("closed_hat", 0.04f, 76), ev ("closed_hat", -0.04f, 76), ev ("closed_hat", 0.06f, 76) };
            if (has (c.openHats))
                expected.push_back (openHatInstead);

            EXPECT_EQ (bar.events, expected) << c.what << ", bar " << b;
        }
    }
}

TEST (TransitionPasses, NeighboursAreFoundByBarNumber)
{
    // A bar list with a gap: bar 3 is missing, so bar 2 has no following bar to clean up for.
    auto bars = barsFor ({ seg ("verse", 0, 4), seg ("break", 4, 6) });
    for (auto& bar : bars)
        addEvents (bar, fillLate);
    // Bar 4 of the break now sits right behind bar 2 in the list. A pass that took the next
    // element for the next bar would strip bar 2 of its fill.
    bars.erase (bars.begin() + 3);

    DrumPatternEngine::applyTransitionCleanup (bars);
    for (const auto& bar : bars)
        EXPECT_EQ (bar.events, join ({ plainGroove, fillLate })) << "bar " << bar.barIndex;
}
