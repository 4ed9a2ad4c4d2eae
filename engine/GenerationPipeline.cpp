#include "GenerationPipeline.h"

#include "../analysis/DrumAnalysisEngine.h"
#include "../analysis/core/AnalysisPass.h"
#include "../patterns/DrumPatternEngine.h"

namespace korvane::drums
{
namespace
{
    struct BuiltInSegment
    {
        const char* label;
        int32_t startBar;
        int32_t endBar;
        float energy;
        int32_t index;
    };

    // clang-format off
    constexpr BuiltInSegment kBuiltInSegments[] {
        // label     startBar  endBar  energy  index
        { "intro",   0,        4,      0.35f,  0 },
        { "build",   4,        8,      0.62f,  1 },
        { "drop",    8,        16,     0.95f,  2 },
        { "break",   16,       20,     0.20f,  3 },
        { "outro",   20,       24,     0.40f,  4 },
    };
    // clang-format on
} // namespace

std::vector<SongSegment> GenerationPipeline::builtInSegments()
{
    std::vector<SongSegment> segments;

    for (const auto& row : kBuiltInSegments)
        segments.push_back ({ row.label, row.startBar, row.endBar, row.energy, row.index });

    return segments;
}

MusicalContext GenerationPipeline::musicalContextFor (const MusicalContext& hostContext)
{
    MusicalContext context;
    context.hasTempo = hostContext.hasTempo;
    context.hasTimeSignature = hostContext.hasTimeSignature;
    context.bpm = hostContext.hasTempo && hostContext.bpm > 0.0 ? hostContext.bpm : 128.0;
    context.numerator = 4;
    context.denominator = 4;

    if (hostContext.hasTimeSignature)
    {
        context.numerator = hostContext.numerator >= 1 ? hostContext.numerator : 4;
        context.denominator = hostContext.denominator >= 1 ? hostContext.denominator : 4;
    }

    return context;
}

GenerationOutcome GenerationPipeline::analyse (const GenerationRequest& request)
{
    GenerationOutcome outcome;
    outcome.context = musicalContextFor (request.hostContext);
    outcome.controls = request.controls;
    outcome.analysis = DrumAnalysisEngine().analyzeWavFile (request.wavFile, outcome.context, outcome.controls);
    outcome.segments = outcome.analysis.segments;

    if (outcome.segments.empty())
    {
        // The track model reads its sections from the analysis, so it gets them too.
        outcome.segments = builtInSegments();
        auto withSegments = outcome.analysis;
        withSegments.segments = outcome.segments;
        outcome.trackModel = core::AnalysisPass::buildTrackModel (withSegments, outcome.context);
    }
    else
    {
        outcome.trackModel = core::AnalysisPass::buildTrackModel (outcome.analysis, outcome.context);
    }

    return outcome;
}

void GenerationPipeline::generate (GenerationOutcome& outcome, const GenerationRequest& request)
{
    const auto& plan = outcome.trackModel.plan;

    if (request.mode == EngineMode::Preview)
    {
        auto previewSegments = DrumPatternEngine::preparePreviewSegments (outcome.segments, plan);
        auto arrangement = DrumPatternEngine::generate (std::move (previewSegments), request.style, outcome.controls, outcome.context);
        DrumPatternEngine::applyDecisionPreview (arrangement.bars, plan);
        DrumPatternEngine::applyGrooveContinuity (arrangement.bars, plan);
        DrumPatternEngine::applyCommittedRestraint (arrangement.bars, plan);
        arrangement.intelligence = DrumPatternEngine::buildArrangementIntelligence (arrangement);
        outcome.arrangement = std::move (arrangement);
    }
    else
    {
        outcome.arrangement = DrumPatternEngine::generate (outcome.segments, request.style, outcome.controls, outcome.context);
    }
}

bool GenerationPipeline::writeMidiFile (GenerationOutcome& outcome, const juce::File& target, const MidiFileSink& sink)
{
    outcome.midiFile = sink (MidiWriter::renderArrangement (outcome.arrangement), outcome.arrangement, target);
    outcome.midiWritten = outcome.midiFile.existsAsFile() && outcome.midiFile.getSize() > 0;
    return outcome.midiWritten;
}

GenerationOutcome GenerationPipeline::run (const GenerationRequest& request, const juce::File& target, const MidiFileSink& sink)
{
    auto outcome = analyse (request);
    generate (outcome, request);
    writeMidiFile (outcome, target, sink);
    return outcome;
}
} // namespace korvane::drums
