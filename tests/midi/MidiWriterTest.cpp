/*
 * Checks how a drum arrangement becomes a list of timed MIDI notes, using tables of cases with
 * exact tick values. The stages are tested apart first: names and metre, then renderEvents, then
 * removeNotesFromBreakInteriors and ensureGmDrumMapping, which both edit a note vector in place.
 * Later tests send whole arrangements through renderArrangement, where the effects of these stages
 * must appear together. Apart from one generated intro, arrangements start with empty bars, so a
 * test sees only the events it puts in. In 4/4 a bar is 3840 ticks and a step, a sixteenth of the
 * bar, is 240.
 */
#include "midi/MidiWriter.h"
#include "MidiTestSupport.h"
#include "patterns/DrumPatternEngine.h"

#include <gtest/gtest.h>

#include <tuple>

using korvane::drums::DrumArrangement;
using korvane::drums::DrumPatternEngine;
using korvane::drums::GeneratedBar;
using korvane::drums::MidiWriter;
using korvane::drums::PatternEvent;
using korvane::drums::SongSegment;
using Note = MidiWriter::Note;

// Found by argument lookup, so beside the record they compare.
namespace korvane::drums
{
// All four fields take part, so notes that differ only in loudness are different. Vector
// comparisons in the tests go through this too, which makes the order and number of notes part of
// the check.
inline bool operator== (const MidiWriter::Note& a, const MidiWriter::Note& b)
{
    return std::tie (a.noteNumber, a.velocity, a.startTick, a.endTick) == std::tie (b.noteNumber, b.velocity, b.startTick, b.endTick);
}

// GoogleTest prints a note through this when a comparison fails; without it the message would show
// only raw bytes.
inline std::ostream& operator<< (std::ostream& out, const MidiWriter::Note& n)
{
    return out << "{key " << n.noteNumber << ", vel " << n.velocity << ", " << n.startTick << ".." << n.endTick << "}";
}
} // namespace korvane::drums

namespace
{
using korvane::drums::miditest::arrangementOf;

// Energy and index are fixed because the break tests vary only label and bar range. The end bar is
// exclusive: (16, 20) covers bars 16 to 19.
SongSegment segment (const char* label, int startBar, int endBar) { return { label, startBar, endBar, 0.5f, 0 }; }

} // namespace

TEST (MidiWriterMapping, EveryVoiceHasItsGmKeyAndOthersAreDropped)
{
    // Outer spaces and case do not matter, so "  Crash " finds 49, but the inner characters must
    // match: "closed hat" without the underscore gives -1.
    const std::pair<const char*, int> cases[] = {
        { "kick", 36 },
        { "snare", 38 },
        { "closed_hat", 42 },
        { "open_hat", 46 },
        { "crash", 49 },
        { "ride", 51 },
        { "tom_1", 45 },
        { "tom_2", 50 },
        { "perc_1", 39 },
        { "perc_2", 54 },
        { "  Crash ", 49 },
        { "KICK", 36 },
        { "cowbell", -1 },
        { "", -1 },
        { "closed hat", -1 },
    };
    for (auto [drum, key] : cases)
        EXPECT_EQ (MidiWriter::drumToGmNote (drum), key) << "voice '" << drum << "'";
}

TEST (MidiWriterTiming, BarAndStepLengthsFollowTheMetre)
{
    struct Case
    {
        int beats, unit, bars, barTicks, stepTicks, songTicks;
    };
    // A bar is 3840 x beats / unit ticks and a step a sixteenth of that: 6/8 gives 2880 and 180.
    // For 1/8192 the quotient is below one, so both are raised to 1 and four bars last 4 ticks
    // instead of 0.
    const Case cases[] = {
        { 4, 4, 8, 3840, 240, 30720 },
        { 6, 8, 2, 2880, 180, 5760 },
        { 7, 8, 1, 3360, 210, 3360 },
        { 0, 0, 0, 3840, 240, 3840 }, // values below 1 count as 1; a song spans at least one bar
        { 1, 8192, 4, 1, 1, 4 }, // shorter than a tick: held at one tick
    };
    for (const auto& c : cases)
    {
        const auto arrangement = arrangementOf (c.bars, c.beats, c.unit);
        EXPECT_EQ (MidiWriter::ticksPerBar (arrangement), c.barTicks) << c.beats << "/" << c.unit;
        EXPECT_EQ (MidiWriter::ticksPerStep (arrangement), c.stepTicks) << c.beats << "/" << c.unit;
        EXPECT_EQ (MidiWriter::songLengthTicks (arrangement), c.songTicks) << c.beats << "/" << c.unit;
    }
}

