/*
 * Checks the arrangement that DrumPatternEngine::generate builds from song segments, a style text,
 * controls and a musical context: its header, sorted segments, bars, phrase records and summary.
 * Bars are compared as text: fingerprint flattens them with their events into one string, and
 * phrasesOf does the same for phrase records, so a mismatch can be read directly. The local
 * generate wrapper fixes controls and context to their defaults; tests that vary those call the
 * engine themselves.
 */
#include "PatternTestSupport.h"

using namespace patterns_test;
using korvane::drums::DrumArrangement;
using korvane::drums::DrumPatternEngine;
using korvane::drums::EngineControls;
using korvane::drums::MusicalContext;
using korvane::drums::PhraseInfo;
using korvane::drums::SongSegment;

namespace
{
const MusicalContext kNoContext {};

SongSegment seg (const char* label, int startBar, int endBar, float energy = 0.5f, int index = 0)
{
    return { label, startBar, endBar, energy, index };
}

DrumArrangement generate (const std::vector<SongSegment>& segments, const juce::String& style = "edm")
{
    return DrumPatternEngine::generate (segments, style, {}, kNoContext);
}

/** Everything generation decides about the bars, for comparing two arrangements. */
juce::String fingerprint (const DrumArrangement& arrangement)
{
    // One line per bar is followed by one per event, with steps written to six decimals so that
    // small timing shifts show. Tempo, metre, the segment list and the summary texts are not
    // included and need checks of their own.
    juce::StringArray lines;
    for (const auto& bar : arrangement.bars)
    {
        lines.add (juce::String (bar.barIndex) + " " + bar.section.label + " " + juce::String (bar.section.startBar) + " " + bar.patternLabel + " "
                   + bar.variationCode + " " + bar.variant + " " + juce::String (bar.phrase.phraseIndex) + "." + juce::String (bar.phrase.barInPhrase));
        for (const auto& e : bar.events)
            lines.add (e.drum + " " + juce::String (e.step, 6) + " " + juce::String (e.lengthSteps) + " " + juce::String (e.velocity));
    }
    return lines.joinIntoString ("\n");
}

// Written as phrase:bar/length, with s for a phrase start and e for its end. Both numbers count
// from zero, so "1:0/8s" is the first bar of the second phrase, eight bars long.
juce::String phraseText (const PhraseInfo& p)
{
    return juce::String (p.phraseIndex) + ":" + juce::String (p.barInPhrase) + "/" + juce::String (p.phraseLength) + (p.phraseStart ? "s" : "") + (p.phraseEnd ? "e" : "");
}

juce::String phrasesOf (const DrumArrangement& arrangement)
{
    juce::StringArray texts;
    for (const auto& bar : arrangement.bars)
        texts.add (phraseText (bar.phrase));
    return texts.joinIntoString (" ");
}
} // namespace

TEST (ArrangementGeneration, HeaderFromTheContext)
{
    struct Case
    {
        MusicalContext context;
        double bpm;
        int beatsPerBar, beatUnit;
    };

    // Tempo, beats and unit fall back separately: a tempo of -90 with 0 beats and unit 8 takes 128
    // and 4 but keeps the 8. Zero and negative values are treated as if nothing had been reported.
    const Case cases[] = {
        { { false, 140.0, false, 3, 8 }, 128.0, 4, 4 }, // nothing reported: defaults whatever the values
        { { true, 0.0, true, 0, 0 }, 128.0, 4, 4 },
        { { true, -90.0, true, 0, 8 }, 128.0, 4, 8 },
        { { true, 140.5, true, 7, 8 }, 140.5, 7, 8 },
        { { true, 96.0, true, 6, -2 }, 96.0, 6, 4 },
    };

    for (const auto& c : cases)
    {
        for (const bool withSegments : { false, true })
        {
            // The header has to be filled in even without segments, when the arrangement has no
            // bars.
            const auto segments = withSegments ? std::vector<SongSegment> { seg ("verse", 0, 2) } : std::vector<SongSegment> {};
            const auto arrangement = DrumPatternEngine::generate (segments, "edm", {}, c.context);
            EXPECT_EQ (arrangement.bpm, c.bpm);
            EXPECT_EQ (arrangement.beatsPerBar, c.beatsPerBar);
            EXPECT_EQ (arrangement.beatUnit, c.beatUnit);
        }
    }
}

