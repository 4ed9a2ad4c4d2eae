#include "BarLine.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace korvane::drums
{
namespace
{
    /** Frames either side of a beat where its low onset may peak. */
    constexpr int kOnsetSearchFrames = 2;

    /** Pitch-class shares (0..1 each) against band levels (natural log units) in the
        change from bar to bar. */
    constexpr double kHarmonyWeight = 4.0;

    /** What beginning the song is worth to a beat's claim to the bar line, in the units of
        one standardised feature: most songs begin on a bar line, so a beat needs a clear lead
        in the features over the first one to take the bar line from it (a pickup does). */
    constexpr double kOpeningBonus = 0.9;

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

int barLineBeat (const OnsetFrames& frames, const ConstantGrid& grid, int beatsPerBar, int from, int to, long long openingBeat)
{
    if (beatsPerBar <= 1 || grid.period <= 0.0)
        return 0;

    to = std::min (to, (int) frames.low.size());
    const auto first = grid.nearest (from) + 1;
    const auto last = grid.nearest (to) - 1;

    if (last - first < 2LL * beatsPerBar)
        return 0;

    constexpr int kClasses = OnsetFrames::kPitchClasses, kBands = OnsetFrames::kTimbreBands;
    using Colour = std::array<double, kClasses + kBands>;
    std::vector<long long> numbers;
    std::vector<double> lowOnsets, harmonyChanges;
    std::vector<Colour> colours;
    std::array<double, kClasses> before {};

    for (auto k = first; k <= last; ++k)
    {
        const auto frame = (int) std::lround (grid.beat (k));
        const auto next = std::min (to, (int) std::lround (grid.beat (k + 1)));
        double low = 0.0;

        for (int f = frame - kOnsetSearchFrames; f <= frame + kOnsetSearchFrames; ++f)
            if (f >= 0 && f < to)
                low = std::max (low, (double) frames.low[(size_t) f]);

        // The pitch classes and the band levels through the beat.
        std::array<double, kClasses> during {};
        Colour colour {};
        int count = 0;
        const int perChroma = OnsetFrames::kFramesPerChromaFrame;
        const auto chromaFrames = (int) frames.chroma.size();

        for (int f = std::max (0, frame) / perChroma; f < chromaFrames && f * perChroma < std::max (next, frame + perChroma); ++f, ++count)
        {
            for (size_t c = 0; c < (size_t) kClasses; ++c)
                during[c] += frames.chroma[(size_t) f][c];

            for (size_t b = 0; b < (size_t) kBands; ++b)
                colour[(size_t) kClasses + b] += frames.timbre[(size_t) f][b];
        }

        double total = 0.0;

        for (const auto v : during)
            total += v;

        for (size_t c = 0; c < (size_t) kClasses; ++c)
            colour[c] = total > 0.0 ? during[c] / total : 0.0;

        for (size_t b = 0; b < (size_t) kBands; ++b)
            colour[(size_t) kClasses + b] /= std::max (1, count);

        numbers.push_back (k);
        lowOnsets.push_back (low);
        harmonyChanges.push_back (k == first ? 0.0 : cosineDistance (before, during));
        colours.push_back (colour);
        before = during;
    }

    // Where the music changes, it changes on a bar line: the bar before a beat against the
    // bar after it differ most where the beat is the bar line of the change.
    std::vector<double> barChanges (numbers.size(), 0.0);

    for (size_t i = (size_t) beatsPerBar; i + (size_t) beatsPerBar <= numbers.size(); ++i)
    {
        double distance = 0.0;

        for (size_t d = 0; d < std::tuple_size_v<Colour>; ++d)
        {
            double earlier = 0.0, later = 0.0;

            for (size_t j = 0; j < (size_t) beatsPerBar; ++j)
            {
                earlier += colours[i - 1 - j][d];
                later += colours[i + j][d];
            }

            const double weight = d < (size_t) kClasses ? kHarmonyWeight : 1.0;
            distance += weight * std::abs (later - earlier) / beatsPerBar;
        }

        barChanges[i] = distance;
    }

    standardise (lowOnsets);
    standardise (harmonyChanges);
    standardise (barChanges);

    std::vector<double> sums ((size_t) beatsPerBar, 0.0);
    std::vector<int> counts ((size_t) beatsPerBar, 0);

    for (size_t i = 0; i < numbers.size(); ++i)
    {
        const auto slot = (size_t) (((numbers[i] % beatsPerBar) + beatsPerBar) % beatsPerBar);
        sums[slot] += lowOnsets[i] + harmonyChanges[i] + barChanges[i];
        ++counts[slot];
    }

    // Most songs begin on a bar line: the beat of the first sound is slightly favoured.
    const auto opening = (size_t) (((openingBeat % beatsPerBar) + beatsPerBar) % beatsPerBar);
    sums[opening] += kOpeningBonus * counts[opening];

    int best = 0;

    for (int slot = 1; slot < beatsPerBar; ++slot)
        if (sums[(size_t) slot] / std::max (1, counts[(size_t) slot]) > sums[(size_t) best] / std::max (1, counts[(size_t) best]))
            best = slot;

    return best;
}
} // namespace korvane::drums
