/*
 * Checks that digital silence after a song changes nothing in the result: bars, sections and drums
 * must match those of the song alone. demoThenSilence builds the longer audio from DemoSong, and
 * each test generates from both versions and compares them. The first test goes through the
 * command-line tool and reads back its JSON and MIDI files; the second calls
 * GenerationPipeline::run directly and compares its results in memory.
 */
#include "ToolFixture.h"
#include "cli/CommandLine.h"
#include "demo/DemoSong.h"
#include "engine/GenerationPipeline.h"
#include "midi/MidiWriter.h"

#include <gtest/gtest.h>

using korvane::demo::DemoSong;
using namespace korvane::drums;
using namespace tool_fixture;

namespace
{
/** The demo song followed by `silenceSeconds` of digital silence. */
juce::AudioBuffer<float> demoThenSilence (double silenceSeconds)
{
    const auto song = DemoSong::render();
    juce::AudioBuffer<float> audio (song.getNumChannels(), song.getNumSamples() + (int) (silenceSeconds * DemoSong::kSampleRate));
    // A new AudioBuffer has undefined contents, so without this the tail would not be silent.
    audio.clear();

    for (int c = 0; c < song.getNumChannels(); ++c)
        audio.copyFrom (c, 0, song, c, 0, song.getNumSamples());

    return audio;
}

/** Every note-on of a MIDI file's tracks, in ticks. */
std::vector<double> noteOnTicks (const juce::File& file, int& ticksPerQuarter)
{
    juce::FileInputStream in (file);
    juce::MidiFile midi;
    std::vector<double> ticks;

    // An unreadable file gives an empty list and leaves ticksPerQuarter as it was, so callers must
    // check for notes before using it.
    if (! in.openedOk() || ! midi.readFrom (in))
        return ticks;

    // For a file timed in beats this is the number of ticks per quarter note, the unit of the time
    // stamps collected below. They are gathered track by track, so the list as a whole need not be
    // in time order.
    ticksPerQuarter = midi.getTimeFormat();

    for (int t = 0; t < midi.getNumTracks(); ++t)
        for (const auto* event : *midi.getTrack (t))
            if (event->message.isNoteOn())
                ticks.push_back (event->message.getTimeStamp());

    return ticks;
}

// The ASSERT checks leave only this function, not the calling test, which goes on with its other
// comparisons.
void expectSameSegments (const juce::var& json, const juce::var& expected)
{
    const auto* segments = json["segments"].getArray();
    const auto* wanted = expected["segments"].getArray();
    // getArray returns null when the value is not an array, as happens when the JSON could not be
    // parsed.
    ASSERT_NE (segments, nullptr);
    ASSERT_NE (wanted, nullptr);
    // The loop indexes both arrays by the same counter, so their sizes must agree first.
    ASSERT_EQ (segments->size(), wanted->size());

    for (int i = 0; i < segments->size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ ((*segments)[i]["label"].toString(), (*wanted)[i]["label"].toString());
        EXPECT_EQ ((int) (*segments)[i]["start"], (int) (*wanted)[i]["start"]);
        EXPECT_EQ ((int) (*segments)[i]["end"], (int) (*wanted)[i]["end"]);
        // Compared exactly, with no tolerance: silence averaged into the last section would lower
        // its energy, even if only slightly.
        EXPECT_EQ ((double) (*segments)[i]["energy"], (double) (*wanted)[i]["energy"]);
    }
}
} // namespace

// The tool plays the file through the plug-in's processor, whose capture ends six seconds
// into the silence: those seconds must give neither bars, nor sections, nor drums.
TEST (SongEnd, TheToolDrumsTheDemoSongFollowedBySilenceAsTheSongAlone)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    ASSERT_TRUE (writeWav (root.getChildFile ("alone.wav"), DemoSong::render(), DemoSong::kSampleRate));
    ASSERT_TRUE (writeWav (root.getChildFile ("silence.wav"), demoThenSilence (10.0), DemoSong::kSampleRate));

    const auto alone = runTool ({ "generate", "alone.wav", "-o", "alone.mid", "--json", "alone.json" }, root);
    const auto silence = runTool ({ "generate", "silence.wav", "-o", "silence.mid", "--json", "silence.json" }, root);
    ASSERT_EQ (alone.exitCode, korvane::cli::kExitOk) << alone.err;
    ASSERT_EQ (silence.exitCode, korvane::cli::kExitOk) << silence.err;

    const auto aloneJson = juce::JSON::parse (root.getChildFile ("alone.json"));
    const auto silenceJson = juce::JSON::parse (root.getChildFile ("silence.json"));
    EXPECT_EQ ((int) aloneJson["barCount"], DemoSong::totalBars());
    EXPECT_EQ ((int) silenceJson["barCount"], DemoSong::totalBars());
    EXPECT_TRUE (silence.out.contains ("bars         " + juce::String (DemoSong::totalBars()) + "\n")) << silence.out;
    expectSameSegments (silenceJson, aloneJson);

    int ticksPerQuarter = 0;
    const auto notes = noteOnTicks (root.getChildFile ("silence.mid"), ticksPerQuarter);
    // With no notes the loop below would check nothing, and ticksPerQuarter could still be zero.
    ASSERT_FALSE (notes.empty());
    // The first tick after the last bar. With 480 ticks per quarter, for example, 8 bars of 4
    // beats would end at 15360, and a note on that tick would already be too late.
    const auto songEnd = (double) DemoSong::totalBars() * DemoSong::kBeatsPerBar * ticksPerQuarter;

    for (const auto tick : notes)
        EXPECT_LT (tick, songEnd);

    // Stricter than the tick check: pitches, velocities, lengths and any other events must match
    // too.
    EXPECT_TRUE (bytesOf (root.getChildFile ("silence.mid")) == bytesOf (root.getChildFile ("alone.mid"))) << "the drums differ";
}

