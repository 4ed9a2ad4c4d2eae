#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cstdint>
#include <optional>

namespace korvane::standalone
{
/** The transport the standalone application reports to the plug-in in place of a host's.
    A sound card never stops, so it is playing for as long as the application runs; it has the
    tempo box's tempo, or none when the box says AUTO (the scan then finds the song's own), and
    the chosen metre. It knows no bar line, so it reports no musical position, only the samples
    played so far.

    The plug-in asks for the position on the audio thread in every block, so the answer is made
    from atomics alone: no lock, no allocation. The setters are for the message thread. */
class StandalonePlayHead : public juce::AudioPlayHead
{
public:
    /** A tempo in BPM, or none. */
    void setTempo (std::optional<double> bpm) noexcept;
    void setTimeSignature (int numerator, int denominator) noexcept;

    /** Counts a block the sound card played (audio thread). */
    void advance (int numSamples) noexcept;

    juce::Optional<PositionInfo> getPosition() const override;

private:
    static constexpr uint32_t packMetre (int numerator, int denominator) noexcept
    {
        return ((uint32_t) numerator << 16) | ((uint32_t) denominator & 0xffffu);
    }

    // Zero stands for no tempo. The metre is one word so a block never sees half a change.
    std::atomic<double> tempoBpm { 0.0 };
    std::atomic<uint32_t> metre { packMetre (4, 4) };
    std::atomic<int64_t> samplesPlayed { 0 };

    static_assert (std::atomic<double>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free
                   && std::atomic<int64_t>::is_always_lock_free);
};
} // namespace korvane::standalone
