#include "GenerationPipeline.h"

#include "../analysis/BarGrid.h"
#include "../analysis/CaptureFileReader.h"
#include "../analysis/DrumAnalysisEngine.h"
#include "../analysis/EngineMath.h"
#include "../analysis/beats/CaptureBeats.h"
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

    bool hostGaveTempo (const MusicalContext& host)
    {
        return host.hasTempo && host.bpm > 0.0;
    }

    /** With no tempo from the host, the capture's own beat sets the tempo and the bar line
        the bars start on; without a steady beat the standard tempo stays. */
    void followCaptureBeat (GenerationOutcome& outcome, const juce::File& wavFile)
    {
        const auto capture = CaptureFileReader::open (wavFile);
        outcome.tempoSource = TempoSource::standard;

        if (capture.reader == nullptr)
            return;

        // The tracker counts quarter notes, as the tempo does: a bar of 6/8 holds three.
        const auto& metre = outcome.context;
        const auto quartersPerBar = juce::jmax (1, roundHalfAway (metre.numerator * 4.0 / metre.denominator));
        outcome.beats = trackBeats (*capture.reader, capture.lengthInSamples, quartersPerBar);

        if (! outcome.beats.found)
            return;

        outcome.tempoSource = TempoSource::tracked;
        outcome.context.hasTempo = true;
        outcome.context.bpm = outcome.beats.bpm;

        // A bar line within a few milliseconds of the capture's start is its start: the grid is
        // no finer than that, and a sliver of a bar would add a bar at the end.
        const auto snap = (juce::int64) std::llround (GenerationPipeline::kSameMomentSeconds * outcome.beats.sampleRate);
        outcome.firstBarSample = std::abs (outcome.beats.barLineSample) <= snap ? 0 : outcome.beats.barLineSample;
    }

    /** Where the song ends on the bar grid that starts at `firstBarSample`: the end of the bar
        holding the capture's last sample above the plug-in's audible threshold (a ringing tail
        is still the song). A capture with nothing audible keeps its length, and with it the
        fallback it always had. */
    juce::int64 songEndSample (const juce::File& wavFile, const MusicalContext& context, juce::int64 firstBarSample)
    {
        const auto capture = CaptureFileReader::open (wavFile);

        if (capture.reader == nullptr)
            return -1;

        const auto lastSound = capture.lastFrameAbove (BeatTracker::kAudibleThreshold);
        const auto song = lastSound + 1 - firstBarSample;

        if (lastSound < 0 || song <= 0)
            return capture.lengthInSamples;

        // The grid decides how many bars a length holds, so the end is the longest length it
        // lays in as many bars as the song itself: a bar of a fractional number of samples
        // would otherwise round into a bar more.
        const auto rate = capture.reader->sampleRate;
        const auto bars = BarGrid::lay (context, (double) song / rate, rate);
        auto length = juce::jmax (song, (juce::int64) std::floor ((double) bars.barCount * bars.barSeconds * rate));

        while (length > song && BarGrid::lay (context, (double) length / rate, rate).barCount > bars.barCount)
            --length;

        return juce::jmin (capture.lengthInSamples, firstBarSample + length);
    }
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

juce::String GenerationPipeline::tempoText (const GenerationOutcome& outcome)
{
    const auto bpm = juce::String (outcome.context.bpm, 2) + " BPM";

    switch (outcome.tempoSource)
    {
        case TempoSource::host:
            return bpm + " from the host";

        case TempoSource::tracked:
        {
            // The bar line may lie a few milliseconds after a soft first sound: it is on it.
            const auto beforeSound = (double) (outcome.beats.firstSoundSample - outcome.firstBarSample) / outcome.beats.sampleRate;
            return bpm + " tracked from the capture (the host gave no tempo; confidence "
                   + juce::String (outcome.beats.confidence, 2) + "), bar 1 "
                   + (beforeSound >= 0.005 ? juce::String (beforeSound, 2) + " s before the first sound" : juce::String ("on the first sound"));
        }

        case TempoSource::standard:
            break;
    }

    return bpm + ": the host gave no tempo and the capture has no steady beat (confidence "
           + juce::String (outcome.beats.confidence, 2) + ")";
}

GenerationOutcome GenerationPipeline::analyse (const GenerationRequest& request)
{
    GenerationOutcome outcome;
    outcome.context = musicalContextFor (request.hostContext);
    outcome.controls = request.controls;

    if (! hostGaveTempo (request.hostContext))
        followCaptureBeat (outcome, request.wavFile);

    // The tracker above has heard the whole capture; the analysis hears the song alone, so
    // silence after it (a capture ended by the silence rule, a file that trails off) adds no bars.
    outcome.songEndSample = songEndSample (request.wavFile, outcome.context, outcome.firstBarSample);
    outcome.analysis = DrumAnalysisEngine().analyzeWavFile (request.wavFile, outcome.context, outcome.controls, outcome.firstBarSample, request.sections, request.groove == GrooveMethod::song, outcome.songEndSample);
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
        if (request.groove == GrooveMethod::song)
            DrumPatternEngine::applySongGroove (arrangement, outcome.analysis.rhythm, request.style, outcome.controls);
        arrangement.intelligence = DrumPatternEngine::buildArrangementIntelligence (arrangement);
        outcome.arrangement = std::move (arrangement);
    }
    else
    {
        outcome.arrangement = DrumPatternEngine::generate (outcome.segments, request.style, outcome.controls, outcome.context);
        if (request.groove == GrooveMethod::song)
            DrumPatternEngine::applySongGroove (outcome.arrangement, outcome.analysis.rhythm, request.style, outcome.controls);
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
