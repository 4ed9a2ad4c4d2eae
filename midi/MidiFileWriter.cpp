#include "MidiFileWriter.h"

#include "../analysis/EngineMath.h"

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

    // The numerator is one byte in the file. JUCE finds the denominator's
    // power of two by doubling an int, which never ends beyond 2^30.
    juce::MidiMessage timeSignature (const DrumArrangement& arrangement)
    {
        const int numerator = juce::jlimit (1, 255, arrangement.beatsPerBar);
        const int denominator = juce::jmin (arrangement.beatUnit, 1 << 30);
        return juce::MidiMessage::timeSignatureMetaEvent (numerator, denominator);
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
