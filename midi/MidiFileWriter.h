#pragma once

#include "MidiWriter.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace korvane::drums
{
/** Writes rendered drum notes as a Standard MIDI File: format 1, one track,
    960 ticks per quarter note, tempo and metre at tick 0, drums on channel 10. */
class MidiFileWriter
{
public:
    MidiFileWriter() = delete;

    static constexpr int kDrumChannel = 10;

    /** Tempo, then time signature, then every note's on and off, paired. */
    static juce::MidiMessageSequence buildSequence (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement);

    /** The sequence as the only track of a file at 960 ticks per quarter note. */
    static juce::MidiFile buildMidiFile (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement);

    /** Replaces target with the notes as a MIDI file; true only when every byte reached the disk. */
    static bool writeMidiFile (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement, const juce::File& target);

    /** Renders the arrangement (MidiWriter::renderArrangement) and writes it to target. */
    static bool writeArrangement (const DrumArrangement& arrangement, const juce::File& target);
};
} // namespace korvane::drums
