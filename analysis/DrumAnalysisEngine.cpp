/*
 * Runs the whole analysis of one capture file: open it, trim it to the requested range, lay a bar
 * grid from the musical context, measure the bars, then find sections and, on request, rhythm. One
 * result object is filled along the way, and each stage that cannot go on returns it early with a
 * fallback structure and a summary giving the reason. The measuring pass also feeds the sketch
 * that phrase detection and rhythm use, so both must come after it.
 */
#include "DrumAnalysisEngine.h"
#include "BarFeatures.h"
#include "BarGrid.h"
#include "CaptureFileReader.h"
#include "EnergyCurve.h"
#include "OffsetReader.h"
#include "SectionDetection.h"
#include "sections/BarSpectra.h"
#include "sections/ListeningReader.h"
#include "sections/PhraseSections.h"

#include <algorithm>
#include <numeric>
#include <optional>

namespace korvane::drums
{
namespace
{
    // Used where no duration is known, so no grid can supply a bar count.
    constexpr int32_t kUnreadableBarCount = 24;

    // Replaces the bar count, segments and summary together so they agree; warning, confidence
    // flag and bar metrics are left to the caller.
    void useFallbackStructure (AnalysisResult& result, int32_t barCount, const char* summary)
    {
        result.barCount = barCount;
        result.segments = DrumAnalysisEngine::createFallbackSegments (barCount);
        result.fallbackStructure = true;
        result.summary = summary;
    }

    std::vector<BarAudioMetrics> metricsFor (const BarFeatures& f, const BarGrid& grid, bool fallbackStructure, bool lowConfidence)
    {
        // The per-bar sample counts are capped at the same limit, so a full bar still reaches a
        // coverage of 1.
        const auto barSamples = (int32_t) std::min<juce::int64> (grid.barSamples, INT32_MAX);
        return DrumAnalysisEngine::buildBarAudioMetrics (f.rms, f.lowRms, f.flux, f.lowFlux, f.brightness, f.sampleCounts, barSamples, fallbackStructure, lowConfidence);
    }

