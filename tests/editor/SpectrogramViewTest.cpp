/*
 * Checks the spectrogram view at three depths: its static helpers for confidence, colour, cell
 * geometry and banner text, the rows it builds from its fields, and the pixels it paints. Tests
 * write the view's fields directly and then call a helper or render it through ViewFixture, whose
 * clock moves only when a test moves it. Behaviour in time is therefore reproducible, and many
 * paint checks compare two renderings instead of fixed colours. The last test compares whole
 * pictures with stored references.
 */
#include "editor/SpectrogramView.h"

#include "SnapshotSupport.h"
#include "ViewTestSupport.h"
#include "editor/EditorLayout.h"
#include "editor/UiFonts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using JobState = SpectrogramView::JobState;

// Values per column. Spectrogram data is one flat vector, column after column, so a cell sits at
// column * kBins + bin.
constexpr int kBins = 72;

/** A view at the editor's size, drawing with a clock the test controls. */
struct ViewFixture
{
    // The size has to be set before rendering, since renderComponent draws the component's local
    // bounds. The pixel positions in the tests below count on a panel of 446 by 156.
    ViewFixture()
    {
        view.setSize (EditorLayout::kSpectrogramView.w, EditorLayout::kSpectrogramView.h);
        view.clock = clock.source();
    }

    // Declared before the view so that it is destroyed after it; the view holds a source obtained
    // from this clock.
    FixedClock clock;
    SpectrogramView view;
};

/** Columns that look like music: a falling spectrum, a kick every eighth column and a hat
    every other one, swelling over the capture. */
std::vector<float> musicLikeColumns (int columnCount)
{
    std::vector<float> columns;

    for (int column = 0; column < columnCount; ++column)
    {
        // Ranges from 0.1 to 1.0 and repeats about every 140 columns, so 240 columns show more
        // than one swell. Nothing here is random, which keeps the reference pictures repeatable.
        const auto swell = 0.55f + 0.45f * std::sin ((float) column * 0.045f);

        for (int bin = 0; bin < kBins; ++bin)
        {
            auto m = 0.8f * std::exp (-(float) bin / 20.0f) * swell;

            if (column % 8 == 0 || column % 8 == 1)
                m += 0.5f * std::exp (-(float) bin / 6.0f);

            if (column % 2 == 0 && bin > 48)
                m += 0.22f * swell;

            // The ripple scales by 0.7 to 1.0. The limit matters where a kick meets a high swell:
            // column 32, bin 0 reaches about 1.29 and is cut to 1.
            columns.push_back (juce::jlimit (0.0f, 1.0f, m * (0.85f + 0.15f * std::sin ((float) (bin * 7 + column * 3)))));
        }
    }

    return columns;
}

// The column count is passed apart from the data, so a test can announce more columns than the
// vector fully holds.
void setColumns (SpectrogramView& view, std::vector<float> columns, int columnCount)
{
    view.columns = std::move (columns);
    view.columnCount = columnCount;
    view.binCount = kBins;
}

// Fills the aggregate by position. All four parameters are strings, so swapped arguments would
// still compile and put a text in the wrong field.
korvane::drums::ArrangementIntelligence intelligenceOf (juce::String structure, juce::String transitions, juce::String repetition, juce::String confidence)
{
    return { std::move (structure), std::move (transitions), std::move (repetition), std::move (confidence) };
}

// The right and bottom edges are exclusive, so an area may reach exactly to the image's border.
int countTealPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += looksTeal (image.getPixelAt (x, y)) ? 1 : 0;

    return count;
}
/** A finished generation's panel: a whole song's columns, its arrangement and the feel and
    knobs it was made with. */
void showReadyArrangement (SpectrogramView& v)
{
    // The texts alone are not enough for this panel: hasIntelligence and showLastGenerated are
    // separate flags and are set along with them.
    setColumns (v, musicLikeColumns (240), 240);
    v.jobState = JobState::Ready;
    v.intelligence = intelligenceOf ("Intro, verse, build, drop, outro", "Fills lead into each drop", "Chorus section repeats twice", "medium-high");
    v.hasIntelligence = true;
    v.lastFeelName = "CLUB DRIVE";
    v.lastSettingsText = "SPACE 0.0 / RISE 2.0 / IMPACT 4.0 / MOVEMENT -2.0 / TIGHTNESS 10.0 / FILLS 0.0";
    v.showLastGenerated = true;
}

} // namespace

