/*
 * Draws six values as a filled hexagon on a radar chart. paint() works from back to front: grid
 * rings and spokes, the neutral ring, the shape of the values with a dot on each corner, then the
 * labels. An axis is known only by its index, and pointOnAxis() turns that index and a distance
 * into a position for the grid, the shape and the dots alike.
 */
#include "SpiderChartView.h"

#include "Palette.h"
#include "UiFonts.h"

#include <cmath>

namespace
{
// The order of the axes must agree between axisValues and kAxisLabels, since the labels are placed
// by hand and not by pointOnAxis().
constexpr int kAxes = 6;

// Label boxes are 70 x 16, placed by their top-left corner relative to the chart.
struct AxisLabel
{
    const char* text;
    juce::Point<float> (*topLeft) (juce::Rectangle<float> area, juce::Point<float> centre);
};

// clang-format off
const std::array<AxisLabel, kAxes> kAxisLabels {{
    { "SPACE",     [] (auto area, auto centre) { return juce::Point<float> (centre.x - 35.0f,         area.getY() + 1.0f); } },
    { "RISE",      [] (auto area, auto centre) { return juce::Point<float> (area.getRight() - 61.0f,  centre.y - 41.0f); } },
    { "IMPACT",    [] (auto area, auto centre) { return juce::Point<float> (area.getRight() - 58.0f,  centre.y + 13.0f); } },
    { "MOVEMENT",  [] (auto area, auto centre) { return juce::Point<float> (centre.x - 35.0f,         area.getBottom() - 17.0f); } },
    { "TIGHTNESS", [] (auto area, auto centre) { return juce::Point<float> (area.getX() - 9.0f,       centre.y + 13.0f); } },
    { "FILLS",     [] (auto area, auto centre) { return juce::Point<float> (area.getX() - 7.0f,       centre.y - 41.0f); } },
}};
// clang-format on

juce::Point<float> pointOnAxis (juce::Point<float> centre, int axis, float distance)
{
    // Axis 0 points straight up, because y grows downwards and -90 degrees is the top. The others
    // follow clockwise in steps of 60: axis 1 at -30 is upper right, axis 3 at 90 is the bottom.
    const auto angle = juce::degreesToRadians (60.0f * (float) axis - 90.0f);
    return centre + juce::Point<float> (std::cos (angle), std::sin (angle)) * distance;
}

juce::Path hexagon (juce::Point<float> centre, const std::array<float, kAxes>& distances)
{
    juce::Path path;

    for (int axis = 0; axis < kAxes; ++axis)
    {
        const auto point = pointOnAxis (centre, axis, distances[(size_t) axis]);

        if (axis == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    path.closeSubPath();
    return path;
}

juce::Path regularHexagon (juce::Point<float> centre, float distance)
{
    // Left uninitialised here because fill() writes every element before use.
    std::array<float, kAxes> distances;
    distances.fill (distance);
    return hexagon (centre, distances);
}
} // namespace

void SpiderChartView::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const auto centre = area.getCentre();
    // The shorter side sets the size, so the hexagon stays regular in a wide area and leaves room
    // for the labels: 200 by 160 gives a radius of 48.
    const auto radius = 0.3f * juce::jmin (area.getWidth(), area.getHeight());

    g.setColour (kText.withAlpha (0.16f));

    for (const auto fraction : { 0.25f, 0.5f, 0.75f, 1.0f })
        g.strokePath (regularHexagon (centre, radius * fraction), juce::PathStrokeType (0.9f));

    for (int axis = 0; axis < kAxes; ++axis)
        g.drawLine (juce::Line<float> (centre, pointOnAxis (centre, axis, radius)), 0.8f);

    // The neutral ring: where every value of 5 sits.
    g.setColour (kText.withAlpha (0.18f));
    g.strokePath (regularHexagon (centre, radius * 0.5f), juce::PathStrokeType (1.4f));

    std::array<float, kAxes> distances;

    for (size_t axis = 0; axis < distances.size(); ++axis)
        distances[axis] = juce::jlimit (0.0f, 1.0f, axisValues[axis] / 10.0f) * radius;

    const auto shape = hexagon (centre, distances);
    g.setColour (kKorvaneTeal.withAlpha (0.15f));
    g.fillPath (shape);
    g.setColour (kKorvaneTeal);
    g.strokePath (shape, juce::PathStrokeType (2.0f));

    // Uses the same distances as the shape, so the dots sit exactly on its corners.
    for (int axis = 0; axis < kAxes; ++axis)
    {
        const auto point = pointOnAxis (centre, axis, distances[(size_t) axis]);
        g.fillEllipse (point.x - 3.0f, point.y - 3.0f, 6.0f, 6.0f);
    }

    g.setColour (kText.withAlpha (0.82f));
    g.setFont (uiFont (10.2f));

    for (const auto& label : kAxisLabels)
    {
        const auto box = juce::Rectangle<float> (70.0f, 16.0f).withPosition (label.topLeft (area, centre));
        // Rounding the box outwards to whole pixels never makes it smaller than 70 by 16.
        g.drawText (label.text, box.getSmallestIntegerContainer(), juce::Justification::centred, false);
    }
}
