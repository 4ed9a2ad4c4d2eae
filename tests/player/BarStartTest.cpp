// Where the bars start in the song: with a given tempo on the bar line (counted from the file's
// start) at or before the first sound, with an estimated tempo on the song's own bar line at or
// before it, and the report and the JSON say where that is.
#include "analysis/beats/GrooveMaterial.h"
#include "cli/CommandLine.h"
#include "cli/ToolFixture.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
juce::AudioBuffer<float> withSilenceBefore (const juce::AudioBuffer<float>& audio, int silentSamples)
{
    juce::AudioBuffer<float> longer (audio.getNumChannels(), silentSamples + audio.getNumSamples());
    longer.clear();

    for (int c = 0; c < audio.getNumChannels(); ++c)
        longer.copyFrom (c, silentSamples, audio, c, 0, audio.getNumSamples());

    return longer;
}
} // namespace

// With a tempo given, the file's start is the line of bar 1, as in a host whose timeline holds
// the song from bar 1: the MIDI begins on the bar line at or before the first sound.
TEST (BarStart, AGivenTempoStartsTheBarsOnTheBarLineBeforeTheFirstSound)
{
    struct Case
    {
        double silenceSeconds;
        juce::StringArray meter;
        double expectedStart;
    };

    const Case cases[] {
        { 1.3, {}, 0.0 }, // bars of 2 s: the first sound is in bar 1
        { 2.3, {}, 2.0 }, // in bar 2
        { 2.3, { "--meter", "3/4" }, 1.5 }, // bars of 1.5 s: in bar 2
        { 1.995, {}, 2.0 }, // 5 ms before the line of bar 2 is on it
    };

    for (const auto& c : cases)
    {
        const ScopedTestFolders folders;
        const auto root = folders.scratch();
        constexpr double rate = 44100.0;
        const int silence = (int) std::lround (c.silenceSeconds * rate);
        ASSERT_TRUE (writeWav (root.getChildFile ("song.wav"), withSilenceBefore (synthesiseSong (rate, 1, 120.0, 4, 8), silence), rate));

        juce::StringArray arguments { "generate", "song.wav", "--bpm", "120", "--json", "song.json" };
        arguments.addArray (c.meter);
        const auto run = runTool (arguments, root);
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;

        SCOPED_TRACE (c.silenceSeconds);
        const auto json = juce::JSON::parse (root.getChildFile ("song.json"));
        EXPECT_NEAR ((double) json["startSeconds"], c.expectedStart, 1.0e-9);
        EXPECT_FALSE ((bool) json["tempoEstimated"]);
        EXPECT_TRUE (run.out.contains ("start        bar 1 begins " + juce::String (c.expectedStart, 3) + " s into the file: place the MIDI there\n")) << run.out;
        EXPECT_FALSE (run.out.contains ("lead-in")) << run.out;
    }
}

TEST (BarStart, TheSongsOwnTempoStartsTheBarsOnItsBarLineAtOrBeforeTheFirstSound)
{
    struct Case
    {
        double barLineSeconds;
        int pickupBeats;
        const char* bpmOption; // none: the tool follows the song's beat as the plug-in does
    };

    // A pickup after a lead-in, one at the file's first sample (its bar line lies before the
    // file), and a song that starts on its bar line.
    // clang-format off
    const Case cases[] {
        // bar line  pickup  --bpm
        { 2.6,       1,      "auto" },
        { 1.46,      3,      nullptr },
        { 0.8,       0,      "auto" },
    };
    // clang-format on

    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 48000.0;
    constexpr double bpm = 123.0;
    constexpr double beat = 60.0 / bpm;

    for (const auto& c : cases)
    {
        const auto name = "bar line at " + juce::String (c.barLineSeconds) + " s, pickup of " + juce::String (c.pickupBeats);
        const auto audio = groove_material::song (rate, bpm, groove_material::Drums::backbeat, c.barLineSeconds, c.pickupBeats, 40.0);
        ASSERT_TRUE (writeWav (root.getChildFile ("song.wav"), audio, rate));

        juce::StringArray arguments { "generate", "song.wav", "--json", "song.json" };
        if (c.bpmOption != nullptr)
            arguments.addArray ({ "--bpm", c.bpmOption });

        const auto run = runTool (arguments, root);
        ASSERT_EQ (run.exitCode, kExitOk) << name << run.err;

        const auto json = juce::JSON::parse (root.getChildFile ("song.json"));
        const double tempo = json["tempo"];
        const double start = json["startSeconds"];
        const double barLine = c.barLineSeconds - (c.pickupBeats > 0 ? 4 * beat : 0.0);
        EXPECT_TRUE ((bool) json["tempoEstimated"]) << name;
        EXPECT_FALSE ((bool) json["tempoGiven"]) << name;
        EXPECT_NEAR (tempo, bpm, 0.2) << name;
        EXPECT_GT ((double) json["tempoConfidence"], 0.5) << name;
        EXPECT_NEAR (start, barLine, 0.015) << name;
        EXPECT_NEAR ((double) json["leadInSeconds"], c.barLineSeconds - c.pickupBeats * beat, 0.015) << name;
        EXPECT_TRUE (run.out.contains ("tempo        " + juce::String (tempo, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".")
                                       + " BPM (the song's own beat, tracked from the audio with confidence "))
            << run.out;
        EXPECT_TRUE (run.out.contains (start < 0.0 ? "bar 1 begins " + juce::String (-start, 3) + " s before the file starts: place the MIDI there"
                                                   : "bar 1 begins " + juce::String (start, 3) + " s into the file: place the MIDI there"))
            << run.out;

        // Placed where the report says, the kicks and snares of the MIDI file fall on the
        // song's sixteenths (a fill may hold a few between them), many on its beats.
        juce::MidiFile midi;
        juce::FileInputStream stream (root.getChildFile ("song.mid"));
        ASSERT_TRUE (midi.readFrom (stream)) << name;
        int onBeats = 0, onSixteenths = 0, hits = 0;

        for (int t = 0; t < midi.getNumTracks(); ++t)
            for (const auto* event : *midi.getTrack (t))
                if (const auto& m = event->message; m.isNoteOn() && (m.getNoteNumber() == 36 || m.getNoteNumber() == 38))
                {
                    const double sinceBarLine = start + m.getTimeStamp() / 960.0 * 60.0 / tempo - c.barLineSeconds;
                    const auto offGrid = [&] (double unit)
                    { return std::abs (sinceBarLine / unit - std::round (sinceBarLine / unit)) * unit; };
                    onBeats += offGrid (beat) < 0.015 ? 1 : 0;
                    onSixteenths += offGrid (beat / 4.0) < 0.015 ? 1 : 0;
                    ++hits;
                }

        EXPECT_GT (onBeats, 40) << name;
        EXPECT_GE (onSixteenths, hits * 9 / 10) << name;
    }
}

TEST (BarStart, AutoRefusesASongWithoutASteadyBeat)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> noise (1, (int) (20 * rate));
    juce::Random random (5);

    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() * 0.6f - 0.3f);

    ASSERT_TRUE (writeWav (root.getChildFile ("noise.wav"), noise, rate));
    const auto run = runTool ({ "generate", "noise.wav", "--bpm", "auto" }, root);

    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_TRUE (run.err.contains ("noise.wav: --bpm auto found no steady beat to take the tempo from (the best guess")) << run.err;
    EXPECT_TRUE (run.err.contains ("; give the tempo with --bpm")) << run.err;
    EXPECT_FALSE (root.getChildFile ("noise.mid").exists());
}
