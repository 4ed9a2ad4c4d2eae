#pragma once

#include "../AudioFixtures.h"
#include "analysis/SongModel.h"

#include <cmath>
#include <cstdint>
#include <vector>

// Songs made of blocks of bars, each block a set of synthetic instruments that play steadily
// through it: the only changes in such a song are where the blocks change.
namespace blocks
{
constexpr double kSampleRate = 22050.0;

/** 240 BPM in 4/4: one-second bars, so bar numbers read as seconds. */
inline korvane::drums::MusicalContext oneSecondBars()
{
    return { true, 240.0, true, 4, 4 };
}

enum Instrument : unsigned
{
    kick = 1,
    hats = 2,
    bass = 4,
    chords = 8,
    lead = 16,
    all = 31
};

struct Block
{
    int bars;
    unsigned instruments;
};

inline int barsOf (const std::vector<Block>& song)
{
    int bars = 0;
    for (const auto& b : song)
        bars += b.bars;
    return bars;
}

/** The bars where one block ends and the next begins. */
inline std::vector<int32_t> blockStarts (const std::vector<Block>& song)
{
    std::vector<int32_t> starts;
    int bar = 0;
    for (size_t i = 0; i + 1 < song.size(); ++i)
        starts.push_back (bar += song[i].bars);
    return starts;
}

inline float sine (double hz, double t)
{
    return (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * t);
}

/** One sample of the instruments at time t (seconds); every instrument repeats each bar. */
inline float play (unsigned instruments, juce::int64 index)
{
    const double t = (double) index / kSampleRate;
    const double inBeat = std::fmod (t, 0.25);
    const double inEighth = std::fmod (t + 0.0625, 0.125);
    float sample = 0.0f;

    if (instruments & kick) // a falling 60 Hz thump on every beat
        sample += 0.5f * (float) std::exp (-inBeat / 0.04) * sine (60.0, inBeat);
    if (instruments & hats) // a short burst of bright noise between the beats
        sample += 0.2f * (float) std::exp (-inEighth / 0.01) * (fixtures::noiseAt (index, 3) - fixtures::noiseAt (index - 1, 3));
    if (instruments & bass) // a low tone with its first overtones
        sample += 0.15f * (sine (110.0, t) + 0.5f * sine (220.0, t) + 0.33f * sine (330.0, t));
    if (instruments & chords) // an E major chord
        sample += 0.08f * (sine (329.6, t) + sine (415.3, t) + sine (493.9, t));
    if (instruments & lead) // a high line of two notes a bar
        sample += 0.08f * (std::fmod (t, 1.0) < 0.5 ? sine (1318.5, t) : sine (1480.0, t));

    return sample;
}

/** Writes the song as a mono 16-bit WAV file at 22.05 kHz, `gain` times its own level. */
inline bool writeSong (const juce::File& file, const std::vector<Block>& song, float gain = 1.0f)
{
    std::vector<unsigned> perBar;
    for (const auto& b : song)
        perBar.insert (perBar.end(), (size_t) b.bars, b.instruments);

    return fixtures::writeAudio (file, kSampleRate, 1, (juce::int64) perBar.size() * (juce::int64) kSampleRate, [&perBar, gain] (int, juce::int64 index)
                                 { return gain * play (perBar[(size_t) (index / (juce::int64) kSampleRate)], index); });
}
} // namespace blocks
