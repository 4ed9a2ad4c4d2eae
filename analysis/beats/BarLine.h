#pragma once

#include "BeatPath.h"
#include "OnsetStrength.h"

namespace korvane::drums
{
/** Which beats of the grid are bar lines: the number in [0, beatsPerBar) that the grid's
    bar lines have modulo `beatsPerBar`, judged on the beats in the frames [from, to). Bar
    lines are where the kick and the lowest notes hit hardest and the harmony changes, and most songs
    begin on one: `openingBeat`, the beat where the song begins, is favoured. */
int barLineBeat (const OnsetFrames& frames, const ConstantGrid& grid, int beatsPerBar, int from, int to, long long openingBeat);
} // namespace korvane::drums