TEST (MidiWriterRendering, PlacesClampsAndSizesEveryEvent)
{
    struct Case
    {
        int beats, unit, bar;
        PatternEvent event;
        Note expected;
    };
    // The start is bar x ticksPerBar + step x ticksPerStep, rounded, and the end adds one to three
    // whole steps. Bar 2, step 15.5 gives 7680 + 3720 = 11400, ending at 11640. Holding the step
    // at 15.95 gives 7680 + 3828 = 11508, so a late start stays in its own bar. Velocity is held
    // to 20..115.
    const Case cases[] = {
        { 4, 4, 2, { "snare", 15.5f, 1, 90 }, { 38, 90, 11400, 11640 } },
        { 4, 4, 2, { "snare", 17.0f, 1, 90 }, { 38, 90, 11508, 11748 } }, // held at step 15.95
        { 4, 4, 1, { "kick", -2.0f, 1, 90 }, { 36, 90, 3840, 4080 } }, // a negative step counts as 0
        { 4, 4, 0, { "kick", 0.0f, 0, 90 }, { 36, 90, 0, 240 } }, // no length: one step
        { 4, 4, 0, { "kick", 0.0f, 5, 90 }, { 36, 90, 0, 720 } }, // at most three steps
        { 4, 4, 0, { "crash", 0.0f, 3, 10 }, { 49, 20, 0, 720 } }, // velocity floor
        { 4, 4, 0, { " Open_Hat", 2.0f, 2, 127 }, { 46, 115, 480, 960 } }, // velocity ceiling, trimmed name
        { 6, 8, 1, { "closed_hat", 15.5f, 1, 60 }, { 42, 60, 5670, 5850 } }, // 2880 + 180 x 15.5
        { 7, 8, 0, { "ride", 0.25f, 1, 60 }, { 51, 60, 53, 263 } }, // 52.5 rounds away from zero
    };
    for (const auto& c : cases)
    {
        auto arrangement = arrangementOf (c.bar + 1, c.beats, c.unit);
        arrangement.bars[(size_t) c.bar].events = { c.event };
        const auto notes = MidiWriter::renderEvents (arrangement);
        // An ASSERT, because notes[0] below would read past the end of an empty vector.
        ASSERT_EQ (notes.size(), 1u) << c.event.drum;
        EXPECT_EQ (notes[0], c.expected) << c.event.drum << " at " << c.event.step;
    }
}

TEST (MidiWriterRendering, KeepsBarAndEventOrderAndSkipsUnknownVoices)
{
    auto arrangement = arrangementOf (2);
    // The snare at tick 960 is listed before the kick at 0 and must come out first: renderEvents
    // follows bar and event order and leaves sorting to ensureGmDrumMapping.
    arrangement.bars[0].events = { { "snare", 4.0f, 1, 80 }, { "cowbell", 2.0f, 1, 80 }, { "kick", 0.0f, 1, 100 } };
    arrangement.bars[1].events = { { "closed_hat", 2.0f, 1, 60 } };

    const std::vector<Note> expected = { { 38, 80, 960, 1200 }, { 36, 100, 0, 240 }, { 42, 60, 4320, 4560 } };
    EXPECT_EQ (MidiWriter::renderEvents (arrangement), expected);
}

