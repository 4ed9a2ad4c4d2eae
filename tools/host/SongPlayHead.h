#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** A transport that is always playing at a fixed tempo in 4/4, like a DAW in playback.
    The audio thread moves it before each block and the plug-in reads it in the same call,
    so it needs no locking. */
class SongPlayHead : public juce::AudioPlayHead
{
public:
    SongPlayHead (double sampleRateToUse, double bpmToUse) : sampleRate (sampleRateToUse), bpm (bpmToUse) {}

    void moveTo (int64_t samplePosition) noexcept { position = samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double seconds = (double) position / sampleRate;
        const double quarterNotes = seconds * bpm / 60.0;
        const auto bars = (int64_t) std::floor (quarterNotes / 4.0);

        PositionInfo info;
        info.setIsPlaying (true);
        info.setBpm (bpm);
        info.setTimeSignature (TimeSignature { 4, 4 });
        info.setTimeInSamples (position);
        info.setTimeInSeconds (seconds);
        info.setPpqPosition (quarterNotes);
        info.setPpqPositionOfLastBarStart ((double) bars * 4.0);
        info.setBarCount (bars);
        return info;
    }

private:
    const double sampleRate;
    const double bpm;
    int64_t position = 0;
};
