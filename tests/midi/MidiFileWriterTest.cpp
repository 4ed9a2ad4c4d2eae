/*
 * Checks the MIDI file writer by reading its output back with a separate small parser and
 * comparing the result with the notes and arrangement that went in. Arrangements are built by hand
 * or generated, rendered to notes, written to a temporary file or to memory, and parsed into raw
 * track chunks and decoded events. The parser throws on a structural fault, which fails the
 * running test, so the tests themselves look only at content: tempo, metre, note pairing and exact
 * bytes. The last test repeats the comparison through an external Python script.
 */
#include "midi/MidiFileWriter.h"
#include "MidiTestSupport.h"
#include "patterns/DrumPatternEngine.h"

#include <gtest/gtest.h>

#include <deque>
#include <map>
#include <stdexcept>

using korvane::drums::DrumArrangement;
using korvane::drums::DrumPatternEngine;
using korvane::drums::GeneratedBar;
using korvane::drums::MidiFileWriter;
using korvane::drums::MidiWriter;
using korvane::drums::SongSegment;
using Note = MidiWriter::Note;
using Bytes = std::vector<uint8_t>;

namespace
{
using korvane::drums::miditest::arrangementOf;
//==============================================================================
// A Standard MIDI File reader written from the file format alone, so that the
// bytes are checked by something that shares no code with the writer.
struct SmfEvent
{
    // Absolute position: the running sum of the delta times read so far in the track.
    int64_t tick = 0;
    // The status in force, filled in even where the file leaves it out under running status.
    uint8_t status = 0;
    Bytes data; // for meta events: the type byte, then the payload
};

// Each track is kept twice under the same index: trackChunks has the undecoded bytes for exact
// comparison, tracks the decoded events. The header fields start at values that a valid file of
// this kind would not leave in place.
struct SmfFile
{
    int format = -1;
    int trackCount = 0;
    int division = 0;
    std::vector<Bytes> trackChunks;
    std::vector<std::vector<SmfEvent>> tracks;
};

// Walks the bytes once from front to back with a single cursor, pos, which every helper advances.
// Nothing rewinds it, so read() works once per reader.
class SmfReader
{
public:
    explicit SmfReader (const Bytes& bytes) : bytes (bytes) {}

    SmfFile read()
    {
        SmfFile file;
        expectTag ("MThd");
        // The header body is three 16-bit numbers, hence six bytes.
        if (be (4) != 6)
            fail ("header length is not 6");
        file.format = (int) be (2);
        file.trackCount = (int) be (2);
        file.division = (int) be (2);

        for (int t = 0; t < file.trackCount; ++t)
        {
            expectTag ("MTrk");
            const auto length = (size_t) be (4);
            const auto end = pos + length;
            // Checked before the copy below, which would otherwise build iterators past the end of
            // the vector.
            if (end > bytes.size())
                fail ("track chunk runs past the file");
            // The raw copy does not move pos; readTrack then decodes the same bytes and leaves pos
            // at end, where the next chunk starts.
            file.trackChunks.emplace_back (bytes.begin() + (long) pos, bytes.begin() + (long) end);
            file.tracks.push_back (readTrack (end));
        }
        if (pos != bytes.size())
            fail ("bytes after the last chunk");
        return file;
    }

private:
    // The position reported is that of the cursor, which already stands after the last byte
    // consumed.
    [[noreturn]] void fail (const std::string& why) const { throw std::runtime_error (why + " at byte " + std::to_string (pos)); }

    uint8_t next()
    {
        if (pos >= bytes.size())
            fail ("unexpected end of file");
        return bytes[pos++];
    }

    // Reads a big-endian number of up to four bytes. For example 0x03 0xc0 gives (3 << 8) | 0xc0 =
    // 960.
    uint32_t be (int count)
    {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i)
            value = (value << 8) | next();
        return value;
    }

