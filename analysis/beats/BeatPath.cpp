#include "BeatPath.h"
#include "../EngineMath.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::drums
{
namespace
{
    /** How dearly a gap pays for straying from the period: with onsets in units of their
        spread, a beat 10% early or late costs about one typical onset. */
    constexpr double kTightness = 100.0;

    /** Beats further than these shares of a period from the fitted line are left out of the
        next fit: loosely first, while the line may still be off, then closely, so beats that
        wander where the song has stopped or changed do not tilt it. */
    constexpr double kStrayShares[] = { 0.2, 0.1, 0.06, 0.06 };

    /** The onsets smoothed over a sixteenth of a beat, so the path may sit between the
        frames of a slightly early or late hit. */
    std::vector<double> smoothed (const std::vector<float>& novelty, double period)
    {
        const double sigma = std::max (1.0, period / 16.0);
        const auto radius = (int) std::ceil (3.0 * sigma);
        std::vector<double> kernel ((size_t) (2 * radius + 1));

        for (int i = -radius; i <= radius; ++i)
            kernel[(size_t) (i + radius)] = std::exp (-0.5 * (i / sigma) * (i / sigma));

        const auto n = (int) novelty.size();
        std::vector<double> result ((size_t) n, 0.0);

        // Tap by tap over every frame: each frame still adds its taps in order from the first,
        // and the frames side by side can run in vector registers.
        for (int j = -radius; j <= radius; ++j)
        {
            const double weight = kernel[(size_t) (j + radius)];
            const int first = std::max (0, -j), end = std::min (n, n - j);
            double* __restrict sums = result.data();
            const float* __restrict samples = novelty.data() + j;

            for (int i = first; i < end; ++i)
                sums[i] += weight * samples[i];
        }

        return result;
    }

    /** The peak of the onsets nearest a frame, between frames: the top of the parabola
        through the highest frame within two of it and its neighbours. */
    double peakNear (const std::vector<double>& onsets, int frame, int from, int to)
    {
        int top = frame;

        for (int f = std::max (from + 1, frame - 2); f <= std::min (to - 2, frame + 2); ++f)
            if (onsets[(size_t) f] > onsets[(size_t) top])
                top = f;

        if (top <= from || top >= to - 1)
            return (double) top;

        const double before = onsets[(size_t) top - 1], at = onsets[(size_t) top], after = onsets[(size_t) top + 1];
        const double curvature = before - 2.0 * at + after;

        if (curvature >= 0.0)
            return (double) top;

        return (double) top + juce::jlimit (-0.5, 0.5, 0.5 * (before - after) / curvature);
    }

    /** A beat counts in the fits by its onset; one the path only bridged a gap with, barely. */
    std::vector<double> weightsOf (const TrackedBeats& beats)
    {
        std::vector<double> weights;

        for (const auto strength : beats.strengths)
            weights.push_back (std::max (0.01, strength));

        return weights;
    }

    /** Each beat's number on a grid of the period: the beats before it and the periods in
        each gap, so a skipped beat leaves its number free. */
    std::vector<double> numbered (const std::vector<double>& beats, double period)
    {
        std::vector<double> numbers (beats.size(), 0.0);

        for (size_t i = 1; i < beats.size(); ++i)
            numbers[i] = numbers[i - 1] + std::max (1.0, std::round ((beats[i] - beats[i - 1]) / period));

        return numbers;
    }
} // namespace

FittedLine fitLine (const std::vector<double>& x, const std::vector<double>& y, const std::vector<double>& weights, const std::vector<bool>& used)
{
    double n = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

    for (size_t i = 0; i < x.size(); ++i)
        if (used[i])
        {
            const double w = weights[i];
            n += w;
            sx += w * x[i];
            sy += w * y[i];
            sxx += w * x[i] * x[i];
            sxy += w * x[i] * y[i];
        }

    const double denominator = n * sxx - sx * sx;

    if (n <= 0.0 || denominator <= 0.0)
        return {};

    const double slope = (n * sxy - sx * sy) / denominator;
    return { slope, (sy - slope * sx) / n, true };
}

TrackedBeats followBeats (const std::vector<float>& novelty, double period, int from, int to)
{
    from = std::max (0, from);
    to = std::min ((int) novelty.size(), to);

    if (period <= 0.0 || to - from < (int) (2.0 * period))
        return {};

    const auto local = smoothed (novelty, period);
    double mean = 0.0, spread = 0.0;

    for (int i = from; i < to; ++i)
        mean += local[(size_t) i];

    mean /= (double) (to - from);

    for (int i = from; i < to; ++i)
        spread += (local[(size_t) i] - mean) * (local[(size_t) i] - mean);

    spread = std::sqrt (spread / (double) (to - from));
    const double unit = spread > 0.0 ? 1.0 / spread : 0.0;

    const auto n = (size_t) (to - from);
    std::vector<double> score (n), onset (n);
    std::vector<int> previous (n, -1);
    const auto nearest = (int) std::round (period / 2.0);
    const auto furthest = (int) std::round (period * 2.0);
    std::vector<double> gapCost ((size_t) furthest + 1, 0.0);
    std::vector<double> candidates ((size_t) furthest + 1, 0.0);

    for (int gap = nearest; gap <= furthest; ++gap)
    {
        const double stray = std::log ((double) gap / period);
        gapCost[(size_t) gap] = kTightness * stray * stray;
    }

    for (size_t i = 0; i < n; ++i)
    {
        onset[i] = (local[(size_t) from + i] - mean) * unit;
        double best = 0.0;
        int bestFrom = -1;

        // The nearest gap among the best: the highest candidate first, then the first gap
        // that reaches it.
        if (const int lastGap = std::min (furthest, (int) i); lastGap >= nearest)
        {
            const int gaps = lastGap - nearest + 1;
            double* __restrict values = candidates.data();
            const double* __restrict before = score.data() + (i - (size_t) lastGap);
            const double* __restrict costs = gapCost.data() + nearest;

            for (int g = 0; g < gaps; ++g)
                values[g] = before[lastGap - nearest - g] - costs[g];

            best = largestOf (values, (size_t) gaps, values[0], [] (double v) { return v; });
            int g = 0;

            while (g + 1 < gaps && values[g] != best)
                ++g;

            bestFrom = (int) i - (nearest + g);
        }

        // A path may start anywhere: a first beat owes nothing to what came before.
        if (bestFrom >= 0 && best > 0.0)
        {
            score[i] = onset[i] + best;
            previous[i] = bestFrom;
        }
        else
        {
            score[i] = onset[i];
        }
    }

    // The path ends on the best-scoring frame of the last period.
    size_t end = n - 1;

    for (size_t i = n - (size_t) std::min ((int) n, (int) std::ceil (period)); i < n; ++i)
        if (score[i] > score[end])
            end = i;

    std::vector<int> path;

    for (int i = (int) end; i >= 0; i = previous[(size_t) i])
        path.push_back (i);

    std::reverse (path.begin(), path.end());

    // A path may run on into the silence before or after the song; beats there hear nothing.
    size_t first = 0, last = path.size();

    while (first < last && onset[(size_t) path[first]] <= 0.0)
        ++first;

    while (last > first && onset[(size_t) path[last - 1]] <= 0.0)
        --last;

    TrackedBeats beats;

    for (size_t b = first; b < last; ++b)
    {
        beats.frames.push_back (peakNear (local, from + path[b], from, to));
        beats.strengths.push_back (onset[(size_t) path[b]]);
    }

    return beats;
}

long long ConstantGrid::nearest (double frame) const
{
    return period > 0.0 ? (long long) std::llround ((frame - phase) / period) : 0;
}

ConstantGrid fitGrid (const TrackedBeats& tracked, double period)
{
    const auto& beats = tracked.frames;
    ConstantGrid grid { period, beats.empty() ? 0.0 : beats.front() };

    if (beats.size() < 4)
        return grid;

    const auto weights = weightsOf (tracked);
    std::vector<bool> used (beats.size(), true);

    for (const auto stray : kStrayShares)
    {
        const auto numbers = numbered (beats, grid.period);
        const auto line = fitLine (numbers, beats, weights, used);

        if (! line.valid || line.slope <= 0.0)
            break;

        grid = { line.slope, line.intercept };
        std::vector<bool> near (beats.size());

        for (size_t i = 0; i < beats.size(); ++i)
            near[i] = std::abs (beats[i] - grid.beat ((long long) numbers[i])) <= stray * grid.period;

        // Too few beats near the line to trust a closer fit: keep this one.
        if (std::count (near.begin(), near.end(), true) < 4)
            break;

        used = near;
    }

    return grid;
}
} // namespace korvane::drums
