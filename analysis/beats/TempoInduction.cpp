#include "TempoInduction.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** The tempo people tap most readily, and how quickly that preference fades, in octaves:
        of a song's metrical levels the one nearest it is the beat. */
    constexpr double kPreferredBpm = 120.0;
    constexpr double kPreferenceOctaves = 0.9;

    /** Multiples of a period whose periodicity also speaks for it: a beat repeats every
        bar and half bar as well. */
    constexpr int kMultiples = 4;

    /** The autocorrelation, each lag averaged over the frames it overlaps. */
    std::vector<double> autocorrelation (const std::vector<float>& signal, int maxLag)
    {
        std::vector<double> sums ((size_t) maxLag + 1, 0.0);
        const auto n = (int) signal.size();

        // Frame by frame, every lag at once: each lag's sum still adds its products in the
        // order of the frames, and the lags side by side can run in vector registers.
        for (int i = 0; i < n; ++i)
        {
            const double now = signal[(size_t) i];
            const float* before = signal.data() + i;
            double* __restrict lagSums = sums.data();

            for (int lag = 0, last = std::min (maxLag, i); lag <= last; ++lag)
                lagSums[lag] += now * (double) before[-lag];
        }

        for (int lag = 0; lag <= maxLag && lag < n; ++lag)
            sums[(size_t) lag] = sums[(size_t) lag] / (double) (n - lag);

        return sums;
    }

    /** The autocorrelation at a fractional lag, straight between lags. */
    double acfAt (const std::vector<double>& acf, double lag)
    {
        const auto index = (size_t) lag;

        if (index + 1 >= acf.size())
            return 0.0;

        const double fraction = lag - (double) index;
        return acf[index] * (1.0 - fraction) + acf[index + 1] * fraction;
    }

    /** How much more a beat a period related by three to the one the periodicity points to
        must be before it is taken instead. */
    constexpr double kOwnPeriodAdvantage = 1.1;

    /** Onsets half-way between the beats this strong, against those on the beats, are beats too. */
    constexpr double kHalfwayShare = 0.75;

    /** The mean onset on a grid of beats at `phase + k * period`, each the strongest of the
        frames either side of its place. */
    double onGrid (const std::vector<float>& signal, double phase, double period)
    {
        double sum = 0.0;
        int count = 0;

        for (long long k = 0;; ++k)
        {
            const auto frame = (long long) std::llround (phase + (double) k * period);

            if (frame + 1 >= (long long) signal.size())
                break;

            if (frame < 1)
                continue;

            sum += std::max ({ signal[(size_t) frame - 1], signal[(size_t) frame], signal[(size_t) frame + 1] });
            ++count;
        }

        return count > 0 ? sum / count : 0.0;
    }

    /** The phase, to half a frame, whose grid meets the strongest onsets. */
    double strongestPhase (const std::vector<float>& signal, double period)
    {
        double best = 0.0, bestMean = 0.0;

        for (int step = 0; 0.5 * step < period; ++step)
            if (const double mean = onGrid (signal, 0.5 * step, period); step == 0 || mean > bestMean)
            {
                best = 0.5 * step;
                bestMean = mean;
            }

        return best;
    }

    double energyOf (const std::vector<float>& signal)
    {
        double energy = 0.0;

        for (const auto v : signal)
            energy += (double) v * v;

        return energy;
    }

    /** The signal's autocorrelation at a fractional lag, over its `energy`: 1 where it repeats
        exactly after `lag` frames. */
    double repetitionAt (const std::vector<float>& signal, double lag, double energy)
    {
        const auto whole = (size_t) lag;
        const double fraction = lag - (double) whole;
        double products = 0.0;

        for (size_t i = 0; i + whole + 1 < signal.size(); ++i)
            products += (double) signal[i] * ((1.0 - fraction) * signal[i + whole] + fraction * signal[i + whole + 1]);

        return energy > 0.0 ? products / energy : 0.0;
    }

    /** How much more clearly a song must repeat every bar of another period than of the one
        chosen before that period is taken instead. */
    constexpr double kClearerBars = 0.05;

    double salience (const std::vector<double>& acf, double period, double framesPerSecond)
    {
        double sum = 0.0;

        for (int m = 1; m <= kMultiples; ++m)
            sum += acfAt (acf, period * m) / m;

        const double octaves = std::log2 (60.0 * framesPerSecond / period / kPreferredBpm) / kPreferenceOctaves;
        return sum * std::exp (-0.5 * octaves * octaves);
    }
} // namespace

