#include "analysis/beats/Fft.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace korvane::drums;

namespace
{
/** |X[k]| by the transform's definition, in double. */
std::vector<double> directMagnitudes (const std::vector<float>& frame)
{
    const auto n = frame.size();
    std::vector<double> magnitudes (n / 2 + 1);

    for (size_t k = 0; k < magnitudes.size(); ++k)
    {
        std::complex<double> sum;

        for (size_t i = 0; i < n; ++i)
            sum += (double) frame[i] * std::polar (1.0, -2.0 * M_PI * (double) (k * i % n) / (double) n);

        magnitudes[k] = std::abs (sum);
    }

    return magnitudes;
}
} // namespace

TEST (MagnitudeSpectrum, MatchesTheTransformsDefinitionAtEverySize)
{
    // The small sizes take the plain path, the others lay their first stages out in columns.
    for (const int size : { 4, 8, 16, 32, 256, 1024 })
    {
        SCOPED_TRACE (size);
        std::vector<float> frame ((size_t) size);
        juce::Random random (size);

        for (auto& sample : frame)
            sample = random.nextFloat() * 2.0f - 1.0f;

        frame[1] = 4.0f; // one impulse, so every bin has something in it

        MagnitudeSpectrum spectrum (size);
        ASSERT_EQ (spectrum.bins(), size / 2 + 1);
        std::vector<float> magnitudes ((size_t) spectrum.bins(), -1.0f);
        spectrum.perform (frame.data(), magnitudes.data());
        const auto expected = directMagnitudes (frame);

        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR (magnitudes[k], expected[k], 1.0e-5 * (double) size) << "bin " << k;

        // Windowed on the way in, exactly as when the windowed frame is written out first.
        std::vector<float> window ((size_t) size), windowed ((size_t) size), fromWindowed ((size_t) spectrum.bins());

        for (size_t i = 0; i < window.size(); ++i)
        {
            window[i] = 0.5f + 0.5f * (float) i / (float) size;
            windowed[i] = frame[i] * 0.7f * window[i];
        }

        spectrum.performWindowed (frame.data(), 0.7f, window.data(), fromWindowed.data());
        spectrum.perform (windowed.data(), magnitudes.data());
        EXPECT_EQ (fromWindowed, magnitudes);

        // A second frame through the same object: nothing of the first is left behind.
        std::vector<float> impulse ((size_t) size, 0.0f);
        impulse[0] = 1.0f;
        spectrum.perform (impulse.data(), magnitudes.data());

        for (size_t k = 0; k < expected.size(); ++k)
            EXPECT_NEAR (magnitudes[k], 1.0f, 1.0e-6f) << "bin " << k;
    }
}
