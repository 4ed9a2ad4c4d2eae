// The editor's drum behaviour knobs, drum feel selector and control presets.
#include "DrumControls.h"
#include "Palette.h"
#include "PluginEditor.h"
#include "UiFonts.h"

namespace
{
using DspControls = KorvaneBeatloomAudioProcessor::DspControls;

// The order is a contract: index i is also slider i, spider chart axis i and entry i of
// DrumControls::kControls, so SPACE is breakSensitivity and FILLS is fillFrequency. controlsOf
// must mirror it field for field, or a knob would write one value and be redrawn from another.
std::array<float, 6> valuesOf (const DspControls& c)
{
    return { c.breakSensitivity, c.buildSensitivity, c.dropSensitivity, c.creativity, c.stability, c.fillFrequency };
}

DspControls controlsOf (const std::array<float, 6>& v)
{
    DspControls c;
    c.breakSensitivity = v[0];
    c.buildSensitivity = v[1];
    c.dropSensitivity = v[2];
    c.creativity = v[3];
    c.stability = v[4];
    c.fillFrequency = v[5];
    return c;
}

// Goes through the array form so that one loop limits all six fields: 10.4 becomes 10 and -1
// becomes 0.
DspControls clamped (const DspControls& controls)
{
    auto values = valuesOf (controls);

    for (auto& value : values)
        value = juce::jlimit (0.0f, 10.0f, value);

    return controlsOf (values);
}
} // namespace

void KorvaneBeatloomAudioProcessorEditor::setupSlider (juce::Slider& slider, juce::Label& label, const juce::String& name)
{
    label.setText (name, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, kKorvaneTeal);
    label.setFont (uiMedium (10.8f));
    label.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (label);

    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setLookAndFeel (&lookAndFeel);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // One step of 0.1 is 0.2 in the -10 .. 10 text the user reads, so a stored 3.3 reads -3.4.
    slider.setRange (0.0, 10.0, 0.1);
    // The two text functions must stay inverses of each other: a stored 5.0 reads 0.0, and a typed
    // -4 is stored as 3.0.
    slider.textFromValueFunction = [] (double value)
    { return DrumControls::textFromControlValue (value); };
    slider.valueFromTextFunction = [] (const juce::String& text)
    { return DrumControls::controlValueFromText (text); };
    slider.setValue (DrumControls::kNeutralValue, juce::dontSendNotification);
    slider.setDoubleClickReturnValue (true, DrumControls::kNeutralValue);
    // The arc runs from 225 to 495 degrees, a 270 degree sweep that stops at its ends.
    // FlatPluginLookAndFeel::drawRotarySlider ignores these angles and works out the same sweep
    // itself, so a change here needs one there.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f, juce::MathConstants<float>::pi * 2.75f, true);
    slider.setColour (juce::Slider::rotarySliderFillColourId, kKorvaneTeal);
    slider.setColour (juce::Slider::rotarySliderOutlineColourId, juce::Colour (0xff232d2c));
    slider.setColour (juce::Slider::thumbColourId, kAmber);
    slider.setColour (juce::Slider::textBoxTextColourId, kText);
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colours::transparentBlack);
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (slider);
}

// Reads the sliders and not processor.controls, so callers get what the user sees, in the order of
// controlsOf.
KorvaneBeatloomAudioProcessorEditor::DspControls KorvaneBeatloomAudioProcessorEditor::currentControls() const
{
    std::array<float, 6> values {};

    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (float) controlSliders[i].getValue();

    return controlsOf (values);
}

juce::String KorvaneBeatloomAudioProcessorEditor::selectedStyleValue() const
{
    const auto style = DrumControls::styleValueForComboId (styleBox.getSelectedId()).toLowerCase();
    return style.isEmpty() ? juce::String ("edm") : style;
}

// Sets the sliders without notification, so their onValueChange does not run. That is why the
// chart is updated here by hand, and why a caller that changes the settings must also write
// processor.controls itself.
void KorvaneBeatloomAudioProcessorEditor::showControls (const DspControls& controls)
{
    const auto values = valuesOf (controls);

    for (size_t i = 0; i < values.size(); ++i)
    {
        controlSliders[i].setValue (values[i], juce::dontSendNotification);
        spiderChartView.axisValues[i] = values[i];
    }

    spiderChartView.repaint();
}

// Silent like showControls: the caller stores processor.selectedStyle.
void KorvaneBeatloomAudioProcessorEditor::showStyle (const juce::String& style)
{
    styleBox.setSelectedId (DrumControls::comboIdForStyle (style), juce::dontSendNotification);
}

