#pragma once

#include "BarGrid.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** The raw per-bar feature series of a capture, one entry per bar in bar order. */
struct BarFeatures
{
    std::vector<float> rms;
    std::vector<float> lowRms; // RMS of the mix low-passed at 180 Hz
    std::vector<float> flux; // summed rises of the frame mean level
    std::vector<float> lowFlux; // the same on the low-passed mix
    std::vector<float> brightness; // RMS above the low band / max (RMS, 1e-6)
    std::vector<int32_t> sampleCounts; // samples actually read (0 past the end or on a failed read)
    double peakLevel = 0.0; // largest |sample| of the mono mix over the whole capture

    /** Reads the capture bar by bar in one pass; only one bar of audio (in
        fact one block of it) is in memory at a time. */
    static BarFeatures measure (juce::AudioFormatReader& reader, juce::int64 lengthInSamples, const BarGrid& grid);
};
} // namespace korvane::drums
