// Where the bars start in the song: at the first block the plug-in hears, or with an
// estimated tempo on the song's first beat, and the report and the JSON say where that is.
#include "BeatMaterial.h"
#include "ToolFixture.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
// Puts `silentSamples` of silence ahead of the audio in every channel.
juce::AudioBuffer<float> withSilenceBefore (const juce::AudioBuffer<float>& audio, int silentSamples)
{
    juce::AudioBuffer<float> longer (audio.getNumChannels(), silentSamples + audio.getNumSamples());
    // A new AudioBuffer holds undefined samples, and the copy below fills only the part after the
    // silence.
    longer.clear();

    for (int c = 0; c < audio.getNumChannels(); ++c)
        longer.copyFrom (c, silentSamples, audio, c, 0, audio.getNumSamples());

    return longer;
}

// Returns the audio from sample `start` to its end. `start` must lie within the buffer; the copy
// fills every sample, so no clearing is needed.
juce::AudioBuffer<float> from (const juce::AudioBuffer<float>& audio, int start)
{
    juce::AudioBuffer<float> rest (audio.getNumChannels(), audio.getNumSamples() - start);

    for (int c = 0; c < audio.getNumChannels(); ++c)
        rest.copyFrom (c, 0, audio, c, start, rest.getNumSamples());

    return rest;
}
} // namespace

TEST (BarStart, TheFirstAudibleBlockIsWhereTheMidiBegins)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 44100.0;
    // Gives 57330 samples, deliberately not a multiple of 512. Integer division below makes that
    // 111 whole blocks, or 56832 samples, so bar 1 is expected at about 1.289 s, 498 samples
    // before the song itself begins.
    const int silence = (int) (1.3 * rate);
    ASSERT_TRUE (writeWav (root.getChildFile ("song.wav"), withSilenceBefore (synthesiseSong (rate, 1, 120.0, 4, 8), silence), rate));

    const auto run = runTool ({ "generate", "song.wav", "--bpm", "120", "--json", "song.json" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;

    // The plug-in keeps the whole 512-sample block in which it first hears sound.
    const double expected = (silence / 512) * 512 / rate;
    const auto json = juce::JSON::parse (root.getChildFile ("song.json"));
    EXPECT_NEAR ((double) json["startSeconds"], expected, 1.0e-6);
    EXPECT_FALSE ((bool) json["tempoEstimated"]);
    EXPECT_TRUE (run.out.contains ("start        bar 1 begins " + juce::String (expected, 3) + " s into the file: place the MIDI there\n")) << run.out;
    EXPECT_FALSE (run.out.contains ("lead-in")) << run.out;
}

TEST (BarStart, AnEstimatedTempoStartsTheBarsOnTheFirstBeatAfterTheLeadIn)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 48000.0;
    constexpr double bpm = 123.0;
    // A beat at 123 BPM lasts about 0.488 s, so 2.1 s is some 4.3 beats: a beat grid counted from
    // the start of the file would miss the first kick by about 0.15 s, far outside the 0.01 s
    // allowed below.
    constexpr double firstBeat = 2.1;
    const auto audio = beat_material::groove (rate, bpm, beat_material::Pattern::fourOnTheFloor, firstBeat, 45.0);
    ASSERT_TRUE (writeWav (root.getChildFile ("song.wav"), audio, rate));

    const auto run = runTool ({ "generate", "song.wav", "--bpm", "auto", "--json", "song.json" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;

    const auto json = juce::JSON::parse (root.getChildFile ("song.json"));
    const double tempo = json["tempo"];
    const double start = json["startSeconds"];
    EXPECT_TRUE ((bool) json["tempoEstimated"]);
    // Passing `--bpm auto` does not count as giving a tempo.
    EXPECT_FALSE ((bool) json["tempoGiven"]);
    EXPECT_NEAR (tempo, bpm, 0.5);
    EXPECT_GT ((double) json["tempoConfidence"], 0.5);
    EXPECT_NEAR (start, firstBeat, 0.01);
    EXPECT_EQ ((double) json["leadInSeconds"], start);
    // The expected text drops trailing zeros and then a bare point: 122.50 becomes 122.5, and
    // 120.00 becomes 120, since the point stops the first trim before it reaches the zero of 120.
    EXPECT_TRUE (run.out.contains ("tempo        " + juce::String (tempo, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " BPM (estimated from the audio, confidence ")) << run.out;
    EXPECT_TRUE (run.out.contains ("the " + juce::String (start, 3) + " s before it are lead-in")) << run.out;

    // The drums are exactly what the plug-in makes of the song from that beat on, at that tempo.
    const auto startSample = (int) std::llround (start * rate);
    // The cut has to fall on the very sample the tool started from, because the MIDI is compared
    // byte for byte. Rounding gets that sample back from the seconds in the JSON, where truncating
    // could land one too early.
    ASSERT_TRUE (writeWav (root.getChildFile ("from-the-beat.wav"), from (audio, startSample), rate));
    HostPlay host;
    host.hasTempo = true;
    // Takes the tempo the tool reported rather than the 123 BPM of the material, as the estimate
    // may differ by up to 0.5.
    host.bpm = tempo;
    const auto expected = playToProcessor (root.getChildFile ("from-the-beat.wav"), host);
    ASSERT_EQ (expected.state, JobState::Ready);
    EXPECT_TRUE (bytesOf (root.getChildFile ("song.mid")) == expected.midi) << "the MIDI files differ";
}

TEST (BarStart, AutoRefusesASongWithoutASteadyBeat)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 44100.0;
    juce::AudioBuffer<float> noise (1, (int) (20 * rate));
    // The fixed seed gives the same noise, and so the same refusal, on every run.
    juce::Random random (5);

    // nextFloat lies in 0 to 1, so the samples spread evenly around zero between -0.3 and 0.3.
    for (int i = 0; i < noise.getNumSamples(); ++i)
        noise.setSample (0, i, random.nextFloat() * 0.6f - 0.3f);

    ASSERT_TRUE (writeWav (root.getChildFile ("noise.wav"), noise, rate));
    const auto run = runTool ({ "generate", "noise.wav", "--bpm", "auto" }, root);

    EXPECT_EQ (run.exitCode, kExitFailed);
    // The message is matched in two pieces because the best guess printed between them is not
    // fixed here.
    EXPECT_TRUE (run.err.contains ("noise.wav: --bpm auto found no steady beat to take the tempo from (the best guess")) << run.err;
    EXPECT_TRUE (run.err.contains ("; give the tempo with --bpm")) << run.err;
    // A refused song must leave no MIDI file behind.
    EXPECT_FALSE (root.getChildFile ("noise.mid").exists());
}
