#include "editor/SpiderChartView.h"

#include "SnapshotSupport.h"
#include "ViewTestSupport.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using Values = std::array<float, 6>;

constexpr float kSize = (float) EditorLayout::kSpiderChartView.w;
constexpr float kCentre = kSize / 2.0f;
constexpr float kRadius = 0.3f * kSize;

/** The point at `fraction` of the chart's radius on an axis: SPACE up, then clockwise. */
juce::Point<float> onAxis (int axis, float fraction)
{
    const auto angle = juce::MathConstants<float>::pi / 3.0f * (float) axis - juce::MathConstants<float>::halfPi;
    return { kCentre + std::cos (angle) * kRadius * fraction, kCentre + std::sin (angle) * kRadius * fraction };
}

juce::Colour pixelAt (const juce::Image& image, juce::Point<float> point)
{
    return image.getPixelAt ((int) std::floor (point.x), (int) std::floor (point.y));
}

juce::Image renderChart (const Values& values)
{
    SpiderChartView chart;
    chart.setSize (EditorLayout::kSpiderChartView.w, EditorLayout::kSpiderChartView.h);
    chart.axisValues = values;
    DarkBackdrop backdrop (chart);
    return renderComponent (backdrop);
}
} // namespace

TEST (SpiderChartView, StartsNeutral)
{
    SpiderChartView chart;

    for (const auto value : chart.axisValues)
        EXPECT_EQ (value, 5.0f);
}

// Each value's dot sits on its axis at value / 10 of the radius, clamped to the chart.
TEST (SpiderChartView, ValueDotsSitWhereTheirValuesPutThem)
{
    struct Case
    {
        int axis;
        float value;
        float expectedFraction;
        float emptyFraction; // a place on the axis the dot must not be; < 0 for none
    };

    const Case cases[] {
        { 0, 5.0f, 0.5f, 0.9f },
        { 0, 10.0f, 1.0f, 0.5f },
        { 0, 12.0f, 1.0f, 1.2f },
        { 0, -3.0f, 0.0f, 0.3f },
        { 1, 8.0f, 0.8f, 0.5f },
        { 1, 10.0f, 1.0f, 0.5f },
        { 2, 6.0f, 0.6f, 0.3f },
        { 3, 2.5f, 0.25f, 0.5f },
        { 4, 7.5f, 0.75f, 0.5f },
        { 5, 0.0f, 0.0f, 0.5f },
    };

    for (const auto& c : cases)
    {
        Values values { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
        values[(size_t) c.axis] = c.value;
        const auto image = renderChart (values);

        SCOPED_TRACE (testing::Message() << "axis " << c.axis << " at " << c.value);
        EXPECT_EQ (pixelAt (image, onAxis (c.axis, c.expectedFraction)), kKorvaneTeal);

        if (c.emptyFraction >= 0.0f)
            EXPECT_FALSE (looksTeal (pixelAt (image, onAxis (c.axis, c.emptyFraction))));
    }
}

// The value shape's edges at 5 everywhere lie on the neutral ring and hide its grey.
TEST (SpiderChartView, NeutralValuesDrawTheShapeOnTheNeutralRing)
{
    struct Case
    {
        float value;
        bool shapeOnRing;
    };

    for (const auto c : { Case { 5.0f, true }, Case { 4.0f, false }, Case { 6.0f, false } })
    {
        Values values;
        values.fill (c.value);
        const auto image = renderChart (values);

        for (int axis = 0; axis < 6; ++axis)
        {
            // Half way along the ring's edge from this axis to the next.
            const auto edgeMiddle = (onAxis (axis, 0.5f) + onAxis ((axis + 1) % 6, 0.5f)) / 2.0f;
            // The strongest teal next to that point (anti-aliasing spreads a line over pixels).
            auto pixel = juce::Colours::black;

            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if (const auto p = pixelAt (image, edgeMiddle.translated ((float) dx, (float) dy)); looksTeal (p) && p.getGreen() > pixel.getGreen())
                        pixel = p;

            EXPECT_EQ (pixel.getGreen() > 170, c.shapeOnRing)
                << "values " << c.value << ", edge after axis " << axis << ": " << pixel.toDisplayString (true);
        }
    }
}

TEST (SpiderChartView, LooksAsDesigned)
{
    struct Case
    {
        const char* name;
        Values values;
    };

    const Case cases[] {
        { "spider-neutral", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f } },
        { "spider-varied", { 2.0f, 8.5f, 10.0f, 6.5f, 3.0f, 0.0f } },
    };

    for (const auto& c : cases)
        EXPECT_TRUE (matchesReferenceSnapshot (renderChart (c.values), c.name));
}
