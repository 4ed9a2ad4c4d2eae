#include "BarLine.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** Frames either side of a beat where its low onset may peak. */
    constexpr int kOnsetSearchFrames = 2;

    /** The mean and spread of a series, to weigh series of other units alike. */
    void standardise (std::vector<double>& values)
    {
        if (values.empty())
            return;

        double mean = 0.0, spread = 0.0;

        for (const auto v : values)
            mean += v;

        mean /= (double) values.size();

        for (const auto v : values)
            spread += (v - mean) * (v - mean);

        spread = std::sqrt (spread / (double) values.size());

        for (auto& v : values)
            v = spread > 0.0 ? (v - mean) / spread : 0.0;
    }

    double cosineDistance (const std::array<double, OnsetFrames::kPitchClasses>& a, const std::array<double, OnsetFrames::kPitchClasses>& b)
    {
        double ab = 0.0, aa = 0.0, bb = 0.0;

        for (size_t i = 0; i < a.size(); ++i)
        {
            ab += a[i] * b[i];
            aa += a[i] * a[i];
            bb += b[i] * b[i];
        }

        return aa > 0.0 && bb > 0.0 ? 1.0 - ab / std::sqrt (aa * bb) : 0.0;
    }
} // namespace

int barLineBeat (const OnsetFrames& frames, const ConstantGrid& grid, int beatsPerBar, int from, int to)
{
    if (beatsPerBar <= 1 || grid.period <= 0.0)
        return 0;

    to = std::min (to, (int) frames.low.size());
    const auto first = grid.nearest (from) + 1;
    const auto last = grid.nearest (to) - 1;

    if (last - first < 2LL * beatsPerBar)
        return 0;

    std::vector<long long> numbers;
    std::vector<double> lowOnsets, harmonyChanges;
    std::array<double, OnsetFrames::kPitchClasses> before {};

    for (auto k = first; k <= last; ++k)
    {
        const auto frame = (int) std::lround (grid.beat (k));
        const auto next = std::min (to, (int) std::lround (grid.beat (k + 1)));
        double low = 0.0;

        for (int f = frame - kOnsetSearchFrames; f <= frame + kOnsetSearchFrames; ++f)
            if (f >= 0 && f < to)
                low = std::max (low, (double) frames.low[(size_t) f]);

        // The pitch classes sounding through the beat, against those of the beat before.
        std::array<double, OnsetFrames::kPitchClasses> during {};

        const int perChroma = OnsetFrames::kFramesPerChromaFrame;
        const auto chromaFrames = (int) frames.chroma.size();

        for (int f = std::max (0, frame) / perChroma; f < chromaFrames && f * perChroma < std::max (next, frame + perChroma); ++f)
            for (size_t c = 0; c < during.size(); ++c)
                during[c] += frames.chroma[(size_t) f][c];

        numbers.push_back (k);
        lowOnsets.push_back (low);
        harmonyChanges.push_back (k == first ? 0.0 : cosineDistance (before, during));
        before = during;
    }

    standardise (lowOnsets);
    standardise (harmonyChanges);

    std::vector<double> sums ((size_t) beatsPerBar, 0.0);
    std::vector<int> counts ((size_t) beatsPerBar, 0);

    for (size_t i = 0; i < numbers.size(); ++i)
    {
        const auto slot = (size_t) (((numbers[i] % beatsPerBar) + beatsPerBar) % beatsPerBar);
        sums[slot] += lowOnsets[i] + harmonyChanges[i];
        ++counts[slot];
    }

    int best = 0;

    for (int slot = 1; slot < beatsPerBar; ++slot)
        if (sums[(size_t) slot] / std::max (1, counts[(size_t) slot]) > sums[(size_t) best] / std::max (1, counts[(size_t) best]))
            best = slot;

    return best;
}
} // namespace korvane::drums
