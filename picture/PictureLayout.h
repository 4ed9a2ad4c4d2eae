#pragma once

#include <juce_graphics/juce_graphics.h>

namespace korvane::picture
{
/** Where everything of the arrangement picture goes.

    Bars run left to right in rows of at most 24 (three eight-bar phrases), each row showing
    the bar ruler, the section band, the energy curve and the drum grid (ten voice lanes of
    sixteen steps per bar). A song of more than one row also gets an overview of its whole
    length, sections and energy only, under the header. A step is a whole number of pixels, 4 to 8 wide, so the cells
    stay crisp; short songs get wider steps. Long songs add rows instead of width; past
    40 rows the bars of a row get narrower instead, so no song makes the picture huge.
*/
struct PictureLayout
{
    static constexpr int kMargin = 28;
    static constexpr int kLabelColumn = 64;
    static constexpr int kHeaderHeight = 78;
    static constexpr int kFooterHeight = 58;
    static constexpr int kMinWidth = 900;
    static constexpr int kMaxGridWidth = 1536;
    static constexpr int kMaxBarsPerRow = 24;
    static constexpr int kMaxRows = 40;
    static constexpr int kMinStepWidth = 4;
    static constexpr int kMaxStepWidth = 8;
    /** No song comes near this; it only bounds the drawing work for nonsense input. */
    static constexpr int kMaxBars = 65536;

    static constexpr int kRulerHeight = 14;
    static constexpr int kBandHeight = 22;
    static constexpr int kEnergyHeight = 40;
    static constexpr int kLaneHeight = 11;
    static constexpr int kLaneCount = 10;
    static constexpr int kRowGap = 24;
    static constexpr int kOverviewBandHeight = 14;
    static constexpr int kOverviewEnergyHeight = 26;
    static constexpr int kOverviewHeight = kOverviewBandHeight + 2 + kOverviewEnergyHeight + 24;

    /** Ruler, band, energy strip and grid with the gaps between them. */
    static constexpr int kRowHeight = kRulerHeight + kBandHeight + 4 + kEnergyHeight + 6 + kLaneCount * kLaneHeight + kRowGap;

    static PictureLayout forBars (int bars);

    int bars = 0;
    int barsPerRow = 1;
    int rows = 1;
    float barWidth = 0.0f;
    int width = 0;
    int height = 0;

    float stepWidth() const { return barWidth / 16.0f; }
    int rowOf (int bar) const { return bar / barsPerRow; }
    int firstBarOf (int row) const { return row * barsPerRow; }
    int barsIn (int row) const;

    /** Left edge of a bar within its row. */
    float barX (int bar) const;
    float gridLeft() const { return (float) (kMargin + kLabelColumn); }
    int rowTop (int row) const { return kMargin + kHeaderHeight + (hasOverview() ? kOverviewHeight : 0) + row * kRowHeight; }
    float gridWidth() const { return barWidth * (float) barsPerRow; }

    bool hasOverview() const { return rows > 1; }
    juce::Rectangle<float> overviewBandArea() const;
    juce::Rectangle<float> overviewEnergyArea() const;

    juce::Rectangle<float> rulerArea (int row) const;
    juce::Rectangle<float> bandArea (int row) const;
    juce::Rectangle<float> energyArea (int row) const;
    juce::Rectangle<float> gridArea (int row) const;
    juce::Rectangle<float> laneArea (int row, int lane) const;
    juce::Rectangle<int> headerArea() const;
    juce::Rectangle<int> footerArea() const;

    /** The cell of one grid step, spanning the bars of a row horizontally. */
    juce::Rectangle<float> cellArea (int bar, int lane, float step) const;
};
} // namespace korvane::picture
