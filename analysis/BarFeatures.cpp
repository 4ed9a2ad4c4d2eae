#include "BarFeatures.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace korvane::drums
{
namespace
{
    // Bars are read in blocks of whole frames, so a long bar never needs a
    // bar-sized buffer and the buffer is allocated once per capture.
    constexpr int kBlockFrames = 32;

    /** Two doubles side by side, one bar in each lane. Every operation on it is the same
        IEEE operation on each lane, so a lane sees exactly what one bar alone would. */
    using Lanes = double __attribute__ ((vector_size (16)));
    using LaneBits = int64_t __attribute__ ((vector_size (16)));

    inline double magnitude (double x) { return std::abs (x); }
    inline Lanes magnitude (Lanes x) { return (Lanes) ((LaneBits) x & (LaneBits) { INT64_MAX, INT64_MAX }); }

    // std::max (a, b) is (a < b) ? b : a, lane by lane for two bars.
    inline double larger (double a, double b) { return std::max (a, b); }
    inline Lanes larger (Lanes a, Lanes b) { return a < b ? b : a; }

    /** Running sums of one bar (Value = double), or of two bars at once (Value = Lanes):
        the low-pass is a chain of dependent operations within a bar, so two independent
        bars in the lanes of one register do twice the work in the same time. */
    template <typename Value>
    class BarAccumulator
    {
    public:
        BarAccumulator (double lowPassCoefficient, int frameSizeToUse)
            : a (splat (lowPassCoefficient)), oneMinusA (splat (1.0 - lowPassCoefficient)), frameSize (frameSizeToUse)
        {
        }

        template <typename Mix>
        void process (int numSamples, Mix mix)
        {
            for (int i = 0; i < numSamples;)
            {
                const int take = std::min (frameSize - frameFill, numSamples - i);
                for (const int end = i + take; i < end; ++i)
                    step (mix (i));
                frameFill += take;
                if (frameFill == frameSize)
                    closeFrame();
            }
        }

        /** Closes the bar's last, usually shorter, frame. */
        void finish()
        {
            if (frameFill > 0)
                closeFrame();
        }

        Value sumX2 {}, sumY2 {}, sumHigh2 {}, peak {}, flux {}, lowFlux {};

    private:
        static Value splat (double v)
        {
            if constexpr (std::is_same_v<Value, double>)
                return v;
            else
                return Value { v, v };
        }

        void step (Value x)
        {
            y = a * y + oneMinusA * x;
            const Value high = x - y;
            sumX2 += x * x;
            sumY2 += y * y;
            sumHigh2 += high * high;
            const Value absX = magnitude (x);
            frameAbsX += absX;
            frameAbsY += magnitude (y);
            peak = larger (peak, absX);
        }

        void closeFrame()
        {
            const Value meanX = frameAbsX / splat ((double) frameFill);
            const Value meanY = frameAbsY / splat ((double) frameFill);
            if (! firstFrame)
            {
                flux += larger (Value {}, meanX - previousMeanX);
                lowFlux += larger (Value {}, meanY - previousMeanY);
            }
            firstFrame = false;
            previousMeanX = meanX;
            previousMeanY = meanY;
            frameAbsX = Value {};
            frameAbsY = Value {};
            frameFill = 0;
        }

        const Value a, oneMinusA;
        const int frameSize;
        Value y {}; // the low-pass starts from rest in every bar
        Value frameAbsX {}, frameAbsY {}, previousMeanX {}, previousMeanY {};
        int frameFill = 0;
        bool firstFrame = true;
    };

    /** One bar's sums, out of a single or a paired accumulator. */
    struct BarSums
    {
        double sumX2, sumY2, sumHigh2, peak, flux, lowFlux;
    };

    BarSums sumsOf (const BarAccumulator<double>& bar)
    {
        return { bar.sumX2, bar.sumY2, bar.sumHigh2, bar.peak, bar.flux, bar.lowFlux };
    }

    BarSums sumsOf (const BarAccumulator<Lanes>& pair, int lane)
    {
        return { pair.sumX2[lane], pair.sumY2[lane], pair.sumHigh2[lane], pair.peak[lane], pair.flux[lane], pair.lowFlux[lane] };
    }

    /** The mono value of sample i: channel 0 alone, or the mean of channels 0 and 1. */
    inline double monoValue (const float* const* channels, int i)
    {
        if (channels[1] == nullptr)
            return (double) channels[0][i];
        return ((double) channels[0][i] + (double) channels[1][i]) / 2.0;
    }

    /** Reads a bar's audio block by block; channel 1 is null for a mono file. */
    struct BarReader
    {
        BarReader (juce::AudioFormatReader& readerToUse, int channelsToRead, int blockSize)
            : reader (readerToUse), channels (channelsToRead), block (channelsToRead, blockSize)
        {
        }

        bool read (juce::int64 position, int numSamples)
        {
            pointers[0] = block.getWritePointer (0);
            pointers[1] = channels > 1 ? block.getWritePointer (1) : nullptr;

            // JUCE fills channels the file lacks with zeros and scales integer
            // samples by 2^-31 into floats.
            return reader.read (pointers, 2, position, numSamples);
        }

        const float* const* data() const { return pointers; }

        juce::AudioFormatReader& reader;
        const int channels;
        juce::AudioBuffer<float> block;
        float* pointers[2] = {};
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

    auto appendBar = [&features] (const BarSums& sums, juce::int64 count)
    {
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
    };

    auto samplesInBar = [&] (int32_t bar) -> juce::int64
    {
        const juce::int64 start = (juce::int64) bar * grid.barSamples;
        if (start >= lengthInSamples || grid.barSamples < 1)
            return 0;
        return std::min (lengthInSamples - start, grid.barSamples);
    };

    // Channel 0 and, where the file has more, channel 1; further channels are ignored.
    const int channels = juce::jlimit (1, 2, (int) reader.numChannels);
    const auto blockSize = (int) std::min<juce::int64> ((juce::int64) grid.frameSize * kBlockFrames, std::max<juce::int64> (grid.barSamples, 1));
    BarReader first (reader, channels, blockSize);
    BarReader second (reader, channels, blockSize);

    // One bar alone; false when its audio could not be read.
    auto measureBar = [&] (int32_t bar, juce::int64 count)
    {
        const juce::int64 start = (juce::int64) bar * grid.barSamples;
        BarAccumulator<double> sums { grid.lowPassCoefficient, grid.frameSize };

        for (juce::int64 done = 0; done < count;)
        {
            const int numSamples = (int) std::min<juce::int64> (blockSize, count - done);
            if (! first.read (start + done, numSamples))
                return false;
            sums.process (numSamples, [data = first.data()] (int i)
                          { return monoValue (data, i); });
            done += numSamples;
        }

        sums.finish();
        appendBar (sumsOf (sums), count);
        return true;
    };

    // Two bars of the same length side by side; false, with nothing appended, when
    // either could not be read.
    auto measurePair = [&] (int32_t bar, juce::int64 count)
    {
        const juce::int64 start = (juce::int64) bar * grid.barSamples;
        BarAccumulator<Lanes> sums { grid.lowPassCoefficient, grid.frameSize };

        for (juce::int64 done = 0; done < count;)
        {
            const int numSamples = (int) std::min<juce::int64> (blockSize, count - done);
            if (! first.read (start + done, numSamples) || ! second.read (start + grid.barSamples + done, numSamples))
                return false;
            sums.process (numSamples, [a = first.data(), b = second.data()] (int i)
                          { return Lanes { monoValue (a, i), monoValue (b, i) }; });
            done += numSamples;
        }

        sums.finish();
        appendBar (sumsOf (sums, 0), count);
        appendBar (sumsOf (sums, 1), count);
        return true;
    };

    for (int32_t bar = 0; bar < grid.barCount;)
    {
        const juce::int64 count = samplesInBar (bar);

        if (count > 0 && bar + 1 < grid.barCount && samplesInBar (bar + 1) == count && measurePair (bar, count))
        {
            bar += 2;
            continue;
        }

        if (count == 0 || ! measureBar (bar, count))
            appendSilentBar();
        ++bar;
    }

    return features;
}
} // namespace korvane::drums