    // Each byte gives seven bits, high group first, and a set top bit means another byte follows.
    // 0x81 0x70 gives (1 << 7) | 0x70 = 240.
    uint32_t variableLength()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto b = next();
            value = (value << 7) | (b & 0x7f);
            if ((b & 0x80) == 0)
                return value;
        }
        fail ("variable-length number longer than four bytes");
    }

    // Consumes the tag as it compares, so on success the cursor stands on the chunk length.
    void expectTag (const char* tag)
    {
        for (int i = 0; i < 4; ++i)
            if (next() != (uint8_t) tag[i])
                fail (std::string ("missing ") + tag);
    }

    // Goes through next() byte by byte, so a length larger than the rest of the file ends in a
    // failure.
    Bytes take (size_t count)
    {
        Bytes out;
        for (size_t i = 0; i < count; ++i)
            out.push_back (next());
        return out;
    }

    // Decodes events until the cursor reaches end. The end-of-track event must be present and must
    // be the last one, and the final event must finish exactly on the chunk boundary.
    std::vector<SmfEvent> readTrack (size_t end)
    {
        std::vector<SmfEvent> events;
        int64_t tick = 0;
        uint8_t runningStatus = 0;
        bool ended = false;

        while (pos < end)
        {
            if (ended)
                fail ("events after end of track");

            SmfEvent event;
            tick += variableLength();
            event.tick = tick;

            // The top bit separates status bytes from data bytes. The byte is only peeked at,
            // because under running status it is the event's first data byte and must stay for
            // take().
            if ((bytes[pos] & 0x80) != 0)
                event.status = next();
            else if (runningStatus != 0)
                event.status = runningStatus; // running status: the data starts at once
            else
                fail ("data byte without a status");

            if (event.status == 0xff)
            {
                event.data.push_back (next());
                const auto payload = take (variableLength());
                event.data.insert (event.data.end(), payload.begin(), payload.end());
                // True only for type 0x2f with an empty payload, since data would otherwise hold
                // more than the type byte.
                ended = event.data == Bytes { 0x2f };
            }
            else if (event.status == 0xf0 || event.status == 0xf7)
            {
                event.data = take (variableLength());
            }
            else
            {
                runningStatus = event.status;
                const auto kind = event.status & 0xf0;
                // Program change (0xc0) and channel pressure (0xd0) carry one data byte, the other
                // channel messages two.
                event.data = take (kind == 0xc0 || kind == 0xd0 ? 1 : 2);
                // A set top bit here means that a data byte is absent and the start of something
                // else was taken in its place.
                for (auto b : event.data)
                    if (b & 0x80)
                        fail ("status byte inside channel data");
            }
            events.push_back (event);
        }
        // next() stops only at the end of the file, so an event can run into the following chunk;
        // this catches it.
        if (pos != end)
            fail ("event runs past its track chunk");
        if (! ended)
            fail ("track without end-of-track event");
        return events;
    }

    // A reference, not a copy: the vector must outlive the reader. The calls below pass a
    // temporary, which lives until the end of the full expression and so covers read().
    const Bytes& bytes;
    size_t pos = 0;
};

//==============================================================================
Bytes readBytes (const juce::File& file)
{
    // A failed load is recorded as a test failure but does not stop here; the caller still gets
    // whatever the block holds.
    juce::MemoryBlock block;
    EXPECT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
    return Bytes (static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize());
}

