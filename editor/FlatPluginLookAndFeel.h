#pragma once

#include "ScaledImage.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The window's flat look: outlined teal combo boxes and image knobs with drawn ticks,
    pointer and value labels. Everything else keeps the V4 look. */
class FlatPluginLookAndFeel : public juce::LookAndFeel_V4
{
public:
    /** The knob face (knob.png); without one, knobs are plain grey discs. */
    void setKnobImage (const juce::Image& image) { knobImage.setSource (image); }

    void drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box) override;
    juce::Font getComboBoxFont (juce::ComboBox& box) override;
    void positionComboBoxText (juce::ComboBox& box, juce::Label& label) override;
    void drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float sliderPos, float rotaryStartAngle, float rotaryEndAngle, juce::Slider& slider) override;

    /** Where a knob's face goes inside the slider's bounds (the bottom 18 pixels hold its labels). */
    static juce::Rectangle<int> knobSquare (int x, int y, int width, int height);

    /** The value the middle label shows: 0..10 as -10.0..10.0. */
    static juce::String knobValueText (double value);

private:
    ScaledImage knobImage;
};
