/*
 * Pins down the texts and codes derived from a song segment, and the variant letters given to a
 * song's segments. The energy text comes first, because it is embedded in the strings that are
 * hashed: one different digit there would change the code. The tests then check those strings, the
 * hexadecimal codes made from them, and finally how neighbouring segments with the same label get
 * different letters.
 */
#include "PatternTestSupport.h"
#include "analysis/EngineMath.h"
#include "patterns/SectionHashText.h"

#include <cfloat>
#include <cstdio>
#include <limits>

using korvane::drums::DrumPatternEngine;
using korvane::drums::fixedFourDecimals;
using korvane::drums::SongSegment;

namespace
{
// The parameters put the index right after the label, while SongSegment stores it last.
SongSegment segment (const char* label, int index, int startBar, int endBar, float energy)
{
    return { label, startBar, endBar, energy, index };
}
} // namespace

TEST (HashTexts, EnergyWithFourDecimalsFromTheExactValueTiesToEven)
{
    // A tie goes to the even last digit: 0.03125 stays at 0.0312, while 0.09375 goes up to 0.0938.
    // Rows that cast from float keep the float's own value, which can fall on the other side of a
    // tie from the double written with the same digits.
    const std::pair<double, const char*> cases[] = {
        { 0.625, "0.6250" },
        { 0.03125, "0.0312" }, // exact ties are the odd multiples of 1/32
        { 0.09375, "0.0938" },
        { 0.15625, "0.1562" },
        { 0.21875, "0.2188" },
        { 1.03125, "1.0312" },
        { -0.03125, "-0.0312" },
        { 1.0, "1.0000" },
        { 0.0, "0.0000" },
        { -0.0, "0.0000" },
        { -0.00004, "0.0000" }, // rounds to zero, which has no sign
        { -2.5, "-2.5000" },
        { 0.00005, "0.0001" }, // the double lies just above the tie
        { (double) 0.00005f, "0.0000" }, // the float just below it
        { 0.99995, "1.0000" },
        { (double) 0.99995f, "0.9999" },
        { 2.00015, "2.0002" },
        { (double) 0.7f, "0.7000" },
        { (double) 0.41f, "0.4100" },
        { (double) 12345.678f, "12345.6777" },
        { 1e20, "100000000000000000000.0000" },
        { (double) FLT_MAX, "340282346638528859811704183484516925440.0000" },
        { 1e-30, "0.0000" },
        { std::numeric_limits<double>::denorm_min(), "0.0000" },
        { std::numeric_limits<double>::quiet_NaN(), "nan" },
        { std::numeric_limits<double>::infinity(), "inf" },
    };

    for (const auto& [value, text] : cases)
        EXPECT_EQ (fixedFourDecimals (value), juce::String (text)) << std::hexfloat << value;
}

TEST (HashTexts, EnergyTextAgreesWithCorrectlyRoundedFormatting)
{
    // glibc's printf rounds the exact binary value, ties to even, in the default
    // rounding mode: a second opinion over many energies, floats and ties.
    juce::Random random (20260101);
    // The fixed seed repeats the same 20000 values on each run, shared evenly among the four kinds
    // below.
    for (int i = 0; i < 20000; ++i)
    {
        double value = 0.0;
        switch (i % 4)
        {
            case 0:
                value = (double) random.nextFloat();
                break;
            case 1:
                value = random.nextDouble() * 3.0;
                break;
            case 2:
                // Multiples of 1/32 from 0 up to 3999/32. The odd ones end exactly halfway between
                // two four-decimal values, which random fractions would hardly ever hit.
                value = (double) random.nextInt (4000) / 32.0;
                break;
            default:
                // Steps of 0.0001 between -100 and 100, narrowed to float so that most land
                // slightly off the decimal; this also brings in negative values.
                value = (double) (float) (random.nextInt (2000001) / 10000.0 - 100.0);
                break;
        }

        char expected[64];
        std::snprintf (expected, sizeof (expected), "%.4f", value);
        // printf keeps the minus sign on a negative value that rounds to zero, whereas the energy
        // text drops it.
        const auto reference = juce::String (expected) == "-0.0000" ? juce::String ("0.0000") : juce::String (expected);
        ASSERT_EQ (fixedFourDecimals (value), reference) << std::hexfloat << value;
    }
}

TEST (HashTexts, VariationCodeHashesTheBarIdentity)
{
    const auto verse = segment ("verse", 2, 8, 16, 0.625f);

    // The text is checked apart from the code, so a failure shows whether the string or its hash
    // changed. The variant text leaves out the end bar and the bar number.
    EXPECT_EQ (korvane::drums::detail::variationHashText (verse, 9, "edm", "humanize"), "verse|2|8|16|0.6250|9|edm|humanize");
    EXPECT_EQ (korvane::drums::detail::variantHashText (verse), "verse|2|8|0.6250");

    struct Case
    {
        SongSegment segment;
        int bar;
        const char* a;
        const char* b;
        const char* code;
    };

    const Case cases[] = {
        { verse, 9, "edm", "humanize", "b55fa32a" },
        { verse, 9, "edm", "", "2a046a03" },
        { verse, 1331, "edm", "", "4779e" }, // no leading zeros
        { segment ("drop", -1, -4, 0, 0.03125f), -2, "trap", "humanize", "56294dd4" }, // drop|-1|-4|0|0.0312|-2|trap|humanize
    };

    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::variationCode (c.segment, c.bar, c.a, c.b), c.code) << korvane::drums::detail::variationHashText (c.segment, c.bar, c.a, c.b);
}

TEST (SectionVariants, NeighboursOfOneLabelNeverShareALetter)
{
    // Expected letters are keyed by start bar, so two segments starting at the same bar leave a
    // single entry.
    struct Case
    {
        const char* what;
        std::vector<SongSegment> segments;
        std::map<int, juce::String> expected;
    };

    // Each segment of a case hashes to the same number: D (3) twice, A (0) three times, B (1) three times.
    const Case cases[] = {
        { "D is followed by A; the third compares only with its direct predecessor",
          { segment ("verse", 0, 0, 8, 0.41f), segment ("verse", 1, 8, 16, 0.42f), segment ("verse", 2, 16, 24, 0.40f) },
          { { 0, "D" }, { 8, "A" }, { 16, "D" } } },
        { "A, B, A",
          { segment ("verse", 0, 0, 8, 0.40f), segment ("verse", 1, 8, 16, 0.43f), segment ("verse", 2, 16, 24, 0.41f) },
          { { 0, "A" }, { 8, "B" }, { 16, "A" } } },
        { "other labels in between keep the letter",
          { segment ("verse", 0, 0, 8, 0.43f), segment ("drop", 1, 8, 16, 0.42f), segment ("verse", 2, 16, 24, 0.42f) },
          { { 0, "B" }, { 8, "B" }, { 16, "B" } } },
        { "a later segment with the same start bar overwrites",
          { segment ("verse", 0, 0, 8, 0.40f), segment ("drop", 1, 0, 8, 0.5f) },
          { { 0, "C" } } },
        { "no segments", {}, {} },
    };

    // In the "A, B, A" row all three segments hash to A. The second moves on to B, and the third
    // keeps A because it is compared with the letter its predecessor received, not with that one's
    // hash. The energies matter: a first verse at 0.41 gets D, but at 0.40 it gets A.
    for (const auto& c : cases)
        EXPECT_EQ (DrumPatternEngine::resolveSectionVariants (c.segments), c.expected) << c.what;
}
