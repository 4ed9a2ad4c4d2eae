#include "SectionLabels.h"

#include "../EngineMath.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    /** Two sections are one block when their means differ by no more than this share of the
        song's usual change: a quarter of what it takes to be heard as a new section. */
    constexpr float kSameBlock = 0.25f;

    /** A section before a drop that is this short, or whose second half is louder than its
        first by the rise threshold, leads into it; one longer than the longest build is a
        section of its own. */
    constexpr int32_t kShortBuildBars = 4;
    constexpr int32_t kLongestBuildBars = 8;

    float meanOf (const std::vector<float>& values, int32_t first, int32_t end)
    {
        float sum = 0.0f;
        for (int32_t i = first; i < end; ++i)
            sum += values[(size_t) i];
        return end > first ? sum / (float) (end - first) : 0.0f;
    }

    BarVectors::Vector meanVector (const BarVectors& vectors, const SongSegment& s)
    {
        BarVectors::Vector mean {};
        for (int32_t bar = s.startBar; bar < s.endBar; ++bar)
            for (size_t i = 0; i < mean.size(); ++i)
                mean[i] += vectors.bars[(size_t) bar][i];

        const auto count = (float) std::max (s.endBar - s.startBar, 1);
        for (auto& value : mean)
            value = value / count;
        return mean;
    }

    bool rises (const std::vector<float>& energy, const SongSegment& s, float riseThreshold)
    {
        const int32_t middle = s.startBar + (s.endBar - s.startBar) / 2;
        return meanOf (energy, middle, s.endBar) - meanOf (energy, s.startBar, middle) >= riseThreshold;
    }
} // namespace

std::vector<int> SectionLabels::blocksOf (const std::vector<SongSegment>& sections, const BarVectors& vectors, float usual)
{
    // Each section joins the first block whose first section it sounds like, so that a block
    // never drifts from how it first sounded.
    const float alike = kSameBlock * usual;
    std::vector<int> blocks;
    std::vector<BarVectors::Vector> firstOfBlock;

    for (const auto& section : sections)
    {
        const auto mean = meanVector (vectors, section);
        int block = -1;
        for (size_t b = 0; b < firstOfBlock.size() && block < 0; ++b)
            if (BarVectors::distance (firstOfBlock[b], mean) <= alike)
                block = (int) b;

        if (block < 0)
        {
            block = (int) firstOfBlock.size();
            firstOfBlock.push_back (mean);
        }

        blocks.push_back (block);
    }

    return blocks;
}

std::vector<SongSegment> SectionLabels::label (const std::vector<int32_t>& boundaries, const BarVectors& vectors, float usual, const std::vector<float>& energy, const SectionDetection::Thresholds& thresholds)
{
    const auto bars = (int32_t) std::min (vectors.bars.size(), energy.size());
    std::vector<SongSegment> sections;
    int32_t start = 0;

    for (size_t i = 0; i <= boundaries.size(); ++i)
    {
        const int32_t end = i < boundaries.size() ? std::min (boundaries[i], bars) : bars;
        if (end > start)
            sections.push_back ({ "verse", start, end, clamp01 (meanOf (energy, start, end)), (int32_t) sections.size() });
        start = std::max (start, end);
    }

    if (sections.size() < 2)
        return sections;

    // A block's energy is the mean of its bars, wherever they lie.
    const auto blocks = blocksOf (sections, vectors, usual);
    const int blockCount = *std::max_element (blocks.begin(), blocks.end()) + 1;
    std::vector<float> blockSum ((size_t) blockCount, 0.0f), blockBars ((size_t) blockCount, 0.0f);

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto length = (float) (sections[i].endBar - sections[i].startBar);
        blockSum[(size_t) blocks[i]] += sections[i].energy * length;
        blockBars[(size_t) blocks[i]] += length;
    }

    std::vector<float> blockEnergy ((size_t) blockCount);
    for (size_t b = 0; b < blockEnergy.size(); ++b)
        blockEnergy[b] = blockSum[b] / blockBars[b];

    // Where no block reaches the drop floor the loudest of several is the song's drop; a song
    // of one block has none.
    const auto loudest = (int) (std::max_element (blockEnergy.begin(), blockEnergy.end()) - blockEnergy.begin());
    const bool loudestIsDrop = blockCount > 1 && blockEnergy[(size_t) loudest] < thresholds.dropFloor;

    for (size_t i = 0; i < sections.size(); ++i)
    {
        const auto b = (size_t) blocks[i];
        if (blockEnergy[b] >= thresholds.dropFloor || (loudestIsDrop && (int) b == loudest))
            sections[i].label = "drop";
        else if (blockEnergy[b] <= thresholds.breakCeiling)
            sections[i].label = "break";
    }

    if (sections.front().label != "drop")
        sections.front().label = "intro";
    if (sections.back().label != "drop")
        sections.back().label = "outro";

    for (size_t i = 1; i + 1 < sections.size(); ++i)
    {
        auto& before = sections[i];
        const int32_t length = before.endBar - before.startBar;
        const bool leadsIn = length <= kShortBuildBars || (length <= kLongestBuildBars && rises (energy, before, thresholds.riseThreshold));
        if (sections[i + 1].label == "drop" && (before.label == "verse" || before.label == "break") && leadsIn
            && before.energy < sections[i + 1].energy)
            before.label = "build";
    }

    return sections;
}
} // namespace korvane::drums