void KorvaneBeatloomAudioProcessorEditor::showSelectedPresetSlot()
{
    for (size_t slot = 0; slot < presetButtons.size(); ++slot)
        presetButtons[slot].setActive ((int) slot == selectedPresetSlot);
}

// Carries the user's own changes from the window to the processor. Each slider callback sends all
// six values, not just the one that moved, so the stored controls and the chart match the whole
// row.
void KorvaneBeatloomAudioProcessorEditor::wireControlPersistence()
{
    for (auto& slider : controlSliders)
    {
        slider.onValueChange = [this]
        {
            // The sliders are read before the lock is taken and the chart is repainted after it is
            // released, so stateLock is held only for the copy.
            const auto controls = clamped (currentControls());

            {
                const juce::ScopedLock lock (processor.stateLock);
                processor.controls = controls;
            }

            spiderChartView.axisValues = valuesOf (controls);
            spiderChartView.repaint();
        };
    }

    styleBox.onChange = [this]
    {
        const auto style = selectedStyleValue();
        const juce::ScopedLock lock (processor.stateLock);
        processor.selectedStyle = style;
    };
}

// A filled slot loads its style and controls into both the processor and the window. An empty one
// only becomes the selected slot and leaves the current settings alone, so the next save goes into
// it.
void KorvaneBeatloomAudioProcessorEditor::presetSlotClicked (int slot)
{
    slot = juce::jlimit (0, 2, slot);
    selectedPresetSlot = slot;

    bool recalled = false;
    juce::String style;
    DspControls controls;

    {
        // Style and controls are copied out under the lock, and the window is updated from the
        // copies once it is released; recalled carries the outcome across.
        const juce::ScopedLock lock (processor.stateLock);
        processor.activeControlPresetSlot = slot;
        const auto& preset = processor.controlPresets[(size_t) slot];

        if (preset.hasValue)
        {
            style = preset.style.isNotEmpty() ? preset.style : juce::String ("edm");
            controls = preset.controls;
            processor.selectedStyle = style;
            processor.controls = controls;
            recalled = true;
        }
    }

    if (recalled)
    {
        showStyle (style);
        showControls (controls);
    }

    showSelectedPresetSlot();
}

// Overwrites the selected slot without asking. The live style and controls are stored under the
// same lock, so the processor's current settings and the preset agree afterwards.
void KorvaneBeatloomAudioProcessorEditor::savePresetClicked()
{
    const auto controls = clamped (currentControls());
    const auto style = selectedStyleValue();
    const auto slot = juce::jlimit (0, 2, (int) selectedPresetSlot);

    {
        const juce::ScopedLock lock (processor.stateLock);
        auto& preset = processor.controlPresets[(size_t) slot];
        preset.hasValue = true;
        preset.style = style;
        preset.controls = controls;
        processor.selectedStyle = style;
        processor.controls = controls;
        processor.activeControlPresetSlot = slot;
    }

    selectedPresetSlot = slot;
    showSelectedPresetSlot();
}

// Called by scan and regenerate just before they hand the style and knob values to the processor,
// so it records the settings of that request, whatever the knobs do later.
void KorvaneBeatloomAudioProcessorEditor::capturePendingGeneratedSettings()
{
    pendingGeneratedSettings.valid = true;
    pendingGeneratedSettings.feelName = DrumControls::feelNameForStyle (selectedStyleValue());
    pendingGeneratedSettings.values = valuesOf (currentControls());
}

// Leaves the saved presets and the selected slot untouched. The window is set silently, so each
// processor field has to be written here as well.
void KorvaneBeatloomAudioProcessorEditor::resetSettings()
{
    styleBox.setSelectedId (DrumControls::comboIdForStyle ("edm"), juce::dontSendNotification);

    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.selectedStyle = "edm";
        processor.engineMode = korvane::drums::EngineMode::Preview;
        processor.startOnHostBar = true;
        processor.phraseSections = false;
        processor.songGroove = false;
    }

    // These flags must agree with the ones just stored, since the panel is told the values and not
    // asked for them.
    settingsPanel.showSettings (true, false, false);

    DspControls neutral;
    showControls (neutral);

    // Read back from the sliders after showControls, so the processor holds what the knobs show
    // after range and step rounding.
    const auto controls = clamped (currentControls());
    const juce::ScopedLock lock (processor.stateLock);
    processor.controls = controls;
}
