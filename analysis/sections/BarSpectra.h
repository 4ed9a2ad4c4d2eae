#pragma once

#include "SignalSketch.h"

#include <array>
#include <vector>

namespace korvane::drums
{
/** What each bar sounds like: the level of each band of its spectrum and the share of each
    pitch class in its harmony, from the sketch of the capture on the bar grid. */
struct BarSpectra
{
    static constexpr int kBands = 16;
    static constexpr int kPitchClasses = 12;

    /** Mean power of each band over the bar, in dB (full scale 0 dB; silence at the floor). */
    std::vector<std::array<float, kBands>> bandLevels;
    /** The bar's pitch-class energy, summing to 1 (all 0 in a bar without harmony). */
    std::vector<std::array<float, kPitchClasses>> chroma;

    /** `barSamples` capture samples a bar, `barCount` bars from the sketch's first sample. */
    static BarSpectra measure (const SignalSketch& sketch, juce::int64 barSamples, int barCount);
};

/** 10 log10 (power) for power > 0, in a fixed sequence of float operations (the same on
    every machine, unlike a library's); a power at or below 1e-12 reads as -120 dB. */
float decibelsOfPower (float power);
} // namespace korvane::drums