namespace
{
// Bars 16 to 20 as a break in a 4/4 song; one note per (bar, step, voice).
struct BreakCase
{
    const char* what;
    std::vector<SongSegment> segments;
    int bar;
    float step;
    const char* drum;
    bool survives;
};

std::vector<BreakCase> breakCases()
{
    // The drop is listed ahead of the break it follows, so the pickup case passes only if the
    // order of the segment list does not matter.
    const std::vector<SongSegment> withDrop = { segment ("drop", 20, 24), segment ("verse", 0, 16), segment ("break", 16, 20) };
    const std::vector<SongSegment> atTheEnd = { segment ("verse", 0, 16), segment ("break", 16, 20) };
    // Touching breaks act as one stretch. A pickup at the end of bar 17 leads only into more break
    // and goes, while one at the end of bar 19 leads into the drop and stays.
    const std::vector<SongSegment> touching = { segment ("verse", 0, 16), segment ("Break", 16, 18), segment ("break", 18, 20), segment ("drop", 20, 24) };
    // A break from 16 to 16 is treated as one bar long, so bar 16 is silenced and bar 17 is not.
    const std::vector<SongSegment> empty = { segment ("verse", 0, 16), segment ("break", 16, 16), segment ("drop", 17, 24) };

    // The pickup window is the last two steps of the break. It ends at 20 x 3840 = 76800, so the
    // window opens at 76320, which is bar 19, step 14; step 13 starts at 76080 and is too early. A
    // break with nothing after it has no window.
    return {
        { "kick inside the break", withDrop, 17, 0.0f, "kick", false },
        { "snare pickup into the drop", withDrop, 19, 14.0f, "snare", true },
        { "snare before the last two steps", withDrop, 19, 13.0f, "snare", false },
        { "tom pickup into the drop", withDrop, 19, 15.0f, "tom_2", false },
        { "snare before the break", withDrop, 15, 14.0f, "snare", true },
        { "kick on the drop", withDrop, 20, 0.0f, "kick", true },
        { "snare pickup with nothing after", atTheEnd, 19, 14.0f, "snare", false },
        { "pickup at the end of the first of two touching breaks", touching, 17, 14.0f, "snare", false },
        { "pickup at the end of touching breaks", touching, 19, 15.5f, "snare", true },
        { "kick in a break that ends where it starts", empty, 16, 0.0f, "kick", false },
        { "kick after a break that ends where it starts", empty, 17, 0.0f, "kick", true },
    };
}
} // namespace

TEST (MidiWriterBreaks, BreaksAreSilentExceptALateSnarePickup)
{
    for (const auto& c : breakCases())
    {
        auto arrangement = arrangementOf (24);
        arrangement.segments = c.segments;
        arrangement.bars[(size_t) c.bar].events = { { c.drum, c.step, 1, 90 } };
        auto notes = MidiWriter::renderEvents (arrangement);
        // renderEvents does not filter by segment, so the note is present here even inside a
        // break, and a count of 0 below is the work of the removal alone.
        ASSERT_EQ (notes.size(), 1u);

        MidiWriter::removeNotesFromBreakInteriors (notes, arrangement);
        EXPECT_EQ (notes.size(), c.survives ? 1u : 0u) << c.what;
    }
}

TEST (MidiWriterBreaks, WithoutABreakEveryNoteStaysInOrder)
{
    auto arrangement = arrangementOf (4);
    // The label "breakdown" must not be taken for "break": the first note below starts at 7680,
    // the first tick of that segment, and would otherwise be removed.
    arrangement.segments = { segment ("verse", 0, 2), segment ("breakdown", 2, 4) };
    std::vector<Note> notes = { { 36, 90, 7680, 7920 }, { 38, 90, 0, 240 } };
    const auto before = notes;

    MidiWriter::removeNotesFromBreakInteriors (notes, arrangement);
    EXPECT_EQ (notes, before);
}

TEST (MidiWriterGmMapping, DropsInvalidNotesAndClampsTheRest)
{
    auto arrangement = arrangementOf (1); // 3840 ticks
    // Key 0, velocity 0 or a start at the song end drops a note; other values are pulled into
    // range. An end at or before the start becomes start + 1, so 1000..900 turns into 1000..1001.
    std::vector<Note> notes = {
        { 0, 90, 0, 240 }, // no key
        { 36, 0, 0, 240 }, // silent
        { 38, 90, 3840, 4080 }, // starts at the song end
        { 36, 200, -50, 100 }, // clamped start and velocity
        { 42, 5, 3700, 5000 }, // ends past the song
        { 46, 60, 1000, 900 }, // ends before it starts
        { 49, 90, 1000, 1000 }, // no length
    };

    MidiWriter::ensureGmDrumMapping (notes, arrangement);

    const std::vector<Note> expected = {
        { 36, 115, 0, 100 },
        { 46, 60, 1000, 1001 },
        { 49, 90, 1000, 1001 },
        { 42, 20, 3700, 3840 },
    };
    EXPECT_EQ (notes, expected);
}

TEST (MidiWriterGmMapping, SortsByStartKeyLoudnessAndLength)
{
    auto arrangement = arrangementOf (1);
    // The notes at tick 0 come out in key order, 36 before 38. Loudness and length matter only
    // when start and key are equal, which the overlap cases cover.
    std::vector<Note> notes = {
        { 42, 60, 480, 720 },
        { 38, 80, 0, 240 },
        { 36, 90, 0, 240 },
        { 51, 70, 240, 480 },
        { 46, 70, 3600, 3840 },
    };

    MidiWriter::ensureGmDrumMapping (notes, arrangement);

    const std::vector<Note> expected = {
        { 36, 90, 0, 240 },
        { 38, 80, 0, 240 },
        { 51, 70, 240, 480 },
        { 42, 60, 480, 720 },
        { 46, 70, 3600, 3840 },
    };
    EXPECT_EQ (notes, expected);
}

