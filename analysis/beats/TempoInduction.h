#pragma once

#include <vector>

namespace korvane::drums
{
/** The beat period, in frames, that the periodicities of an onset signal (its local mean
    taken off) point to, between the slowest and fastest tempo at `framesPerSecond`; 0 when
    the signal is too short to tell. */
double inducePeriod (const std::vector<float>& novelty, double framesPerSecond, double slowestBpm, double fastestBpm);

/** The period moved to the metrical level people tap, judged on the onsets below the hats
    (their local mean taken off): twice the tempo when those onsets fall as strongly half-way
    between the beats as on them (a kick on one beat, a snare on the next, read as one slow
    beat), half the tempo when every other beat is nearly empty (eighths read as beats). */
double beatLevel (const std::vector<float>& bodyNovelty, double period, double framesPerSecond, double slowestBpm, double fastestBpm);
} // namespace korvane::drums
