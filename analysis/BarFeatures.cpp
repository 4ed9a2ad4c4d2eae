#include "BarFeatures.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    // Bars are read in blocks of whole frames, so a long bar never needs a
    // bar-sized buffer and the buffer is allocated once per capture.
    constexpr int kBlockFrames = 32;

    /** Running sums of one bar, fed block by block in sample order. */
    class BarAccumulator
    {
    public:
        BarAccumulator (double lowPassCoefficient, int frameSize)
            : a (lowPassCoefficient), oneMinusA (1.0 - lowPassCoefficient), frameSize (frameSize)
        {
        }

        void addMono (const float* left, int numSamples)
        {
            process (numSamples, [left] (int i)
                     { return (double) left[i]; });
        }

        void addStereo (const float* left, const float* right, int numSamples)
        {
            process (numSamples, [left, right] (int i)
                     { return ((double) left[i] + (double) right[i]) / 2.0; });
        }

        /** Closes the bar's last, usually shorter, frame. */
        void finish()
        {
            if (frameFill > 0)
                closeFrame();
        }

        double sumX2 = 0.0, sumY2 = 0.0, sumHigh2 = 0.0, peak = 0.0, flux = 0.0, lowFlux = 0.0;

    private:
        template <typename MonoMix>
        void process (int numSamples, MonoMix mix)
        {
            int i = 0;
            while (i < numSamples)
            {
                const int take = std::min (frameSize - frameFill, numSamples - i);
                for (const int end = i + take; i < end; ++i)
                {
                    const double x = mix (i);
                    y = a * y + oneMinusA * x;
                    const double high = x - y;
                    sumX2 += x * x;
                    sumY2 += y * y;
                    sumHigh2 += high * high;
                    const double absX = std::abs (x);
                    frameAbsX += absX;
                    frameAbsY += std::abs (y);
                    peak = std::max (peak, absX);
                }

                frameFill += take;
                if (frameFill == frameSize)
                    closeFrame();
            }
        }

        void closeFrame()
        {
            const double meanX = frameAbsX / (double) frameFill;
            const double meanY = frameAbsY / (double) frameFill;
            if (! firstFrame)
            {
                flux += std::max (0.0, meanX - previousMeanX);
                lowFlux += std::max (0.0, meanY - previousMeanY);
            }
            firstFrame = false;
            previousMeanX = meanX;
            previousMeanY = meanY;
            frameAbsX = 0.0;
            frameAbsY = 0.0;
            frameFill = 0;
        }

        const double a, oneMinusA;
        const int frameSize;
        double y = 0.0; // the low-pass starts from rest in every bar
        double frameAbsX = 0.0, frameAbsY = 0.0, previousMeanX = 0.0, previousMeanY = 0.0;
        int frameFill = 0;
        bool firstFrame = true;
    };
} // namespace

BarFeatures BarFeatures::measure (juce::AudioFormatReader& reader, juce::int64 lengthInSamples, const BarGrid& grid)
{
    BarFeatures features;
    const auto bars = (size_t) grid.barCount;
    for (auto* series : { &features.rms, &features.lowRms, &features.flux, &features.lowFlux, &features.brightness })
        series->reserve (bars);
    features.sampleCounts.reserve (bars);

    auto appendSilentBar = [&features]
    {
        for (auto* series : { &features.rms, &features.lowRms, &features.flux, &features.lowFlux, &features.brightness })
            series->push_back (0.0f);
        features.sampleCounts.push_back (0);
    };

    // Channel 0 and, where the file has more, channel 1; further channels are ignored.
    const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
    const auto blockSize = (int) std::min<juce::int64> ((juce::int64) grid.frameSize * kBlockFrames, std::max<juce::int64> (grid.barSamples, 1));
    juce::AudioBuffer<float> block (channels, blockSize);

    for (int32_t bar = 0; bar < grid.barCount; ++bar)
    {
        const juce::int64 start = (juce::int64) bar * grid.barSamples;
        if (start >= lengthInSamples || grid.barSamples < 1)
        {
            appendSilentBar();
            continue;
        }

        const juce::int64 count = std::min (lengthInSamples - start, grid.barSamples);
        BarAccumulator sums { grid.lowPassCoefficient, grid.frameSize };
        bool readFailed = false;

        for (juce::int64 done = 0; done < count && ! readFailed;)
        {
            const int numSamples = (int) std::min<juce::int64> (blockSize, count - done);
            float* destinations[2] = { block.getWritePointer (0), channels > 1 ? block.getWritePointer (1) : nullptr };

            // JUCE fills channels the file lacks with zeros and scales integer
            // samples by 2^-31 into floats.
            if (! reader.read (destinations, 2, start + done, numSamples))
            {
                readFailed = true;
                break;
            }

            if (channels > 1)
                sums.addStereo (destinations[0], destinations[1], numSamples);
            else
                sums.addMono (destinations[0], numSamples);
            done += numSamples;
        }

        if (readFailed)
        {
            appendSilentBar();
            continue;
        }

        sums.finish();
        const auto n = (double) count;
        const auto rms = (float) std::sqrt (sums.sumX2 / n);
        const auto highRms = (float) std::sqrt (sums.sumHigh2 / n);
        features.rms.push_back (rms);
        features.lowRms.push_back ((float) std::sqrt (sums.sumY2 / n));
        features.flux.push_back ((float) sums.flux);
        features.lowFlux.push_back ((float) sums.lowFlux);
        features.brightness.push_back (highRms / std::max (rms, 1e-6f));
        features.sampleCounts.push_back ((int32_t) std::min<juce::int64> (count, INT32_MAX));
        features.peakLevel = std::max (features.peakLevel, sums.peak);
    }

    return features;
}
} // namespace korvane::drums
