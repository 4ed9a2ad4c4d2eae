#include "MidiFileWriter.h"

#include "../analysis/EngineMath.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    // The tempo meta event holds 24 bits; a slower tempo than it can carry is
    // written as the slowest it can, rather than wrapping into a random one.
    constexpr int kMaxMicrosecondsPerQuarterNote = 0xffffff;

    int microsecondsPerQuarterNote (double bpm)
    {
        const int micros = roundHalfAway (60000000.0 / juce::jmax (1.0, bpm));
        return juce::jlimit (1, kMaxMicrosecondsPerQuarterNote, micros);
    }

    // The standard metre event counts 24 MIDI clocks to a metronome click and eight
    // thirty-second notes to a quarter note. JUCE writes 1 and 96, which tell a host that
    // reads them a click 24 times too fast and a quarter note twelve times too long.
    constexpr juce::uint8 kMidiClocksPerClick = 24;
    constexpr juce::uint8 kThirtySecondsPerQuarter = 8;

    // The numerator is one byte in the file. JUCE finds the denominator's
    // power of two by doubling an int, which never ends beyond 2^30.
    juce::MidiMessage timeSignature (const DrumArrangement& arrangement)
    {
        const int numerator = juce::jlimit (1, 255, arrangement.beatsPerBar);
        const int denominator = juce::jmin (arrangement.beatUnit, 1 << 30);
        const auto event = juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
        jassert (event.getRawDataSize() == 7);

        // FF 58 04 nn dd cc bb: the last two bytes are the clocks and the thirty-seconds.
        juce::uint8 bytes[7];
        std::copy_n (event.getRawData(), 7, bytes);
        bytes[5] = kMidiClocksPerClick;
        bytes[6] = kThirtySecondsPerQuarter;
        return juce::MidiMessage (bytes, 7);
    }
} // namespace

juce::MidiMessageSequence MidiFileWriter::buildSequence (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement)
{
    juce::MidiMessageSequence sequence;
    // Equal times keep the order of adding: tempo, then metre, then the notes.
    sequence.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarterNote (arrangement.bpm)), 0.0);
    sequence.addEvent (timeSignature (arrangement), 0.0);

    for (const auto& note : notes)
    {
        const int key = note.noteNumber & 127;
        const auto velocity = (juce::uint8) juce::jlimit (0, 127, note.velocity);
        sequence.addEvent (juce::MidiMessage::noteOn (kDrumChannel, key, velocity), note.startTick);
        sequence.addEvent (juce::MidiMessage::noteOff (kDrumChannel, key, (juce::uint8) 0), note.endTick);
    }

    sequence.updateMatchedPairs();
    return sequence;
}

juce::MidiFile MidiFileWriter::buildMidiFile (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement)
{
    juce::MidiFile file;
    file.setTicksPerQuarterNote (MidiWriter::kTicksPerQuarterNote);
    file.addTrack (buildSequence (notes, arrangement));
    return file;
}

bool MidiFileWriter::writeMidiFile (const std::vector<MidiWriter::Note>& notes, const DrumArrangement& arrangement, const juce::File& target)
{
    const auto file = buildMidiFile (notes, arrangement);

    // A file output stream appends to what is there, so a file that cannot be
    // removed would end up holding the old bytes with the new ones behind them.
    if (target.exists() && ! target.deleteFile())
        return false;

    auto stream = target.createOutputStream();
    if (stream == nullptr)
        return false;

    // writeTo cannot see a failure of the last buffered bytes; the stream's status after the flush can.
    bool written = file.writeTo (*stream, 1);
    stream->flush();
    written = written && stream->getStatus().wasOk();
    return written;
}

bool MidiFileWriter::writeArrangement (const DrumArrangement& arrangement, const juce::File& target)
{
    return writeMidiFile (MidiWriter::renderArrangement (arrangement), arrangement, target);
}
} // namespace korvane::drums
