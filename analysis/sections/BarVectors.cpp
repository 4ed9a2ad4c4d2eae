#include "BarVectors.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums
{
namespace
{
    /** A change of this many dB in one band is one unit of distance: about what an
        instrument coming in or dropping out does to the bands it plays in. */
    constexpr float kDecibelsPerUnit = 6.0f;

    /** Levels further than this below the song's loudest are all silence alike, so that a
        bar of near silence is not told from the next by its noise. */
    constexpr float kRangeDb = 60.0f;

    /** The harmony counts for less than the colour of the sound: a chord change inside a
        section is common, a change of instruments is what ends one. */
    constexpr float kChromaWeight = 3.0f;
} // namespace

BarVectors BarVectors::of (const BarSpectra& spectra, const std::vector<float>& rms)
{
    BarVectors vectors;
    const size_t bars = std::min (spectra.bandLevels.size(), rms.size());
    std::vector<float> loudness (bars);

    float loudestBand = -1000.0f, loudestBar = -1000.0f;
    for (size_t bar = 0; bar < bars; ++bar)
    {
        for (const float level : spectra.bandLevels[bar])
            loudestBand = std::max (loudestBand, level);

        loudness[bar] = decibelsOfPower (rms[bar] * rms[bar]);
        loudestBar = std::max (loudestBar, loudness[bar]);
    }

    vectors.bars.resize (bars);
    for (size_t bar = 0; bar < bars; ++bar)
    {
        auto& v = vectors.bars[bar];
        size_t at = 0;

        for (const float level : spectra.bandLevels[bar])
            v[at++] = std::max (level, loudestBand - kRangeDb) / kDecibelsPerUnit;

        for (const float share : spectra.chroma[bar])
            v[at++] = share * kChromaWeight;

        v[at] = std::max (loudness[bar], loudestBar - kRangeDb) / kDecibelsPerUnit;
    }

    return vectors;
}

float BarVectors::distance (const Vector& a, const Vector& b)
{
    float sum = 0.0f;
    for (size_t i = 0; i < a.size(); ++i)
    {
        const float d = a[i] - b[i];
        sum += d * d;
    }
    return std::sqrt (sum);
}
} // namespace korvane::drums
