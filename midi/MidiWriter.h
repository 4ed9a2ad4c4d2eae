#pragma once

#include "../patterns/DrumPatternModel.h"

#include <cstdint>
#include <vector>

namespace korvane::drums
{
/** Turns a drum arrangement into timed General MIDI drum notes.
    Stateless: every operation takes what it needs and edits or returns notes. */
class MidiWriter
{
public:
    MidiWriter() = delete;

    /** One rendered note, in ticks from the start of the song. */
    struct Note
    {
        int32_t noteNumber = 0;
        int32_t velocity = 0;
        int32_t startTick = 0;
        int32_t endTick = 0;
    };

    static constexpr int kTicksPerQuarterNote = 960;

    /** GM percussion key of a drum voice (blanks trimmed, any case), or -1 for an unknown voice. */
    static int drumToGmNote (const juce::String& drum);

    /** One bar of the arrangement's metre, in ticks (3840 ticks make a whole note). */
    static int ticksPerBar (const DrumArrangement& arrangement);

    /** One sixteenth of a bar in ticks, never below 1. */
    static int ticksPerStep (const DrumArrangement& arrangement);

    /** The whole song in ticks; at least one bar so that a file always has a length. */
    static int songLengthTicks (const DrumArrangement& arrangement);

    /** Every event of every bar as a note, in bar and event order, unfiltered. */
    static std::vector<Note> renderEvents (const DrumArrangement& arrangement);

    /** Silences break sections, keeping only a late snare pickup into the next section. */
    static void removeNotesFromBreakInteriors (std::vector<Note>& notes, const DrumArrangement& arrangement);

    /** Drops invalid notes, sorts, resolves same-key overlaps and marks the song end;
        an empty list becomes a one-bar fallback beat so the file is never empty. */
    static void ensureGmDrumMapping (std::vector<Note>& notes, const DrumArrangement& arrangement);

    /** The notes that go into the MIDI file: rendering, break clean-up (not for drums that
        follow the song) and GM mapping, in that order. */
    static std::vector<Note> renderArrangement (const DrumArrangement& arrangement);
};
} // namespace korvane::drums
