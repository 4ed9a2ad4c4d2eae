#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace beat_material
{
enum class Pattern
{
    fourOnTheFloor, ///< kick on every beat, clap on 2 and 4, bass on the off-beats
    backbeat ///< kick on 1 and 3, snare on 2 and 4
};

/** A drum groove with eighth-note hats in 4/4 at any tempo, after a lead-in: a pad swelling
    from silence that starts off the beat. The first kick falls at `firstBeatSeconds`. */
inline juce::AudioBuffer<float> groove (double sampleRate, double bpm, Pattern pattern, double firstBeatSeconds, double seconds)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    const double beat = 60.0 / bpm;
    const auto length = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> audio (1, length);
    juce::Random noise (99);
    double hatState = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        double value = 0.0;

        // The pad swells until the groove starts and then holds.
        const double swell = juce::jmin (1.0, t / juce::jmax (0.001, firstBeatSeconds)) * 0.08;
        value += swell * (std::sin (2 * pi * 220.0 * t) + std::sin (2 * pi * 277.2 * t) + std::sin (2 * pi * 329.6 * t)) / 3.0;

        const double white = noise.nextFloat() * 2.0 - 1.0;
        const double highNoise = white - hatState; // a first difference leaves the highs
        hatState = white;

        if (t >= firstBeatSeconds)
        {
            const double inGroove = t - firstBeatSeconds;
            const auto beatIndex = (long) std::floor (inGroove / beat);
            const double sinceBeat = inGroove - beatIndex * beat;
            const int inBar = (int) (beatIndex % 4);
            const double sinceEighth = std::fmod (inGroove, beat / 2.0);
            const bool kickHere = pattern == Pattern::fourOnTheFloor || inBar % 2 == 0;

            if (kickHere)
            {
                const double phase = 2 * pi * (50.0 * sinceBeat + 40.0 * (1.0 - std::exp (-sinceBeat * 30.0)) / 30.0 * 1.0);
                value += 0.8 * std::exp (-sinceBeat * 12.0) * std::sin (phase);
            }

            if (inBar % 2 == 1)
                value += std::exp (-sinceBeat * 25.0) * (0.3 * white + 0.3 * std::sin (2 * pi * 190.0 * sinceBeat));

            value += 0.12 * std::exp (-sinceEighth * 60.0) * highNoise;

            if (pattern == Pattern::fourOnTheFloor && sinceBeat >= beat / 2.0)
            {
                const double sinceOffbeat = sinceBeat - beat / 2.0;
                value += 0.2 * std::exp (-sinceOffbeat * 8.0) * std::sin (2 * pi * 55.0 * sinceOffbeat);
            }
        }

        audio.setSample (0, i, (float) (0.7 * value));
    }

    return audio;
}
} // namespace beat_material
