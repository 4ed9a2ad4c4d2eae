/*
 * Draws arrangements into images in memory and checks them by size and by single pixels. The tests
 * build a song with picture_fixture, render it, and ask PictureLayout for the same number of bars
 * where a band, cell or curve should lie, so the layout and the picture must agree on the bar
 * count. Expected colours come from the picture's own colour functions rather than from stored
 * images. The last tests cover malformed input, a missing font and writing the PNG.
 */
#include "picture/ArrangementPicture.h"
#include "PictureFixture.h"
#include "picture/PictureLayout.h"

#include <gtest/gtest.h>

#include <limits>

using korvane::picture::ArrangementPicture;
using korvane::picture::PictureFonts;
using korvane::picture::PictureLayout;
namespace picture = korvane::picture;
namespace drums = korvane::drums;

namespace
{
// Rounds down so that a point reads the pixel it lies in: 10.7 reads pixel 10, where rounding
// would read its neighbour. After floor, roundToInt only converts the type.
juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt (juce::roundToInt (std::floor (point.x)), juce::roundToInt (std::floor (point.y)));
}

// Compares each channel on its own and ignores alpha. The tolerance leaves room for rounding when
// colours are blended.
bool nearlySame (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
           && std::abs (a.getGreen() - b.getGreen()) <= tolerance
           && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
}

juce::Image render (const picture_fixture::Song& song)
{
    return ArrangementPicture::render ("test.wav", song.segments, song.energy, song.arrangement);
}
} // namespace

// The widths fit 16 steps a bar plus 120 pixels: 8 bars at 8 pixels give 1024 + 120 = 1144. At
// that step 13 bars would need 1784, past the cap of 1656, so they get 7-pixel steps and 1576. In
// height, 96 bars fill four rows of 24: 412 + 3 * 220 + 66 = 1138.
TEST (ArrangementPicture, SizeGrowsByRowsAndNeverPastTheWidthCap)
{
    struct Case
    {
        int bars, width, height;
    };

    // One row is 220 pixels; songs of more than one row add a 66-pixel overview.
    const Case cases[] = {
        { 0, 900, 412 }, // the minimum width keeps the header readable
        { 1, 900, 412 },
        { 8, 1144, 412 }, // short songs get the widest steps (8 pixels)
        { 13, 1576, 412 }, // 7-pixel steps
        { 24, 1656, 412 }, // a full row at the narrowest steps (4 pixels)
        { 25, 1656, 698 },
        { 96, 1656, 1138 },
        { 300, 1656, 3118 },
        { 960, 1656, 9058 }, // 40 rows: the most there will be
        { 5000, 1656, 9058 }, // beyond that the bars get narrower instead
    };

    for (const auto& c : cases)
    {
        const auto layout = PictureLayout::forBars (c.bars);
        EXPECT_EQ (layout.width, c.width) << c.bars << " bars";
        EXPECT_EQ (layout.height, c.height) << c.bars << " bars";
    }

    for (int bars : { 0, 13, 96 })
    {
        const auto song = picture_fixture::buildSong ({ { "drop", juce::jmax (1, bars) } });
        // No segments or energy are passed, so the arrangement alone sets the length. For 0 bars
        // the one-bar song built above goes unused and an empty arrangement is drawn.
        const auto image = ArrangementPicture::render ("", {}, {}, bars == 0 ? drums::DrumArrangement() : song.arrangement);
        const auto layout = PictureLayout::forBars (bars);
        EXPECT_EQ (image.getWidth(), layout.width) << bars << " bars";
        EXPECT_EQ (image.getHeight(), layout.height) << bars << " bars";
    }
}

