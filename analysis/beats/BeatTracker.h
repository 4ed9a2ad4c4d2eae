#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace korvane::drums
{
/** What a song's own audio says about its tempo, beats and bar lines. Sample positions
    count from the first sample pushed. */
struct BeatTrack
{
    /** A steady beat was found; without one only `bpm` (the best guess) and `confidence` are set. */
    bool found = false;
    /** The one constant tempo that fits the song's beats best, to two decimals. */
    double bpm = 0.0;
    /** 0..1: high for a song with a beat, low for pads, noise and free time. */
    double confidence = 0.0;
    /** The first sample louder than the plug-in's audible threshold; -1 for none. */
    juce::int64 firstSoundSample = -1;
    /** The first beat of the constant grid at or after the song's first sound (a beat a few
        milliseconds before it still counts as on it); a sound far below the song's peak, such
        as a faint lead-in, is not yet the song. */
    juce::int64 firstBeatSample = 0;
    /** The bar line at or before the first sound on that grid: before the file's start
        (negative) when the song starts with a pickup right at its first sample. */
    juce::int64 barLineSample = 0;
    /** Beats in each bar of the grid. */
    int beatsPerBar = 4;
    /** The rate of the samples tracked. */
    double sampleRate = 0.0;
    /** The beats as tracked, each where the song's onsets put it, in samples. */
    std::vector<double> beatSamples;

    /** Samples per beat of the constant grid. */
    double samplesPerBeat (double sampleRate) const { return bpm > 0.0 ? 60.0 * sampleRate / bpm : 0.0; }
};

/** Finds a song's tempo, beats and bar lines from its samples, fed in order, at any level.
    Deterministic: the same samples give the same track on every run and machine. */
class BeatTracker
{
public:
    static constexpr double kSlowestBpm = 55.0;
    static constexpr double kFastestBpm = 215.0;
    /** The plug-in's audible threshold (-66 dBFS): the first sample above it is the first sound. */
    static constexpr float kAudibleThreshold = 0.0005f;

    explicit BeatTracker (double sampleRate, int beatsPerBar = 4);
    ~BeatTracker();

    /** Room for a song of `totalSamples` samples, so that pushing it never moves what was
        heard so far; the tracker still takes any number. */
    void reserve (juce::int64 totalSamples);

    /** The next `numSamples` samples of each channel. */
    void push (const float* const* channels, int numChannels, int numSamples);

    /** The track of everything pushed. */
    BeatTrack finish();

    /** Tracks a whole buffer in one call. */
    static BeatTrack track (const float* const* channels, int numChannels, int numSamples, double sampleRate, int beatsPerBar = 4);

private:
    struct Downsampler;

    /** The first sample at or after `notBefore` louder than `threshold`. */
    juce::int64 firstAbove (float threshold, juce::int64 notBefore) const;

    double sampleRate;
    int beatsPerBar;
    std::unique_ptr<Downsampler> downsampler;
    std::vector<float> signal;
    std::vector<float> mixed;
    juce::int64 samplesSeen = 0;
    juce::int64 firstSound = -1;

    JUCE_DECLARE_NON_COPYABLE (BeatTracker)
};
} // namespace korvane::drums
