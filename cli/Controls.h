#pragma once

#include "processor/PluginProcessor.h"

#include <array>

namespace korvane::cli
{
/** One of the editor's six knobs: its name, the tool's option, the control it sets and what
    it does. */
struct Knob
{
    const char* name;
    const char* option;
    float KorvaneBeatloomAudioProcessor::DspControls::*field;
    const char* help;
};

/** The six knobs in the editor's order. */
const std::array<Knob, 6>& knobs();

/** A knob's value as the editor shows it (-10..+10, 0 neutral) on the processor's 0..10
    scale, mapped as the editor maps a typed value. */
float controlFromKnob (double knobValue);

/** A control on the 0..10 scale as the editor's summary shows it: "0", "+10", "-3.4". */
juce::String knobText (float control);

/** The style id of a feel given by the editor's name or by a style id of the feel table, in
    any case; empty when there is no such feel. */
juce::String styleForFeel (const juce::String& feel);

/** How the tool names a style: the editor's feel name with the style id, or the style id
    alone for the feels the editor does not offer ("HOUSE FLOW (edm)", "techno"). */
juce::String feelDisplayName (const juce::String& style);

/** Every feel the tool accepts, as feelDisplayName names them. */
juce::StringArray feelChoices();
} // namespace korvane::cli
