#pragma once

#include "BeatTracker.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvane::drums
{
/** The beat track of the first `length` samples a reader holds. */
BeatTrack trackBeats (juce::AudioFormatReader& reader, juce::int64 length, int beatsPerBar);
} // namespace korvane::drums
