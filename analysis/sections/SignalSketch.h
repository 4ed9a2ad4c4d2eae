#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** The capture as a mono signal at 4 kHz or a little more: enough for the colour and the
    harmony of the sound below 2 kHz, about a tenth of the samples. Filled as the capture is
    read, in any order; each sample of the capture is expected once. */
class SignalSketch
{
public:
    static constexpr double kLeastRate = 4000.0;

    SignalSketch (double sampleRate, juce::int64 lengthInSamples);

    /** `numSamples` samples of two channels (the same one twice for mono) from capture sample
        `first` on, as JUCE reads them: fixed point at full scale 2^31 - 1. */
    void addFixed (juce::int64 first, const int* left, const int* right, int numSamples);

    /** The same for samples stored as floats. */
    void addFloat (juce::int64 first, const float* left, const float* right, int numSamples);

    /** Capture samples per sketch sample. */
    int factor() const { return groupSize; }
    double rate() const { return sketchRate; }

    /** Each sketch sample: the mean of the two channels over `factor` capture samples. */
    const std::vector<float>& samples() const { return means; }

private:
    template <typename Sum, typename Sample>
    void add (juce::int64 first, const Sample* left, const Sample* right, int numSamples, int shift, float scale);

    int groupSize;
    int fixedShift = 0;
    double sketchRate;
    std::vector<float> means;
};
} // namespace korvane::drums