TEST (ArrangementPicture, EachSectionsColourLiesUnderItsBars)
{
    // The drop runs over the end of the first row; the overview shows all three again.
    const auto song = picture_fixture::buildSong ({ { "intro", 8 }, { "drop", 20 }, { "break", 6 } });
    const auto image = render (song);
    const auto layout = PictureLayout::forBars (34);
    ASSERT_EQ (image.getWidth(), layout.width);

    for (const auto& segment : song.segments)
    {
        const auto expected = picture::kBackground.overlaidWith (picture::sectionColour (segment.label).withAlpha (0.92f));

        // The last bar of the segment on each row it reaches, clear of the name at its start.
        for (int row = layout.rowOf (segment.startBar); row <= layout.rowOf (segment.endBar - 1); ++row)
        {
            // The drop covers bars 8 to 27 and a row holds 24, so it is probed at bar 23 on the
            // first row and bar 27 on the second.
            const int bar = juce::jmin (segment.endBar, layout.firstBarOf (row) + layout.barsPerRow) - 1;
            const juce::Point<float> point (layout.barX (bar) + layout.barWidth * 0.5f, layout.bandArea (row).getCentreY());
            EXPECT_TRUE (nearlySame (pixelAt (image, point), expected)) << segment.label << " row " << row;
        }

        // The overview squeezes the whole song into one grid width, so its bars are narrower than
        // layout.barWidth once there is more than one row.
        const float overviewBar = layout.gridWidth() / (float) layout.bars;
        const juce::Point<float> overviewPoint (layout.gridLeft() + ((float) segment.endBar - 0.5f) * overviewBar, layout.overviewBandArea().getCentreY());
        EXPECT_TRUE (nearlySame (pixelAt (image, overviewPoint), expected)) << segment.label << " in the overview";
    }

    // If intro and drop shared a colour, the checks above could not tell one's band from the
    // other's.
    EXPECT_NE (picture::sectionColour ("intro"), picture::sectionColour ("drop"));
    EXPECT_EQ (picture::sectionColour ("Chorus"), picture::sectionColour ("drop"));
}

TEST (ArrangementPicture, HarderHitsShowBrighterThanSofterOnes)
{
    auto song = picture_fixture::buildSong ({ { "verse", 2 } });
    auto& bar = song.arrangement.bars[1];
    bar.events.clear();
    bar.events.push_back ({ drums::voice::kick, 0.0f, 1, 115 });
    bar.events.push_back ({ drums::voice::kick, 8.0f, 1, 25 });
    bar.events.push_back ({ drums::voice::snare, 4.0f, 1, 30 });
    bar.events.push_back ({ drums::voice::snare, 4.0f, 1, 110 }); // the harder of two on one step shows
    bar.events.push_back ({ " Open_Hat ", 2.0f, 1, 90 }); // named as the MIDI renderer accepts it

    const auto image = render (song);
    const auto layout = PictureLayout::forBars (2);
    // Reads the middle of a cell in the second bar, the one refilled above. Lane 0 is the kick, 1
    // the snare and 3 the open hat.
    auto cell = [&] (int lane, float step)
    { return pixelAt (image, layout.cellArea (1, lane, step).getCentre()); };

    const auto loud = cell (0, 0.0f);
    const auto quiet = cell (0, 8.0f);
    const auto empty = cell (0, 4.0f);
    EXPECT_GT (loud.getPerceivedBrightness(), quiet.getPerceivedBrightness() + 0.2f);
    // Even a hit at velocity 25 has to stand out from an empty cell.
    EXPECT_GT (quiet.getPerceivedBrightness(), empty.getPerceivedBrightness() + 0.05f);
    EXPECT_TRUE (nearlySame (loud, picture::velocityColour (115)));
    EXPECT_TRUE (nearlySame (quiet, picture::velocityColour (25)));

    EXPECT_TRUE (nearlySame (cell (1, 4.0f), picture::velocityColour (110)));
    EXPECT_TRUE (nearlySame (cell (3, 2.0f), picture::velocityColour (90)));
}

TEST (ArrangementPicture, EnergyCurveRisesWithTheEnergy)
{
    auto song = picture_fixture::buildSong ({ { "verse", 3 } });
    song.energy = { 0.1f, 0.9f, 0.5f };
    const auto image = render (song);
    const auto layout = PictureLayout::forBars (3);
    const auto box = layout.energyArea (0);

    // The first teal pixel from the top in the middle of each bar is the curve.
    auto curveTop = [&] (int bar)
    {
        const int x = (int) (layout.barX (bar) + layout.barWidth * 0.5f);
        for (int y = (int) box.getY(); y < (int) box.getBottom(); ++y)
        {
            const auto colour = image.getPixelAt (x, y);
            if (colour.getGreen() > 120 && colour.getBlue() > 120 && colour.getRed() < 100)
                return (float) y;
        }
        // No curve found gives a height above the picture, which fails the check below.
        return -1.0f;
    };

    for (int bar = 0; bar < 3; ++bar)
    {
        // The curve keeps 2 pixels clear of the box at both ends, and y grows downwards, so more
        // energy means a smaller y. In a box 44 pixels high, 0.9 would lie 0.9 * 40 + 2 = 38
        // pixels above the bottom.
        const float expected = box.getBottom() - 2.0f - song.energy[(size_t) bar] * (box.getHeight() - 4.0f);
        EXPECT_NEAR (curveTop (bar), expected, 2.0f) << "bar " << bar;
    }
}

