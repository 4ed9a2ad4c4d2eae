/*
 * Checks the summary that buildArrangementIntelligence derives from an arrangement: section map,
 * energy changes, repetition and confidence. The arrangements are assembled by hand, so raw
 * labels, energies and phrase length can be set independently, and one bar is enough to carry the
 * phrase length. expectSummary compares the four texts separately and names the failing case.
 */
#include "PatternTestSupport.h"

using korvane::drums::ArrangementIntelligence;
using korvane::drums::DrumArrangement;
using korvane::drums::DrumPatternEngine;
using korvane::drums::GeneratedBar;
using korvane::drums::SongSegment;

namespace
{
/** An arrangement of touching segments, with one bar carrying the phrase length. */
DrumArrangement arrangementOf (std::vector<const char*> labels, std::vector<float> energies = {}, int phraseLength = 8)
{
    DrumArrangement arrangement;
    // Each segment lasts eight bars and starts where the one before it ends. Missing energies
    // count as 0.5, so a call without any has no energy changes.
    for (size_t i = 0; i < labels.size(); ++i)
        arrangement.segments.push_back ({ labels[i], (int) i * 8, (int) i * 8 + 8, i < energies.size() ? energies[i] : 0.5f, (int) i });

    GeneratedBar first;
    first.phrase.phraseLength = phraseLength;
    arrangement.bars.push_back (first);
    return arrangement;
}

void expectSummary (const ArrangementIntelligence& actual, const ArrangementIntelligence& expected, const char* what)
{
    EXPECT_EQ (actual.structure, expected.structure) << what;
    EXPECT_EQ (actual.transitions, expected.transitions) << what;
    EXPECT_EQ (actual.repetition, expected.repetition) << what;
    EXPECT_EQ (actual.confidenceLevel, expected.confidenceLevel) << what;
}
} // namespace

TEST (ArrangementIntelligence, SummaryTexts)
{
    struct Case
    {
        const char* what;
        DrumArrangement arrangement;
        ArrangementIntelligence expected;
    };

    // Only the phrase length varies, which shows that it affects the confidence, medium at 8 and
    // low at 4, but not the map. Verse and drop both occur twice here, and the repetition text
    // names the verse.
    const auto fullSong = [] (int phraseLength)
    { return arrangementOf ({ "intro", "verse", "build", "drop", "verse", "drop", "outro" }, { 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f }, phraseLength); };

    // Changes are taken between neighbours: energies 0.2, 0.5, 0.65, 0.3 differ by 0.3, 0.15 and
    // 0.35, hence two strong and one moderate. In these cases a medium confidence goes with both a
    // usable map and eight-bar phrases. A lone segment has no neighbour, so its energy counts for
    // nothing.
    const Case cases[] = {
        { "a full song on eight-bar phrases", fullSong (8), { "Intro -> Verse -> Build -> Drop -> Verse -> Drop -> Outro", "0 strong / 0 moderate", "Repeated verse structure detected", "medium" } },
        { "the same on four-bar phrases keeps its structure", fullSong (4), { "Intro -> Verse -> Build -> Drop -> Verse -> Drop -> Outro", "0 strong / 0 moderate", "Repeated verse structure detected", "low" } },
        { "without an outro the map is not trusted", arrangementOf ({ "intro", "verse", "build", "drop", "verse", "drop" }), { "Low confidence arrangement map", "0 strong / 0 moderate", "Repeated verse structure detected", "low" } },
        { "intro, break, outro", arrangementOf ({ "intro", "break", "outro" }), { "Low confidence arrangement map", "0 strong / 0 moderate", "No repeat pattern confirmed", "low" } },
        { "strong and moderate changes", arrangementOf ({ "intro", "build", "drop", "outro" }, { 0.2f, 0.5f, 0.65f, 0.3f }), { "Intro -> Build -> Drop -> Outro", "2 strong / 1 moderate", "No repeat pattern confirmed", "medium" } },
        { "a change of 0.1 is not counted", arrangementOf ({ "intro", "verse", "drop" }, { 0.2f, 0.5f, 0.6f }), { "Low confidence arrangement map", "1 strong / 0 moderate", "No repeat pattern confirmed", "low" } },
        { "neighbours of one display name show once; unknown labels read as a verse",
          arrangementOf ({ "Intro", "verse", "Verse Variant", "solo", "pre_chorus", "chorus", "drop", "bridge", "outro" }),
          { "Intro -> Verse -> Build -> Drop -> Bridge -> Outro", "0 strong / 0 moderate", "Repeated drop structure detected", "medium" } },
        { "one verse and one verse-variant are no repeat", arrangementOf ({ "verse", "verse-variant" }), { "Low confidence arrangement map", "0 strong / 0 moderate", "No repeat pattern confirmed", "low" } },
        { "two verse-variants are", arrangementOf ({ "verse-variant", "drop", "verse-variant" }), { "Low confidence arrangement map", "0 strong / 0 moderate", "Repeated verse structure detected", "low" } },
        { "one segment", arrangementOf ({ "drop" }, { 0.9f }), { "Low confidence arrangement map", "0 strong / 0 moderate", "No repeat pattern confirmed", "low" } },
    };

    for (const auto& c : cases)
        expectSummary (DrumPatternEngine::buildArrangementIntelligence (c.arrangement), c.expected, c.what);
}

TEST (ArrangementIntelligence, NoSegmentsOrNoBars)
{
    // Without segments the transition text is a fixed sentence, not the "0 strong / 0 moderate"
    // that a single segment gives.
    expectSummary (DrumPatternEngine::buildArrangementIntelligence ({}),
                   { "Low confidence arrangement map", "Transitions held conservative", "No repeat pattern confirmed", "low" },
                   "no segments");

    // Without bars the phrase length counts as four, so a complete arc still reads low.
    auto noBars = arrangementOf ({ "intro", "build", "drop", "outro" });
    // The same four labels read "medium" on eight-bar phrases in the table above, so the "low"
    // here comes from removing the bar.
    noBars.bars.clear();
    expectSummary (DrumPatternEngine::buildArrangementIntelligence (noBars),
                   { "Intro -> Build -> Drop -> Outro", "0 strong / 0 moderate", "No repeat pattern confirmed", "low" },
                   "no bars");
}
