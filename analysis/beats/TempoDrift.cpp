#include "TempoDrift.h"

#include "GridSearch.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

namespace korvane::drums
{
namespace
{
    /** The grid's beats are placed again in stretches of this many beats, one every
        `kHopBeats`: long enough to hear the beat in a stretch, short enough to follow a band
        that speeds up over a verse. */
    constexpr int kStretchBeats = 8;
    constexpr int kHopBeats = 4;

    /** A stretch's beats are sought this share of a period either side of where the stretches
        before it point: never as far as the off-beats. */
    constexpr double kSearchShare = 0.15;
    /** The search's step, in frames. */
    constexpr double kSearchStep = 0.5;

    /** A stretch's beats straying the whole search from where those before point cost this
        share of the onsets on a typical stretch's beats: faint beats keep the course. */
    constexpr double kStrayCost = 0.5;

    /** A stretch whose beats show less than this share of a typical stretch's is not heard. */
    constexpr double kHeardShare = 0.25;

    /** The onsets on a typical stretch's beats, followed, must be this many times those that
        grids at unrelated periods, followed the same way, find by chance. */
    constexpr double kClearOfChance = 1.5;

    /** Onsets on a typical stretch's beats, once followed, fainter than this (in the units of
        the song's level) show no beat to follow. */
    constexpr double kLeastFollowedOnsets = 0.2;

    /** A drift over less than this many frames (30 ms) across the song is one steady tempo. */
    constexpr double kLeastDriftFrames = 3.0;

    /** The mean onset on the grid's beats k in [first, end), each moved by `offset` frames;
        none where they run off the frames. */
    std::optional<double> onBeats (const std::vector<double>& onsets, const ConstantGrid& grid, long long first, long long end, double offset, int from, int to)
    {
        double sum = 0.0;
        int count = 0;

        for (auto k = first; k < end; ++k)
        {
            const double frame = grid.beat (k) + offset;

            if (frame < (double) from || frame >= (double) (to - 1))
                continue;

            sum += onsetAt (onsets, frame);
            ++count;
        }

        if (count < kStretchBeats / 2)
            return std::nullopt;

        return sum / (double) count;
    }

    /** y at x on the line through the knots, which goes on beyond either end at the slope of
        the knots nearest it: the song keeps the tempo it had there. */
    double along (const std::vector<double>& xs, const std::vector<double>& ys, double x)
    {
        const auto last = xs.size() - 1;
        size_t upper = 1;

        if (last == 0)
            return ys.front() + (x - xs.front());

        if (x >= xs.back())
            upper = last;
        else if (x > xs.front())
            upper = (size_t) (std::upper_bound (xs.begin(), xs.end(), x) - xs.begin());

        const double slope = (ys[upper] - ys[upper - 1]) / (xs[upper] - xs[upper - 1]);
        return ys[upper - 1] + (x - xs[upper - 1]) * slope;
    }

    /** The value of a series at a place between its entries, held at either end. */
    template <typename Value, typename Mix>
    Value between (const std::vector<Value>& series, double place, Mix mix)
    {
        const auto last = (double) series.size() - 1.0;
        const double at = std::clamp (place, 0.0, last);
        const auto index = (size_t) at;
        const double share = at - (double) index;
        return index + 1 < series.size() ? mix (series[index], series[index + 1], (float) share) : series[index];
    }

    float mixed (float a, float b, float share) { return a + share * (b - a); }

    template <size_t size>
    std::array<float, size> mixedArrays (const std::array<float, size>& a, const std::array<float, size>& b, float share)
    {
        std::array<float, size> result {};

        for (size_t i = 0; i < size; ++i)
            result[i] = mixed (a[i], b[i], share);

        return result;
    }

    /** The numbers of the grid's first and last beats inside the frames [from, to). */
    std::pair<long long, long long> beatNumbersWithin (const ConstantGrid& grid, int from, int to)
    {
        return { (long long) std::ceil (((double) from - grid.phase) / grid.period),
                 (long long) std::floor (((double) to - 1.0 - grid.phase) / grid.period) };
    }

