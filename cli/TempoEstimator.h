#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace korvane::cli
{
/** What the audio says about its own tempo. */
struct TempoEstimate
{
    /** A steady beat was found; without one only the best guess and its confidence are set. */
    bool found = false;
    /** Beats per minute, to two decimals. */
    double bpm = 0.0;
    /** 0..1: how much of the song's onset strength stands out on the beat grid. */
    double confidence = 0.0;
    /** The first sample louder than the plug-in's audible threshold; -1 for none. */
    juce::int64 firstSoundSample = -1;
    /** The first beat of the grid at or after the first sound. */
    juce::int64 firstBeatSample = 0;
};

/** Estimates a song's tempo and beat grid from its samples, fed in order.

    aubio's beat tracker gives the first reading. On its own it reads some songs at half,
    two thirds or double their tempo, so those relatives of its reading are weighed against
    the song's onsets below 2.5 kHz (kick, snare and bass, without the hats that would
    favour the eighth-note level): the one whose grid lands on the strongest onsets wins,
    and a grid whose half-way points are nearly as strong as its beats is taken to the
    double tempo. The winner is then fitted to the whole song to a hundredth of a BPM,
    which also gives the phase of the beats. */
class TempoEstimator
{
public:
    static constexpr double kSlowestBpm = 55.0;
    static constexpr double kFastestBpm = 215.0;

    explicit TempoEstimator (double sampleRate);
    ~TempoEstimator();

    /** The next `numSamples` samples of each channel. */
    void push (const float* const* channels, int numChannels, int numSamples);

    /** The estimate from everything pushed. */
    TempoEstimate finish();

private:
    struct Grid;
    struct Aubio;

    void analyseHop();
    Grid bestPhase (double periodFrames) const;
    Grid fitted (double bpm) const;
    double framesPerBeat (double bpm) const;

    double sampleRate;
    int hop;
    std::unique_ptr<Aubio> aubio;
    std::vector<float> pending;
    juce::int64 samplesSeen = 0;
    juce::int64 firstSound = -1;
    std::vector<double> trackerBeats;
    std::vector<float> envelope;
};
} // namespace korvane::cli
