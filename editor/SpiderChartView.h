#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** The six drum behaviour controls as a hexagonal radar chart around the neutral setting,
    following the knobs live. SPACE points up, the others follow clockwise. */
class SpiderChartView : public juce::Component
{
public:
    void paint (juce::Graphics& g) override;

    /** SPACE, RISE, IMPACT, MOVEMENT, TIGHTNESS, FILLS on the knobs' 0 ... 10 scale. */
    std::array<float, 6> axisValues { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 5.0f };
};
