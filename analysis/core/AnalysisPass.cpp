/*
 * Builds the per-bar model of a song from its segments and whatever bar measurements exist. The
 * model builder copies the song's facts, makes the section list, then finds a segment for each bar
 * and has that bar described from it. Measured bars take their audio character from the metrics,
 * the others from section energy and label. The render plan is computed last, since it reads the
 * finished bars. Nothing is kept between calls, so the same input describes a bar the same way.
 */
#include "AnalysisPass.h"
#include "../EngineMath.h"
#include "DecisionModel.h"

#include <algorithm>
#include <cmath>

namespace korvane::drums::core
{
namespace
{
    /** Largest energy step to a segment that touches this one. */
    float largestNeighbourContrast (const std::vector<SongSegment>& segments, int32_t start, int32_t end, float energy)
    {
        // Only exact contact counts: a segment separated by a gap, or overlapping, is ignored, and
        // with no touching segment the result is 0.
        float largest = 0.0f;
        for (const auto& other : segments)
            if (other.endBar == start || other.startBar == end)
                largest = std::max (largest, std::abs (clamp01 (other.energy) - energy));
        return largest;
    }

    float transitionStrengthFor (const std::vector<SongSegment>& segments, int32_t start, int32_t end, float energy, bool first, bool last)
    {
        // Bars inside a section carry no transition at all; only its edges do.
        if (! first && ! last)
            return 0.0f;

        if (segments.empty())
            return first && last ? 0.4f : (first ? 0.3f : 0.28f);

        // The contrast is the larger of the two sides, so a first bar can reflect the step at the
        // section's far end. With energies 0.4 and then 0.8 the contrast is 0.4: a first bar gets
        // 0.52, a last bar 0.5, and a one-bar section both bonuses, 0.62. The 0.18 floor keeps a
        // boundary between equal energies audible.
        float strength = std::max (0.18f, largestNeighbourContrast (segments, start, end, energy));
        if (first)
            strength += 0.12f;
        if (last)
            strength += 0.1f;
        return clamp01 (strength);
    }

