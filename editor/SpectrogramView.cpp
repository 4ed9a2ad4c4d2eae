/*
 * Paints the panel in layers from fields that are set from outside: the spectrogram cells first,
 * then the progress overlay for a running job, then the arrangement summary over both. The static
 * helpers turn a magnitude, a cell position, a job state or a confidence text into what is shown,
 * without touching any member. Painting changes state in one place only, where the summary
 * remembers its last text and the time its scrolling began.
 */
#include "SpectrogramView.h"

#include "Palette.h"
#include "TextHelpers.h"
#include "UiFonts.h"

#include <cmath>

namespace
{
using JobState = SpectrogramView::JobState;

// Below this a band is as good as silent; drawing it would only dirty the panel.
constexpr float kSilentMagnitude = 0.005f;

const juce::Colour kCellLow { 0xff291216 };
const juce::Colour kCellMiddle { 0xff76324c };

// Decides both whether paint() draws the overlay and whether bannerText() returns a text, so a
// state listed here gets both. A new running state has to be added here.
bool showsProgress (JobState state)
{
    return state == JobState::Armed || state == JobState::Listening || state == JobState::Analyzing
           || state == JobState::Queued || state == JobState::Generating;
}
} // namespace

juce::String SpectrogramView::userFacingConfidence (const juce::String& confidenceLevel)
{
    // Case and outer spaces don't matter: " High " gives "medium/high", as does any text with both
    // words, such as "medium to high". Anything unrecognised, an empty text or "very high"
    // included, falls through to "low", so an unknown level is never overstated.
    const auto level = confidenceLevel.trim().toLowerCase();

    if ((level.contains ("medium") && level.contains ("high")) || level == "high")
        return "medium/high";

    if (level == "medium")
        return "medium";

    return "low";
}

juce::Colour SpectrogramView::cellColour (float magnitude)
{
    // Written so that NaN is treated as silence too.
    if (! (magnitude > kSilentMagnitude))
        return juce::Colours::transparentBlack;

    // Caps the magnitude so that the blend factor below can't pass 1.
    const auto m = juce::jmin (magnitude, 1.0f);
    // Two blends that meet at 0.35 in kCellMiddle, so there is no jump in colour there. A
    // magnitude of 0.175 lies halfway through the first, and 0.675 halfway through the second, as
    // 0.325 / 0.65 = 0.5.
    const auto colour = m < 0.35f ? kCellLow.interpolatedWith (kCellMiddle, m / 0.35f)
                                  : kCellMiddle.interpolatedWith (kSpectrogramOrange, (m - 0.35f) / 0.65f);
    return colour.withAlpha (0.9f);
}

juce::Rectangle<float> SpectrogramView::cellBounds (juce::Rectangle<float> area, int columnCount, int binCount, int column, int bin)
{
    // Both counts must be above zero; paintSpectrogram() checks this before it calls. With an area
    // 200 by 100 at the origin, 50 columns and 10 bins, a cell is 4 by 10: bin 0 starts at y = 90
    // and bin 9 at y = 0. The size returned is 4.25 by 10.25, and never below one pixel, so cells
    // still show when there are more columns than pixels.
    const auto cellWidth = area.getWidth() / (float) columnCount;
    const auto cellHeight = area.getHeight() / (float) binCount;

    // A quarter pixel of overlap hides the seams between neighbouring cells.
    return { area.getX() + (float) column * cellWidth,
             area.getBottom() - (float) (bin + 1) * cellHeight,
             juce::jmax (1.0f, cellWidth + 0.25f),
             juce::jmax (1.0f, cellHeight + 0.25f) };
}

juce::String SpectrogramView::bannerText (JobState state)
{
    if (! showsProgress (state))
        return {};

    if (state == JobState::Armed)
        return "ARMED - START PLAYBACK IN DAW";

    if (state == JobState::Listening)
        return "CAPTURING  ANALYZING SONG MOVEMENT";

    // Analyzing, Queued and Generating share this text.
    return "ANALYZING SONG MOVEMENT";
}

