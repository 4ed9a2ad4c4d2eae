#pragma once

#include <array>
#include <vector>

namespace korvane::drums
{
/** What a song does in each frame of a hundred a second, from its mono samples. */
struct OnsetFrames
{
    static constexpr double kFramesPerSecond = 100.0;
    /** The harmony changes slowly: ten frames a second follow it. */
    static constexpr int kFramesPerChromaFrame = 10;
    static constexpr int kPitchClasses = 12;

    /** How strongly something starts in each frame: spectral flux of log magnitudes, each
        frequency band weighing the same whatever its width. */
    std::vector<float> strength;
    /** The same below 120 Hz alone: kick drums and the lowest bass notes. A snare's body lies
        just above, and in a backbeat it falls on beats 2 and 4. */
    std::vector<float> low;
    /** The same below 2 kHz: kicks, snares and toms, bass and chords, without the hats and
        shakers that mark every eighth as strongly as every beat. */
    std::vector<float> body;
    /** The share of the bins from 30 Hz to 5.5 kHz whose level rose by more than about 4 dB
        since the frame before: a hit raises much of the spectrum at once, where a swell or a
        wobble moves only the few bins it sounds in. */
    std::vector<float> breadth;
    static constexpr int kTimbreBands = 6;

    /** The energy of each pitch class in every tenth frame, for where the harmony changes. */
    std::vector<std::array<float, kPitchClasses>> chroma;
    /** The log energy of six bands in every tenth frame, for where the sound changes. */
    std::vector<std::array<float, kTimbreBands>> timbre;
};

/** Onset frames of a mono signal at `rate` samples a second, scaled by `gain` first (so
    that the result does not depend on how loud the song was mastered). */
OnsetFrames measureOnsets (const std::vector<float>& signal, double rate, float gain);
} // namespace korvane::drums