// The pipeline, which the plug-in's job and the tool share, with the whole silence in the
// file: with the host's tempo and with the song's own, in both modes.
TEST (SongEnd, ThePipelineAnalysesTheDemoSongFollowedBySilenceAsTheSongAlone)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto aloneFile = root.getChildFile ("alone.wav");
    const auto silenceFile = root.getChildFile ("silence.wav");
    ASSERT_TRUE (writeWav (aloneFile, DemoSong::render(), DemoSong::kSampleRate));
    ASSERT_TRUE (writeWav (silenceFile, demoThenSilence (10.0), DemoSong::kSampleRate));
    // Taken before the pipeline runs, to show at the end that it did not trim the file in place.
    const auto silenceBytes = bytesOf (silenceFile);

    MusicalContext host;
    host.hasTempo = true;
    host.bpm = DemoSong::kBpm;

    // The text in what appears in failure messages through SCOPED_TRACE, to tell the cases apart.
    struct Case
    {
        const char* what;
        MusicalContext host;
        EngineMode mode;
    };

    // The empty braces give a default MusicalContext, so the tempo has to come from the song and
    // the trailing silence could disturb its detection. The first case takes the tempo from the
    // host instead.
    const Case cases[] = {
        { "the host's tempo, Preview", host, EngineMode::Preview },
        { "the song's own tempo, Preview", {}, EngineMode::Preview },
        { "the song's own tempo, Stable", {}, EngineMode::Stable },
    };

    // Stands in for the step that writes the MIDI file: it returns the target and writes nothing,
    // since the notes are rendered from the arrangement below.
    const auto keep = [] (const std::vector<MidiWriter::Note>&, const DrumArrangement&, const juce::File& target)
    { return target; };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        GenerationRequest request;
        request.style = "edm";
        request.hostContext = c.host;
        request.mode = c.mode;

        // Both runs use one request and only wavFile changes between them, so a difference in the
        // results can come only from the silence.
        request.wavFile = aloneFile;
        const auto alone = GenerationPipeline::run (request, {}, keep);
        request.wavFile = silenceFile;
        const auto silence = GenerationPipeline::run (request, {}, keep);

        EXPECT_EQ (silence.context.bpm, alone.context.bpm);
        EXPECT_EQ (silence.firstBarSample, alone.firstBarSample);
        // The end must be exact to the sample. The other checks could still pass if it fell
        // slightly inside the silence.
        EXPECT_EQ (silence.songEndSample, DemoSong::lengthInSamples());
        EXPECT_EQ (silence.analysis.barCount, DemoSong::totalBars());
        EXPECT_EQ (silence.arrangement.totalBars, DemoSong::totalBars());
        EXPECT_EQ (silence.analysis.summary, alone.analysis.summary);

        // Stops here if the counts differ, because the loop reads both lists at the same index.
        ASSERT_EQ (silence.segments.size(), alone.segments.size());
        for (size_t i = 0; i < alone.segments.size(); ++i)
        {
            EXPECT_EQ (silence.segments[i].label, alone.segments[i].label);
            EXPECT_EQ (silence.segments[i].startBar, alone.segments[i].startBar);
            EXPECT_EQ (silence.segments[i].endBar, alone.segments[i].endBar);
        }

        // Both arrangements go through the same renderer, so the note lists can be compared one by
        // one, in order.
        const auto notes = MidiWriter::renderArrangement (silence.arrangement);
        const auto aloneNotes = MidiWriter::renderArrangement (alone.arrangement);
        ASSERT_EQ (notes.size(), aloneNotes.size());
        ASSERT_FALSE (notes.empty());
        const auto songEnd = DemoSong::totalBars() * MidiWriter::ticksPerBar (silence.arrangement);

        for (size_t i = 0; i < notes.size(); ++i)
        {
            // Needed besides the comparison with the song alone, which would still pass if both
            // versions had notes beyond the last bar.
            EXPECT_LT (notes[i].startTick, songEnd);
            EXPECT_EQ (notes[i].startTick, aloneNotes[i].startTick);
            EXPECT_EQ (notes[i].noteNumber, aloneNotes[i].noteNumber);
            EXPECT_EQ (notes[i].velocity, aloneNotes[i].velocity);
        }
    }

    // The capture itself stays whole: generating again reads all of it.
    EXPECT_TRUE (bytesOf (silenceFile) == silenceBytes);
}
