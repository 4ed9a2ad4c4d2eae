#pragma once

#include <vector>

namespace korvane::drums
{
/** The beat period, in frames, that the periodicities of an onset signal (its local mean
    taken off) point to, between the slowest and fastest tempo at `framesPerSecond`; 0 when
    the signal is too short to tell. */
double inducePeriod (const std::vector<float>& novelty, double framesPerSecond, double slowestBpm, double fastestBpm);

/** The period moved from a beat and a half or three quarters of a beat, which the
    periodicity of a song's onsets may point to, to its beat, judged on the onsets below the
    hats (their local mean taken off): by the onsets a grid of it meets, and by how closely
    the song repeats every bar of `beatsPerBar` of it. */
double beatLevel (const std::vector<float>& bodyNovelty, double period, int beatsPerBar, double framesPerSecond, double slowestBpm, double fastestBpm);
} // namespace korvane::drums