// The level is matched as a whole after trimming and ignoring case. A text that merely contains a
// known word, such as "very high" or "mediumish", falls back to "low", as does an empty one.
TEST (SpectrogramView, ConfidenceShownToTheUserNeverClaimsPlainHigh)
{
    struct Case
    {
        const char* level;
        const char* shown;
    };

    const Case cases[] {
        { "high", "medium/high" },
        { "HIGH", "medium/high" },
        { " High ", "medium/high" },
        { "medium-high", "medium/high" },
        { "high-medium", "medium/high" },
        { "Medium/High", "medium/high" },
        { "medium", "medium" },
        { " MEDIUM ", "medium" },
        { "low", "low" },
        { "", "low" },
        { "very high", "low" },
        { "mediumish", "low" },
        { "unknown", "low" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectrogramView::userFacingConfidence (c.level), c.shown) << "level \"" << c.level << "\"";
}

// The colour follows two straight ramps that meet at 0.35. Halfway up the first is 0.175; halfway
// up the second is 0.35 + 0.65 / 2 = 0.675. Magnitudes above 1 stay at orange, and those at or
// below 0.005 give no colour. NaN must also give none, although it compares false with any floor,
// so a plain "at or below" test would let it through.
TEST (SpectrogramView, CellColourRunsFromDarkThroughTheMiddleColourToOrange)
{
    const auto low = juce::Colour (0xff291216);
    const auto middle = juce::Colour (0xff76324c);
    const auto transparent = juce::Colours::transparentBlack;

    struct Case
    {
        float magnitude;
        juce::Colour expected; // before the 0.9 alpha every drawn cell gets
        bool drawn;
    };

    const Case cases[] {
        { -1.0f, transparent, false },
        { 0.0f, transparent, false },
        { 0.005f, transparent, false },
        { std::numeric_limits<float>::quiet_NaN(), transparent, false },
        { 0.00501f, low, true },
        { 0.175f, low.interpolatedWith (middle, 0.5f), true },
        { 0.35f, middle, true },
        { 0.675f, middle.interpolatedWith (kSpectrogramOrange, 0.5f), true },
        { 1.0f, kSpectrogramOrange, true },
        { 7.0f, kSpectrogramOrange, true },
    };

    for (const auto& c : cases)
    {
        const auto colour = SpectrogramView::cellColour (c.magnitude);
        SCOPED_TRACE (testing::Message() << "magnitude " << c.magnitude << " gave " << colour.toDisplayString (true));

        if (! c.drawn)
        {
            // Only transparency counts here; the 0.9 alpha applies to drawn cells alone.
            EXPECT_TRUE (colour.isTransparent());
            continue;
        }

        // Alpha goes through the same rounding on both sides and must match exactly. The colour
        // channels may be one step off from interpolation.
        EXPECT_EQ (colour.getAlpha(), c.expected.withAlpha (0.9f).getAlpha());
        EXPECT_NEAR (colour.getRed(), c.expected.getRed(), 1);
        EXPECT_NEAR (colour.getGreen(), c.expected.getGreen(), 1);
        EXPECT_NEAR (colour.getBlue(), c.expected.getBlue(), 1);
    }
}

// A cell's left edge is column * width / columns and its top is height - (bin + 1) * height /
// bins. The 0.25 is added to the size only, so neighbours overlap without shifting. The one-pixel
// minimum leaves the position alone too: in the last case the width would be 100 / 240 + 0.25 =
// 0.67 and becomes 1, which takes the cell slightly past the right edge.
TEST (SpectrogramView, CellsFillTheirShareOfThePanelWithASmallOverlap)
{
    struct Case
    {
        float width, height;
        int columnCount, column, bin;
        juce::Rectangle<float> expected;
    };

    const auto binHeight = 156.0f / 72.0f;

    const Case cases[] {
        // Ten columns: w/10 + 0.25 wide; bin 0 sits on the bottom edge.
        { 446.0f, 156.0f, 10, 0, 0, { 0.0f, 156.0f - binHeight, 44.85f, binHeight + 0.25f } },
        { 446.0f, 156.0f, 10, 9, 71, { 401.4f, 0.0f, 44.85f, binHeight + 0.25f } },
        { 446.0f, 156.0f, 240, 120, 36, { 223.0f, 156.0f - 37.0f * binHeight, 446.0f / 240.0f + 0.25f, binHeight + 0.25f } },
        // Too small for its data: every cell still covers a whole pixel.
        { 100.0f, 20.0f, 240, 239, 0, { 100.0f - 100.0f / 240.0f, 20.0f - 20.0f / 72.0f, 1.0f, 1.0f } },
    };

    for (const auto& c : cases)
    {
        const auto cell = SpectrogramView::cellBounds ({ c.width, c.height }, c.columnCount, kBins, c.column, c.bin);
        SCOPED_TRACE (testing::Message() << c.columnCount << " columns, column " << c.column << ", bin " << c.bin << ": " << cell.toString());
        EXPECT_NEAR (cell.getX(), c.expected.getX(), 1.0e-3f);
        EXPECT_NEAR (cell.getY(), c.expected.getY(), 1.0e-3f);
        EXPECT_NEAR (cell.getWidth(), c.expected.getWidth(), 1.0e-3f);
        EXPECT_NEAR (cell.getHeight(), c.expected.getHeight(), 1.0e-3f);
    }
}

// Ten columns of one magnitude everywhere: the quietest bands leave the plain panel alone.
TEST (SpectrogramView, MagnitudesAtTheSilenceFloorDrawNothing)
{
    // An untouched view serves as the baseline, so the test needs no knowledge of the panel's own
    // colours.
    ViewFixture empty;
    const auto plain = renderComponent (empty.view);

    struct Case
    {
        float magnitude;
        bool changesThePanel;
    };

    // The two middle values sit on either side of the floor: 0.005 itself is still silent, and
    // 0.0051 must already alter the panel.
    for (const auto c : { Case { 0.0f, false }, Case { 0.005f, false }, Case { 0.0051f, true }, Case { 0.5f, true } })
    {
        ViewFixture f;
        setColumns (f.view, std::vector<float> (10 * kBins, c.magnitude), 10);
        EXPECT_EQ (! samePixels (renderComponent (f.view), plain), c.changesThePanel) << "magnitude " << c.magnitude;
    }
}

// One loud low band in the fourth of ten columns lands at the bottom of the fourth tenth.
TEST (SpectrogramView, ColumnsRunLeftToRightWithLowBandsAtTheBottom)
{
    ViewFixture empty;
    const auto plain = renderComponent (empty.view);

    ViewFixture f;
    // 720 zeros, of which index 216 (column 3, bin 0) becomes loud. Cutting five values leaves
    // 715, so column 9 lacks its top five bins while the view is still told there are ten columns.
    // Reading by the announced count alone would run past the end.
    std::vector<float> columns (10 * kBins, 0.0f);
    columns[3 * kBins + 0] = 0.35f;
    // A column cut short by the copy draws what it has.
    columns.resize (columns.size() - 5);
    setColumns (f.view, columns, 10);
    const auto image = renderComponent (f.view);

    struct Case
    {
        int x, y;
        bool changed;
    };

    // Column 3 covers about x 133.8 to 178.7, and 3 * 446 / 10 + 20 is 153 in whole numbers, well
    // inside it. A bin is about 2.17 pixels high, so y 155 lies in bin 0, y 150 in bin 2 and y 1
    // in bin 71. The probes at 109 and 198 fall in the neighbouring columns.
    const Case cases[] {
        { 3 * 446 / 10 + 20, 155, true }, // column 3, bin 0
        { 3 * 446 / 10 + 20, 150, false }, // column 3, bin 2
        { 3 * 446 / 10 + 20, 1, false }, // column 3, top bin
        { 2 * 446 / 10 + 20, 155, false }, // column 2, bin 0
        { 4 * 446 / 10 + 20, 155, false }, // column 4, bin 0
    };

    for (const auto& c : cases)
        EXPECT_EQ (image.getPixelAt (c.x, c.y) != plain.getPixelAt (c.x, c.y), c.changed) << "pixel " << c.x << ", " << c.y;
}

// Queued and Generating share the text of Analyzing, so moving between these states does not
// change the banner. Idle, Ready and Failed have none.
TEST (SpectrogramView, BannerFollowsTheJobState)
{
    struct Case
    {
        JobState state;
        const char* banner;
    };

    const Case cases[] {
        { JobState::Idle, "" },
        { JobState::Armed, "ARMED - START PLAYBACK IN DAW" },
        { JobState::Listening, "CAPTURING  ANALYZING SONG MOVEMENT" },
        { JobState::Analyzing, "ANALYZING SONG MOVEMENT" },
        { JobState::Queued, "ANALYZING SONG MOVEMENT" },
        { JobState::Generating, "ANALYZING SONG MOVEMENT" },
        { JobState::Ready, "" },
        { JobState::Failed, "" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (SpectrogramView::bannerText (c.state), c.banner) << "state " << (int) c.state;
}

// The sweep line and the dots only run while audio is actually being captured.
TEST (SpectrogramView, SweepLineCrossesThePanelOnlyWhileCapturing)
{
    struct Case
    {
        JobState state;
        double capturedSeconds;
        int sweepX; // -1: no sweep
    };

    // The line moves 0.18 of the width per second and wraps. At 2.5 s that is 0.45 * 446 = 200.7,
    // so pixel 201; at 5.6 s it is 1.008, which wraps to 0.008 and lands on pixel 4. The armed
    // case with 3 s shows that captured time alone does not start the sweep, and the 0.02 s case
    // that a capture barely begun shows none yet.
    const Case cases[] {
        { JobState::Armed, 0.0, -1 },
        { JobState::Armed, 3.0, -1 },
        { JobState::Listening, 0.0, -1 },
        { JobState::Listening, 0.02, -1 },
        { JobState::Listening, 1.0, 80 }, // 0.18 of 446 pixels
        { JobState::Listening, 2.5, 201 },
        { JobState::Listening, 5.6, 4 }, // one crossing every 5.6 s
        { JobState::Analyzing, 10.0, -1 },
        { JobState::Generating, 10.0, -1 },
    };

    // Below the banner (itself teal text), down to the dots.
    const auto belowBanner = juce::Rectangle<int> (0, 30, 446, 126);

    for (const auto& c : cases)
    {
        ViewFixture f;
        f.view.jobState = c.state;
        f.view.capturedSeconds = c.capturedSeconds;
        f.view.tick = 17; // a bright phase of the lit dot
        const auto image = renderComponent (f.view);
        SCOPED_TRACE (testing::Message() << "state " << (int) c.state << ", " << c.capturedSeconds << " s");

        if (c.sweepX < 0)
        {
            // The area reaches the bottom edge, so a teal dot left running would fail this as well
            // as a sweep line.
            EXPECT_EQ (countTealPixels (image, belowBanner), 0);
            continue;
        }

        // Row 80 lies between the banner and the dots. The probes three pixels to either side pin
        // the line's position and keep it narrow; with a smallest sweepX of 4 they stay inside the
        // image.
        EXPECT_TRUE (looksTeal (image.getPixelAt (c.sweepX, 80)));
        EXPECT_FALSE (looksTeal (image.getPixelAt (c.sweepX + 3, 80)));
        EXPECT_FALSE (looksTeal (image.getPixelAt (c.sweepX - 3, 80)));
    }
}

// Four dots under the banner light one after the other, two per second of capture.
TEST (SpectrogramView, CaptureDotsLightInTurn)
{
    // Dot centres for the editor's panel: spacing 430 / 18, centred under the text.
    const int dotCentresX[] { 187, 211, 235, 259 };
    // The windows searched below reach five pixels from each centre. With centres 24 apart they
    // cannot overlap, so a pixel is counted for one dot only.
    const int dotCentreY = 140;

    struct Case
    {
        double capturedSeconds;
        int litDot;
    };

    // The lit dot is the whole part of seconds * 2, modulo 4: 1.7 s gives 3.4, so dot 3, and 2.2 s
    // gives 4.4, back at dot 0. The times also keep the sweep line off the dots: at 2.2 s it is
    // near x 177 and the first window starts at 182. A time of 2.3 s would put it near 185 and
    // spoil the count.
    for (const auto c : { Case { 0.1, 0 }, Case { 0.6, 1 }, Case { 1.0, 2 }, Case { 1.7, 3 }, Case { 2.2, 0 } })
    {
        // The same overlay without the capture animation, to find the dots' pixels.
        ViewFixture still;
        // Analyzing draws neither sweep nor dots, so what differs around a dot's centre is the dot
        // itself.
        still.view.jobState = JobState::Analyzing;
        still.view.capturedSeconds = c.capturedSeconds;
        const auto withoutDots = renderComponent (still.view);

        ViewFixture f;
        f.view.jobState = JobState::Listening;
        f.view.capturedSeconds = c.capturedSeconds;
        const auto image = renderComponent (f.view);

        for (int dot = 0; dot < 4; ++dot)
        {
            int dotPixels = 0;

            for (int y = dotCentreY - 5; y <= dotCentreY + 5; ++y)
                for (int x = dotCentresX[dot] - 5; x <= dotCentresX[dot] + 5; ++x)
                    dotPixels += image.getPixelAt (x, y) != withoutDots.getPixelAt (x, y) ? 1 : 0;

            SCOPED_TRACE (testing::Message() << c.capturedSeconds << " s, dot " << dot << ": " << dotPixels << " pixels");
            // Unlit dots must be visible too. A circle 7 across covers about 38 pixels and one 4
            // across about 13, so 30 separates them with room for soft edges.
            EXPECT_GT (dotPixels, 0);

            // A lit dot is 7 pixels across, the others 4.
            if (dot == c.litDot)
                EXPECT_GT (dotPixels, 30);
            else
                EXPECT_LT (dotPixels, 30);
        }
    }
}

// Findings are shown in capitals, and an empty one gets no row, while the confidence row is there
// even when nothing is known. The phrase "no repeat pattern confirmed" is replaced, ignoring case
// and outer spaces. "POSSIBLE" needs a level that really says low: an empty level displays LOW yet
// keeps the plain "STRUCTURE:" label.
TEST (SpectrogramView, PanelRowsNameWhatTheAnalysisFound)
{
    using Row = SpectrogramView::PanelRow;
    const auto intelligence = intelligenceOf ("Intro, verse, build, drop", "Fills into every drop", "No repeat pattern confirmed", "low");
    const juce::String settings ("SPACE 0.0 / RISE 2.0 / IMPACT 4.0 / MOVEMENT -2.0 / TIGHTNESS 10.0 / FILLS 0.0");

    struct Case
    {
        const char* name;
        korvane::drums::ArrangementIntelligence intelligence;
        bool showLastGenerated;
        juce::String feel;
        std::vector<Row> rows;
    };

    const std::vector<Case> cases {
        { "low confidence",
          intelligence,
          false,
          {},
          { { "POSSIBLE STRUCTURE:", "INTRO, VERSE, BUILD, DROP", 17 },
            { "TRANSITIONS:", "FILLS INTO EVERY DROP", 14 },
            { "REPETITION:", "NO REPEATED SECTIONS DETECTED", 14 },
            { "GROOVESMITH CONFIDENCE:", "LOW", 14 } } },
        { "only a literal low is possible",
          intelligenceOf ("Verse, drop", "", " no REPEAT pattern confirmed ", ""),
          false,
          {},
          { { "STRUCTURE:", "VERSE, DROP", 17 },
            { "REPETITION:", "NO REPEATED SECTIONS DETECTED", 14 },
            { "GROOVESMITH CONFIDENCE:", "LOW", 14 } } },
        { "trimmed low ignoring case",
          intelligenceOf ("Verse", "", "Chorus returns twice", " Low "),
          false,
          {},
          { { "POSSIBLE STRUCTURE:", "VERSE", 17 },
            { "REPETITION:", "CHORUS RETURNS TWICE", 14 },
            { "GROOVESMITH CONFIDENCE:", "LOW", 14 } } },
        { "high and last generated",
          intelligenceOf ("Intro, drop", "Build before drop", "", "HIGH"),
          true,
          "CLUB DRIVE",
          { { "STRUCTURE:", "INTRO, DROP", 17 },
            { "TRANSITIONS:", "BUILD BEFORE DROP", 14 },
            { "LAST GENERATED WITH:", " ", 12 },
            { "CURRENT FEEL:", "CLUB DRIVE", 14 },
            { "USER SETTINGS:", settings, 28 },
            { "GROOVESMITH CONFIDENCE:", "MEDIUM/HIGH", 14 } } },
        { "nothing known yet",
          {},
          false,
          {},
          { { "GROOVESMITH CONFIDENCE:", "LOW", 14 } } },
    };

    for (const auto& c : cases)
    {
        // No size or clock is needed, as panelRows is called without painting.
        SpectrogramView view;
        view.intelligence = c.intelligence;
        view.showLastGenerated = c.showLastGenerated;
        view.lastFeelName = c.feel;
        // Set in all cases, including those that hide it, so the missing rows prove that
        // showLastGenerated decides and not an empty text.
        view.lastSettingsText = settings;
        const auto rows = view.panelRows();

        SCOPED_TRACE (c.name);
        // Has to stop the test on a mismatch, because the loop indexes both lists by the same i.
        ASSERT_EQ (rows.size(), c.rows.size());

        for (size_t i = 0; i < rows.size(); ++i)
        {
            EXPECT_EQ (rows[i].label, c.rows[i].label) << "row " << i;
            EXPECT_EQ (rows[i].value, c.rows[i].value) << "row " << i;
            EXPECT_EQ (rows[i].height, c.rows[i].height) << "row " << i;
        }
    }
}

/** A panel after a generation whose MIDI starts at a host bar: every row it can show but the tempo's. */
static void showAFullPanel (SpectrogramView& view, const char* confidence)
{
    // The confidence argument matters beyond its own row: "low" turns the structure label into the
    // longer "POSSIBLE STRUCTURE:".
    view.intelligence = intelligenceOf ("Verse", "Fill", "Verse repeats", confidence);
    view.showLastGenerated = true;
    view.lastFeelName = "ORGANIC KIT";
    view.lastSettingsText = "SPACE 5.0";
    view.midiStart = "BAR 17";
}

// A label wider than its column would run into the value beside it.
TEST (SpectrogramView, EveryRowLabelFitsTheLabelColumn)
{
    SpectrogramView view;
    showAFullPanel (view, "low");
    view.tempoSource = "120.00 BPM FROM THE AUDIO (NO HOST TEMPO)";
    auto rows = view.panelRows();
    // The structure row comes first and has two possible labels. Changing the level and adding the
    // front row again gets both measured.
    view.intelligence.confidenceLevel = "high";
    rows.push_back (view.panelRows().front());
    // Eight rows from the full panel, one for the tempo and the repeated structure row. The exact
    // count shows that no label escaped the width check; a new kind of row needs a value set here
    // and a higher count.
    ASSERT_EQ (rows.size(), 10u);

    for (const auto& row : rows)
        EXPECT_LE (uiMedium (10.2f).getStringWidthFloat (row.label), 132.0f) << row.label;
}

// The panel's rows already fill it when the MIDI starts at a host bar: the song's groove takes
// no row and fits beside the header, clear of its title.
TEST (SpectrogramView, TheSongGrooveFitsBesideTheHeaderWithoutARow)
{
    SpectrogramView view;
    showAFullPanel (view, "high");
    const auto rows = view.panelRows();
    // Set only after the first rows were taken, so the groove is the sole difference between the
    // two lists.
    view.groove = SpectrogramView::kSongGrooveText;
    const auto withGroove = view.panelRows();

    ASSERT_EQ (withGroove.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ (withGroove[i].label + withGroove[i].value, rows[i].label + rows[i].value) << "row " << i;

    // Title and groove share one line, so their widths plus a 16-pixel gap must fit into the panel
    // less its 24 pixels of margins. The fonts here have to match those the view draws with, or
    // the measurement says nothing about the real header.
    const auto headerWidth = (float) EditorLayout::kSpectrogramView.w - 24.0f;
    const auto gap = 16.0f;
    EXPECT_LE (uiMedium (12.6f).getStringWidthFloat ("ARRANGEMENT INTELLIGENCE") + gap + uiMedium (10.2f).getStringWidthFloat (view.groove), headerWidth);
}

// All rows scroll from one start, restarted when any shown text changes and only then.
TEST (SpectrogramView, ScrollingRestartsWhenAShownTextChanges)
{
    // One view goes through all the steps, so each change adds to the ones before it.
    ViewFixture f;
    f.view.hasIntelligence = true;
    f.view.jobState = JobState::Ready;
    f.view.intelligence = intelligenceOf ("Intro, drop", "Build before drop", "", "high");
    f.view.lastFeelName = "CLUB DRIVE";
    f.view.lastSettingsText = "SPACE 0.0 / RISE 0.0 / IMPACT 0.0 / MOVEMENT 0.0 / TIGHTNESS 0.0 / FILLS 0.0";
    f.view.showLastGenerated = true;

    struct Step
    {
        const char* change;
        std::function<void (SpectrogramView&)> apply;
        int64_t expectedStartOffset; // from the first paint
    };

    // Step n paints n * 3000 ms after the first, so a restart shows as that step's own time: the
    // settings text, step 3, gives 9000. Step 4 changes the level from "high" to "medium-high",
    // but both read MEDIUM/HIGH, so the start stays at 9000. What counts is the text shown, not
    // the field behind it.
    const Step steps[] {
        { "first paint", [] (auto&) {}, 0 },
        { "nothing changed", [] (auto&) {}, 0 },
        { "another tick", [] (auto& v)
          { v.tick += 40; },
          0 },
        { "settings text", [] (auto& v)
          { v.lastSettingsText = "SPACE 2.0 / RISE 0.0 / IMPACT 0.0 / MOVEMENT 0.0 / TIGHTNESS 0.0 / FILLS 0.0"; },
          9000 },
        { "same confidence shown", [] (auto& v)
          { v.intelligence.confidenceLevel = "medium-high"; },
          9000 },
        { "confidence shown differently", [] (auto& v)
          { v.intelligence.confidenceLevel = "medium"; },
          15000 },
        { "feel", [] (auto& v)
          { v.lastFeelName = "TRAP BOUNCE"; },
          18000 },
        { "repetition", [] (auto& v)
          { v.intelligence.repetition = "Verse repeats"; },
          21000 },
    };

    // Taken before the loop, which moves the clock after each step.
    const auto firstPaint = f.clock.now;

    for (const auto& step : steps)
    {
        step.apply (f.view);
        // The picture is not used; painting is what makes the view notice changed texts and update
        // marqueeStartMillis.
        renderComponent (f.view);
        EXPECT_EQ (f.view.marqueeStartMillis - firstPaint, step.expectedStartOffset) << step.change;
        f.clock.now += 3000;
    }
}

// A structure text too wide for its row holds 2.5 s, scrolls at 30 px/s, holds 1 s at the
// end and then shows its start again until the cycle repeats.
TEST (SpectrogramView, LongStructureTextScrollsOnTheMarqueeCycle)
{
    ViewFixture f;
    f.view.hasIntelligence = true;
    f.view.intelligence = intelligenceOf ("Intro, verse, pre-chorus, build, drop, break, second drop, bridge, final drop, outro", "", "", "medium");

    // The value column: the panel less its margins and the 132-pixel label column.
    const auto valueWidth = (float) (EditorLayout::kSpectrogramView.w - 24 - 132);
    // Measured in capitals because that is how the row shows the text; the lower-case width would
    // give the wrong scroll time.
    const auto overflow = uiMedium (10.2f).getStringWidthFloat (f.view.intelligence.structure.toUpperCase()) - valueWidth;
    // Guarantees at least a second of scrolling at 30 px/s, so the halfway picture is clearly
    // displaced. A shorter text or narrower font would otherwise empty the test of meaning.
    ASSERT_GT (overflow, 30.0f);
    // Rounded up so the end is not assumed too early: 100 pixels take 3333.3 ms and count as 3334.
    const auto scrollMs = (int64_t) std::ceil (overflow / 30.0f * 1000.0f);

    const auto start = f.clock.now;
    // Times are absolute from the start, not added to the previous call. The call with 0 must come
    // first, because the first paint begins the marquee's cycle.
    const auto at = [&f, start] (int64_t elapsed)
    {
        f.clock.now = start + elapsed;
        return renderComponent (f.view);
    };

    const auto atStart = at (0);
    EXPECT_TRUE (samePixels (at (2499), atStart)) << "still holding at the start";
    EXPECT_FALSE (samePixels (at (2500 + scrollMs / 2), atStart)) << "scrolling";
    // The 10 ms on either side of the one-second hold keep rounding from deciding the result.
    const auto atEnd = at (2500 + scrollMs + 10);
    EXPECT_FALSE (samePixels (atEnd, atStart));
    EXPECT_TRUE (samePixels (at (2500 + scrollMs + 990), atEnd)) << "holding at the end";
    EXPECT_TRUE (samePixels (at (2500 + scrollMs + 1100), atStart)) << "back at the start";
    // A cycle is 2500 + scroll + 1000 ms plus a 500 ms rest at the start, scroll + 4000 in all.
    // This is 2400 ms into the next one, still within its opening hold.
    EXPECT_TRUE (samePixels (at (scrollMs + 4000 + 2400), atStart)) << "holding again in the next cycle";
}

TEST (SpectrogramView, LooksAsDesignedInEachState)
{
    struct Case
    {
        const char* name;
        std::function<void (SpectrogramView&)> setUp;
    };

    // Each name is also the file name of the reference picture, so renaming a case needs its
    // reference renamed too. Cases that animate set fixed tick and capturedSeconds values, since
    // another phase would draw a different picture.
    const Case cases[] {
        { "spectrogram-empty", [] (auto&) {} },
        { "spectrogram-armed",
          [] (auto& v)
          {
              v.jobState = JobState::Armed;
              v.tick = 12;
          } },
        { "spectrogram-listening",
          [] (auto& v)
          {
              setColumns (v, musicLikeColumns (130), 130);
              v.jobState = JobState::Listening;
              v.capturedSeconds = 31.4;
              v.tick = 770;
          } },
        { "spectrogram-analyzing",
          [] (auto& v)
          {
              setColumns (v, musicLikeColumns (240), 240);
              v.jobState = JobState::Analyzing;
              v.capturedSeconds = 96.0;
              v.tick = 2400;
          } },
        { "spectrogram-ready",
          [] (auto& v)
          {
              showReadyArrangement (v);
          } },
        { "spectrogram-ready-tracked-tempo",
          [] (auto& v)
          {
              showReadyArrangement (v);
              v.tempoSource = "123.98 BPM FROM THE AUDIO (NO HOST TEMPO)";
          } },
        // A host that reports its bars: the file starts at the one the capture began on.
        { "spectrogram-ready-host-bar",
          [] (auto& v)
          {
              showReadyArrangement (v);
              v.midiStart = "BAR 17";
          } },
        // The same, with the kick, snare and hats following what the song plays.
        { "spectrogram-ready-song-groove",
          [] (auto& v)
          {
              showReadyArrangement (v);
              v.midiStart = "BAR 17";
              v.groove = SpectrogramView::kSongGrooveText;
          } },
        { "spectrogram-ready-low-confidence",
          [] (auto& v)
          {
              // Built without showReadyArrangement, so this picture has no spectrogram columns
              // behind the text and no rows about the last generation.
              v.jobState = JobState::Ready;
              v.intelligence = intelligenceOf ("Verse, drop", "Fill into drop", "No repeat pattern confirmed", "low");
              v.hasIntelligence = true;
          } },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case keeps fields set by one state from showing up in the next
        // picture.
        ViewFixture f;
        c.setUp (f.view);
        // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run saves the
        // renderings of all states.
        EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (f.view), c.name));
    }
}