std::vector<SpectrogramView::PanelRow> SpectrogramView::panelRows() const
{
    const auto confidenceIsLow = intelligence.confidenceLevel.trim().equalsIgnoreCase ("low");
    auto repetition = intelligence.repetition;

    // Swaps one exact phrase for another wording, in a local copy; the field keeps its text. Other
    // phrases pass through unchanged.
    if (repetition.trim().equalsIgnoreCase ("No repeat pattern confirmed"))
        repetition = "No repeated sections detected";

    // The heights must fit the panel. With every row shown they add up to 141, and the 16 pixel
    // header and the 18 pixels of margin in paintArrangementPanel() bring that to 175.
    std::vector<PanelRow> rows {
        { confidenceIsLow ? "POSSIBLE STRUCTURE:" : "STRUCTURE:", intelligence.structure, 17 },
        { "TRANSITIONS:", intelligence.transitions, 14 },
        { "REPETITION:", repetition, 14 },
        { "TEMPO:", tempoSource, 14 },
        { "MIDI STARTS AT:", midiStart, 14 },
    };

    if (showLastGenerated)
    {
        // The heading row has a blank for a value so it takes its place like the others.
        rows.push_back ({ "LAST GENERATED WITH:", " ", 12 });
        rows.push_back ({ "CURRENT FEEL:", lastFeelName, 14 });
        rows.push_back ({ "USER SETTINGS:", lastSettingsText, 28 });
    }

    // Its value is never empty, so this row is always present and always last.
    rows.push_back ({ "GROOVESMITH CONFIDENCE:", userFacingConfidence (intelligence.confidenceLevel), 14 });

    std::vector<PanelRow> shown;

    for (auto& row : rows)
        if (row.value.isNotEmpty())
            shown.push_back ({ row.label, row.value.toUpperCase(), row.height });

    return shown;
}

void SpectrogramView::paint (juce::Graphics& g)
{
    // The order matters: each layer is partly transparent and darkens what lies below it. The
    // overlay and the summary can both be drawn in one pass, with the summary on top.
    paintSpectrogram (g);

    if (showsProgress (jobState))
        paintProgressOverlay (g);

    if (hasIntelligence)
        paintArrangementPanel (g);
}

void SpectrogramView::paintSpectrogram (juce::Graphics& g) const
{
    const auto area = getLocalBounds().toFloat();

    g.setColour (kSpectrogramOrange);
    g.fillRect (area);
    g.setColour (juce::Colours::black.withAlpha (0.18f));
    // Darkens the lower 42 percent of the background, under the cells.
    g.fillRect (area.withTrimmedTop (area.getHeight() * 0.58f));

    // Leaves just the background when there is no audio to show, and keeps cellBounds() from
    // dividing by zero.
    if (columnCount <= 0 || binCount <= 0 || columns.empty())
        return;

    for (int column = 0; column < columnCount; ++column)
    {
        for (int bin = 0; bin < binCount; ++bin)
        {
            // The values are stored column by column, with the bins of one column side by side:
            // with 10 bins, column 3, bin 2 is at 32. The casts come before the multiplication so
            // that it can't overflow an int.
            const auto index = (size_t) column * (size_t) binCount + (size_t) bin;

            // Guards against a vector shorter than the two counts promise. The index only grows,
            // so the first one past the end means that the rest are too.
            if (index >= columns.size())
                return;

            const auto colour = cellColour (columns[index]);

            if (colour.isTransparent())
                continue;

            g.setColour (colour);
            g.fillRect (cellBounds (area, columnCount, binCount, column, bin));
        }
    }
}

