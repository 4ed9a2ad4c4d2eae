#include "BarSpectra.h"

#include "../EngineMath.h"
#include "../beats/Fft.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** About a quarter of a second at the sketch's rate: long enough to part the semitones
        above 130 Hz. */
    constexpr int kWindow = 1024;

    /** The band edges in Hz, about three to the octave, below the sketch's highest frequency
        (2 kHz at any capture rate). */
    // clang-format off
    constexpr double kBandEdges[BarSpectra::kBands + 1] = {
        40.0, 58.0, 80.0, 105.0, 135.0, 170.0, 215.0, 270.0, 340.0, 425.0, 530.0, 660.0, 820.0, 1020.0, 1270.0, 1580.0, 1950.0
    };
    // clang-format on

    /** The pitch classes are read where a bin is no wider than a semitone. */
    constexpr double kLowestPitchHz = 130.0;
    constexpr double kHighestPitchHz = 1900.0;

    constexpr float kSilentPower = 1.0e-12f;

    struct BinMap
    {
        std::vector<int> band, pitchClass; // -1 where the bin is in none
    };

    BinMap binMap (double rate)
    {
        const int bins = kWindow / 2 + 1;
        BinMap map { std::vector<int> ((size_t) bins, -1), std::vector<int> ((size_t) bins, -1) };
        const double binHz = rate / kWindow;

        for (int bin = 1; bin < bins; ++bin)
        {
            const double hz = (double) bin * binHz;

            for (int b = 0; b < BarSpectra::kBands; ++b)
                if (hz >= kBandEdges[b] && hz < kBandEdges[b + 1])
                    map.band[(size_t) bin] = b;

            if (hz >= kLowestPitchHz && hz <= kHighestPitchHz)
            {
                const auto semitone = (long) std::lround (12.0 * std::log2 (hz / 440.0)) + 9; // 0 = C
                map.pitchClass[(size_t) bin] = (int) (((semitone % 12) + 12) % 12);
            }
        }

        return map;
    }

    std::vector<float> hannWindow()
    {
        std::vector<float> window ((size_t) kWindow);
        const double pi = 3.14159265358979323846;

        for (int i = 0; i < kWindow; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) kWindow));

        return window;
    }
} // namespace

float decibelsOfPower (float power)
{
    // 10 / ln 10
    return 4.3429448f * naturalLog (std::max (power, kSilentPower));
}

BarSpectra BarSpectra::measure (const SignalSketch& sketch, juce::int64 barSamples, int barCount)
{
    BarSpectra spectra;
    const auto bars = (size_t) std::max (barCount, 0);
    spectra.bandLevels.assign (bars, {});
    spectra.chroma.assign (bars, {});

    std::vector<std::array<float, kBands>> bandPower (bars);
    std::vector<std::array<float, kPitchClasses>> pitchPower (bars);
    std::vector<int> frames (bars, 0);

    const auto& signal = sketch.samples();
    const auto map = binMap (sketch.rate());
    const auto window = hannWindow();
    MagnitudeSpectrum spectrum (kWindow);
    std::vector<float> frame ((size_t) kWindow), magnitudes ((size_t) spectrum.bins());

    // Power of a full-scale sine in a Hann window is (N / 4)^2: bands read against full scale.
    const float toFullScale = 16.0f / ((float) kWindow * (float) kWindow);
    const double barLength = (double) barSamples / (double) sketch.factor();
    const auto signalLength = (long long) signal.size();

    // Each bar is heard through the same frames at the same places within it, side by side
    // from its start to its end, so that bars that play the same sound the same. A frame that
    // would run past the end of the capture is moved back to end with it.
    const int framesPerBar = std::max (1, (int) (barLength / kWindow));
    const double spacing = framesPerBar > 1 ? (barLength - kWindow) / (double) (framesPerBar - 1) : 0.0;
    const double firstOffset = framesPerBar > 1 ? 0.0 : (barLength - kWindow) / 2.0;

    for (size_t bar = 0; bar < bars && signalLength >= kWindow; ++bar)
    {
        for (int k = 0; k < framesPerBar; ++k)
        {
            const auto wanted = std::llround ((double) bar * barLength + firstOffset + (double) k * spacing);
            const auto start = (size_t) std::clamp (wanted, 0LL, signalLength - kWindow);

            for (int i = 0; i < kWindow; ++i)
                frame[(size_t) i] = signal[start + (size_t) i] * window[(size_t) i];

            spectrum.perform (frame.data(), magnitudes.data());

            auto& band = bandPower[bar];
            auto& pitch = pitchPower[bar];

            for (size_t bin = 1; bin < magnitudes.size(); ++bin)
            {
                const float power = magnitudes[bin] * magnitudes[bin] * toFullScale;

                if (map.band[bin] >= 0)
                    band[(size_t) map.band[bin]] += power;

                if (map.pitchClass[bin] >= 0)
                    pitch[(size_t) map.pitchClass[bin]] += power;
            }

            ++frames[bar];
        }
    }

    for (size_t bar = 0; bar < bars; ++bar)
    {
        const auto count = (float) std::max (frames[bar], 1);

        for (int b = 0; b < kBands; ++b)
            spectra.bandLevels[bar][(size_t) b] = decibelsOfPower (bandPower[bar][(size_t) b] / count);

        float total = 0.0f;
        for (const float p : pitchPower[bar])
            total += p;

        if (total > kSilentPower)
            for (int c = 0; c < kPitchClasses; ++c)
                spectra.chroma[bar][(size_t) c] = pitchPower[bar][(size_t) c] / total;
    }

    return spectra;
}
} // namespace korvane::drums
