#include "HostBarLine.h"

#include <cmath>

std::optional<HostBarLine> hostBarLineBefore (const KorvaneBeatloomAudioProcessor::HostTransportState& host,
                                              int firstSound,
                                              double sampleRate) noexcept
{
    // Without a metre the bars are 4/4, as the generation counts them.
    const bool metreGiven = host.hasTimeSignature && host.numerator > 0 && host.denominator > 0;

    if (! (host.hasPpqPosition && host.hasTempo) || ! std::isfinite (host.ppqPosition) || ! std::isfinite (host.bpm)
        || host.bpm <= 0.0 || ! (sampleRate > 0.0) || (host.hasTimeSignature && ! metreGiven))
        return std::nullopt;

    const double quartersPerBar = metreGiven ? host.numerator * 4.0 / host.denominator : 4.0;
    const double samplesPerQuarter = sampleRate * 60.0 / host.bpm;
    // A sound a hair before a bar line is on it: hosts place a region on a whole sample and
    // report positions a few samples either way, and the capture must not gain a whole bar.
    const double tolerance = korvane::drums::GenerationPipeline::kSameMomentSeconds * host.bpm / 60.0;
    const double soundPpq = host.ppqPosition + firstSound / samplesPerQuarter;

    double barLine = 0.0;
    int64_t barNumber = 0;
    const bool barStartUsable = host.hasBarStart && std::isfinite (host.barStartPpq)
                                && host.barStartPpq <= host.ppqPosition + tolerance
                                && host.ppqPosition - host.barStartPpq < quartersPerBar + tolerance;

    if (barStartUsable)
    {
        // The host's bar start is the bar the block starts in; the sound may lie in a later one.
        const double barsOn = std::floor ((soundPpq - host.barStartPpq + tolerance) / quartersPerBar);
        barLine = host.barStartPpq + barsOn * quartersPerBar;
        barNumber = host.hasBarCount ? host.barCount + 1 + (int64_t) barsOn
                                     : (int64_t) std::llround (barLine / quartersPerBar) + 1;
    }
    else
    {
        const double barIndex = std::floor ((soundPpq + tolerance) / quartersPerBar);
        barLine = barIndex * quartersPerBar;
        // A host that counts its bars knows better than a count in today's metre.
        const double blockBarIndex = std::floor ((host.ppqPosition + tolerance) / quartersPerBar);
        barNumber = host.hasBarCount ? host.barCount + 1 + (int64_t) (barIndex - blockBarIndex)
                                     : (int64_t) barIndex + 1;
    }

    if (! std::isfinite (barLine) || std::abs (barLine - soundPpq) * samplesPerQuarter > 1.0e9)
        return std::nullopt;

    const auto offset = (int64_t) std::llround ((barLine - host.ppqPosition) * samplesPerQuarter);
    return HostBarLine { offset, barNumber };
}
