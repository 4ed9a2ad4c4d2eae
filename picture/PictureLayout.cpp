/*
 * Computes the picture's geometry from the bar count alone. The forBars function settles rows, bar
 * width and image size, and the area functions derive their rectangles from those values. Within a
 * row they form a chain, each placed below the bottom of the one before: ruler, band, energy,
 * grid, lanes. Changing one height therefore shifts what follows, and kRowHeight must contain the
 * same gaps.
 */
#include "PictureLayout.h"

namespace korvane::picture
{
PictureLayout PictureLayout::forBars (int bars)
{
    PictureLayout layout;
    layout.bars = juce::jlimit (0, kMaxBars, bars);
    // At least 1 even for an empty song, because rowOf and the row count divide by it.
    layout.barsPerRow = juce::jlimit (1, kMaxBarsPerRow, layout.bars);
    // Rounds up, so 30 bars at 24 per row give (30 + 23) / 24 = 2 rows.
    layout.rows = juce::jmax (1, (layout.bars + layout.barsPerRow - 1) / layout.barsPerRow);

    if (layout.rows > kMaxRows)
    {
        // Only songs of more than 960 bars get here: squeeze the bars, keep the size.
        layout.rows = kMaxRows;
        // Also rounds up, so 40 rows hold all the bars: 961 bars give 25 per row, each 61.44
        // pixels wide.
        layout.barsPerRow = (layout.bars + kMaxRows - 1) / kMaxRows;
        layout.barWidth = (float) kMaxGridWidth / (float) layout.barsPerRow;
    }
    else
    {
        // Integer division keeps the step whole: 16 bars give 1536 / 256 = 6 pixels, and 8 bars
        // give 12, limited to 8.
        const int stepWidth = juce::jlimit (kMinStepWidth, kMaxStepWidth, kMaxGridWidth / (layout.barsPerRow * 16));
        layout.barWidth = (float) (stepWidth * 16);
    }

    layout.width = juce::jmax (kMinWidth, 2 * kMargin + kLabelColumn + (int) std::ceil (layout.gridWidth()));
    layout.height = 2 * kMargin + kHeaderHeight + (layout.hasOverview() ? kOverviewHeight : 0) + layout.rows * kRowHeight + kFooterHeight;
    return layout;
}

int PictureLayout::barsIn (int row) const
{
    // Both limits matter: a partly filled last row gets the remainder, and a row starting past the
    // end gets 0, not a negative count.
    return juce::jlimit (0, barsPerRow, bars - firstBarOf (row));
}

float PictureLayout::barX (int bar) const
{
    return gridLeft() + (float) (bar - firstBarOf (rowOf (bar))) * barWidth;
}

juce::Rectangle<float> PictureLayout::overviewBandArea() const
{
    return { gridLeft(), (float) (kMargin + kHeaderHeight), gridWidth(), (float) kOverviewBandHeight };
}

juce::Rectangle<float> PictureLayout::overviewEnergyArea() const
{
    return overviewBandArea().withY (overviewBandArea().getBottom() + 2.0f).withHeight ((float) kOverviewEnergyHeight);
}

juce::Rectangle<float> PictureLayout::rulerArea (int row) const
{
    return { gridLeft(), (float) rowTop (row), (float) barsIn (row) * barWidth, (float) kRulerHeight };
}

juce::Rectangle<float> PictureLayout::bandArea (int row) const
{
    return rulerArea (row).withY (rulerArea (row).getBottom()).withHeight ((float) kBandHeight);
}

juce::Rectangle<float> PictureLayout::energyArea (int row) const
{
    return bandArea (row).withY (bandArea (row).getBottom() + 4.0f).withHeight ((float) kEnergyHeight);
}

juce::Rectangle<float> PictureLayout::gridArea (int row) const
{
    return energyArea (row).withY (energyArea (row).getBottom() + 6.0f).withHeight ((float) (kLaneCount * kLaneHeight));
}

juce::Rectangle<float> PictureLayout::laneArea (int row, int lane) const
{
    return gridArea (row).withY (gridArea (row).getY() + (float) (lane * kLaneHeight)).withHeight ((float) kLaneHeight);
}

juce::Rectangle<int> PictureLayout::headerArea() const
{
    return { kMargin, kMargin, width - 2 * kMargin, kHeaderHeight };
}

juce::Rectangle<int> PictureLayout::footerArea() const
{
    return { kMargin, height - kMargin - kFooterHeight, width - 2 * kMargin, kFooterHeight };
}

juce::Rectangle<float> PictureLayout::cellArea (int bar, int lane, float step) const
{
    const auto laneBox = laneArea (rowOf (bar), lane);
    // Hits between steps (rolls at 15.5) stay inside their own bar.
    const float x = barX (bar) + juce::jmin (step, 15.0f) * stepWidth();
    // A one-pixel gap between neighbouring steps once there is room for it.
    const float cellWidth = stepWidth() >= 3.0f ? stepWidth() - 1.0f : stepWidth();
    // One pixel is left free above and below, so hits in neighbouring lanes do not touch.
    return { x, laneBox.getY() + 1.0f, cellWidth, laneBox.getHeight() - 2.0f };
}
} // namespace korvane::picture