// A song with stacked hits on the same ticks, a break and a pickup, as generation makes them.
DrumArrangement grooveArrangement (double bpm, int beatsPerBar, int beatUnit)
{
    // Six bars, which the segments below tile without gaps at 0, 3, 5 and 6.
    auto arrangement = arrangementOf (6, beatsPerBar, beatUnit, bpm);
    arrangement.segments = { { "verse", 0, 3, 0.5f, 0 }, { "break", 3, 5, 0.2f, 1 }, { "drop", 5, 6, 0.9f, 2 } };
    for (auto& bar : arrangement.bars)
        for (int step = 0; step < 16; step += 2)
        {
            // The last number climbs from 60 at step 0 to 74 at step 14, so the hats of a bar can
            // be told apart after the round trip.
            bar.events.push_back ({ "closed_hat", (float) step, 1, 60 + step });
            // Kicks fall on steps 0 and 8, exactly where a hat already sits.
            if (step % 8 == 0)
                bar.events.push_back ({ "kick", (float) step, 1, 100 });
            // Snares fall a tenth of a step after the hats on 4 and 12, so close neighbours are
            // covered as well as equal positions.
            if (step % 8 == 4)
                bar.events.push_back ({ "snare", (float) step + 0.1f, 1, 96 });
        }
    // Step 13 lies between the even steps of the hats. The snare below sits at step 15 of bar 4,
    // right before the drop, and the crash joins the hat and kick that open bar 5.
    arrangement.bars[2].events.push_back ({ "tom_1", 13.0f, 2, 88 });
    arrangement.bars[4].events.push_back ({ "snare", 15.0f, 1, 70 });
    arrangement.bars[5].events.push_back ({ "crash", 0.0f, 3, 102 });
    return arrangement;
}

// The temporary file is deleted on return; the result owns copies of all it needs. A failed write
// is recorded, and reading still goes ahead.
SmfFile writeAndRead (const std::vector<Note>& notes, const DrumArrangement& arrangement)
{
    juce::TemporaryFile temp (".mid");
    EXPECT_TRUE (MidiFileWriter::writeMidiFile (notes, arrangement, temp.getFile()));
    return SmfReader (readBytes (temp.getFile())).read();
}

/** The first way the notes of a file's first track go wrong, or nothing when every note-on has
    exactly one note-off and no key is struck again while it still sounds. */
std::string firstNoteFault (const SmfFile& file)
{
    // Holds only keys that are down at the current event. Because events are taken in file order,
    // a note-off at the same tick as the next note-on of its key must come first.
    std::map<int, int64_t> sounding; // key -> tick of its note-on

    for (const auto& event : file.tracks.at (0))
    {
        // Masking off the low four bits drops the channel, so notes on different channels would
        // share one key here.
        const auto kind = event.status & 0xf0;
        if (kind != 0x90 && kind != 0x80)
            continue;

        const int key = event.data.at (0);
        const auto at = " (key " + std::to_string (key) + ", tick " + std::to_string (event.tick) + ")";

        // A note-on with velocity 0 means note-off in MIDI, so it falls through to the erase
        // branch.
        if (kind == 0x90 && event.data.at (1) > 0)
        {
            // emplace refuses a key that is already present, which is precisely the case of a
            // second strike.
            if (! sounding.emplace (key, event.tick).second)
                return "note-on while the key still sounds" + at;
        }
        else if (sounding.erase (key) == 0)
        {
            return "note-off without a note-on" + at;
        }
    }

    if (! sounding.empty())
        return "note-on without a note-off (key " + std::to_string (sounding.begin()->first) + ")";

    return {};
}

// Keeps file order, which the tests rely on for tempo first and time signature second. An
// end-of-track event at tick 0 would be included too, so callers ask for a minimum count.
std::vector<SmfEvent> metaEventsAtTickZero (const SmfFile& file)
{
    std::vector<SmfEvent> metas;
    for (const auto& event : file.tracks.at (0))
        if (event.tick == 0 && event.status == 0xff)
            metas.push_back (event);
    return metas;
}
} // namespace

//==============================================================================
TEST (MidiFileWriter, WritesOneFormatOneTrackAt960Ticks)
{
    const auto arrangement = grooveArrangement (120.0, 4, 4);
    const auto file = writeAndRead (MidiWriter::renderArrangement (arrangement), arrangement);

    EXPECT_EQ (file.format, 1);
    EXPECT_EQ (file.trackCount, 1);
    EXPECT_EQ (file.division, 960);
    ASSERT_EQ (file.tracks.size(), 1u);
    // In this reader's form an end-of-track event is its type byte alone.
    EXPECT_EQ (file.tracks[0].back().data, Bytes { 0x2f });
}