TEST (ArrangementPicture, DrawsEmptyAndMalformedInput)
{
    const auto empty = ArrangementPicture::render ("", {}, {}, {});
    EXPECT_TRUE (empty.isValid());
    EXPECT_EQ (empty.getWidth(), 900);
    EXPECT_EQ (empty.getHeight(), 412);

    // Whatever covers the most bars sets the length, and nonsense values are drawn
    // within bounds instead of crashing.
    auto song = picture_fixture::buildSong ({ { "drop", 4 } });
    song.arrangement.totalBars = 5;
    song.segments.push_back ({ "verse", 6, 2, 0.5f, 1 });
    song.segments.push_back ({ "", -3, 7, 0.5f, 2 });
    song.energy = { 0.5f, std::numeric_limits<float>::quiet_NaN(), 5.0f, -1.0f, 0.2f, 0.3f, 0.4f, 0.5f };
    auto& bar = song.arrangement.bars[0];
    bar.events.clear();
    bar.events.push_back ({ drums::voice::kick, 99.0f, 1, 500 });
    bar.events.push_back ({ drums::voice::snare, std::numeric_limits<float>::quiet_NaN(), 1, 100 });
    bar.events.push_back ({ "cowbell", 3.0f, 1, 100 });
    song.arrangement.bars.push_back ({ 40, {}, {}, {}, {}, {}, { { drums::voice::kick, 0.0f, 1, 100 } } });

    // The eight energy values win over totalBars at 5 and the segment ending at 7. The stray bar
    // numbered 40 does not stretch the picture.
    EXPECT_EQ (ArrangementPicture::barCount (song.segments, song.energy, song.arrangement), 8);
    const auto image = render (song);
    const auto layout = PictureLayout::forBars (8);
    EXPECT_EQ (image.getWidth(), layout.width);
    EXPECT_EQ (image.getHeight(), layout.height);
    // The kick at step 99 is drawn on the last step of its lane, and its velocity of 500 shows in
    // the colour of 115.
    EXPECT_TRUE (nearlySame (pixelAt (image, layout.cellArea (0, 0, drums::kLastStepPosition).getCentre()), picture::velocityColour (115)));
}

TEST (ArrangementPicture, FallsBackToTheDefaultFontWithoutInter)
{
    // createTempFile only makes up an unused name and creates nothing, so the font folder does not
    // exist.
    const auto missing = PictureFonts::load (juce::File::createTempFile ("no-fonts-here"));
    EXPECT_FALSE (missing.usesInter());

    const auto song = picture_fixture::buildSong ({ { "intro", 2 }, { "drop", 2 } });
    const auto image = ArrangementPicture::render ("test.wav", song.segments, song.energy, song.arrangement, missing);
    EXPECT_EQ (image.getWidth(), PictureLayout::forBars (4).width);

    // The skip ends the test, so it comes after the fallback checks, which need no installed font.
    if (! PictureFonts::defaultFolder().getChildFile ("Inter-Regular.otf").existsAsFile())
        GTEST_SKIP() << "fonts-inter is not installed";
    EXPECT_TRUE (PictureFonts::load().usesInter());
}

TEST (ArrangementPicture, WritesAPngOrReportsWhyNot)
{
    const auto song = picture_fixture::buildSong ({ { "intro", 4 }, { "drop", 4 } });
    const auto image = render (song);

    juce::TemporaryFile file (".png");
    // The old text must be replaced and not added to: left in front of the PNG data, it would keep
    // the file from loading below.
    ASSERT_TRUE (file.getFile().replaceWithText ("an older picture"));
    ASSERT_TRUE (ArrangementPicture::writePng (image, file.getFile()));

    const auto reloaded = juce::ImageFileFormat::loadFrom (file.getFile());
    ASSERT_TRUE (reloaded.isValid());
    EXPECT_EQ (reloaded.getWidth(), image.getWidth());
    EXPECT_EQ (reloaded.getHeight(), image.getHeight());
    const auto centre = PictureLayout::forBars (8).bandArea (0).getCentre().toInt();
    // PNG is lossless, so the colours must match exactly, without the tolerance of nearlySame.
    EXPECT_EQ (reloaded.getPixelAt (centre.x, centre.y).getARGB(), image.getPixelAt (centre.x, centre.y).getARGB());

    // The parent folder does not exist, so the write has to report failure and leave no file
    // behind.
    const auto target = juce::File::createTempFile ("missing-folder").getChildFile ("picture.png");
    EXPECT_FALSE (ArrangementPicture::writePng (image, target));
    EXPECT_FALSE (target.exists());
    EXPECT_FALSE (ArrangementPicture::writePng (juce::Image(), file.getFile()));
}