    /** Where a grid's beats lie in each stretch of the song, and how strong the onsets on them
        are in a typical stretch once followed. */
    struct Following
    {
        std::map<long long, double> offsets;
        double typicalOnsets = 0.0;
    };

    /** How clearly the grid's beats stand out in a typical stretch, each at the place near the
        grid's where they stand out most: the yardstick of what a stretch must show to be
        followed, even where the song drifts far from the grid. */
    double typicalOnBeats (const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to)
    {
        const auto [firstBeat, endBeat] = beatNumbersWithin (grid, from, to);
        const double span = kSearchShare * grid.period;
        std::vector<double> typical;

        for (auto centre = firstBeat + kStretchBeats / 2; centre <= endBeat; centre += kHopBeats)
        {
            std::optional<double> best;

            for (double offset = -span; offset <= span; offset += kSearchStep)
                if (const auto score = onBeats (onsets, grid, centre - kStretchBeats / 2, centre + kStretchBeats / 2, offset, from, to))
                    best = std::max (best.value_or (*score), *score);

            if (best)
                typical.push_back (*best);
        }

        if (typical.empty())
            return 0.0;

        std::nth_element (typical.begin(), typical.begin() + (long) typical.size() / 2, typical.end());
        return typical[typical.size() / 2];
    }

