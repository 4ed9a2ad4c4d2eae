#pragma once

#include <vector>

namespace korvane::drums
{
/** The beats that follow a song's onsets best at about one period apart, found by dynamic
    programming over the frames [from, to): each beat is worth the onset strength under it,
    and each gap between beats costs the more the further it strays from the period, so the
    path bends with the music where one grid over the whole song could not. */
struct TrackedBeats
{
    /** Each beat's frame, between frames where its onset peaks. */
    std::vector<double> frames;
    /** How strong the onset under each beat is, in units of the onsets' spread; 0 or less
        where the path only bridged a gap. */
    std::vector<double> strengths;
};

TrackedBeats followBeats (const std::vector<float>& novelty, double period, int from, int to);

/** A straight line y = intercept + slope x; not valid where no line could be fitted. */
struct FittedLine
{
    double slope = 0.0, intercept = 0.0;
    bool valid = false;
};

/** The least-squares line through the used points, each weighed. */
FittedLine fitLine (const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& weights, const std::vector<bool>& used);

/** One constant beat grid: beat k at `phase + k * period` frames. */
struct ConstantGrid
{
    double period = 0.0;
    double phase = 0.0;

    double beat (long long k) const { return phase + (double) k * period; }
    /** The number of the grid's beat nearest the frame. */
    long long nearest (double frame) const;
};

/** The constant grid through tracked beats: a line through them, each numbered by how many
    periods lie behind it and weighed by its onset, fitted again without the beats that stray
    from it. */
ConstantGrid fitGrid (const TrackedBeats& beats, double period);
} // namespace korvane::drums
