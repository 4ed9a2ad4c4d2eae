#include "BarGrid.h"
#include "EngineMath.h"

#include <cmath>

namespace korvane::drums
{
namespace
{
    constexpr double kDefaultBeatSeconds = 0.46875; // one beat at 128 BPM
    constexpr double kDefaultBarSeconds = kDefaultBeatSeconds * 4.0;

    // More bars than this is no musical grid (18 ms bars over a full capture);
    // the per-bar series and everything built on them would only waste memory.
    constexpr double kMaxBarCount = 16384.0;

    int frameSizeFor (double sampleRate)
    {
        return juce::jlimit (128, 2048, roundHalfAway (0.012 * sampleRate));
    }
} // namespace

double BarGrid::barSecondsFor (const MusicalContext& context)
{
    const double beatSeconds = context.hasTempo && context.bpm > 0.0 ? 60.0 / context.bpm : kDefaultBeatSeconds;
    const double beatsPerBar = context.hasTimeSignature && context.numerator >= 1 ? (double) context.numerator : 4.0;
    const double beatScale = context.hasTimeSignature && context.denominator >= 1 ? 4.0 / (double) context.denominator : 1.0;
    return beatSeconds * beatsPerBar * beatScale;
}

bool BarGrid::tooShortForSections() const
{
    return rawBarCount <= 4.0 || durationSeconds < 5.0 * barSeconds;
}

BarGrid BarGrid::lay (const MusicalContext& context, double durationSeconds, double sampleRate)
{
    BarGrid grid;
    grid.frameSize = frameSizeFor (sampleRate);
    grid.lowPassCoefficient = std::exp (-2.0 * juce::MathConstants<double>::pi * 180.0 / sampleRate);

    // A tempo or metre so extreme that a bar holds less than one measuring
    // frame, or the song splits into an absurd number of bars, cannot be
    // measured: such a context is read as no context at all.
    double barSeconds = barSecondsFor (context);
    const bool measurable = std::isfinite (barSeconds) && barSeconds > 0.0
                            && roundHalfAway64 (barSeconds * sampleRate) >= grid.frameSize
                            && std::ceil (durationSeconds / barSeconds) <= kMaxBarCount;
    if (! measurable)
        barSeconds = kDefaultBarSeconds;

    grid.durationSeconds = durationSeconds;
    grid.barSeconds = barSeconds;
    grid.rawBarCount = std::ceil (durationSeconds / barSeconds);
    grid.barCount = (int32_t) juce::jlimit (1.0, kMaxBarCount, grid.rawBarCount);
    grid.barSamples = roundHalfAway64 (barSeconds * sampleRate);
    return grid;
}
} // namespace korvane::drums