TEST (MidiWriterGmMapping, ResolvesSameKeyOverlaps)
{
    struct Case
    {
        const char* what;
        std::vector<Note> input;
        std::vector<Note> expected;
    };
    // Notes of one key must not overlap, so the earlier one is cut to 16 ticks before the next
    // start, but never below start + 1. A next kick at 480 gives 464; one at 10 would give -6, so
    // the end becomes 1. Of two notes starting together, the first in sort order stays.
    const Case cases[] = {
        { "same tick: the louder stays",
          { { 42, 70, 960, 1200 }, { 42, 90, 960, 1200 } },
          { { 42, 90, 960, 1200 } } },
        { "same tick, same velocity: the longer sorts first and stays",
          { { 42, 70, 960, 1200 }, { 42, 70, 960, 1440 } },
          { { 42, 70, 960, 1440 } } },
        { "a ringing kick is cut 16 ticks before the next",
          { { 36, 90, 0, 720 }, { 36, 80, 480, 720 } },
          { { 36, 90, 0, 464 }, { 36, 80, 480, 720 } } },
        { "but keeps at least one tick",
          { { 36, 90, 0, 720 }, { 36, 80, 10, 250 } },
          { { 36, 90, 0, 1 }, { 36, 80, 10, 250 } } },
        { "touching notes are left alone",
          { { 36, 90, 0, 240 }, { 36, 80, 240, 480 } },
          { { 36, 90, 0, 240 }, { 36, 80, 240, 480 } } },
        { "different keys may overlap",
          { { 36, 90, 0, 720 }, { 38, 80, 480, 720 } },
          { { 36, 90, 0, 720 }, { 38, 80, 480, 720 } } },
    };
    for (const auto& c : cases)
    {
        auto arrangement = arrangementOf (1);
        auto notes = c.input;
        notes.push_back ({ 49, 90, 3600, 3840 }); // reaches the song end, so no marker
        auto expected = c.expected;
        expected.push_back ({ 49, 90, 3600, 3840 });

        MidiWriter::ensureGmDrumMapping (notes, arrangement);
        EXPECT_EQ (notes, expected) << c.what;
    }
}

// The marker is key 42 at velocity 42, one step long. It is left out when a note reaches the song
// end or a closed hat sounds in the final step. A hat over 30241..30481 enters that step by one
// tick, which is enough; one ending at exactly 30480 does not, since a note's end tick is
// exclusive.
TEST (MidiWriterGmMapping, MarksTheSongEndWithAQuietHatUnlessAClosedHatSoundsThere)
{
    struct Case
    {
        const char* what;
        std::vector<Note> input;
        std::vector<Note> expected;
    };
    // 8 bars of 4/4: the song ends at tick 30720, its final step begins at 30480.
    const Case cases[] = {
        { "a song ending early gets the quiet hat",
          { { 36, 90, 29760, 30000 } },
          { { 36, 90, 29760, 30000 }, { 42, 42, 30480, 30720 } } },
        { "a note reaching the end needs none",
          { { 36, 90, 30480, 30720 } },
          { { 36, 90, 30480, 30720 } } },
        { "a closed hat ringing into the final step is not doubled",
          { { 42, 21, 30241, 30481 } },
          { { 42, 21, 30241, 30481 } } },
        { "nor is one starting on it",
          { { 42, 60, 30500, 30600 } },
          { { 42, 60, 30500, 30600 } } },
        { "a closed hat ending where the final step begins leaves it free",
          { { 42, 60, 30240, 30480 } },
          { { 42, 60, 30240, 30480 }, { 42, 42, 30480, 30720 } } },
        { "another voice sounding there is no closed hat",
          { { 46, 60, 30300, 30500 } },
          { { 46, 60, 30300, 30500 }, { 42, 42, 30480, 30720 } } },
    };
    for (const auto& c : cases)
    {
        auto notes = c.input;
        MidiWriter::ensureGmDrumMapping (notes, arrangementOf (8));
        EXPECT_EQ (notes, c.expected) << c.what;
    }
}

