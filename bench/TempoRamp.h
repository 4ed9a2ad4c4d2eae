#pragma once

// A song played as a band without a click might play it: faster and faster, the speed rising
// steadily from 1 at its start to 1 + amount at its end (slowing down where amount is negative).
// The sound at source time s is heard at time t, where s = t + amount t^2 / 2L, L being the
// source's length. The beat tracker's benchmark plays real songs through it, and its tests
// made-up grooves.
#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <vector>

namespace bench
{
struct TempoRamp
{
    double amount = 0.0;
    double sourceSeconds = 0.0;

    /** Where the sound heard at `seconds` lies in the source; the same time without a ramp. */
    double sourceTime (double seconds) const
    {
        return amount == 0.0 ? seconds : seconds + amount * seconds * seconds / (2.0 * sourceSeconds);
    }

    /** When the sound `sourceSeconds` into the source is heard. */
    double heardTime (double at) const
    {
        return amount == 0.0 ? at : 2.0 * at / (1.0 + std::sqrt (1.0 + 2.0 * amount * at / sourceSeconds));
    }

    /** How fast the source plays at `seconds`: 1 without a ramp. */
    double speedAt (double seconds) const { return amount == 0.0 ? 1.0 : 1.0 + amount * seconds / sourceSeconds; }

    /** The source played through the ramp, every channel, sample by sample between its samples. */
    juce::AudioBuffer<float> apply (const juce::AudioBuffer<float>& source, double sampleRate) const
    {
        std::vector<std::vector<float>> channels ((size_t) source.getNumChannels());

        for (int i = 0;; ++i)
        {
            const double at = sourceTime (i / sampleRate) * sampleRate;
            const auto index = (int) at;

            if (index + 1 >= source.getNumSamples())
                break;

            const auto share = (float) (at - index);

            for (int c = 0; c < source.getNumChannels(); ++c)
                channels[(size_t) c].push_back (source.getSample (c, index) * (1.0f - share) + source.getSample (c, index + 1) * share);
        }

        juce::AudioBuffer<float> heard (source.getNumChannels(), channels.empty() ? 0 : (int) channels[0].size());

        for (int c = 0; c < heard.getNumChannels(); ++c)
            heard.copyFrom (c, 0, channels[(size_t) c].data(), heard.getNumSamples());

        return heard;
    }
};
} // namespace bench