TEST (ArrangementGeneration, NoSegmentsGiveAnEmptyArrangement)
{
    const auto arrangement = generate ({});
    EXPECT_EQ (arrangement.totalBars, 0);
    EXPECT_TRUE (arrangement.segments.empty());
    EXPECT_TRUE (arrangement.bars.empty());
    EXPECT_TRUE (arrangement.intelligence.structure.isEmpty());
    EXPECT_TRUE (arrangement.intelligence.transitions.isEmpty());
    EXPECT_TRUE (arrangement.intelligence.repetition.isEmpty());
    // The three texts above stay empty here, whereas buildArrangementIntelligence called on an
    // arrangement without segments returns fallback sentences. The confidence is "low" either way.
    EXPECT_EQ (arrangement.intelligence.confidenceLevel, "low");
}

TEST (ArrangementGeneration, StyleTextsReduceToTheirFeel)
{
    // Case and outer spaces do not count, and a trailing "drums" is ignored only as a separate
    // word: "trapdrums" is not trap. Hardstyle plays as bigroom, and names without a feel of their
    // own, such as "jazz", become edm.
    const std::pair<const char*, const char*> cases[] = {
        { "  Trap DRUMS ", "trap" },
        { "EDM", "edm" },
        { "HOUSE", "house" },
        { "EDM / House", "edm" },
        { "edm drums", "edm" },
        { "Pop Drums", "pop" },
        { " HardStyle ", "bigroom" },
        { "Hardstyle / Bigroom", "bigroom" },
        { "acoustic / singer-songwriter drums", "acoustic" },
        { "Acoustic Drums", "acoustic" },
        { "techno", "techno" },
        { "bigroom", "bigroom" },
        { "dubstep", "edm" },
        { "jazz", "edm" },
        { "", "edm" },
        { "trapdrums", "edm" },
    };

    for (const auto& [text, style] : cases)
    {
        const auto profile = DrumPatternEngine::feelProfileForStyle (text);
        const auto expected = profileFor (style);
        EXPECT_EQ (profile.style, expected.style) << text;
        EXPECT_EQ (profile.groove, expected.groove) << text;
        EXPECT_EQ (profile.humanize, expected.humanize) << text;
    }

    // generate plays the reduced feel: the same bars as the canonical name.
    const std::vector<SongSegment> song { seg ("intro", 0, 4), seg ("drop", 4, 12, 0.9f) };
    EXPECT_EQ (fingerprint (generate (song, "  Trap DRUMS ")), fingerprint (generate (song, "trap")));
    EXPECT_EQ (fingerprint (generate (song, "dubstep")), fingerprint (generate (song, "edm")));
    // Gives the two equalities above their weight: they would prove little if different feels had
    // the same fingerprint.
    EXPECT_NE (fingerprint (generate (song, "trap")), fingerprint (generate (song, "edm")));
}

