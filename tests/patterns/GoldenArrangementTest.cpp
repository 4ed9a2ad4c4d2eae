#include "PatternTestSupport.h"

#include <cstdio>
#include <cstdlib>

using namespace patterns_test;
using korvane::drums::DrumArrangement;
using korvane::drums::DrumPatternEngine;
using korvane::drums::EngineControls;
using korvane::drums::MusicalContext;
using korvane::drums::SongSegment;

// Whole arrangements, byte for byte, for every feel and three control settings. The files were
// written by the code and then checked by hand against the generation rules: in edm at controls 5
// bars 0-20, 27-33, 39-56 and 79-95 event by event (section grooves and labels, fill decisions and
// their velocity scale, the into-break snare, the pickups of bars 6 and 7, the percussion keep
// hash, the accent scale, the outro softening, section memory with its ride variation, the fill
// budget, the build drop-out, crash spacing and the summary line); house at 10 bars 5-8 and 17-19
// (tight kicks, soft snares dropped, fills x1.3); trap at 0 bars 15-20 (hat roll, no percussion,
// fills x0.65); acoustic at 5 bar 19 and pop at 10 bars 6-7; and bars 1, 8 and 31 of all 21 files
// recomputed step by step, hashes and 32-bit float roundings included, outside this code. They
// guard against regressions; they prove nothing by themselves.
// Run with GROOVESMITH_UPDATE_GOLDEN=1 to rewrite them after a deliberate change, then review the
// diff bar by bar before committing it.

namespace
{
/** A dozen sections over 96 bars: every label, two breaks in a row, drops after a build and
    after a break, repeated verses and drops, short sections and an eight-bar phrase grid. */
std::vector<SongSegment> goldenSong()
{
    return {
        { "intro", 0, 8, 0.2f, 0 },
        { "verse", 8, 16, 0.45f, 1 },
        { "build", 16, 20, 0.6f, 2 },
        { "drop", 20, 28, 0.9f, 3 },
        { "break", 28, 31, 0.25f, 4 },
        { "break", 31, 32, 0.15f, 5 },
        { "drop", 32, 40, 0.8f, 6 },
        { "verse-variant", 40, 48, 0.5f, 7 },
        { "bridge", 48, 53, 0.4f, 8 },
        { "build", 53, 56, 0.7f, 9 },
        { "drop", 56, 80, 0.9f, 10 },
        { "outro", 80, 96, 0.3f, 11 },
    };
}

EngineControls allControlsAt (float value)
{
    return { value, value, value, value, value, value };
}

juce::String stepText (float step)
{
    char text[32];
    std::snprintf (text, sizeof (text), "%.9g", (double) step);
    return text;
}

/** One line per bar with its identity, then one line per event: bar, voice, step, length, velocity. */
juce::String serialise (const DrumArrangement& arrangement)
{
    juce::StringArray lines;
    const auto& summary = arrangement.intelligence;
    lines.add ("summary | " + summary.structure + " | " + summary.transitions + " | " + summary.repetition + " | " + summary.confidenceLevel);

    for (const auto& bar : arrangement.bars)
    {
        const auto& phrase = bar.phrase;
        lines.add ("bar " + juce::String (bar.barIndex) + " | " + bar.section.label + " | " + bar.patternLabel + " | " + bar.variationCode
                   + " | phrase " + juce::String (phrase.phraseIndex) + " " + juce::String (phrase.barInPhrase) + "/" + juce::String (phrase.phraseLength)
                   + (phrase.phraseStart ? " start" : "") + (phrase.phraseEnd ? " end" : ""));

        for (const auto& event : bar.events)
            lines.add (juce::String (bar.barIndex) + " " + event.drum + " " + stepText (event.step) + " "
                       + juce::String (event.lengthSteps) + " " + juce::String (event.velocity));
    }
    return lines.joinIntoString ("\n") + "\n";
}

juce::File goldenFile (const juce::String& style, int controlValue)
{
    return juce::File (GROOVESMITH_PATTERNS_GOLDEN_DIR).getChildFile (style + "-controls-" + juce::String (controlValue) + ".txt");
}

bool updatingGoldenFiles()
{
    const auto* flag = std::getenv ("GROOVESMITH_UPDATE_GOLDEN");
    return flag != nullptr && juce::String (flag) == "1";
}

/** The first line where two texts differ, with both versions, or empty when they are equal. */
juce::String firstDifference (const juce::String& expected, const juce::String& actual)
{
    juce::StringArray expectedLines, actualLines;
    expectedLines.addLines (expected);
    actualLines.addLines (actual);

    for (int i = 0; i < juce::jmax (expectedLines.size(), actualLines.size()); ++i)
        if (i >= expectedLines.size() || i >= actualLines.size() || expectedLines[i] != actualLines[i])
            return "line " + juce::String (i + 1) + "\n  golden: " + expectedLines[i] + "\n  now:    " + actualLines[i];
    return {};
}

const char* const kStyles[] { "edm", "pop", "house", "trap", "acoustic", "techno", "bigroom" };
const int kControlValues[] { 5, 0, 10 };
} // namespace

TEST (GoldenArrangement, EveryFeelAndControlSettingMatchesItsGoldenFile)
{
    const MusicalContext context { true, 124.0, true, 4, 4 };
    const bool updating = updatingGoldenFiles();

    for (const auto* style : kStyles)
    {
        for (const int controlValue : kControlValues)
        {
            const auto file = goldenFile (style, controlValue);
            SCOPED_TRACE (file.getFullPathName().toStdString());

            const auto arrangement = DrumPatternEngine::generate (goldenSong(), style, allControlsAt ((float) controlValue), context);
            ASSERT_EQ (arrangement.totalBars, 96);
            ASSERT_EQ (arrangement.bars.size(), 96u);
            const auto text = serialise (arrangement);

            if (updating)
            {
                ASSERT_TRUE (file.getParentDirectory().createDirectory());
                ASSERT_TRUE (file.replaceWithText (text, false, false, "\n"));
                continue;
            }

            ASSERT_TRUE (file.existsAsFile()) << "missing golden file; generate it with GROOVESMITH_UPDATE_GOLDEN=1";
            const auto golden = file.loadFileAsString();
            EXPECT_TRUE (golden == text) << firstDifference (golden, text);
        }
    }

    if (updating)
        GTEST_SKIP() << "golden files rewritten; review the diff before committing it";
}