TEST (MidiFileWriter, TempoComesFirstInMicrosecondsPerQuarterNote)
{
    // The expected value is 60,000,000 / BPM: 128 gives 468,750 and 140 gives 428,571.4, held as
    // 428,571. At 2 BPM the result of 30,000,000 exceeds the 24-bit limit of 16,777,215.
    const std::pair<double, uint32_t> cases[] = {
        { 120.0, 500000 },
        { 128.0, 468750 },
        { 140.0, 428571 },
        { 90.5, 662983 },
        { 1.0e9, 1 }, // never zero
        { 0.0, 0xffffff }, // below one BPM counts as one, held at the largest tempo the event can carry
        { 2.0, 0xffffff },
    };
    for (auto [bpm, micros] : cases)
    {
        const auto metas = metaEventsAtTickZero (writeAndRead ({}, arrangementOf (1, 4, 4, bpm)));
        ASSERT_GE (metas.size(), 1u);
        // The tempo is three bytes, high byte first: 500,000 is 0x07a120, so 07 a1 20 follow the
        // type byte 0x51.
        const Bytes expected { 0x51, (uint8_t) (micros >> 16), (uint8_t) (micros >> 8), (uint8_t) micros };
        EXPECT_EQ (metas[0].data, expected) << bpm << " BPM";
    }
}

TEST (MidiFileWriter, TimeSignatureFollowsWithThePowerOfTwoAtOrAboveTheBeatUnitAndStandardClocks)
{
    struct Case
    {
        int beatsPerBar, beatUnit;
        uint8_t numerator, exponent;
    };
    // The file stores the beat unit as a power of two. 8 is 2^3, so the exponent is 3; 5 is no
    // power of two and goes up to 8, also 3; 0 is treated like 1, exponent 0. Zero beats per bar
    // become 1.
    const Case cases[] = {
        { 4, 4, 4, 2 },
        { 6, 8, 6, 3 },
        { 5, 5, 5, 3 },
        { 7, 16, 7, 4 },
        { 3, 1, 3, 0 },
        { 3, 0, 3, 0 },
        { 0, 4, 1, 2 },
        { 300, 4, 255, 2 }, // the numerator is one byte: held rather than wrapped
    };
    for (const auto& c : cases)
    {
        const auto metas = metaEventsAtTickZero (writeAndRead ({}, arrangementOf (1, c.beatsPerBar, c.beatUnit)));
        ASSERT_GE (metas.size(), 2u);
        EXPECT_EQ (metas[0].data[0], 0x51);
        // Must stop the test on a mismatch, because the lines below index into the payload.
        ASSERT_EQ (metas[1].data.size(), 5u); // type and four payload bytes
        EXPECT_EQ (metas[1].data[0], 0x58);
        EXPECT_EQ (metas[1].data[1], c.numerator) << c.beatsPerBar << "/" << c.beatUnit;
        EXPECT_EQ (metas[1].data[2], c.exponent) << c.beatsPerBar << "/" << c.beatUnit;
        // Any metre: a click is 24 MIDI clocks, a quarter note eight thirty-seconds.
        EXPECT_EQ (metas[1].data[3], 24) << c.beatsPerBar << "/" << c.beatUnit;
        EXPECT_EQ (metas[1].data[4], 8) << c.beatsPerBar << "/" << c.beatUnit;
    }
}

