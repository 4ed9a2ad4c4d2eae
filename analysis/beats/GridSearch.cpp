#include "GridSearch.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** The beats of a grid that count inside [from, to): from `first` up to, not including, `end`. */
    struct BeatRange
    {
        long long first = 0, end = 0;
    };

    BeatRange beatsWithin (const ConstantGrid& grid, int from, int to)
    {
        BeatRange range;
        range.first = (long long) std::ceil ((from - grid.phase) / grid.period);
        // The first beat at or after the last frame but one: estimated, then settled by comparing
        // beats with it (the beats rise with k, so one side of it holds throughout).
        const double last = (double) (to - 1);
        range.end = std::max (range.first, (long long) std::ceil ((last - grid.phase) / grid.period));

        while (range.end > range.first && grid.beat (range.end - 1) >= last)
            --range.end;

        while (grid.beat (range.end) < last)
            ++range.end;

        return range;
    }

    /** The mean onset on the beats inside [from, to) of the grids of one period at each of
        `phases`, each adding its beats in order. The grids are walked beat by beat together,
        every running sum beside the others: their beats lie close, so the onsets they read stay
        in the cache, and the sums do not wait on one another. */
    std::vector<double> scoreAll (const std::vector<double>& onsets, double period, const std::vector<double>& phases, int from, int to)
    {
        const auto count = phases.size();
        std::vector<BeatRange> ranges (count);
        std::vector<double> sums (count, 0.0);
        long long commonFirst = 0, commonEnd = 0;

        for (size_t j = 0; j < count; ++j)
        {
            ranges[j] = beatsWithin ({ period, phases[j] }, from, to);
            commonFirst = j == 0 ? ranges[j].first : std::max (commonFirst, ranges[j].first);
            commonEnd = j == 0 ? ranges[j].end : std::min (commonEnd, ranges[j].end);
        }

        commonEnd = std::max (commonFirst, commonEnd);

        // The beats before those every grid has, those every grid has, then those after.
        for (size_t j = 0; j < count; ++j)
            for (auto k = ranges[j].first; k < std::min (commonFirst, ranges[j].end); ++k)
                sums[j] += onsetAt (onsets, phases[j] + (double) k * period);

        for (auto k = commonFirst; k < commonEnd; ++k)
            for (size_t j = 0; j < count; ++j)
                sums[j] += onsetAt (onsets, phases[j] + (double) k * period);

        for (size_t j = 0; j < count; ++j)
        {
            for (auto k = std::max (commonEnd, ranges[j].first); k < ranges[j].end; ++k)
                sums[j] += onsetAt (onsets, phases[j] + (double) k * period);

            const auto beats = ranges[j].end - ranges[j].first;
            sums[j] = beats > 0 ? sums[j] / (double) beats : 0.0;
        }

        return sums;
    }

    /** The best phase of a period, tried at `step` frames over [centre - span, centre + span]:
        the centre first, then outwards, an earlier phase keeping its place on a tie. */
    std::pair<double, double> bestPhase (const std::vector<double>& onsets, double period, double centre, double span, double step, int from, int to)
    {
        std::vector<double> phases { centre };

        for (int i = 1; (double) i * step <= span; ++i)
        {
            phases.push_back (centre - i * step);
            phases.push_back (centre + i * step);
        }

        const auto count = phases.size();
        const auto scores = scoreAll (onsets, period, phases, from, to);
        double best = phases[0], bestScore = scores[0];

        for (size_t i = 1; i < count; ++i)
            if (scores[i] > bestScore)
            {
                best = phases[i];
                bestScore = scores[i];
            }

        return { best, bestScore };
    }

    /** The mean onset on the grid's beats inside [from, to). */
    double score (const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to)
    {
        return scoreAll (onsets, grid.period, { grid.phase }, from, to).front();
    }
} // namespace

std::vector<double> gridOnsets (const std::vector<float>& novelty)
{
    constexpr double weights[] = { 0.06, 0.24, 0.4, 0.24, 0.06 };
    const auto n = (int) novelty.size();
    std::vector<double> result ((size_t) n, 0.0);

    for (int i = 0; i < n; ++i)
        for (int j = -2; j <= 2; ++j)
            if (i + j >= 0 && i + j < n)
                result[(size_t) i] += weights[j + 2] * (double) novelty[(size_t) (i + j)];

    return result;
}

ConstantGrid refineGrid (const std::vector<double>& onsets, const ConstantGrid& start, int from, int to)
{
    from = std::max (0, from);
    to = std::min ((int) onsets.size(), to);

    if (start.period <= 0.0 || to - from < (int) (4.0 * start.period))
        return start;

    // The phase is searched around the start's at every period: over a whole period first,
    // then nearer and nearer as the period steps shrink.
    struct Stage
    {
        double periodSpan, periodStep, phaseSpan, phaseStep;
    };

    const double p = start.period;
    const Stage stages[] = {
        { 0.01 * p, 0.0005 * p, 0.5 * p, 0.5 },
        { 0.0006 * p, 0.00005 * p, 2.0, 0.25 },
        { 0.00006 * p, 0.000005 * p, 0.5, 0.05 },
    };

    auto best = start;
    double bestScore = -1.0e300;

    for (const auto& stage : stages)
    {
        const auto centre = best;

        for (int i = 0; (double) i * stage.periodStep <= stage.periodSpan; ++i)
            for (const double period : { centre.period - i * stage.periodStep, centre.period + i * stage.periodStep })
            {
                // The phase is kept for the beat in the middle of the song, where a change of
                // period moves the beats least.
                const double middle = 0.5 * (from + to);
                const auto k = centre.nearest (middle);
                const double phaseAtMiddle = centre.beat (k) - (double) k * period;
                const auto [phase, s] = bestPhase (onsets, period, phaseAtMiddle, stage.phaseSpan, stage.phaseStep, from, to);

                if (s > bestScore)
                {
                    best = { period, phase };
                    bestScore = s;
                }

                if (i == 0)
                    break; // the centre once
            }
    }

    return best;
}

ConstantGrid betterGrid (const std::vector<double>& onsets, const ConstantGrid& a, const ConstantGrid& b, int from, int to)
{
    from = std::max (0, from);
    to = std::min ((int) onsets.size(), to);

    if (a.period <= 0.0 || b.period <= 0.0 || to - from < 4)
        return a;

    return score (onsets, b, from, to) > score (onsets, a, from, to) ? b : a;
}

double refinePhase (const std::vector<double>& onsets, double period, double phaseNear, int from, int to)
{
    from = std::max (0, from);
    to = std::min ((int) onsets.size(), to);

    if (period <= 0.0 || to - from < (int) (2.0 * period))
        return phaseNear;
    const auto coarse = bestPhase (onsets, period, phaseNear, 0.25 * period, 0.25, from, to).first;
    return bestPhase (onsets, period, coarse, 0.3, 0.02, from, to).first;
}
} // namespace korvane::drums
