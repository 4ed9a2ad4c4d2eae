/*
 * Checks that section names written in differing case, spacing and separators reduce to one set of
 * labels.
 */
#include "analysis/SongModel.h"

#include <gtest/gtest.h>

using korvane::drums::normalizeSectionLabel;

TEST (SectionLabels, NormaliseToTheEngineVocabulary)
{
    // Blank names fall back to verse, inner spaces can become hyphens, and bridge passes through
    // unchanged.
    const std::pair<const char*, const char*> cases[] = {
        { "  PRE_CHORUS ", "build" },
        { "Pre Chorus", "build" },
        { "prechorus", "build" },
        { "Chorus", "drop" },
        { "", "verse" },
        { "   ", "verse" },
        { "Verse", "verse" },
        { "verse variant", "verse-variant" },
        { "bridge", "bridge" },
    };

    for (auto [input, expected] : cases)
        EXPECT_EQ (normalizeSectionLabel (input), juce::String (expected)) << "input: '" << input << "'";
}
