#pragma once

#include "BeatPath.h"

#include <vector>

namespace korvane::drums
{
/** Periods this many times a beat's, no simple ratio to it: grids of them drift across the
    beat, and show what a grid finds in a song by chance. */
constexpr double kUnrelatedPeriods[] = { 0.79, 0.87, 1.13, 1.27 };

/** The onsets at a place between frames, read along the line between the two frames about it;
    `frame` must lie before the last frame. */
inline double onsetAt (const std::vector<double>& onsets, double frame)
{
    const auto index = (size_t) frame;
    const double fraction = frame - (double) index;
    return onsets[index] * (1.0 - fraction) + onsets[index + 1] * fraction;
}

/** The onsets the grid searches below measure grids against: spread over a frame and a half
    either side, so a grid between frames, or a hit a little early or late, still meets them.
    Made once per song and handed to each search. */
std::vector<double> gridOnsets (const std::vector<float>& novelty);

/** The constant grid near `start` whose beats land on the strongest onsets over the frames
    [from, to): periods within a percent of the start's, tried finer and finer, each at the
    phase that suits it best. Where a song's tempo holds, a whole song of beats tells the
    period far more exactly than any stretch of them, and the tracked beats that wandered
    onto the off-beats for a while no longer tilt it. */
ConstantGrid refineGrid (const std::vector<double>& onsets, const ConstantGrid& start, int from, int to);

/** Of two grids, the one whose beats land on the stronger onsets over [from, to). */
ConstantGrid betterGrid (const std::vector<double>& onsets, const ConstantGrid& a, const ConstantGrid& b, int from, int to);

/** The phase, near `phaseNear` (within a quarter period), whose grid of the given period
    lands on the strongest onsets over [from, to). */
double refinePhase (const std::vector<double>& onsets, double period, double phaseNear, int from, int to);
} // namespace korvane::drums