TEST (ArrangementGeneration, SegmentsAreSortedAndNormalised)
{
    const std::vector<SongSegment> sorted { seg ("Intro", 0, 4, 0.2f, 0), seg ("pre_chorus", 4, 8, 0.6f, 1), seg ("CHORUS", 8, 16, 1.4f, 2), seg ("", 16, 12, -0.3f, 3) };
    const std::vector<SongSegment> shuffled { sorted[2], sorted[3], sorted[0], sorted[1] };

    const auto arrangement = generate (shuffled);
    EXPECT_EQ (fingerprint (arrangement), fingerprint (generate (sorted)));

    // Labels normalised, a backwards segment covers one bar, energies held in 0..1; indices untouched.
    const std::vector<SongSegment> expected { seg ("intro", 0, 4, 0.2f, 0), seg ("build", 4, 8, 0.6f, 1), seg ("drop", 8, 16, 1.0f, 2), seg ("verse", 16, 17, 0.0f, 3) };
    // An ASSERT, because the loop indexes both lists up to the expected size.
    ASSERT_EQ (arrangement.segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (arrangement.segments[i].label, expected[i].label);
        EXPECT_EQ (arrangement.segments[i].startBar, expected[i].startBar);
        EXPECT_EQ (arrangement.segments[i].endBar, expected[i].endBar);
        EXPECT_EQ (arrangement.segments[i].energy, expected[i].energy);
        EXPECT_EQ (arrangement.segments[i].index, expected[i].index);
    }

    // The total follows the normalised segments: the backwards one, 16 to 12, becomes 16 to 17 and
    // adds bar 16 after the drop.
    EXPECT_EQ (arrangement.totalBars, 17);
    ASSERT_EQ (arrangement.bars.size(), 17u);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ (arrangement.bars[(size_t) i].barIndex, i);
    EXPECT_EQ (arrangement.bars[9].section.label, "drop");
    EXPECT_EQ (arrangement.bars[16].section.label, "verse");
}