TEST (MidiFileWriter, OneNoteBecomesANoteOnAndOffOnChannelTen)
{
    // A note is key, velocity, start tick and end tick.
    const auto file = writeAndRead ({ { 38, 115, 0, 240 } }, arrangementOf (1));

    // Every event starts with its delta time. The low digit 9 in 0x99 and 0x89 is channel ten,
    // since channels count from 0, and 240 ticks take two bytes, 0x81 0x70.
    const Bytes expected {
        0x00, 0xff, 0x51, 0x03, 0x07, 0xa1, 0x20, // tempo 500000
        0x00,
        0xff,
        0x58,
        0x04,
        0x04,
        0x02,
        0x18,
        0x08, // 4/4, 24 clocks a click, 8 thirty-seconds a quarter
        0x00,
        0x99,
        0x26,
        0x73, // note-on, key 38, velocity 115
        0x81,
        0x70,
        0x89,
        0x26,
        0x00, // 240 ticks later, note-off
        0x00,
        0xff,
        0x2f,
        0x00, // end of track
    };
    ASSERT_EQ (file.trackChunks.size(), 1u);
    // Compares the raw chunk, because decoded events would no longer show how statuses and lengths
    // were encoded.
    EXPECT_EQ (file.trackChunks[0], expected);
}

TEST (MidiFileWriter, EveryRenderedNoteIsOnePairedOnAndOffOnChannelTen)
{
    for (auto [beats, unit] : { std::pair { 4, 4 }, std::pair { 6, 8 } })
    {
        const auto arrangement = grooveArrangement (128.0, beats, unit);
        const auto notes = MidiWriter::renderArrangement (arrangement);
        const auto file = writeAndRead (notes, arrangement);

        // A queue per key, so that if notes of one key overlapped, each note-off would close the
        // oldest one still open.
        std::map<int, std::deque<std::pair<int64_t, int>>> sounding; // key -> (start, velocity)
        std::vector<Note> read;
        int channelEvents = 0;
        for (const auto& event : file.tracks.at (0))
        {
            if (event.status == 0xff)
            {
                EXPECT_TRUE (event.tick == 0 || event.data == Bytes { 0x2f }) << "meta event inside the song";
                continue;
            }
            ++channelEvents;
            const int key = event.data.at (0);
            const int velocity = event.data.at (1);
            if (event.status == 0x99)
            {
                // Velocity 0 would make this a note-off to any MIDI reader.
                EXPECT_GT (velocity, 0);
                sounding[key].push_back ({ event.tick, velocity });
            }
            else if (event.status == 0x89)
            {
                EXPECT_EQ (velocity, 0);
                ASSERT_FALSE (sounding[key].empty()) << "note-off without a note-on, key " << key << " at " << event.tick;
                const auto [start, onVelocity] = sounding[key].front();
                sounding[key].pop_front();
                // Rebuilds the note from both events: velocity and start from the note-on, end
                // from the note-off.
                read.push_back ({ key, onVelocity, (int32_t) start, (int32_t) event.tick });
            }
            else
            {
                ADD_FAILURE() << "unexpected status " << (int) event.status;
            }
        }
        // A start left in any queue never met its note-off.
        for (const auto& [key, starts] : sounding)
            EXPECT_TRUE (starts.empty()) << "note-on without a note-off, key " << key;

        EXPECT_EQ (channelEvents, (int) notes.size() * 2);
        // Start tick leads the tuple. Both lists are sorted before comparing, so the order of
        // simultaneous notes does not matter, while a lost or doubled note still shows.
        const auto asTuple = [] (const Note& n)
        { return std::tuple { n.startTick, n.noteNumber, n.velocity, n.endTick }; };
        std::vector<std::tuple<int, int, int, int>> written, expected;
        for (const auto& n : read)
            written.push_back (asTuple (n));
        for (const auto& n : notes)
            expected.push_back (asTuple (n));
        std::sort (written.begin(), written.end());
        std::sort (expected.begin(), expected.end());
        EXPECT_EQ (written, expected) << beats << "/" << unit;
    }
}

