#include "SignalSketch.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace korvane::drums
{
SignalSketch::SignalSketch (double sampleRate, juce::int64 lengthInSamples)
    : groupSize (std::max (1, (int) std::floor (sampleRate / kLeastRate))),
      sketchRate (sampleRate / (double) groupSize),
      means ((size_t) ((std::max<juce::int64> (lengthInSamples, 0) + groupSize - 1) / groupSize), 0.0f)
{
    // 2 * groupSize samples of at most 2^31 in size, each shifted down by fixedShift bits.
    while ((1 << fixedShift) < 2 * groupSize)
        ++fixedShift;
}

void SignalSketch::addFixed (juce::int64 first, const int* left, const int* right, int numSamples)
{
    // Fixed-point samples are summed as integers, exactly and in any order the compiler likes;
    // only each group's sum becomes a float. Shifted down first, as many bits as a group has
    // samples to add up (no capture holds that much precision), the sum fits 32 bits.
    add<int32_t> (first, left, right, numSamples, fixedShift, (float) (1 << fixedShift) * 0.5f / (float) 0x7fffffff / (float) groupSize);
}

void SignalSketch::addFloat (juce::int64 first, const float* left, const float* right, int numSamples)
{
    add<float> (first, left, right, numSamples, 0, 0.5f / (float) groupSize);
}

template <typename Sum, typename Sample>
void SignalSketch::add (juce::int64 first, const Sample* left, const Sample* right, int numSamples, int shift, float scale)
{
    if (first < 0 || numSamples <= 0)
        return;

    const auto slots = (juce::int64) means.size();
    auto slot = first / groupSize;
    int i = 0;

    // The samples of one group from i on, up to `end`, into its mean.
    auto addGroup = [&] (int end)
    {
        Sum sum {};
        for (; i < end; ++i)
        {
            if constexpr (std::is_integral_v<Sample>)
                sum += (left[i] >> shift) + (right[i] >> shift);
            else
                sum += left[i] + right[i];
        }
        means[(size_t) slot] += (float) sum * scale;
    };

    // A group begun in an earlier read.
    if (const auto into = (int) (first % groupSize); into != 0 && slot < slots)
    {
        addGroup (std::min (numSamples, groupSize - into));
        ++slot;
    }

    while (i < numSamples && slot < slots)
    {
        addGroup (std::min (numSamples, i + groupSize));
        ++slot;
    }
}
} // namespace korvane::drums
