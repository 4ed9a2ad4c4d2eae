/*
 * Answers the plug-in's transport questions from three independent atomics, written by the setters
 * and by advance().
 */
#include "StandalonePlayHead.h"

#include <cmath>

namespace korvane::standalone
{
void StandalonePlayHead::setTempo (std::optional<double> bpm) noexcept
{
    // Missing, infinite, NaN and non-positive tempos all become zero, which getPosition() leaves
    // out of its answer.
    tempoBpm.store (bpm.has_value() && std::isfinite (*bpm) && *bpm > 0.0 ? *bpm : 0.0);
}

void StandalonePlayHead::setTimeSignature (int numerator, int denominator) noexcept
{
    // Each number must fit 16 bits to be packed: 6/8 becomes 0x00060008. Anything else leaves the
    // previous metre standing.
    if (numerator > 0 && numerator <= 0xffff && denominator > 0 && denominator <= 0xffff)
        metre.store (packMetre (numerator, denominator));
}

void StandalonePlayHead::advance (int numSamples) noexcept
{
    samplesPlayed.fetch_add (numSamples, std::memory_order_relaxed);
}

juce::Optional<juce::AudioPlayHead::PositionInfo> StandalonePlayHead::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (true);
    info.setTimeInSamples (samplesPlayed.load (std::memory_order_relaxed));

    if (const auto bpm = tempoBpm.load(); bpm > 0.0)
        info.setBpm (bpm);

    const auto packed = metre.load();
    info.setTimeSignature (TimeSignature { (int) (packed >> 16), (int) (packed & 0xffffu) });
    return info;
}
} // namespace korvane::standalone