    /** Audio character of a bar nobody measured, guessed from its section. */
    void deriveAudioFields (BarAnalysis& b, float e)
    {
        // Reads the section and position already stored in the bar, so the caller must set both
        // first.
        const bool build = b.section == "build";
        const bool drop = b.section == "drop";

        b.loudness = e;
        b.transientActivity = std::min (1.0f, 0.72f * e + 0.18f + (build ? 0.1f * b.positionInSection : 0.0f));
        b.lowEndActivity = build || drop ? std::min (1.0f, 0.55f * e + 0.35f) : std::min (1.0f, 0.55f * e + 0.18f);
        b.intensity = drop ? std::min (1.0f, 0.78f * e + 0.16f) : std::min (1.0f, 0.78f * e);
        // A break is the one case that can fall below zero, hence the full clamp: energy 0.3 gives
        // 0.186 - 0.22, which becomes 0.
        b.brightness = b.section == "break" ? clamp01 (0.62f * e - 0.22f) : std::min (1.0f, 0.62f * e + 0.1f);
    }
} // namespace

AnalysisConfidence AnalysisPass::confidenceForAnalysis (const AnalysisResult& analysis)
{
    struct Row
    {
        float analysisConfidence, sectionConfidence, labelConfidence;
    };
    // Indexed by fallbackStructure * 2 + lowConfidence.
    static constexpr Row kRows[] = {
        { 0.85f, 0.78f, 0.62f },
        { 0.60f, 0.5925f, 0.495f },
        { 0.55f, 0.48f, 0.47f },
        { 0.30f, 0.2925f, 0.345f },
    };

    // A fallback structure without the low-confidence flag picks index 2, so analysis confidence
    // is 0.55; both flags pick index 3 and 0.30.
    const auto& row = kRows[(analysis.fallbackStructure ? 2 : 0) + (analysis.lowConfidence ? 1 : 0)];
    AnalysisConfidence confidence;
    confidence.analysisConfidence = row.analysisConfidence;
    confidence.sectionConfidence = row.sectionConfidence;
    confidence.gridConfidence = analysis.barCount > 0 ? 0.86f : 0.0f;
    confidence.labelConfidence = row.labelConfidence;
    return confidence;
}

BarAnalysis AnalysisPass::barForSegment (const SongSegment& segment,
                                         const std::vector<SongSegment>& segments,
                                         const AnalysisResult& analysis,
                                         int32_t bar,
                                         const BarAudioMetrics* metrics)
{
    const int32_t start = segment.startBar;
    const int32_t end = segment.endBar;
    const int32_t length = end - start;
    const float e = clamp01 (segment.energy);
    const auto confidence = confidenceForAnalysis (analysis);

    BarAnalysis b;
    b.bar = bar;
    b.section = normalizeSection (segment.label);
    b.sectionEnergy = e;

    // An empty or reversed segment still gets the valid range 0 to 0, so the limits below never
    // cross.
    const int32_t lastOffset = std::max (length, 1) - 1;
    const int32_t offset = juce::jlimit (0, lastOffset, bar - start);
    // A section of one bar or less sits at its end, which also avoids a division by zero.
    b.positionInSection = length >= 2 ? (float) offset / (float) (length - 1) : 1.0f;

    float barConfidence;
    if (metrics != nullptr)
    {
        b.loudness = clamp01 (metrics->loudness);
        b.transientActivity = clamp01 (metrics->transientActivity);
        b.lowEndActivity = clamp01 (metrics->lowEndActivity);
        b.intensity = clamp01 (metrics->intensity);
        b.brightness = clamp01 (metrics->brightness);
        barConfidence = clamp01 (metrics->confidence);
    }
    else
    {
        deriveAudioFields (b, e);
        barConfidence = confidence.analysisConfidence;
    }

    // Eight-bar phrases only where the section is laid out in eights.
    const int32_t phraseLength = length >= 8 && length % 8 == 0 && start % 8 == 0 ? 8 : 4;
    // Four-bar phrases give 0, 1/3, 2/3 and 1; eight-bar ones go in sevenths. In a section from
    // bar 8 to 24, bar 14 is six bars in and gets 6/7. The count uses the real distance from the
    // start, not the limited offset.
    b.phrasePosition = (float) (std::max (bar - start, 0) % phraseLength) / (float) (phraseLength - 1);

    b.barsToSectionEnd = std::max (end - bar - 1, 0);
    b.transitionStrength = transitionStrengthFor (segments, start, end, e, offset == 0, offset == lastOffset);

    // Start, end and index are part of the key, so two verses at different places differ while all
    // bars of one segment share a key. Changing this text changes the keys.
    b.sectionKey = fnv1a (normalizeSection (segment.label) + "|" + juce::String (segment.index) + "|" + juce::String (start) + "|" + juce::String (end));
    // Drops from 1 on the first bar to 0.855 on the second, then by 0.025 a bar until it rests at
    // 0.68 from the ninth on.
    b.sectionFreshness = offset == 0 ? 1.0f : clamp01 (0.88f - 0.025f * (float) std::min (offset, 8));

    b.barConfidence = barConfidence;
    b.sectionConfidence = confidence.sectionConfidence;
    // A measured bar scales the grid trust by its own confidence, but keeps at least a quarter of
    // it: a confidence of 0.1 still gives 0.86 * 0.25 = 0.215.
    b.gridConfidence = metrics != nullptr ? clamp01 (confidence.gridConfidence * std::max (barConfidence, 0.25f)) : confidence.gridConfidence;
    b.labelConfidence = confidence.labelConfidence;
    return b;
}

TrackModel AnalysisPass::buildTrackModel (const AnalysisResult& analysis, const MusicalContext& context)
{
    TrackModel model;
    model.durationSeconds = analysis.durationSeconds;
    // A negative count becomes 0; otherwise the cast in the reserve call below would turn it into
    // an enormous size.
    model.barCount = std::max (analysis.barCount, 0);
    model.context = context;
    model.fallbackStructure = analysis.fallbackStructure;
    model.lowConfidence = analysis.lowConfidence;
    model.confidence = confidenceForAnalysis (analysis);

    for (const auto& segment : analysis.segments)
    {
        TrackSection section;
        section.label = normalizeSection (segment.label);
        section.startBar = std::max (segment.startBar, 0);
        // Every listed section spans at least one bar. The repair applies to this list only: the
        // bars below are described from the segments as they came.
        section.endBar = std::max (segment.endBar, section.startBar + 1);
        section.energy = clamp01 (segment.energy);
        section.confidence = model.confidence.sectionConfidence;
        model.sections.push_back (section);
    }

    // analyzeWavFile never returns without segments; a hand-made result might,
    // and then the whole song is one unlabelled section.
    const SongSegment wholeSong { {}, 0, model.barCount, 0.0f, 0 };

    model.bars.reserve ((size_t) model.barCount);
    for (int32_t bar = 0; bar < model.barCount; ++bar)
    {
        // Where segments overlap, the first in list order wins.
        const auto containing = std::find_if (analysis.segments.begin(), analysis.segments.end(), [bar] (const SongSegment& s)
                                              { return s.startBar <= bar && bar < s.endBar; });
        // A bar in a gap or past the end borrows the last segment, and barForSegment then pins its
        // offset to that segment's nearest edge.
        const auto& segment = containing != analysis.segments.end() ? *containing
                                                                    : (analysis.segments.empty() ? wholeSong : analysis.segments.back());
        // The metrics may cover fewer bars than the song; the remaining bars get null and derived
        // values.
        const auto* metrics = (size_t) bar < analysis.barMetrics.size() ? &analysis.barMetrics[(size_t) bar] : nullptr;
        model.bars.push_back (barForSegment (segment, analysis.segments, analysis, bar, metrics));
    }

    model.plan = DecisionModel::buildPlan (model.bars, model.fallbackStructure, model.lowConfidence);
    return model;
}
} // namespace korvane::drums::core
