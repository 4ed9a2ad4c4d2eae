#include "PatternTestSupport.h"

using namespace patterns_test;
using korvane::drums::DrumPatternEngine;
using korvane::drums::GeneratedBar;
using korvane::drums::SongSegment;

namespace
{
/** Every bar gets its own kick velocity, so a replayed bar shows where it came from. */
Events eventsOfBar (int barIndex)
{
    return { ev ("kick", 0, 30 + barIndex, 2), ev ("closed_hat", 3.5f, 70), ev ("closed_hat", 7, 70), ev ("closed_hat", 12.4f, 70) };
}

/** One generated bar per bar of each segment, the way the arrangement hands them over. */
std::vector<GeneratedBar> barsFor (const std::vector<SongSegment>& segments)
{
    std::vector<GeneratedBar> bars;
    for (const auto& segment : segments)
    {
        for (int bar = segment.startBar; bar < segment.endBar; ++bar)
        {
            GeneratedBar generated;
            generated.barIndex = bar;
            generated.section = segment;
            generated.patternLabel = "label " + juce::String (bar);
            generated.variationCode = juce::String::toHexString (bar);
            generated.variant = "B";
            generated.events = eventsOfBar (bar);
            bars.push_back (generated);
        }
    }
    return bars;
}

SongSegment seg (const char* label, int startBar, int endBar)
{
    return { label, startBar, endBar, 0.5f, 0 };
}

const PatternEvent verseVariation = ev ("closed_hat", 15, 54);
} // namespace

TEST (SectionMemory, SecondVerseReplaysTheFirstInOrderWithOneVariationOnItsFirstBar)
{
    auto bars = barsFor ({ seg ("intro", 0, 2), seg ("verse", 2, 6), seg ("drop", 6, 8), seg ("verse", 8, 16), seg ("verse", 16, 18) });
    DrumPatternEngine::applySectionMemory (bars);

    // The four-bar first verse, played twice over the eight-bar second one.
    const int replayedFrom[] = { 2, 3, 4, 5, 2, 3, 4, 5 };
    for (int i = 0; i < 8; ++i)
    {
        const auto& bar = bars[(size_t) (8 + i)];
        auto expected = eventsOfBar (replayedFrom[i]);
        if (i == 0)
            expected.push_back (verseVariation);

        EXPECT_EQ (bar.events, expected) << "bar " << bar.barIndex;
        // Only the events are replayed; the bar keeps its own identity.
        EXPECT_EQ (bar.patternLabel, "label " + juce::String (bar.barIndex));
        EXPECT_EQ (bar.variationCode, juce::String::toHexString (bar.barIndex));
    }

    // A third verse is a repeat of its own and gets its own variation.
    EXPECT_EQ (bars[16].events, join ({ eventsOfBar (2), { verseVariation } }));
    EXPECT_EQ (bars[17].events, eventsOfBar (3));

    // The first occurrences and the intro play as generated.
    for (int bar : { 0, 1, 2, 3, 4, 5, 6, 7 })
        EXPECT_EQ (bars[(size_t) bar].events, eventsOfBar (bar)) << "bar " << bar;
}

TEST (SectionMemory, RepeatedDropMovesItsBeatHatsToTheRideOnItsFirstBarOnly)
{
    auto bars = barsFor ({ seg ("drop", 0, 2), seg ("break", 2, 3), seg ("chorus", 3, 6) });
    DrumPatternEngine::applySectionMemory (bars);

    // "chorus" is a drop; hats on steps that round to a multiple of four (3.5 -> 4, 12.4 -> 12) become ride.
    EXPECT_EQ (bars[3].events, (Events { ev ("kick", 0, 30, 2), ev ("ride", 3.5f, 70), ev ("closed_hat", 7, 70), ev ("ride", 12.4f, 70) }));
    EXPECT_EQ (bars[4].events, eventsOfBar (1));
    EXPECT_EQ (bars[5].events, eventsOfBar (0)); // the memory itself was not renamed
    EXPECT_EQ (bars[2].events, eventsOfBar (2));
}

TEST (SectionMemory, WhichSectionsRemember)
{
    struct Case
    {
        const char* what;
        std::vector<SongSegment> segments;
        std::vector<Events> expected; // per bar
    };

    const Case cases[] = {
        { "intro, build, break and outro repeats play as generated",
          { seg ("intro", 0, 1), seg ("build", 1, 2), seg ("break", 2, 3), seg ("outro", 3, 4), seg ("Intro", 4, 5), seg ("build", 5, 6), seg ("break", 6, 7), seg ("outro", 7, 8) },
          { eventsOfBar (0), eventsOfBar (1), eventsOfBar (2), eventsOfBar (3), eventsOfBar (4), eventsOfBar (5), eventsOfBar (6), eventsOfBar (7) } },
        { "other labels replay without a variation",
          { seg ("bridge", 0, 1), seg ("verse", 1, 2), seg ("Bridge", 2, 4) },
          { eventsOfBar (0), eventsOfBar (1), eventsOfBar (0), eventsOfBar (0) } },
        { "verse-variant remembers apart from verse and varies like it",
          { seg ("verse", 0, 1), seg ("verse-variant", 1, 2), seg ("verse_variant", 2, 3), seg ("Verse", 3, 4) },
          { eventsOfBar (0), eventsOfBar (1), join ({ eventsOfBar (1), { verseVariation } }), join ({ eventsOfBar (0), { verseVariation } }) } },
    };

    for (const auto& c : cases)
    {
        auto bars = barsFor (c.segments);
        DrumPatternEngine::applySectionMemory (bars);

        std::vector<Events> actual;
        for (const auto& bar : bars)
            actual.push_back (bar.events);
        EXPECT_EQ (actual, c.expected) << c.what;
    }
}

TEST (SectionMemory, BarsBeforeTheirSectionsStartAreLeftAlone)
{
    // Bars in a gap of the structure are generated with the last segment, which may start after them.
    auto barInGap = [] (int barIndex, const SongSegment& section)
    {
        GeneratedBar bar;
        bar.barIndex = barIndex;
        bar.section = section;
        bar.events = eventsOfBar (barIndex);
        return bar;
    };

    const auto firstVerse = seg ("verse", 2, 4), secondVerse = seg ("verse", 6, 7);

    std::vector<GeneratedBar> bars { barInGap (0, secondVerse), barInGap (1, secondVerse) };
    for (const auto& bar : barsFor ({ firstVerse }))
        bars.push_back (bar);
    bars.push_back (barInGap (4, secondVerse));
    bars.push_back (barInGap (5, secondVerse));
    bars.push_back (barsFor ({ secondVerse }).front());

    DrumPatternEngine::applySectionMemory (bars);

    const std::vector<std::pair<int, Events>> expected {
        { 0, eventsOfBar (0) },
        { 1, eventsOfBar (1) },
        { 2, eventsOfBar (2) },
        { 3, eventsOfBar (3) },
        { 4, eventsOfBar (4) },
        { 5, eventsOfBar (5) },
        { 6, join ({ eventsOfBar (2), { verseVariation } }) }, // the repeat's own first bar carries the variation
    };

    ASSERT_EQ (bars.size(), expected.size());
    for (size_t i = 0; i < bars.size(); ++i)
    {
        EXPECT_EQ (bars[i].barIndex, expected[i].first);
        EXPECT_EQ (bars[i].events, expected[i].second) << "bar " << bars[i].barIndex;
    }
}
