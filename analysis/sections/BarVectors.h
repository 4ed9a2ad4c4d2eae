#pragma once

#include "BarSpectra.h"

#include <array>
#include <vector>

namespace korvane::drums
{
/** One vector a bar for comparing bars: the levels of the spectrum's bands, the harmony and
    the loudness, on one scale where a 6 dB change of one band is 1. */
struct BarVectors
{
    static constexpr int kSize = BarSpectra::kBands + BarSpectra::kPitchClasses + 1;
    using Vector = std::array<float, kSize>;

    std::vector<Vector> bars;

    /** From the bars' spectra and their RMS (the same number of bars). */
    static BarVectors of (const BarSpectra& spectra, const std::vector<float>& rms);

    /** The Euclidean distance between two vectors, summed in element order. */
    static float distance (const Vector& a, const Vector& b);
};
} // namespace korvane::drums
