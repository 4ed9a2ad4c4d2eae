#pragma once

#include "BeatPath.h"

#include <vector>

namespace korvane::drums
{
/** How surely the grid is the song's beat, from 0 to 1, judged on the frames [from, to): how
    far the onsets (`strength`) on its beats stand above those elsewhere in the beat (a beat is
    heard because something starts on it), times how sharp that peak is in the onsets with
    their local mean taken off (`novelty`): a hit rises within a frame or two; a pad's swell or
    a drone's slow wobble may recur as regularly, but rises over a good part of the beat. */
double beatConfidence (const std::vector<float>& strength, const std::vector<float>& novelty, const ConstantGrid& grid, int from, int to);
} // namespace korvane::drums
