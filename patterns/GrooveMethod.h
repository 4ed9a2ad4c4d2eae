#pragma once

#include <juce_core/juce_core.h>

namespace korvane::drums
{
/** Where a section's kick, snare and hats come from. */
enum class GrooveMethod : int
{
    /** The feel's own patterns for each section label. */
    text = 0,
    /** What the song itself plays in the section: its low end, backbeat and subdivision. */
    song = 1
};

/** The command line's, the state's and the JSON's word for a groove method. */
inline juce::String grooveMethodText (GrooveMethod method)
{
    return method == GrooveMethod::song ? "song" : "text";
}
} // namespace korvane::drums