TEST (MidiFileWriter, TheSequenceHoldsEveryNoteOnPairedWithItsNoteOff)
{
    const auto arrangement = grooveArrangement (120.0, 4, 4);
    const auto notes = MidiWriter::renderArrangement (arrangement);
    const auto sequence = MidiFileWriter::buildSequence (notes, arrangement);

    // Tempo and time signature, then two events per note: 10 notes would make 22 events. Stopping
    // here protects the fixed indices below.
    ASSERT_EQ (sequence.getNumEvents(), 2 + 2 * (int) notes.size());
    EXPECT_TRUE (sequence.getEventPointer (0)->message.isTempoMetaEvent());
    EXPECT_TRUE (sequence.getEventPointer (1)->message.isTimeSignatureMetaEvent());

    int paired = 0;
    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& on = sequence.getEventPointer (i)->message;
        if (! on.isNoteOn())
            continue;
        // JUCE returns -1 when a note-on has no linked note-off, so requiring an index above i
        // catches both a missing and a misplaced partner.
        const int off = sequence.getIndexOfMatchingKeyUp (i);
        ASSERT_GT (off, i) << "note-on at " << on.getTimeStamp();
        EXPECT_EQ (sequence.getEventPointer (off)->message.getNoteNumber(), on.getNoteNumber());
        ++paired;
    }
    EXPECT_EQ (paired, (int) notes.size());
}

TEST (MidiFileWriter, EveryGeneratedSongEndsEachNoteOnceAndNeverStrikesASoundingKey)
{
    // Songs as generation makes them: one section of every label and of 1 to 16 bars, in every
    // feel, at three control settings, in two metres. Short songs are where the last notes and
    // the song-end marker meet.
    const char* labels[] = { "intro", "verse", "build", "drop", "break", "outro" };
    const std::pair<int, int> metres[] = { { 4, 4 }, { 6, 8 } };

    // Every feel goes through 6 labels x 16 lengths x 3 control settings x 2 metres = 576 songs.
    for (const auto& feel : korvane::drums::kFeelProfiles)
        for (const auto* label : labels)
            for (int bars = 1; bars <= 16; ++bars)
                for (const float control : { 0.0f, 5.0f, 10.0f })
                    for (const auto& [beats, unit] : metres)
                    {
                        const auto arrangement = DrumPatternEngine::generate ({ { label, 0, bars, 0.6f, 0 } },
                                                                              feel.style,
                                                                              { control, control, control, control, control, control },
                                                                              { true, 124.0, true, beats, unit });
                        juce::MemoryOutputStream bytes;
                        // Written to memory rather than to disk, with 1 as the file format.
                        ASSERT_TRUE (MidiFileWriter::buildMidiFile (MidiWriter::renderArrangement (arrangement), arrangement).writeTo (bytes, 1));
                        // The pointer belongs to the stream, which must stay alive and unchanged
                        // until the bytes are copied below.
                        const auto* data = static_cast<const uint8_t*> (bytes.getData());
                        const auto fault = firstNoteFault (SmfReader (Bytes (data, data + bytes.getDataSize())).read());

                        EXPECT_EQ (fault, "") << feel.style << ", " << bars << " bars of " << label << ", controls at " << control
                                              << ", " << beats << "/" << unit;
                    }
}

TEST (MidiFileWriter, ReplacesAnOlderFileAndReportsWhatCannotBeWritten)
{
    const auto arrangement = grooveArrangement (120.0, 4, 4);
    const auto notes = MidiWriter::renderArrangement (arrangement);

    // The same song in memory supplies the exact size the file on disk must have.
    juce::MemoryOutputStream inMemory;
    ASSERT_TRUE (MidiFileWriter::buildMidiFile (notes, arrangement).writeTo (inMemory, 1));

    juce::TemporaryFile temp (".mid");
    // Six characters times 20,000 puts 120,000 bytes in the way; any of them left behind would
    // upset the size check and the reader's check for bytes after the last chunk.
    ASSERT_TRUE (temp.getFile().replaceWithText (juce::String::repeatedString ("stale ", 20000)));
    ASSERT_TRUE (MidiFileWriter::writeMidiFile (notes, arrangement, temp.getFile()));
    EXPECT_EQ (temp.getFile().getSize(), (juce::int64) inMemory.getDataSize());
    EXPECT_NO_THROW (SmfReader (readBytes (temp.getFile())).read());

    // A folder in the way, and a path below a plain file, cannot take a MIDI file.
    const auto folder = temp.getFile().getSiblingFile ("groovesmith-midi-folder-" + juce::String (juce::Random::getSystemRandom().nextInt64()));
    // Creating the inner file also creates the folder around it, which gives both obstacles in one
    // step.
    ASSERT_TRUE (folder.getChildFile ("inside.txt").create().wasOk());
    EXPECT_FALSE (MidiFileWriter::writeMidiFile (notes, arrangement, folder));
    EXPECT_FALSE (MidiFileWriter::writeMidiFile (notes, arrangement, folder.getChildFile ("inside.txt").getChildFile ("song.mid")));
    folder.deleteRecursively();
}

