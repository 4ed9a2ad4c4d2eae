/*
 * Defines the colours and the default help line as inline constants, so every source that includes
 * this header shares one definition of each.
 */
#pragma once

#include <juce_graphics/juce_graphics.h>

// The window's flat teal-on-black palette, shared by every widget and view.
inline const juce::Colour kBackground { 0xff060b0c };
// The digits are read as alpha, red, green, blue; ff is opaque.
inline const juce::Colour kKorvaneTeal = juce::Colour::fromString ("#ff06bec2");
inline const juce::Colour kKnobIndicator = juce::Colour::fromString ("#ff32807f");
inline const juce::Colour kSpectrogramOrange = juce::Colour::fromString ("#fff4891e");
inline const juce::Colour kAmber { 0xfff5be48 };
inline const juce::Colour kRed { 0xffff524e };
inline const juce::Colour kText { 0xffe8e8e8 };
inline const juce::Colour kMuted { 0xff888888 };

inline constexpr const char* kDefaultInfoText = "TIP: SCAN A SECTION WITH A BUILD OR DROP FOR BEST RESULTS";
