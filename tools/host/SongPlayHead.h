#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>

/** A transport at a fixed tempo in 4/4, like a DAW's: it either plays or stands still, and
    says where it is on its timeline, where the song's first sample lies on the line of bar
    `songBar`. The audio thread moves it before each block and the plug-in reads it in the
    same call, so it needs no locking. */
class SongPlayHead : public juce::AudioPlayHead
{
public:
    SongPlayHead (double sampleRateToUse, double bpmToUse, int songBarToUse = 1)
        : sampleRate (sampleRateToUse), bpm (bpmToUse), songBar (songBarToUse)
    {
    }

    /** The transport is at sample `samplePosition` of the song, playing or standing still. */
    void moveTo (int64_t samplePosition, bool isPlaying = true) noexcept
    {
        position = samplePosition;
        playing = isPlaying;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        const double seconds = (double) position / sampleRate;
        const double quarterNotes = (songBar - 1) * 4.0 + seconds * bpm / 60.0;
        const auto bars = (int64_t) std::floor (quarterNotes / 4.0);

        PositionInfo info;
        info.setIsPlaying (playing);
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
    const int songBar;
    int64_t position = 0;
    bool playing = true;
};
