#pragma once

#include "PluginProcessor.h"

#include <optional>

/** Where on the host's timeline a capture begins when it starts on the host's bar line. */
struct HostBarLine
{
    /** From the block's first sample to the bar line: negative when the bar line lies before the block. */
    int64_t offsetSamples = 0;
    /** The bar's number as the host shows it, bar 1 at the start of its timeline. */
    int64_t barNumber = 0;
};

/** The host's bar line at or before sample `firstSound` of a block the host reports `host`
    for (or just after it, within GenerationPipeline::kSameMomentSeconds), or nothing when the host does not
    tell enough (position and tempo) to place it; without a metre the bars are 4/4.
    The bar start the host reports is used where it gives one; otherwise bars are counted from
    the start of its timeline in the current metre. */
std::optional<HostBarLine> hostBarLineBefore (const KorvaneBeatloomAudioProcessor::HostTransportState& host,
                                              int firstSound,
                                              double sampleRate) noexcept;