    /** The grid's beats followed through the song, stretch by stretch; `yardstick` is what a
        typical stretch of the song's beat shows. */
    Following follow (const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to, double yardstick)
    {
        Following following;

        // The stretches, from the one in the middle of the song (where the constant grid was
        // laid) outwards; each is sought around where the two before it point.
        const auto [firstBeat, endBeat] = beatNumbersWithin (grid, from, to);
        const auto middle = grid.nearest (0.5 * (from + to));
        const double span = kSearchShare * grid.period;

        struct Stretch
        {
            double offset = 0.0;
            bool heard = false;
            double score = 0.0;
        };

        std::map<long long, Stretch> stretches;

        // A stretch's beats are placed where the onsets on them, less a cost for straying from
        // where the stretches before point, are highest: a stretch with clear beats follows them,
        // one with faint beats keeps the course. One fainter than a share of the yardstick (a
        // break, a quiet bridge) is not heard, and keeps the place before it.
        const auto placeStretch = [&] (long long centre, double expected)
        {
            double best = expected, bestValue = -1.0e300, bestScore = 0.0;

            for (double offset = expected - span; offset <= expected + span; offset += kSearchStep)
                if (const auto score = onBeats (onsets, grid, centre - kStretchBeats / 2, centre + kStretchBeats / 2, offset, from, to))
                {
                    const double stray = (offset - expected) / span;
                    const double value = *score - kStrayCost * yardstick * stray * stray;

                    if (value > bestValue)
                    {
                        best = offset;
                        bestValue = value;
                        bestScore = *score;
                    }
                }

            const bool heard = bestScore >= kHeardShare * yardstick;
            stretches[centre] = { heard ? best : expected, heard, bestScore };
        };

        placeStretch (middle, 0.0);

        for (const int direction : { -1, 1 })
        {
            const auto step = direction * kHopBeats;

            // On to the stretch that holds the song's first (or last) beats.
            for (auto centre = middle + step; centre > firstBeat - kHopBeats && centre < endBeat + kHopBeats; centre += step)
            {
                const auto& last = stretches.at (centre - step);
                const auto before = stretches.find (centre - 2 * step);
                const bool moving = last.heard && before != stretches.end() && before->second.heard;
                placeStretch (centre, moving ? 2.0 * last.offset - before->second.offset : last.offset);
            }
        }

        std::vector<double> scores;

        for (const auto& [centre, stretch] : stretches)
        {
            following.offsets[centre] = stretch.offset;
            scores.push_back (stretch.score);
        }

        std::nth_element (scores.begin(), scores.begin() + (long) scores.size() / 2, scores.end());
        following.typicalOnsets = scores[scores.size() / 2];
        return following;
    }
} // namespace

TempoDrift TempoDrift::of (const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to)
{
    TempoDrift drift;
    from = std::max (0, from);
    to = std::min ((int) onsets.size(), to);

    if (grid.period <= 0.0 || to - from < (int) (4.0 * kStretchBeats * grid.period))
        return drift;

    const double yardstick = typicalOnBeats (onsets, grid, from, to);

    if (yardstick <= 0.0)
        return drift;

    const auto following = follow (onsets, grid, from, to, yardstick);
    const auto& offsets = following.offsets;

    // Beats this faint on a typical stretch, even where they are followed, are what chance
    // gives a pad or a drone.
    if (following.typicalOnsets < kLeastFollowedOnsets)
        return drift;

    double low = 0.0, high = 0.0;

    for (const auto& [centre, offset] : offsets)
    {
        low = std::min (low, offset);
        high = std::max (high, offset);
    }

    if (high - low < kLeastDriftFrames)
        return drift;

    // Grids at periods unrelated to the beat's, followed the same way, show what following
    // finds by chance: in free time as much as at the period taken for the beat.
    const auto middle = grid.nearest (0.5 * (from + to));
    double chance = 0.0;

    for (const auto share : kUnrelatedPeriods)
    {
        const ConstantGrid unrelated { grid.period * share, grid.beat (middle) - (double) middle * grid.period * share };
        chance = std::max (chance, follow (onsets, unrelated, from, to, yardstick).typicalOnsets);
    }

    if (following.typicalOnsets < kClearOfChance * chance)
        return drift;

    // The steady song keeps the song's mean tempo: its beats lie on the line through the
    // followed ones, and it starts where the song does.
    std::vector<double> numbers, frames;

    for (const auto& [centre, offset] : offsets)
    {
        numbers.push_back ((double) centre);
        frames.push_back (grid.beat (centre) + offset);
    }

    const auto line = fitLine (numbers, frames, std::vector<double> (numbers.size(), 1.0), std::vector<bool> (numbers.size(), true));

    if (! line.valid || line.slope <= 0.0)
        return drift;

    for (size_t i = 0; i < frames.size(); ++i)
    {
        if (! drift.songKnots.empty() && frames[i] <= drift.songKnots.back())
            continue;

        drift.songKnots.push_back (frames[i]);
        drift.steadyKnots.push_back (numbers[i] * line.slope);
    }

    const double shift = drift.songKnots.front() - drift.steadyKnots.front();

    for (auto& knot : drift.steadyKnots)
        knot += shift;

    return drift;
}

double TempoDrift::toSteady (double songFrame) const
{
    return any() ? along (songKnots, steadyKnots, songFrame) : songFrame;
}

double TempoDrift::toSong (double steadyFrame) const
{
    return any() ? along (steadyKnots, songKnots, steadyFrame) : steadyFrame;
}

OnsetFrames TempoDrift::steadied (const OnsetFrames& frames) const
{
    if (! any() || frames.strength.empty())
        return frames;

    OnsetFrames steady;
    const auto count = (size_t) std::max (1.0, std::ceil (toSteady ((double) frames.strength.size() - 1.0)) + 1.0);

    for (size_t u = 0; u < count; ++u)
    {
        const double at = toSong ((double) u);
        steady.strength.push_back (between (frames.strength, at, mixed));
        steady.low.push_back (between (frames.low, at, mixed));
        steady.body.push_back (between (frames.body, at, mixed));
        steady.breadth.push_back (between (frames.breadth, at, mixed));
    }

    const auto perChroma = (double) OnsetFrames::kFramesPerChromaFrame;

    for (size_t c = 0; ! frames.chroma.empty() && (double) c * perChroma < (double) count; ++c)
    {
        const double at = toSong ((double) c * perChroma) / perChroma;
        steady.chroma.push_back (between (frames.chroma, at, mixedArrays<OnsetFrames::kPitchClasses>));
        steady.timbre.push_back (between (frames.timbre, at, mixedArrays<OnsetFrames::kTimbreBands>));
    }

    return steady;
}
} // namespace korvane::drums