TEST (MidiWriterGmMapping, AGeneratedHatRingingIntoTheFinalStepEndsOnce)
{
    // A one-bar edm intro is a single humanised closed hat just past step 14: one step long, it
    // reaches a tick or so into the final step, where the quiet end marker would begin.
    const auto arrangement = DrumPatternEngine::generate ({ { "intro", 0, 1, 0.6f, 0 } }, "edm", {}, { true, 124.0, true, 4, 4 });
    // For one bar of 4/4 this is 3840 - 240 = 3600. The assertions below require the generated hat
    // to straddle that tick; if generation changes, the test stops there instead of passing
    // without an overlap.
    const int finalStep = MidiWriter::songLengthTicks (arrangement) - MidiWriter::ticksPerStep (arrangement);
    const auto rendered = MidiWriter::renderEvents (arrangement);
    ASSERT_EQ (rendered.size(), 1u);
    ASSERT_EQ (rendered[0].noteNumber, 42);
    ASSERT_LT (rendered[0].startTick, finalStep);
    ASSERT_GT (rendered[0].endTick, finalStep);

    EXPECT_EQ (MidiWriter::renderArrangement (arrangement), rendered);
}

TEST (MidiWriterGmMapping, AnArrangementWithoutKnownVoicesGetsTheFallbackBeat)
{
    auto arrangement = arrangementOf (2);
    arrangement.bars[0].events = { { "cowbell", 0.0f, 1, 90 }, { "gong", 8.0f, 1, 90 } };

    // The fallback puts one note on each quarter of the first bar, 960 ticks apart, and is not
    // repeated in the second. The end marker is still added, at 7680 - 240 = 7440.
    const std::vector<Note> expected = {
        { 36, 90, 0, 240 },
        { 42, 90, 960, 1200 },
        { 38, 90, 1920, 2160 },
        { 42, 90, 2880, 3120 },
        { 42, 42, 7440, 7680 },
    };
    EXPECT_EQ (MidiWriter::renderArrangement (arrangement), expected);
}

TEST (MidiWriterGmMapping, EveryNoteStaysInsideASongOfTinyBars)
{
    // 1/8192: each bar is held at one tick, the song at four. The late kick
    // falls past the song's end; without any note the fallback beat must fit too.
    auto arrangement = arrangementOf (4, 1, 8192);
    // With steps of one tick this kick spans 0..3, while the one in bar 3 would start at 3 + 15 =
    // 18 and has to be dropped.
    arrangement.bars[0].events = { { "kick", 0.0f, 3, 90 } };
    arrangement.bars[3].events = { { "kick", 15.0f, 3, 90 } };

    for (const auto& candidate : { arrangement, arrangementOf (4, 1, 8192) })
    {
        const auto notes = MidiWriter::renderArrangement (candidate);
        // An empty result would otherwise pass, as the loop would have nothing to check.
        ASSERT_FALSE (notes.empty());
        for (const auto& note : notes)
        {
            EXPECT_GE (note.startTick, 0) << note;
            EXPECT_LT (note.startTick, note.endTick) << note;
            EXPECT_LE (note.endTick, 4) << note;
        }
    }
}

TEST (MidiWriterRendering, ArrangementRendersWithBreaksCleanedAndSorted)
{
    auto arrangement = arrangementOf (3);
    arrangement.segments = { segment ("verse", 0, 1), segment ("break", 1, 2), segment ("drop", 2, 3) };
    arrangement.bars[0].events = { { "snare", 4.0f, 1, 80 }, { "kick", 0.0f, 1, 100 } };
    // The kick at 3840 is removed with the break, but the snare at 3840 + 15 x 240 = 7440 lies
    // within the last two steps before the drop and stays.
    arrangement.bars[1].events = { { "kick", 0.0f, 1, 100 }, { "snare", 15.0f, 1, 70 } };
    arrangement.bars[2].events = { { "crash", 0.0f, 3, 102 }, { "kick", 0.0f, 1, 100 } };

    // At tick 7680 the kick precedes the crash that was listed ahead of it, because equal starts
    // are ordered by key.
    const std::vector<Note> expected = {
        { 36, 100, 0, 240 },
        { 38, 80, 960, 1200 },
        { 38, 70, 7440, 7680 },
        { 36, 100, 7680, 7920 },
        { 49, 102, 7680, 8400 },
        { 42, 42, 11280, 11520 },
    };
    EXPECT_EQ (MidiWriter::renderArrangement (arrangement), expected);
}
