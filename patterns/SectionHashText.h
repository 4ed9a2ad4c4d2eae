#pragma once

#include "../analysis/SongModel.h"

// The exact texts the section variants and variation codes hash. Every hash of
// generation starts from these, so a changed byte changes every generated file.
namespace korvane::drums::detail
{
/** label|index|startBar|energy */
juce::String variantHashText (const SongSegment& segment);

/** label|index|startBar|endBar|energy|bar|a|b */
juce::String variationHashText (const SongSegment& segment, int bar, const juce::String& a, const juce::String& b);
} // namespace korvane::drums::detail
