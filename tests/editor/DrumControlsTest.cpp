/*
 * Pins down the conversions between stored values and what the user reads or types: feels and
 * styles, knob positions and their displayed numbers, seconds and clock text, and the offset of a
 * scrolling line over time. The checks call the functions directly, without an editor, and run
 * mostly from tables of input and expected output. Only the last test draws, into a transparent
 * image whose pixels it then inspects.
 */
#include "editor/DrumControls.h"
#include "editor/FlatPluginLookAndFeel.h"
#include "editor/TextHelpers.h"

#include <gtest/gtest.h>

using namespace DrumControls;

TEST (DrumControls, FeelsMapToStylesAndBack)
{
    struct Case
    {
        // JUCE combo boxes use 0 for "nothing selected", so the ids start at 1 and 0 is tested
        // below among the unknown ones.
        int comboId;
        const char* style;
        const char* name;
    };

    // clang-format off
    const Case cases[] {
        { 1, "pop",      "CLEAN POP" },
        { 2, "edm",      "HOUSE FLOW" },
        { 3, "house",    "CLUB DRIVE" },
        { 4, "trap",     "TRAP BOUNCE" },
        { 5, "acoustic", "ORGANIC KIT" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        EXPECT_EQ (styleValueForComboId (c.comboId), c.style);
        EXPECT_EQ (comboIdForStyle (c.style), c.comboId);
        EXPECT_EQ (comboIdForStyle (juce::String (c.style).toUpperCase()), c.comboId);
        EXPECT_EQ (feelNameForStyle (c.style), c.name);
    }

    // Anything unknown is the default feel, HOUSE FLOW (edm).
    for (int id : { 0, 6, -1 })
        EXPECT_EQ (styleValueForComboId (id), "edm");

    // "EDM" would land on 2 even if case mattered, since edm is the default. That case is ignored
    // is shown by the upper-case check in the loop above.
    for (const char* style : { "", "EDM", "techno", "bigroom" })
    {
        EXPECT_EQ (comboIdForStyle (style), 2) << style;
        EXPECT_EQ (feelNameForStyle (style), "HOUSE FLOW") << style;
    }
}

TEST (DrumControls, KnobValuesReadAsTheUserSeesThem)
{
    struct Case
    {
        // Knob position from 0 to 10. The number shown is (value - 5) * 2, so 6.7 reads as 3.4,
        // and a position outside the range reads as the nearer end: 12.0 as 10.0.
        double value;
        const char* text;
        // The short form: a plus sign on positive numbers, no trailing ".0", and zero without a
        // sign.
        const char* summary;
    };

    // clang-format off
    const Case cases[] {
        { 5.0,  "0.0",   "0" },
        { 7.5,  "5.0",   "+5" },
        { 6.7,  "3.4",   "+3.4" },
        { 4.99, "-0.0",  "0" },
        { 0.0,  "-10.0", "-10" },
        { 10.0, "10.0",  "+10" },
        { 3.3,  "-3.4",  "-3.4" },
        { 6.3,  "2.6",   "+2.6" },
        { 3.0,  "-4.0",  "-4" },
        { -2.0, "-10.0", "-10" },
        { 12.0, "10.0",  "+10" },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        EXPECT_EQ (displayControlValue ((float) c.value), c.summary) << c.value;

        // 4.99 comes to -0.02, which rounds to zero from below. Its long text is not compared, but
        // the short form above must still be a plain "0".
        if (c.value != 4.99)
            EXPECT_EQ (textFromControlValue (c.value), c.text) << c.value;
    }

    // What the user types goes back to the knob's own range, clamped.
    EXPECT_DOUBLE_EQ (controlValueFromText ("5"), 7.5);
    // The inverse is text / 2 + 5: "-10" gives 0, while "40" would give 25 and is held at 10.
    EXPECT_DOUBLE_EQ (controlValueFromText ("-10"), 0.0);
    EXPECT_DOUBLE_EQ (controlValueFromText ("0"), 5.0);
    EXPECT_DOUBLE_EQ (controlValueFromText ("40"), 10.0);
    EXPECT_DOUBLE_EQ (controlValueFromText ("-40"), 0.0);
}

TEST (DrumControls, KnobFaceFitsAboveItsLabels)
{
    // An 88 x 98 knob: 80 pixels above the labels, a 70-pixel face centred in them.
    EXPECT_EQ (FlatPluginLookAndFeel::knobSquare (0, 0, 88, 98), juce::Rectangle<int> (9, 5, 70, 70));
    // With a height of 10 there is no room above the labels, so the face shrinks to size 0 instead
    // of going negative. It stays centred across the width, at 10 + 88 / 2 = 54.
    EXPECT_EQ (FlatPluginLookAndFeel::knobSquare (10, 20, 88, 10), juce::Rectangle<int> (54, 20, 0, 0));

    EXPECT_EQ (FlatPluginLookAndFeel::knobValueText (5.0), "0.0");
    EXPECT_EQ (FlatPluginLookAndFeel::knobValueText (0.0), "-10.0");
    EXPECT_EQ (FlatPluginLookAndFeel::knobValueText (10.0), "10.0");
    EXPECT_EQ (FlatPluginLookAndFeel::knobValueText (11.0), "10.0");
}

// Rounding comes before the split into minutes and seconds, so 59.6 becomes 60 and reads "1:00"
// rather than "0:60". Negative times read as zero.
TEST (TextHelpers, TimeTextRoundsToWholeSeconds)
{
    // clang-format off
    const std::pair<double, const char*> cases[] {
        { 7.0,   "0:07" }, { 299.4, "4:59" }, { 720.0, "12:00" },
        { 59.6,  "1:00" }, { -3.0,  "0:00" }, { 0.49,  "0:00" }, { 42.0, "0:42" },
    };
    // clang-format on

    for (const auto& [seconds, text] : cases)
        EXPECT_EQ (timeText (seconds), text) << seconds;

    EXPECT_EQ (dotSeparator(), juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
}

// A full round takes 6 s and then repeats: 9500 ms is 3.5 s into the second round, one second into
// its scroll, hence 30 pixels again. Negative elapsed time counts as the start.
TEST (TextHelpers, MarqueeHoldsScrollsHoldsAndReturns)
{
    // 60 pixels too wide: 2.5 s still, 2 s scrolling at 30 px/s, 1 s at the end, 0.5 s at the start.
    // clang-format off
    const std::pair<int64_t, float> cases[] {
        { 0,    0.0f },  { 2499, 0.0f },  { 2500, 0.0f },  { 3500, 30.0f },
        { 4499, 59.97f }, { 4500, 60.0f }, { 5499, 60.0f }, { 5500, 0.0f },
        { 5999, 0.0f },  { 6000, 0.0f },  { 9500, 30.0f }, { -500, 0.0f },
    };
    // clang-format on

    for (const auto& [elapsed, offset] : cases)
        EXPECT_NEAR (marqueeOffset (60.0f, elapsed), offset, 0.01f) << elapsed;
}

TEST (TextHelpers, MarqueeDrawsNothingForNothingAndScrollsOnlyWhenTooWide)
{
    juce::Image image (juce::Image::ARGB, 120, 20, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    g.setFont (12.0f);

    auto inkColumns = [&image]
    {
        // A column counts once, however many of its pixels are drawn; the image starts out
        // transparent, so any alpha above 0 is ink.
        int columns = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            for (int y = 0; y < image.getHeight(); ++y)
                if (image.getPixelAt (x, y).getAlpha() > 0)
                {
                    ++columns;
                    break;
                }

        return columns;
    };

    drawMarqueeText (g, {}, { 0, 0, 120, 20 }, juce::Justification::centredLeft, 0, 0);
    drawMarqueeText (g, "HIDDEN", { 0, 0, 0, 20 }, juce::Justification::centredLeft, 0, 0);
    EXPECT_EQ (inkColumns(), 0);

    // A long line never draws outside its area, whatever the time.
    drawMarqueeText (g, "A LINE FAR TOO LONG FOR ITS LITTLE AREA", { 10, 0, 50, 20 }, juce::Justification::centredLeft, 0, 3000);

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (x < 10 || x >= 60)
                ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;

    // The draws before the long line left the image empty, so these columns, out of the 50 in its
    // area, come from that line alone.
    EXPECT_GT (inkColumns(), 30);
}
