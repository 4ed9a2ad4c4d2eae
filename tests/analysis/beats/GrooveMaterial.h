#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

namespace groove_material
{
enum class Drums
{
    fourOnTheFloor, ///< kick on every beat, clap on 2 and 4
    backbeat ///< kick on 1 and 3 (and the "and" of 3), snare on 2 and 4
};

/** A band in 4/4: drums with eighth-note hats, and a bass and chord that change on every
    bar line, as songs' harmony does. The first bar line is at `barLineSeconds`; `pickupBeats`
    beats of drums come before it, and silence before those. */
inline juce::AudioBuffer<float> song (double sampleRate, double bpm, Drums drums, double barLineSeconds, int pickupBeats, double seconds)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double roots[] = { 110.0, 87.31, 130.81, 98.0 };
    const double beat = 60.0 / bpm;
    const double firstHit = barLineSeconds - pickupBeats * beat;
    const auto length = (int) std::ceil (seconds * sampleRate);
    juce::AudioBuffer<float> audio (1, length);
    juce::Random noise (7);
    double previousWhite = 0.0;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double white = noise.nextFloat() * 2.0 - 1.0;
        const double highNoise = white - previousWhite; // a first difference leaves the highs
        previousWhite = white;
        double value = 0.0;

        if (t < firstHit)
        {
            audio.setSample (0, i, 0.0f);
            continue;
        }

        const double sinceBarLine = t - barLineSeconds;
        const auto beatIndex = (long) std::floor (sinceBarLine / beat);
        const double sinceBeat = sinceBarLine - (double) beatIndex * beat;
        const int inBar = (int) (((beatIndex % 4) + 4) % 4);
        const double sinceEighth = std::fmod (sinceBeat, beat / 2.0);

        const bool kick = drums == Drums::fourOnTheFloor || inBar % 2 == 0;
        const double kickPhase = 2 * pi * (50.0 * sinceBeat + 40.0 * (1.0 - std::exp (-sinceBeat * 30.0)) / 30.0);

        if (kick)
            value += 0.8 * std::exp (-sinceBeat * 12.0) * std::sin (kickPhase);

        if (drums == Drums::backbeat && inBar == 2 && sinceBeat >= beat / 2.0)
            value += 0.5 * std::exp (-(sinceBeat - beat / 2.0) * 12.0) * std::sin (2 * pi * 55.0 * (sinceBeat - beat / 2.0));

        if (inBar % 2 == 1)
            value += std::exp (-sinceBeat * 25.0) * (0.3 * white + 0.3 * std::sin (2 * pi * 190.0 * sinceBeat));

        value += 0.12 * std::exp (-sinceEighth * 60.0) * highNoise;

        // The harmony of the bar: from the first bar line on, a new root each bar.
        if (sinceBarLine >= 0.0)
        {
            const auto bar = (long) std::floor (sinceBarLine / (4.0 * beat));
            const double sinceBar = sinceBarLine - (double) bar * 4.0 * beat;
            const double root = roots[bar % 4];
            const double chord = std::sin (2 * pi * root * 2.0 * t) + std::sin (2 * pi * root * 2.5 * t) + std::sin (2 * pi * root * 3.0 * t);
            value += 0.06 * juce::jmin (1.0, sinceBar * 40.0) * chord;
            value += 0.25 * std::exp (-sinceBeat * 4.0) * std::sin (2 * pi * root * t);
        }

        audio.setSample (0, i, (float) (0.6 * value));
    }

    return audio;
}
} // namespace groove_material
