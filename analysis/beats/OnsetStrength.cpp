#include "OnsetStrength.h"

#include "Fft.h"
#include "../EngineMath.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** About 23 ms at the tracker's rate of 11 kHz: short enough to place a hit within a frame. */
    constexpr int kOnsetWindow = 256;
    /** About 93 ms: long enough to part the semitones of a chord. */
    constexpr int kChromaWindow = 1024;

    /** The bands whose fluxes are added, in Hz: kick and bass; snare body; low and high
        mids; the snare's crack and the lower cymbals. */
    constexpr double kBandEdges[] = { 30.0, 120.0, 300.0, 800.0, 2000.0, 5500.0 };
    constexpr int kBands = 5;
    constexpr int kKickBands = 1;
    constexpr int kBodyBands = 4;

    /** Log magnitudes compress every level above about -40 dB of the song's own level alike. */
    constexpr float kCompression = 100.0f;
    /** A bin's log level rising by more than this (about 4 dB) from one frame to the next
        counts to the frame's breadth. */
    constexpr float kBroadRise = 0.5f;
    /** The same for the power of a band of the longer window. */
    constexpr float kTimbreScale = 1.0e-2f;

    /** The bands of the sound's colour, in Hz. */
    constexpr double kTimbreEdges[] = { 30.0, 150.0, 400.0, 1000.0, 2500.0, 4000.0, 5500.0 };

    /** The pitch classes are read between these, where a bin is no wider than a semitone. */
    constexpr double kLowestPitchHz = 180.0;
    constexpr double kHighestPitchHz = 2000.0;

    struct BandBins
    {
        int first = 0, end = 0;
    };

    std::array<BandBins, kBands> bandBins (double rate)
    {
        std::array<BandBins, kBands> bands {};
        const double binHz = rate / kOnsetWindow;
        const int lastBin = kOnsetWindow / 2;

        for (int b = 0; b < kBands; ++b)
        {
            bands[(size_t) b].first = std::clamp ((int) std::ceil (kBandEdges[b] / binHz), 1, lastBin);
            bands[(size_t) b].end = std::clamp ((int) std::ceil (kBandEdges[b + 1] / binHz), 1, lastBin + 1);
        }

        return bands;
    }

    /** The pitch class of each bin of the chroma window, or -1 outside the range read. */
    std::vector<int> pitchClasses (double rate)
    {
        std::vector<int> classes ((size_t) (kChromaWindow / 2 + 1), -1);
        const double binHz = rate / kChromaWindow;

        for (size_t bin = 1; bin < classes.size(); ++bin)
        {
            const double hz = (double) bin * binHz;

            if (hz >= kLowestPitchHz && hz <= kHighestPitchHz)
            {
                const auto semitone = (long) std::lround (12.0 * std::log2 (hz / 440.0)) + 9; // 0 = C
                classes[bin] = (int) (((semitone % 12) + 12) % 12);
            }
        }

        return classes;
    }

    std::vector<float> hannWindow (int size)
    {
        std::vector<float> window ((size_t) size);
        const double pi = 3.14159265358979323846;

        for (int i = 0; i < size; ++i)
            window[(size_t) i] = (float) (0.5 - 0.5 * std::cos (2.0 * pi * (double) i / (double) size));

        return window;
    }

    /** The magnitude spectrum of the windowed frame centred on `centre`; silence beyond
        either end. */
    void spectrumOfFrame (const std::vector<float>& signal, long long centre, const std::vector<float>& window, float gain,
                          MagnitudeSpectrum& spectrum, std::vector<float>& frame, float* magnitudes)
    {
        const auto size = (long long) window.size();
        const auto start = centre - size / 2;
        const auto length = (long long) signal.size();

        if (start >= 0 && start + size <= length)
            return spectrum.performWindowed (signal.data() + start, gain, window.data(), magnitudes);

        for (long long i = 0; i < size; ++i)
        {
            const auto at = start + i;
            frame[(size_t) i] = at >= 0 && at < length ? signal[(size_t) at] * gain * window[(size_t) i] : 0.0f;
        }

        spectrum.perform (frame.data(), magnitudes);
    }

    void measureFluxes (const std::vector<float>& signal, double rate, float gain, size_t frameCount, OnsetFrames& frames)
    {
        const double hop = rate / OnsetFrames::kFramesPerSecond;
        const auto bands = bandBins (rate);
        const auto window = hannWindow (kOnsetWindow);

        // Amplitude of a full-scale sine in a Hann window: the magnitudes read as levels.
        const float toLevel = kCompression * 4.0f / (float) kOnsetWindow;

        MagnitudeSpectrum spectrum (kOnsetWindow);
        std::vector<float> frame ((size_t) kOnsetWindow), magnitudes ((size_t) spectrum.bins());
        std::vector<float> scaled ((size_t) spectrum.bins(), 1.0f);
        std::vector<float> levels ((size_t) spectrum.bins(), 0.0f), previous ((size_t) spectrum.bins(), 0.0f);
        const int lastBin = bands[kBands - 1].end;

        frames.strength.reserve (frameCount);
        frames.low.reserve (frameCount);
        frames.body.reserve (frameCount);
        frames.breadth.reserve (frameCount);
        const int firstBin = bands[0].first;
        const float binsMeasured = (float) std::max (1, lastBin - firstBin);

        for (size_t k = 0; k < frameCount; ++k)
        {
            spectrumOfFrame (signal, std::llround ((double) k * hop), window, gain, spectrum, frame, magnitudes.data());

            for (int bin = 1; bin < lastBin; ++bin)
                scaled[(size_t) bin] = 1.0f + magnitudes[(size_t) bin] * toLevel;

            naturalLogsOfAtLeastOne (scaled.data() + 1, levels.data() + 1, lastBin - 1);

            float strength = 0.0f, low = 0.0f, body = 0.0f;

            for (int b = 0; b < kBands; ++b)
            {
                const auto& band = bands[(size_t) b];
                float flux = 0.0f;

                for (int bin = band.first; bin < band.end; ++bin)
                    flux += std::max (0.0f, levels[(size_t) bin] - previous[(size_t) bin]);

                if (band.end > band.first)
                    flux = flux / (float) (band.end - band.first);

                strength += flux;

                if (b < kKickBands)
                    low += flux;

                if (b < kBodyBands)
                    body += flux;
            }

            int risen = 0;

            for (int bin = firstBin; bin < lastBin; ++bin)
                risen += levels[(size_t) bin] - previous[(size_t) bin] > kBroadRise ? 1 : 0;

            float breadth = (float) risen / binsMeasured;

            // The first frame has nothing before it to rise from.
            if (k == 0)
                strength = low = body = breadth = 0.0f;

            frames.strength.push_back (strength);
            frames.low.push_back (low);
            frames.body.push_back (body);
            frames.breadth.push_back (breadth);
            std::swap (levels, previous);
        }
    }

    /** Bins that add to the same sum, side by side. */
    struct Run
    {
        int sum, first, end;
    };

    /** The runs of neighbouring bins with the same sum in `sumOfBin` (-1: none). */
    std::vector<Run> runsOf (const std::vector<int>& sumOfBin)
    {
        std::vector<Run> runs;

        for (int bin = 0; bin < (int) sumOfBin.size(); ++bin)
        {
            if (sumOfBin[(size_t) bin] < 0)
                continue;

            if (! runs.empty() && runs.back().sum == sumOfBin[(size_t) bin] && runs.back().end == bin)
                ++runs.back().end;
            else
                runs.push_back ({ sumOfBin[(size_t) bin], bin, bin + 1 });
        }

        return runs;
    }

    /** Each bin's power added to its sum, bin after bin as they rise: a run's sum is held in a
        register while it adds, not stored and read back for every bin. */
    void addPowers (const std::vector<float>& magnitudes, const std::vector<Run>& runs, float* sums)
    {
        for (const auto& run : runs)
        {
            float sum = sums[run.sum];

            for (int bin = run.first; bin < run.end; ++bin)
                sum += magnitudes[(size_t) bin] * magnitudes[(size_t) bin];

            sums[run.sum] = sum;
        }
    }

    void measureChroma (const std::vector<float>& signal, double rate, float gain, size_t frameCount, OnsetFrames& frames)
    {
        const double hop = rate / OnsetFrames::kFramesPerSecond * OnsetFrames::kFramesPerChromaFrame;
        const auto classes = pitchClasses (rate);
        const auto window = hannWindow (kChromaWindow);

        MagnitudeSpectrum spectrum (kChromaWindow);
        std::vector<float> frame ((size_t) kChromaWindow), magnitudes ((size_t) spectrum.bins());
        const auto count = (frameCount + OnsetFrames::kFramesPerChromaFrame - 1) / OnsetFrames::kFramesPerChromaFrame;
        frames.chroma.reserve (count);
        frames.timbre.reserve (count);

        std::vector<int> timbreBand (magnitudes.size(), -1);
        const double binHz = rate / kChromaWindow;

        for (size_t bin = 1; bin < timbreBand.size(); ++bin)
            for (int b = 0; b < OnsetFrames::kTimbreBands; ++b)
                if ((double) bin * binHz >= kTimbreEdges[b] && (double) bin * binHz < kTimbreEdges[b + 1])
                    timbreBand[bin] = b;

        const auto chromaRuns = runsOf (classes);
        const auto timbreRuns = runsOf (timbreBand);

        for (size_t k = 0; k < count; ++k)
        {
            spectrumOfFrame (signal, std::llround ((double) k * hop), window, gain, spectrum, frame, magnitudes.data());
            std::array<float, OnsetFrames::kPitchClasses> chroma {};
            std::array<float, OnsetFrames::kTimbreBands> timbre {};
            addPowers (magnitudes, chromaRuns, chroma.data());
            addPowers (magnitudes, timbreRuns, timbre.data());

            for (auto& band : timbre)
                band = naturalLog (1.0f + band * kTimbreScale);

            frames.chroma.push_back (chroma);
            frames.timbre.push_back (timbre);
        }
    }
} // namespace

OnsetFrames measureOnsets (const std::vector<float>& signal, double rate, float gain)
{
    OnsetFrames frames;
    const double hop = rate / OnsetFrames::kFramesPerSecond;
    const auto frameCount = signal.empty() ? (size_t) 0 : (size_t) std::floor ((double) (signal.size() - 1) / hop) + 1;

    measureFluxes (signal, rate, gain, frameCount, frames);
    measureChroma (signal, rate, gain, frameCount, frames);
    return frames;
}
} // namespace korvane::drums
