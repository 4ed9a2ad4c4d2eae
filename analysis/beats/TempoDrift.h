#pragma once

#include "BeatPath.h"
#include "OnsetStrength.h"

#include <vector>

namespace korvane::drums
{
/** How a song's beats wander from one steady tempo, as a band's do without a click: the map
    between the song's frames and those of the same song played at its mean tempo. Where the
    beats keep one tempo the map is none, and the song is read as it is. */
class TempoDrift
{
public:
    /** The drift of the song's onsets (smoothed, as the grid search reads them) from the
        constant grid that fits the frames [from, to) best. */
    static TempoDrift of (const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to);

    bool any() const { return ! songKnots.empty(); }

    /** Where a frame of the song lies in the steady song, and back. */
    double toSteady (double songFrame) const;
    double toSong (double steadyFrame) const;

    /** The song's frames as the steady song would give them. */
    OnsetFrames steadied (const OnsetFrames& frames) const;

private:
    /** Places of the grid's beats in the song and in the steady song, both rising; the
        steady song starts where the song does. */
    std::vector<double> songKnots, steadyKnots;
};
} // namespace korvane::drums