void SpectrogramView::paintProgressOverlay (juce::Graphics& g) const
{
    const auto area = getLocalBounds().toFloat();
    const auto bounds = getLocalBounds();

    // Before any audio arrives the animation runs on the refresh ticks instead.
    const bool sweeping = jobState == JobState::Listening && capturedSeconds > 0.02;
    const auto phase = capturedSeconds > 0.02 ? capturedSeconds : (double) tick / 24.0;
    // Keeps the fraction of the pass, which repeats about every 5.6 seconds: at 10 seconds 1.8
    // passes are done, so the line stands at 0.8 of the width.
    const auto sweep = phase * 0.18 - std::floor (phase * 0.18);

    const auto contentHeight = juce::jmax (0, bounds.getHeight() - 14);
    // The dots take their height first and the text gets what is left. A panel 40 high has 26 for
    // content: 18 for the dots and 8 for the text. The clamps keep both at zero or more in a very
    // low panel.
    const auto dotsHeight = juce::jmin (contentHeight, 18);
    const auto textHeight = juce::jmin (contentHeight - dotsHeight, 16);
    const auto textWidth = juce::jmax (0, bounds.getWidth() - 16);
    const juce::Rectangle<int> textArea (bounds.getX() + 8, bounds.getY() + 7, textWidth, textHeight);

    g.setColour (juce::Colours::black.withAlpha (0.16f));
    g.fillRect (bounds);

    if (sweeping)
    {
        // Rounded to a whole pixel plus a half, so the line is centred on a pixel column; the fill
        // below floors it again to cover that same column.
        const auto sweepX = (float) juce::roundToInt (sweep * area.getWidth() + area.getX()) + 0.5f;

        if (area.getHeight() > 0.0f)
        {
            g.setColour (kKorvaneTeal.withAlpha (0.24f));
            g.fillRect (std::floor (sweepX), area.getY(), 1.0f, area.getHeight());
        }

        g.setColour (kKorvaneTeal.withAlpha (0.85f));
        g.drawLine (sweepX, area.getY(), sweepX, area.getBottom(), 1.2f);
    }

    g.setColour (juce::Colours::black.withAlpha (0.62f));
    g.fillRoundedRectangle (juce::Rectangle<int> (bounds.getX() + 3,
                                                  bounds.getY() + 1,
                                                  juce::jmax (0, bounds.getWidth() - 6),
                                                  juce::jmax (0, textHeight + 8))
                                .toFloat(),
                            3.0f);
    g.setColour (kKorvaneTeal.withAlpha (0.94f));
    g.setFont (uiMedium (12.6f));
    g.drawText (bannerText (jobState), textArea, juce::Justification::centredLeft, true);

    if (! sweeping)
        return;

    // The dots spread out with the width but never closer than 18 pixels.
    const auto spacing = juce::jmax (18.0f, (float) textWidth / 18.0f);
    // Centres four slots of one spacing each, with a dot in the middle of its slot. For a width of
    // 376 the text width is 360, the spacing 20 and the first slot starts at 148, so the dots
    // stand at 158.5, 178.5, 198.5 and 218.5.
    const auto firstX = (float) bounds.getX() + (float) textWidth / 2.0f + 8.0f - 2.0f * spacing;
    const auto centreY = (float) (contentHeight + bounds.getY() + 7 - dotsHeight + dotsHeight / 2);
    // Moves on two dots a second and wraps after four: at 1.3 seconds the value is 2.6, which
    // lights dot 2.
    const auto litDot = (int) std::floor (phase * 2.0) % 4;
    // The lit dot pulses with the refresh ticks between an alpha of 0.45 and 0.80, while its
    // position follows the captured time.
    const auto litAlpha = (std::sin ((float) tick * 0.42f) * 0.5f + 0.5f) * 0.35f + 0.45f;

    for (int dot = 0; dot < 4; ++dot)
    {
        const bool lit = dot == litDot;
        const auto diameter = lit ? 7.0f : 4.0f;
        const auto centreX = (float) juce::roundToInt ((float) dot * spacing + firstX + spacing / 2.0f) + 0.5f;

        g.setColour (kKorvaneTeal.withAlpha (lit ? litAlpha : 0.34f));
        g.fillEllipse (centreX - diameter / 2.0f, centreY - diameter / 2.0f, diameter, diameter);
    }
}

// Not const, unlike the other two painters, because it updates panelKey and marqueeStartMillis.
void SpectrogramView::paintArrangementPanel (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    g.setColour (juce::Colours::black.withAlpha (0.78f));
    g.fillRect (bounds);

    // Each row is cut from the top of this area, so the order of the calls sets the layout. Once
    // the height is used up, later rows get an empty area rather than one outside the panel.
    auto textArea = juce::Rectangle<int> (bounds.getX() + 12,
                                          bounds.getY() + 9,
                                          juce::jmax (0, bounds.getWidth() - 24),
                                          juce::jmax (0, bounds.getHeight() - 18));
    const auto labelWidth = juce::jmin (textArea.getWidth(), 132);

    g.setColour (kKorvaneTeal);
    g.setFont (uiMedium (12.6f));
    const auto headerArea = textArea.removeFromTop (16);
    g.drawText ("ARRANGEMENT INTELLIGENCE", headerArea, juce::Justification::centredLeft, true);

    // The rows already fill the panel when the MIDI starts at a host bar, so where the drums
    // came from sits at the header's free right end rather than in a row of its own.
    if (groove.isNotEmpty())
    {
        // A smaller font than the header's, which is why the row font is set again below whether
        // or not this branch runs.
        g.setFont (uiMedium (10.2f));
        g.drawText (groove.toUpperCase(), headerArea, juce::Justification::centredRight, false);
    }

    // All rows scroll from one start time, restarted whenever any shown text changes.
    const auto key = juce::StringArray { intelligence.structure,
                                         intelligence.transitions,
                                         intelligence.repetition,
                                         tempoSource,
                                         midiStart,
                                         lastFeelName,
                                         lastSettingsText,
                                         userFacingConfidence (intelligence.confidenceLevel) }
                         .joinIntoString ("|");
    // Read once for the whole pass, so that all rows scroll by the same time and stay in step.
    const auto now = clock();

    // While the text stays the same the old start time is kept; resetting it on every repaint
    // would hold the scrolling at its beginning.
    if (key != panelKey)
    {
        panelKey = key;
        marqueeStartMillis = now;
    }

    g.setFont (uiMedium (10.2f));

    for (const auto& row : panelRows())
    {
        auto rowArea = textArea.removeFromTop (row.height);
        const auto labelArea = rowArea.removeFromLeft (labelWidth);

        g.setColour (kMuted);
        g.drawText (row.label, labelArea, juce::Justification::centredLeft, false);
        g.setColour (kText);
        drawMarqueeText (g, row.value, rowArea, juce::Justification::centredLeft, marqueeStartMillis, now);
    }
}
