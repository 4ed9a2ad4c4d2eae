#pragma once

#include "../analysis/EngineMath.h"
#include "DrumPatternModel.h"

#include <vector>

// The last two stages of a generated bar: the final pass that thins and scales it by the
// controls, and the humanisation that makes it breathe. Private to the pattern engine.
namespace korvane::drums::detail
{
/** velocity × scale, rounded half away from zero and held inside low..high. */
inline int scaledVelocity (int velocity, float scale, int low = 20, int high = 115)
{
    const float scaled = (float) velocity * scale;
    return juce::jlimit (low, high, roundHalfAway (scaled));
}

/** Drops the placeholders, the percussion the feel does not keep and what a very tight or
    very spacious setting removes, then scales every velocity by the feel's accent depth. */
std::vector<PatternEvent> applyFinalPass (const std::vector<PatternEvent>& events,
                                          const juce::String& section,
                                          const DrumFeelProfile& profile,
                                          const EngineControls& controls);

/** Moves every event by a hashed fraction of a step and pulls its velocity into its band
    (ghost, normal or accent), with the four-bar accent of the absolute bar number. The hashes
    start from humanizeCode, the bar's variation code with the text "humanize". */
void humanise (std::vector<PatternEvent>& events, const juce::String& humanizeCode, int bar, const DrumFeelProfile& profile);
} // namespace korvane::drums::detail