TEST (MidiFileWriter, AnIndependentMidiLibraryReadsTheSameSong)
{
    const juce::File python (GROOVESMITH_SYSTEM_PYTHON);
    const juce::File script (GROOVESMITH_MIDI_READER);
    ASSERT_TRUE (python.existsAsFile()) << "install python3-mido (scripts/setup.sh)";
    ASSERT_TRUE (script.existsAsFile()) << script.getFullPathName();

    // 128 BPM in 6/8 differs from the common 120 BPM in 4/4, so a reader falling back on defaults
    // would not match.
    const auto arrangement = grooveArrangement (128.0, 6, 8);
    const auto notes = MidiWriter::renderArrangement (arrangement);
    juce::TemporaryFile temp (".mid");
    // This call takes only the arrangement, so the test also requires its notes to equal those
    // rendered separately above.
    ASSERT_TRUE (MidiFileWriter::writeArrangement (arrangement, temp.getFile()));

    juce::ChildProcess reader;
    // Only standard output is captured, which keeps error text out of the JSON parsed below.
    ASSERT_TRUE (reader.start (juce::StringArray { python.getFullPathName(), script.getFullPathName(), temp.getFile().getFullPathName() },
                               juce::ChildProcess::wantStdOut));
    // Read to the end before waiting: a child whose output pipe is full would block and never
    // finish.
    const auto output = reader.readAllProcessOutput();
    ASSERT_TRUE (reader.waitForProcessToFinish (30000));
    ASSERT_EQ (reader.getExitCode(), 0u) << output;

    const auto summary = juce::JSON::parse (output);
    ASSERT_TRUE (summary.isObject()) << output;
    EXPECT_EQ ((int) summary["type"], 1);
    EXPECT_EQ ((int) summary["tracks"], 1);
    EXPECT_EQ ((int) summary["ticksPerBeat"], 960);
    // 60,000,000 / 128 = 468,750 microseconds, at tick 0, as the only tempo in the file.
    EXPECT_EQ (juce::JSON::toString (summary["tempos"], true), "[[0, 468750]]");
    EXPECT_EQ (juce::JSON::toString (summary["timeSignatures"], true), "[[0, 6, 8, 24, 8]]");
    EXPECT_EQ (juce::JSON::toString (summary["channels"], true), "[10]");
    EXPECT_EQ ((int) summary["unmatched"], 0);
    EXPECT_TRUE ((bool) summary["trackEndsWithEndOfTrack"]);

    std::vector<std::vector<int>> expected;
    for (const auto& n : notes)
        expected.push_back ({ n.noteNumber, n.velocity, n.startTick, n.endTick });
    std::sort (expected.begin(), expected.end());

    std::vector<std::vector<int>> seen;
    for (const auto& n : *summary["notes"].getArray())
        seen.push_back ({ (int) n[0], (int) n[1], (int) n[2], (int) n[3] });
    // Only the expected list is sorted here, so the script has to deliver its notes already
    // ordered by key, velocity, start and end.
    EXPECT_EQ (seen, expected);
}