TEST (ArrangementGeneration, PhraseLengthAndPhraseRecords)
{
    struct Case
    {
        const char* what;
        std::vector<SongSegment> segments;
        juce::String phrases;
    };

    // Positions restart at each segment while the phrase index runs on through the song. A
    // segment's last bar ends its phrase even when that is cut short: the drop from 8 to 18 leaves
    // 2:0/8s and 2:1/8e, still with length 8. In the gap case the segments supply six records;
    // from bar 6 on the position is the bar number modulo four, so bar 6 reads 2:2 and bar 8 reads
    // 2:0.
    const Case cases[] = {
        { "sections on an eight-bar grid", { seg ("intro", 0, 8), seg ("verse", 8, 16), seg ("drop", 16, 32) }, "0:0/8s 0:1/8 0:2/8 0:3/8 0:4/8 0:5/8 0:6/8 0:7/8e 1:0/8s 1:1/8 1:2/8 1:3/8 1:4/8 1:5/8 1:6/8 1:7/8e "
                                                                                                                "2:0/8s 2:1/8 2:2/8 2:3/8 2:4/8 2:5/8 2:6/8 2:7/8e 3:0/8s 3:1/8 3:2/8 3:3/8 3:4/8 3:5/8 3:6/8 3:7/8e" },
        { "sections off the grid", { seg ("intro", 0, 4), seg ("verse", 4, 12), seg ("drop", 12, 18) }, "0:0/4s 0:1/4 0:2/4 0:3/4e 1:0/4s 1:1/4 1:2/4 1:3/4e 2:0/4s 2:1/4 2:2/4 2:3/4e 3:0/4s 3:1/4 3:2/4 3:3/4e 4:0/4s 4:1/4e" },
        { "half the long sections on the grid is enough", { seg ("verse", 0, 8), seg ("drop", 8, 18) }, "0:0/8s 0:1/8 0:2/8 0:3/8 0:4/8 0:5/8 0:6/8 0:7/8e 1:0/8s 1:1/8 1:2/8 1:3/8 1:4/8 1:5/8 1:6/8 1:7/8e 2:0/8s 2:1/8e" },
        { "no long section: four-bar phrases", { seg ("verse", 0, 7) }, "0:0/4s 0:1/4 0:2/4 0:3/4e 1:0/4s 1:1/4 1:2/4e" },
        // Bars 4..7 lie in no segment: the records run on past the segments' own, so bar i takes record i.
        { "a gap in the structure", { seg ("verse", 0, 4), seg ("drop", 8, 10) }, "0:0/4s 0:1/4 0:2/4 0:3/4e 1:0/4s 1:1/4e 2:2/4 2:3/4e 2:0/4s 2:1/4" },
        { "overlapping segments", { seg ("verse", 0, 6), seg ("drop", 2, 4) }, "0:0/4s 0:1/4 0:2/4 0:3/4e 1:0/4s 1:1/4e" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (phrasesOf (generate (c.segments)), c.phrases) << c.what;
}

TEST (ArrangementGeneration, BarsTakeTheirSegmentVariantAndTransition)
{
    // Adjacent breaks test the transition between equal labels, and the gap from bar 12 to 16
    // tests bars that no segment covers.
    const std::vector<SongSegment> song { seg ("verse", 0, 4, 0.5f, 0), seg ("break", 4, 6, 0.2f, 1), seg ("break", 6, 8, 0.1f, 2), seg ("verse", 8, 12, 0.5f, 3), seg ("drop", 16, 18, 0.9f, 4) };
    const auto arrangement = generate (song);
    // Resolved from the arrangement's own segments, already sorted and normalised. The result is
    // keyed by start bar, so the loop looks up each bar's variant by the start of its segment.
    const auto variants = DrumPatternEngine::resolveSectionVariants (arrangement.segments);

    for (const auto& bar : arrangement.bars)
    {
        // Bars 12..15 belong to no segment and play the last one.
        const int expectedStart = bar.barIndex < 4 ? 0 : bar.barIndex < 6 ? 4
                                                     : bar.barIndex < 8   ? 6
                                                     : bar.barIndex < 12  ? 8
                                                                          : 16;
        EXPECT_EQ (bar.section.startBar, expectedStart) << bar.barIndex;
        EXPECT_EQ (bar.variant, variants.at (expectedStart)) << bar.barIndex;
        EXPECT_EQ (bar.variationCode, DrumPatternEngine::variationCode (bar.section, bar.barIndex, "edm", {})) << bar.barIndex;
        EXPECT_TRUE (bar.patternLabel.endsWith (" / " + bar.variant)) << bar.barIndex;
    }

    // Two breaks flow into each other: no fill at the end of the first. A break into a verse fills.
    EXPECT_TRUE (arrangement.bars[4].events.empty());
    EXPECT_TRUE (arrangement.bars[5].events.empty());
    EXPECT_TRUE (arrangement.bars[6].events.empty());
    EXPECT_FALSE (arrangement.bars[7].events.empty());

    // Building the summary again from the finished arrangement must give the structure text that
    // generate stored in it.
    EXPECT_EQ (arrangement.intelligence.structure, DrumPatternEngine::buildArrangementIntelligence (arrangement).structure);
    // The change of 0.1 between the two breaks counts as neither strong nor moderate, which leaves
    // three.
    EXPECT_EQ (arrangement.intelligence.transitions, "3 strong / 0 moderate"); // 0.3, 0.1, 0.4, 0.4
}

TEST (ArrangementGeneration, SameInputsSameArrangement)
{
    const std::vector<SongSegment> song { seg ("intro", 0, 8, 0.2f), seg ("verse", 8, 24, 0.5f, 1), seg ("build", 24, 28, 0.6f, 2), seg ("drop", 28, 44, 0.95f, 3), seg ("outro", 44, 52, 0.3f, 4) };
    const EngineControls controls { 3.0f, 7.0f, 2.0f, 8.0f, 4.0f, 9.0f };
    const MusicalContext context { true, 124.0, true, 4, 4 };

    // State carried over from the first call, such as a random generator that runs on, would show
    // up as different steps or velocities in the second.
    const auto first = DrumPatternEngine::generate (song, "house", controls, context);
    const auto second = DrumPatternEngine::generate (song, "house", controls, context);
    EXPECT_EQ (fingerprint (first), fingerprint (second));
    EXPECT_EQ (first.intelligence.structure, second.intelligence.structure);
}