double inducePeriod (const std::vector<float>& novelty, double framesPerSecond, double slowestBpm, double fastestBpm)
{
    const double shortest = 60.0 * framesPerSecond / fastestBpm;
    const double longest = 60.0 * framesPerSecond / slowestBpm;
    const auto maxLag = (int) std::ceil (longest * kMultiples) + 2;

    if ((int) novelty.size() < maxLag * 2)
        return 0.0;

    const auto acf = autocorrelation (novelty, maxLag);
    double best = 0.0, bestSalience = 0.0;

    // A tenth of a frame is finer than any tempo the beats can be told apart at here; the
    // beat path and the grid fitted to it find the exact period.
    for (int step = 0; shortest + 0.1 * step <= longest; ++step)
        if (const double period = shortest + 0.1 * step, s = salience (acf, period, framesPerSecond); s > bestSalience)
        {
            best = period;
            bestSalience = s;
        }

    return best;
}
} // namespace korvane::drums

namespace korvane::drums
{
double beatLevel (const std::vector<float>& body, double period, int beatsPerBar, double framesPerSecond, double slowestBpm, double fastestBpm)
{
    if (period <= 0.0)
        return period;

    // A period a beat and a half long (or three quarters of one) also recurs in the onsets'
    // periodicity, but a grid of it meets a beat only at every other point: the period whose
    // grid meets the strongest onsets at every point, weighed by the preference for the tapped
    // range, is the beat.
    const auto strength = [&] (double candidate)
    {
        const double mean = onGrid (body, strongestPhase (body, candidate), candidate);
        const double octaves = std::log2 (60.0 * framesPerSecond / candidate / kPreferredBpm) / kPreferenceOctaves;
        return mean * std::exp (-0.5 * octaves * octaves);
    };

    double best = period, bestStrength = strength (period) * kOwnPeriodAdvantage;

    for (const double ratio : { 2.0 / 3.0, 4.0 / 3.0 })
    {
        const double candidate = period * ratio;
        const double bpm = 60.0 * framesPerSecond / candidate;

        if (bpm < slowestBpm || bpm > fastestBpm)
            continue;

        if (const double s = strength (candidate); s > bestStrength)
        {
            best = candidate;
            bestStrength = s;
        }
    }

    // A song repeats bar by bar: a period whose bars the onsets repeat clearly more closely
    // than they repeat those of the chosen one is the beat, where the chosen grid met the
    // strongest onsets only by running through a three-against-two figure.
    if (beatsPerBar > 1)
    {
        const double chosen = best, energy = energyOf (body);
        double clearest = repetitionAt (body, chosen * beatsPerBar, energy) + kClearerBars;

        for (const double ratio : { 2.0 / 3.0, 4.0 / 3.0 })
        {
            const double candidate = chosen * ratio;
            const double bpm = 60.0 * framesPerSecond / candidate;

            if (bpm < slowestBpm || bpm > fastestBpm)
                continue;

            if (const double r = repetitionAt (body, candidate * beatsPerBar, energy); r > clearest)
            {
                best = candidate;
                clearest = r;
            }
        }
    }

    // Onsets below the hats as strong half-way between the beats as on them: a kick on one
    // beat and a snare on the next, read as one slow beat.
    const double phase = strongestPhase (body, best);
    const double onBeats = onGrid (body, phase, best);
    const double halfway = onGrid (body, phase + best / 2.0, best);

    if (onBeats > 0.0 && halfway >= kHalfwayShare * onBeats && 60.0 * framesPerSecond / (best / 2.0) <= fastestBpm)
        return best / 2.0;

    return best;
}
} // namespace korvane::drums
