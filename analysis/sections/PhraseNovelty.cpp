#include "PhraseNovelty.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    /** Blocks of 2 and of 4 bars either side of the bar line: a section of 2 bars still shows,
        and a change that 4 bars confirm counts more than a bar's variation. */
    constexpr int kBlockBars[] = { 2, 4 };

    /** Measured on the development set: a change on a 4-bar line weighs 1.3 times one off it,
        on an 8-bar line 1.6 times. */
    constexpr float kFourBarWeight = 0.3f;
    constexpr float kEightBarWeight = 0.3f;

    /** A 6 dB change of one band over a block: in a song that hardly changes at all, noise
        is no section. */
    constexpr float kLeastUsualChange = 1.0f;

    /** The mean vector of bars [first, end), summed in bar order. */
    BarVectors::Vector meanOf (const BarVectors& vectors, size_t first, size_t end)
    {
        BarVectors::Vector mean {};
        for (size_t bar = first; bar < end; ++bar)
            for (size_t i = 0; i < mean.size(); ++i)
                mean[i] += vectors.bars[bar][i];

        const auto count = (float) (end - first);
        for (auto& value : mean)
            value = value / count;
        return mean;
    }
} // namespace

float usualChange (const std::vector<float>& novelty)
{
    if (novelty.size() < 2)
        return kLeastUsualChange;

    std::vector<float> sorted (novelty.begin() + 1, novelty.end());
    std::sort (sorted.begin(), sorted.end());
    return std::max (sorted[sorted.size() / 2], kLeastUsualChange);
}

float phraseWeight (int32_t bar)
{
    float weight = 1.0f;
    if (bar % 4 == 0)
        weight += kFourBarWeight;
    if (bar % 8 == 0)
        weight += kEightBarWeight;
    return weight;
}

std::vector<float> phraseNovelty (const BarVectors& vectors)
{
    // The distance between the means of the blocks either side is the novelty of a
    // checkerboard kernel slid along the diagonal of the bars' self-similarity (their inner
    // products), without building the matrix.
    const size_t bars = vectors.bars.size();
    std::vector<float> novelty (bars, 0.0f);

    for (size_t bar = 1; bar < bars; ++bar)
    {
        float change = 0.0f;
        for (const int block : kBlockBars)
        {
            const size_t first = bar >= (size_t) block ? bar - (size_t) block : 0;
            const size_t end = std::min (bars, bar + (size_t) block);
            change += BarVectors::distance (meanOf (vectors, first, bar), meanOf (vectors, bar, end));
        }

        novelty[bar] = change * phraseWeight ((int32_t) bar);
    }

    return novelty;
}
} // namespace korvane::drums