    juce::String completionSummary (const AnalysisResult& result, float maxRms, double peakLevel, float noiseFloor)
    {
        juce::String line;
        line << "Local analysis complete: " << result.barCount << " bars, "
             << (int) result.segments.size() << " segments, peak RMS " << juce::String ((double) maxRms, 5)
             << ", peak level " << juce::String (peakLevel, 3)
             << ", noise floor " << juce::String ((double) noiseFloor, 5);

        // Every warning ends with its own full stop.
        if (result.warning.isNotEmpty())
            line << ", warning: " << result.warning;
        else
            line << ".";
        return line;
    }
} // namespace

AnalysisResult DrumAnalysisEngine::analyzeWavFile (juce::File file, MusicalContext context, EngineControls controls) const
{
    return analyzeWavFile (file, context, controls, 0);
}

AnalysisResult DrumAnalysisEngine::analyzeWavFile (juce::File file, MusicalContext context, EngineControls controls, juce::int64 firstBarSample, SectionMethod sections, bool hearRhythm, juce::int64 endSample) const
{
    AnalysisResult result;
    // Set before the first return, so fallback results carry the method too.
    result.sectionMethod = sections;

    if (! file.existsAsFile())
    {
        useFallbackStructure (result, kUnreadableBarCount, "Local analysis fallback: WAV file missing.");
        return result;
    }

    auto capture = CaptureFileReader::open (file);
    if (capture.reader == nullptr)
    {
        useFallbackStructure (result, kUnreadableBarCount, "Local analysis fallback: WAV reader failed.");
        return result;
    }

    // Trimming comes before the offset, so endSample counts from the start of the file; a negative
    // value keeps the full length.
    if (endSample >= 0)
        capture.lengthInSamples = juce::jmin (capture.lengthInSamples, endSample);

    std::unique_ptr<juce::AudioFormatReader> fromBarLine;

    if (firstBarSample != 0)
    {
        // The offset reader is built on capture.reader, so capture has to stay alive as long as it
        // is used.
        fromBarLine = std::make_unique<OffsetReader> (*capture.reader, firstBarSample, capture.lengthInSamples);
        capture.lengthInSamples = fromBarLine->lengthInSamples;
    }

    auto& reader = fromBarLine != nullptr ? *fromBarLine : *capture.reader;

    const double sampleRate = reader.sampleRate;
    result.durationSeconds = (double) capture.lengthInSamples / sampleRate;

    const auto grid = BarGrid::lay (context, result.durationSeconds, sampleRate);
    result.barCount = grid.barCount;

    // At 128 BPM in 4/4 a bar lasts 1.875 s, so a 9 s capture has 5 started bars but falls short
    // of the 9.375 s needed. This return leaves the bar metrics unfilled.
    if (grid.tooShortForSections())
    {
        useFallbackStructure (result, grid.barCount, "Local analysis fallback: capture too short for section detection, using duration-based structure.");
        return result;
    }

    // The phrase and rhythm analyses hear the capture in the same pass that measures the bars.
    std::optional<SignalSketch> sketch;
    std::optional<ListeningReader> listening;

    if (sections == SectionMethod::phrase || hearRhythm)
    {
        sketch.emplace (reader.sampleRate, capture.lengthInSamples);
        // Reads do not arrive in file order: measuring alternates between two neighbouring bars
        // block by block, and reads a bar again when its pair failed.
        listening.emplace (reader, *sketch);
    }

    const auto features = BarFeatures::measure (listening ? *listening : reader, capture.lengthInSamples, grid);

    const float maxRms = features.rms.empty() ? 0.0f : *std::max_element (features.rms.begin(), features.rms.end());
    const double meanRms = features.rms.empty() ? 0.0 : std::accumulate (features.rms.begin(), features.rms.end(), 0.0) / (double) features.rms.size();

    // Bars that could not be read count as zeros, so a capture with no readable audio ends here as
    // well. The mean catches a lone blip: one bar at 5e-5 among 100 silent ones passes the peak
    // test but averages 5e-7.
    if (features.rms.empty() || maxRms < 3e-6f || meanRms < 1e-6)
    {
        useFallbackStructure (result, grid.barCount, "Local analysis fallback: capture energy too low, using duration-based structure.");
        result.lowConfidence = true;
        result.barMetrics = metricsFor (features, grid, true, true);
        result.warning = "Capture energy is extremely low.";
        return result;
    }

    const auto curve = EnergyCurve::fromBarRms (features.rms, features.peakLevel);
    result.warning = curve.warning;
    // Must be settled before the metrics below, which lower each bar's confidence by it.
    result.lowConfidence = curve.warning.isNotEmpty();

    if (sections == SectionMethod::phrase)
        result.segments = PhraseSections::detect (BarSpectra::measure (*sketch, grid.barSamples, grid.barCount), features, curve.energy, controls);
    else
        result.segments = SectionDetection::detectSections (curve.energy, controls);
    result.barMetrics = metricsFor (features, grid, result.fallbackStructure, result.lowConfidence);

    // The bar length is passed unrounded: 128 BPM at 44.1 kHz gives 82687.5 samples, and the
    // grid's rounded 82688 would drift 50 samples in 100 bars. Running before the empty check
    // keeps the rhythm in that fallback result.
    if (hearRhythm)
        result.rhythm = SongRhythm::measure (*sketch, grid.barSeconds * sampleRate, grid.barCount,
                                            context.hasTimeSignature && context.numerator >= 1 ? context.numerator : 4,
                                            context.hasTimeSignature && context.denominator >= 1 ? context.denominator : 4);

    if (result.segments.empty())
    {
        useFallbackStructure (result, grid.barCount, "Local analysis fallback: no reliable segments produced.");
        // Measured again because the structure is now a fallback, which takes 0.14 off the
        // confidence sum.
        result.barMetrics = metricsFor (features, grid, true, result.lowConfidence);
        return result;
    }

    // Comes last because it reads the final bar count, segments and warning from the result.
    result.summary = completionSummary (result, maxRms, features.peakLevel, curve.noiseFloor);
    return result;
}
} // namespace korvane::drums
