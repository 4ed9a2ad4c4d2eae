#pragma once

#include "SongModel.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace korvane::drums
{
/** The bars of a capture, laid from its first sample with the context's tempo
    and metre (no beat is detected from the audio). */
struct BarGrid
{
    double durationSeconds = 0.0;
    double barSeconds = 0.0;
    double rawBarCount = 0.0; // ceil (duration / bar seconds)
    int32_t barCount = 1;
    juce::int64 barSamples = 0;
    int frameSize = 128;
    double lowPassCoefficient = 0.0;

    /** Too few bars (or under five bars of time) to tell sections apart. */
    bool tooShortForSections() const;

    static BarGrid lay (const MusicalContext& context, double durationSeconds, double sampleRate);

    /** Seconds per bar as the context describes it (128 BPM 4/4 where it says nothing). */
    static double barSecondsFor (const MusicalContext& context);
};
} // namespace korvane::drums
