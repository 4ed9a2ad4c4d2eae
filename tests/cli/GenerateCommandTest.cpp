/*
 * Tests the generate command at two levels: planTargets is called directly to see where outputs
 * would go, and the whole tool is run on audio files to see what it writes, prints and returns.
 * The planning tests work on paths alone, so their songs need not exist. The central test plays a
 * file through the plug-in's processor with matching settings and demands identical MIDI bytes and
 * the same results in the printout and the JSON. Other runs cover channel mixing, FLAC against
 * WAV, songs that fail, and where a capture ends. Each test works in a scratch folder of its own.
 */
#include "cli/GenerateCommand.h"
#include "ToolFixture.h"
#include "cli/ResultReport.h"
#include "demo/DemoSong.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace korvane::cli;
using korvane::demo::DemoSong;
using namespace tool_fixture;

namespace
{
// An output left out stays a default OutputPath, which counts as not asked for. In the tables
// below, braces with a file alone leave the folder flag off, and a second value of true stands for
// a name typed with a slash.
GenerateOptions optionsFor (std::vector<juce::File> songs, OutputPath output = {}, OutputPath png = {}, OutputPath json = {})
{
    GenerateOptions options;
    options.songs = std::move (songs);
    options.output = output;
    options.png = png;
    options.json = json;
    return options;
}

/** The section chain and summary the tool must print for what the processor produced. */
void expectReportOf (const HostResult& host, const juce::String& printed)
{
    // The processor's result is the reference, and the printout is searched for lines built from
    // it.
    const auto& arrangement = host.outcome.arrangement;
    // The newline is part of the search, so 8 bars cannot be mistaken for the start of 80.
    EXPECT_TRUE (printed.contains ("bars         " + juce::String (arrangement.totalBars) + "\n")) << printed;
    EXPECT_TRUE (printed.contains ("sections     " + ResultReport::sectionChain (arrangement.segments) + "\n")) << printed;

    // Without a structure from the processor there is nothing to compare, and these lines are not
    // checked.
    if (arrangement.intelligence.structure.isNotEmpty())
    {
        EXPECT_TRUE (printed.contains ("arrangement  " + arrangement.intelligence.structure + "\n")) << printed;
        EXPECT_TRUE (printed.contains (arrangement.intelligence.transitions)) << printed;
        EXPECT_TRUE (printed.contains (arrangement.intelligence.repetition)) << printed;
    }
}
} // namespace

TEST (GenerateCommand, OutputsGoWhereTheUserSaid)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto existingFolder = root.getChildFile ("existing");
    const auto existingFile = root.getChildFile ("taken.mid");
    ASSERT_TRUE (existingFolder.createDirectory());
    ASSERT_TRUE (existingFile.replaceWithText ("x"));

    // The songs lie in different folders and are never created. That shows whether an output
    // follows its song or the folder the user named.
    const auto a = root.getChildFile ("songs/a.wav");
    const auto b = root.getChildFile ("other/b.flac");

    struct Case
    {
        const char* what;
        GenerateOptions options;
        std::vector<juce::File> midi;
        // Expected for the last song only, which is enough to see the song's name used inside a
        // picture folder. An empty file means that output was not asked for.
        juce::File png, json;
    };

    // For one song a path names a file, unless the folder already exists or was typed with a
    // slash. For several songs it names a folder even if nothing is there yet: "drums" gives
    // drums/a.mid and drums/b.mid, and "pictures" gives pictures/b.png for the last song.
    const Case cases[] = {
        { "one song: beside it", optionsFor ({ a }), { root.getChildFile ("songs/a.mid") }, {}, {} },
        { "one song: the file named", optionsFor ({ a }, { root.getChildFile ("drums.mid") }), { root.getChildFile ("drums.mid") }, {}, {} },
        { "one song: into an existing folder", optionsFor ({ a }, { existingFolder }), { existingFolder.getChildFile ("a.mid") }, {}, {} },
        { "one song: into a folder typed with a slash", optionsFor ({ a }, { root.getChildFile ("new"), true }), { root.getChildFile ("new/a.mid") }, {}, {} },
        { "one song: picture and JSON files", optionsFor ({ a }, {}, { root.getChildFile ("p.png") }, { root.getChildFile ("r.json") }), { root.getChildFile ("songs/a.mid") }, root.getChildFile ("p.png"), root.getChildFile ("r.json") },
        { "several songs: beside each", optionsFor ({ a, b }), { root.getChildFile ("songs/a.mid"), root.getChildFile ("other/b.mid") }, {}, {} },
        { "several songs: into a new folder", optionsFor ({ a, b }, { root.getChildFile ("drums") }, { root.getChildFile ("pictures") }), { root.getChildFile ("drums/a.mid"), root.getChildFile ("drums/b.mid") }, root.getChildFile ("pictures/b.png"), {} },
    };

    for (const auto& c : cases)
    {
        std::vector<SongTargets> targets;
        // An empty string means the plan was accepted; otherwise it holds the message for the
        // user.
        EXPECT_EQ (GenerateCommand::planTargets (c.options, targets), "") << c.what;
        // Stops here on a wrong count, because the loop indexes both lists by the same number and
        // back() needs at least one entry.
        ASSERT_EQ (targets.size(), c.midi.size()) << c.what;

        for (size_t i = 0; i < targets.size(); ++i)
            EXPECT_EQ (targets[i].midi, c.midi[i]) << c.what;

        EXPECT_EQ (targets.back().png, c.png) << c.what;
        EXPECT_EQ (targets.back().json, c.json) << c.what;
    }
}

TEST (GenerateCommand, OutputsThatCannotWorkAreRefusedBeforeAnySongRuns)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto existingFile = root.getChildFile ("taken.mid");
    ASSERT_TRUE (existingFile.replaceWithText ("x"));

    const auto a = root.getChildFile ("a.wav");
    const auto b = root.getChildFile ("b.wav");

    struct Case
    {
        GenerateOptions options;
        // Empty where the plan must be accepted.
        juce::String expected;
    };

    // Two songs may clash without sharing a full name: a.wav and a.flac both lead to a.mid. The
    // same happens when a song is listed twice, or when the MIDI file and the picture get one
    // path. An output may not replace a song of the same run either, whether -o names that song
    // or, as in the last case, the default a.mid beside a.wav is itself in the list.
    const Case cases[] = {
        { optionsFor ({ a, b }, { existingFile }), "-o: with several songs this names a folder" },
        { optionsFor ({ a, b }, {}, { existingFile }), "--png: with several songs this names a folder" },
        { optionsFor ({ a, b }, {}, {}, { existingFile }), "--json: with several songs this names a folder" },
        { optionsFor ({ a, root.getChildFile ("a.flac") }), "would both write " + root.getChildFile ("a.mid").getFullPathName() },
        { optionsFor ({ a, a }), "would both write" },
        { optionsFor ({ a }, { b }, {}, {}), "" }, // b.wav is not one of the songs here
        { optionsFor ({ a, b }, {}, {}, {}), "" },
        { optionsFor ({ a }, { a }), "would overwrite a song" },
        { optionsFor ({ a }, { root.getChildFile ("x.mid") }, { root.getChildFile ("x.mid") }), "would both write" },
        { optionsFor ({ a, root.getChildFile ("a.mid") }), "would overwrite a song" },
    };

    for (const auto& c : cases)
    {
        std::vector<SongTargets> targets;
        const auto problem = GenerateCommand::planTargets (c.options, targets);

        // The empty case needs its own branch, because any text contains the empty string and the
        // search below would pass whatever the message said.
        if (c.expected.isEmpty())
            EXPECT_EQ (problem, "");
        else
            EXPECT_TRUE (problem.contains (c.expected)) << problem;
    }

    // Through the whole tool: a usage error, and nothing is played or written.
    const auto run = runTool ({ "generate", "a.wav", "b.wav", "-o", "taken.mid" }, root);
    // Neither song exists. Had the tool tried to open them first, the run would have ended with
    // kExitFailed instead.
    EXPECT_EQ (run.exitCode, kExitUsage);
    EXPECT_TRUE (run.err.contains ("names a folder")) << run.err;
    EXPECT_EQ (run.out, "");
    // The file that was in the way still has its old content.
    EXPECT_EQ (existingFile.loadFileAsString(), "x");
}

// Each case states its settings twice, as options for the tool and as fields for the processor,
// and the two must mean the same. The cases vary the channels, sample rate, metre, tempo, feel,
// mode, sections and groove, so an option lost on the way to the processor would show as a
// difference.
TEST (GenerateCommand, SameMidiFileAsTheProcessorFedTheSameAudio)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    using korvane::drums::EngineMode;

    struct Case
    {
        const char* what;
        juce::AudioBuffer<float> audio;
        double sampleRate;
        juce::StringArray options;
        HostPlay host;
        // The beginning of the tempo line. The tracked tempo stops before its confidence figure,
        // which is not pinned here; the given tempos run to the end of the line.
        const char* tempo;
    };

    // Left at the defaults, to match a run with no options at all.
    HostPlay demo;
    HostPlay trap;
    trap.hasTempo = true;
    trap.bpm = 124.0;
    trap.hasMetre = true;
    trap.numerator = 3;
    trap.denominator = 4;
    trap.style = "trap";
    // The same as the options of this case after shown / 2 + 5: --space 4 gives 7, --fills=-6
    // gives 2 and --movement +10 gives 10. A change on one side needs the same change on the
    // other.
    trap.controls.breakSensitivity = 7.0f;
    trap.controls.fillFrequency = 2.0f;
    trap.controls.creativity = 10.0f;
    trap.phraseSections = true;
    HostPlay stable;
    stable.hasTempo = true;
    // A tempo with a fraction is printed with two decimals, "97.50 BPM", where 124 is printed as a
    // whole number.
    stable.bpm = 97.5;
    stable.style = "techno";
    stable.mode = EngineMode::Stable;
    stable.songGroove = true;

    const Case cases[] = {
        { "the demo song, stereo 44.1 kHz, nothing given", DemoSong::render(), DemoSong::kSampleRate, {}, demo, "128 BPM (the song's own beat, tracked from the audio with confidence " },
        { "mono 48 kHz in 3/4 with a feel and knobs", synthesiseSong (48000.0, 1, 124.0, 3, 24), 48000.0, { "--bpm", "124", "--meter", "3/4", "--feel", "TRAP BOUNCE", "--space", "4", "--fills=-6", "--movement", "+10", "--sections", "phrase" }, trap, "124 BPM\n" },
        { "stereo 22.05 kHz, stable mode", synthesiseSong (22050.0, 2, 97.5, 4, 20), 22050.0, { "--bpm=97.5", "--feel", "techno", "--stable", "--groove", "song" }, stable, "97.50 BPM\n" },
    };

    int index = 0;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto song = root.getChildFile ("song" + juce::String (++index) + ".wav");
        ASSERT_TRUE (writeWav (song, c.audio, c.sampleRate));

        // The processor reads the same file as the tool, not the buffer, so rounding done while
        // writing the samples affects both alike.
        const auto expected = playToProcessor (song, c.host);
        ASSERT_EQ (expected.state, JobState::Ready);
        // Without this check, two empty results would pass as equal.
        ASSERT_GT (expected.midi.getSize(), 0u);

        // The "drums" folder does not exist in the first round, so the tool has to create it.
        // Later rounds overwrite the outputs of the one before.
        auto arguments = juce::StringArray { "generate", song.getFileName(), "-o", "drums/out.mid", "--json", "out.json", "--png", "out.png" };
        arguments.addArray (c.options);
        const auto run = runTool (arguments, root);
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;
        EXPECT_EQ (run.err, "");

        const auto midi = root.getChildFile ("drums/out.mid");
        EXPECT_TRUE (bytesOf (midi) == expected.midi) << "the MIDI files differ";

        // What it printed: the song, then the result the processor produced.
        EXPECT_TRUE (run.out.startsWith (song.getFileName() + "\n")) << run.out;
        // Compares the bars, sections and arrangement lines with the processor's own outcome.
        expectReportOf (expected, run.out);
        EXPECT_TRUE (run.out.contains ("midi         drums/out.mid\n")) << run.out;
        EXPECT_TRUE (run.out.contains ("picture      out.png\n")) << run.out;
        EXPECT_TRUE (run.out.contains ("json         out.json\n")) << run.out;
        EXPECT_TRUE (run.out.contains ("tempo        " + juce::String (c.tempo))) << run.out;
        // Where no metre is given, this is the default of the host settings, so the tool's default
        // has to agree with it.
        EXPECT_TRUE (run.out.contains ("metre        " + juce::String (c.host.numerator) + "/" + juce::String (c.host.denominator))) << run.out;
        // The report names the song's groove, and the feel's patterns only by saying nothing.
        EXPECT_EQ (run.out.contains ("groove       the kick, snare and hats follow what the song plays (--groove song)\n"), c.host.songGroove) << run.out;

        // The JSON for scripts carries the processor's own results.
        const auto json = juce::JSON::parse (root.getChildFile ("out.json"));
        const auto& outcome = expected.outcome;
        // Compared exactly, so the JSON has to carry the tempo without rounding that changes its
        // value.
        EXPECT_EQ ((double) json["tempo"], outcome.arrangement.bpm);
        EXPECT_EQ ((bool) json["tempoGiven"], c.host.hasTempo);
        EXPECT_EQ ((int) json["metre"]["numerator"], c.host.numerator);
        EXPECT_EQ ((int) json["metre"]["denominator"], c.host.denominator);
        EXPECT_EQ ((int) json["barCount"], outcome.arrangement.totalBars);
        EXPECT_EQ (json["feel"].toString(), c.host.style);
        EXPECT_EQ (json["mode"].toString(), korvane::drums::engineModeText (c.host.mode));
        EXPECT_EQ (json["sections"].toString(), c.host.phraseSections ? "phrase" : "text");
        EXPECT_EQ (json["groove"].toString(), c.host.songGroove ? "song" : "text");
        EXPECT_EQ (json["analysis"]["summary"].toString(), outcome.analysis.summary);
        EXPECT_EQ (json["analysis"]["warning"].toString(), outcome.analysis.warning);
        EXPECT_EQ (json["arrangement"]["structure"].toString(), outcome.arrangement.intelligence.structure);
        EXPECT_EQ (json["arrangement"]["confidenceLevel"].toString(), outcome.arrangement.intelligence.confidenceLevel);
        // The JSON gives the full path, while the printout above gives it relative to the working
        // folder.
        EXPECT_EQ (json["midi"].toString(), midi.getFullPathName());

        const auto* segments = json["segments"].getArray();
        // getArray returns null if the value is no array, and the size has to match before the
        // loop indexes both lists together.
        ASSERT_NE (segments, nullptr);
        ASSERT_EQ ((size_t) segments->size(), outcome.arrangement.segments.size());

        for (size_t i = 0; i < outcome.arrangement.segments.size(); ++i)
        {
            const auto& segment = outcome.arrangement.segments[i];
            const auto& item = segments->getReference ((int) i);
            EXPECT_EQ (item["label"].toString(), segment.label);
            EXPECT_EQ ((int) item["start"], segment.startBar);
            EXPECT_EQ ((int) item["end"], segment.endBar);
            // Half a step in the fourth decimal, so the JSON may round the energy to four places.
            EXPECT_NEAR ((double) item["energy"], segment.energy, 0.00005);
        }

        const auto picture = juce::ImageFileFormat::loadFrom (root.getChildFile ("out.png"));
        EXPECT_TRUE (picture.isValid());
        EXPECT_GE (picture.getWidth(), 900);

        // The processor's temporary files went with it; the tool left only what it was asked for.
        EXPECT_EQ (folders.sharedTempFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_EQ (folders.tempRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1); // the test's own
    }
}

TEST (GenerateCommand, FileWithMoreChannelsIsMixedDownToMono)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto mono = synthesiseSong (32000.0, 1, 120.0, 4, 12);
    const auto quad = synthesiseSong (32000.0, 4, 120.0, 4, 12);
    ASSERT_TRUE (writeWav (root.getChildFile ("mono.wav"), mono, 32000.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("quad.wav"), quad, 32000.0));

    // No -o is given, so each MIDI file lands beside its song under the song's name.
    const auto run = runTool ({ "generate", "mono.wav", "quad.wav", "--bpm", "120" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;

    // Four copies of the same signal mix down to that signal, so the drums are the same.
    const auto monoMidi = bytesOf (root.getChildFile ("mono.mid"));
    // Two empty blocks would compare equal, so one is checked for content first.
    EXPECT_GT (monoMidi.getSize(), 0u);
    EXPECT_TRUE (monoMidi == bytesOf (root.getChildFile ("quad.mid")));
}

TEST (GenerateCommand, AWholeFlacFilePlaysExactlyTheSamplesOfTheSameSongInAWavFile)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();

    // The same integers in both files, so the readers hand on the same floats; the tool plays a
    // whole FLAC file from the samples its check decoded, and must play exactly those.
    const auto write = [] (juce::AudioFormat& format, const juce::File& file, const juce::AudioBuffer<float>& audio, double rate, int bits)
    {
        // Taking the base class lets WAV and FLAC pass through the same steps, with the same rate,
        // channels and bit depth.
        std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());
        std::unique_ptr<juce::AudioFormatWriter> writer (stream == nullptr ? nullptr : format.createWriterFor (stream.get(), rate, (unsigned int) audio.getNumChannels(), bits, {}, 0));

        if (writer == nullptr)
            return false;

        // The writer owns the stream from here on. Until the null check has passed, the unique_ptr
        // still has to delete it.
        stream.release();
        return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    };

    struct Case
    {
        const char* name;
        int channels;
        double rate;
        int bits;
    };

    // Past 4 MB of samples in the stereo and three-channel cases, so their memory is asked for in huge pages.
    const Case cases[] = { { "mono16", 1, 22050.0, 16 }, { "stereo24", 2, 48000.0, 24 }, { "three16", 3, 44100.0, 16 } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto audio = synthesiseSong (c.rate, c.channels, 120.0, 4, 16);

        // Channels that differ, with detail below 16 bits in the 24-bit file.
        for (int channel = 1; channel < c.channels; ++channel)
            audio.applyGain (channel, 0, audio.getNumSamples(), 0.5f / (float) channel);

        // 3.0e-6 is about a tenth of a 16-bit step (1/32768, or 3.05e-5) but some 25 steps at 24
        // bits (1/8388608, or 1.19e-7). A reader that dropped the low bits of the 24-bit file
        // would therefore lose it.
        for (int i = 0; i < audio.getNumSamples(); i += 7)
            audio.addSample (0, i, 3.0e-6f);

        juce::WavAudioFormat wav;
        juce::FlacAudioFormat flac;
        const auto name = juce::String (c.name);
        ASSERT_TRUE (write (wav, root.getChildFile (name + ".wav"), audio, c.rate, c.bits));
        ASSERT_TRUE (write (flac, root.getChildFile (name + ".flac"), audio, c.rate, c.bits));

        // The outputs are named by format, because both songs would otherwise write the same MIDI
        // file, the second run over the first.
        const auto fromWav = runTool ({ "generate", name + ".wav", "-o", name + "-wav.mid", "--json", name + "-wav.json" }, root);
        const auto fromFlac = runTool ({ "generate", name + ".flac", "-o", name + "-flac.mid", "--json", name + "-flac.json" }, root);
        ASSERT_EQ (fromWav.exitCode, kExitOk) << fromWav.err;
        ASSERT_EQ (fromFlac.exitCode, kExitOk) << fromFlac.err;
        // A whole FLAC file must not be reported as damaged by the check that decodes it.
        EXPECT_FALSE (fromFlac.out.contains ("damaged")) << fromFlac.out;

        const auto midi = bytesOf (root.getChildFile (name + "-flac.mid"));
        EXPECT_GT (midi.getSize(), 0u);
        EXPECT_TRUE (midi == bytesOf (root.getChildFile (name + "-wav.mid"))) << "the MIDI files differ";

        // The analysis summary gives the capture's peak and RMS levels to five places.
        const auto summary = juce::JSON::parse (root.getChildFile (name + "-flac.json"))["analysis"]["summary"].toString();
        // Makes sure the levels are in the summary at all; without them the comparison below would
        // say little about the samples.
        EXPECT_TRUE (summary.contains ("peak RMS")) << summary;
        EXPECT_EQ (summary, juce::JSON::parse (root.getChildFile (name + "-wav.json"))["analysis"]["summary"].toString());
    }
}

TEST (GenerateCommand, BadSongsAreReportedAndTheOthersStillRun)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    // The first and last songs hold the same audio, with the two bad ones between them. Equal MIDI
    // files at the end show that a failure does not change what a later song gets.
    const auto audio = synthesiseSong (16000.0, 2, 128.0, 4, 10);
    ASSERT_TRUE (writeWav (root.getChildFile ("first.wav"), audio, 16000.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("last.wav"), audio, 16000.0));
    ASSERT_TRUE (root.getChildFile ("notes.wav").replaceWithText ("not audio at all"));

    // "drums" has no slash and does not exist, but with four songs it names a folder.
    const auto run = runTool ({ "generate", "first.wav", "missing.wav", "notes.wav", "last.wav", "-o", "drums" }, root);

    // One failed song is enough for the failure status, even though the others have their files.
    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_TRUE (run.out.contains ("[1/4] first.wav\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("[2/4] missing.wav\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("[3/4] notes.wav\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("[4/4] last.wav\n")) << run.out;
    EXPECT_TRUE (run.out.contains ("2 of 4 songs have their drums; failed: missing.wav, notes.wav\n")) << run.out;
    EXPECT_TRUE (run.err.contains ("groovesmith: missing.wav: no such file\n")) << run.err;
    EXPECT_TRUE (run.err.contains ("groovesmith: notes.wav: cannot read it as audio")) << run.err;

    EXPECT_GT (root.getChildFile ("drums/first.mid").getSize(), 0);
    EXPECT_GT (root.getChildFile ("drums/last.mid").getSize(), 0);
    EXPECT_TRUE (bytesOf (root.getChildFile ("drums/first.mid")) == bytesOf (root.getChildFile ("drums/last.mid")));
    // A song that fails leaves no MIDI file behind, not even an empty one.
    EXPECT_FALSE (root.getChildFile ("drums/missing.mid").exists());
    EXPECT_FALSE (root.getChildFile ("drums/notes.mid").exists());
}

TEST (GenerateCommand, SongsThePluginCouldNotCaptureFailClearly)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    ASSERT_TRUE (root.getChildFile ("folder.wav").createDirectory());
    // Starts with the four letters that mark a FLAC file, so a look at the first bytes alone would
    // accept it.
    ASSERT_TRUE (root.getChildFile ("text.flac").replaceWithText ("fLaC but not really"));
    // A valid header with no samples behind it.
    ASSERT_TRUE (writeWav (root.getChildFile ("empty.wav"), juce::AudioBuffer<float> (2, 0), 44100.0));

    juce::AudioBuffer<float> tick (1, 1000);
    tick.clear();
    // One audible sample, so the file is neither empty nor silent and only its sample rate is left
    // to complain about. The slow file below is built the same way.
    tick.setSample (0, 0, 0.5f);
    ASSERT_TRUE (writeWav (root.getChildFile ("fast.wav"), tick, 1000000.0));

    juce::AudioBuffer<float> slow (1, 500);
    slow.clear();
    slow.setSample (0, 0, 0.5f);
    ASSERT_TRUE (writeWav (root.getChildFile ("slow.wav"), slow, 50.0));
    // Opening a pipe for reading normally waits until something writes to it. The tool has to find
    // out what kind of file this is before it opens it, or the test would hang.
    ASSERT_EQ (::mkfifo (root.getChildFile ("pipe.wav").getFullPathName().toRawUTF8(), 0600), 0);

    juce::AudioBuffer<float> silence (1, 44100 * 8);
    silence.clear();
    ASSERT_TRUE (writeWav (root.getChildFile ("silent.wav"), silence, 44100.0));

    // A tenth of a second of sound ending the file after a second of silence: below the
    // plug-in's quarter-second minimum, and the capture holds no more than the file has.
    juce::AudioBuffer<float> blip (1, 44100 + 4410);
    // 4410 samples at 44100 Hz are the 0.10 s named in the message. The second of silence before
    // them must not count towards the length.
    blip.clear();
    for (int i = 0; i < 4410; ++i)
        blip.setSample (0, 44100 + i, 0.5f * std::sin ((float) i * 0.1f));
    ASSERT_TRUE (writeWav (root.getChildFile ("blip.wav"), blip, 44100.0));

    struct Case
    {
        const char* song;
        const char* expected;
    };

    const Case cases[] = {
        { "nowhere.wav", "no such file" },
        { "folder.wav", "it is a folder, not an audio file" },
        { "text.flac", "cannot read it as audio (WAV, AIFF, FLAC or Ogg Vorbis)" },
        { "empty.wav", "it holds no audio" },
        { "fast.wav", "its sample rate of 1000000 Hz is above the 384000 Hz a host plays at" },
        { "slow.wav", "its sample rate of 50 Hz is below the 8000 Hz the analysis can measure" },
        { "pipe.wav", "it is not a regular file" },
        { "silent.wav", "nothing audible in it: every sample stays below the plug-in's threshold of -66 dBFS" },
        { "blip.wav", "too little audio: 0.10 s after the leading silence, and the plug-in needs at least 0.25 s" },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool ({ "generate", c.song, "-o", "out.mid" }, root);
        EXPECT_EQ (run.exitCode, kExitFailed) << c.song;
        // The whole error output is compared, so exactly one line may be printed for each song.
        EXPECT_EQ (run.err, "groovesmith: " + juce::String (c.song) + ": " + c.expected + "\n") << c.song;
        // The cases share one output name, which works because none of them may create the file.
        EXPECT_FALSE (root.getChildFile ("out.mid").exists()) << c.song;
    }
}

TEST (GenerateCommand, CaptureEndsAsInThePlugin)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();

    // Eight bars of music, seven seconds of silence, eight bars more: the silence ends the capture.
    const auto part = synthesiseSong (16000.0, 1, 120.0, 4, 8);
    // Room for 16 s of music, 7 s of silence and 16 s of music again, the 39.0 s that the note
    // reports.
    juce::AudioBuffer<float> gap (1, part.getNumSamples() * 2 + 16000 * 7);
    gap.clear();
    gap.copyFrom (0, 0, part, 0, 0, part.getNumSamples());
    // The second part begins at 23 s, one second after the silence has ended the capture at 16 + 6
    // = 22 s, so none of it may be heard.
    gap.copyFrom (0, part.getNumSamples() + 16000 * 7, part, 0, 0, part.getNumSamples());
    ASSERT_TRUE (writeWav (root.getChildFile ("gap.wav"), gap, 16000.0));

    // Five minutes and a half at the lowest rate the tool takes: the capture stops at the 300-second limit.
    const auto longSong = synthesiseSong (8000.0, 1, 120.0, 4, 165);
    ASSERT_TRUE (writeWav (root.getChildFile ("long.wav"), longSong, 8000.0));

    struct Case
    {
        const char* song;
        const char* note;
        int bars;
    };

    // With the tempo given as 120 BPM a bar of 4/4 lasts 2 s. If the closing silence of the first
    // song counted, its 22 s would make 11 bars instead of 8. The second song has 165 bars in 330
    // s, of which the 300 s captured hold 150.
    const Case cases[] = {
        // 16 s of music, then six seconds of silence that end the capture and get no bars: eight bars of 2 s
        { "gap.wav", "note         the capture ended after 22.0 s of the song's 39.0 s: six seconds of silence end a capture\n", 8 },
        { "long.wav", "note         the capture ended after 300.0 s of the song's 330.0 s: the plug-in captures at most 300 seconds\n", 150 },
    };

    for (const auto& c : cases)
    {
        const auto run = runTool ({ "generate", c.song, "--bpm", "120" }, root);
        ASSERT_EQ (run.exitCode, kExitOk) << c.song << run.err;
        EXPECT_TRUE (run.out.contains (c.note)) << run.out;
        EXPECT_TRUE (run.out.contains ("bars         " + juce::String (c.bars) + "\n")) << run.out;
    }
}

TEST (GenerateCommand, SongsOfTheSameNameKeepTheirFoldersWhenAsked)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    // Lies outside the working folder, so it has no path relative to it that stays inside the
    // output folder.
    const auto elsewhere = juce::File ("/elsewhere/live/x.wav");
    auto options = optionsFor ({ root.getChildFile ("a/x.wav"), root.getChildFile ("b/c/x.wav"), root.getChildFile ("y.wav"), elsewhere },
                               { root.getChildFile ("drums") },
                               { root.getChildFile ("pictures") });
    // The folder that the kept paths are measured from. optionsFor does not set it.
    options.workingFolder = root;

    std::vector<SongTargets> targets;
    // Without the flag only the file names count, so the songs called x.wav all lead to
    // drums/x.mid. The refusal has to name that file and the option that resolves it.
    const auto clash = GenerateCommand::planTargets (options, targets);
    EXPECT_TRUE (clash.contains ("would both write " + root.getChildFile ("drums/x.mid").getFullPathName())) << clash;
    EXPECT_TRUE (clash.contains ("--keep-folders")) << clash;

    options.keepFolders = true;
    ASSERT_EQ (GenerateCommand::planTargets (options, targets), "");
    // The list was already handed to the refused plan, so a count of four also shows that nothing
    // from that call is left in it.
    ASSERT_EQ (targets.size(), 4u);
    EXPECT_EQ (targets[0].midi, root.getChildFile ("drums/a/x.mid"));
    EXPECT_EQ (targets[1].midi, root.getChildFile ("drums/b/c/x.mid"));
    EXPECT_EQ (targets[2].midi, root.getChildFile ("drums/y.mid"));
    // A song from elsewhere keeps its whole path, without the leading slash, below the output
    // folder.
    EXPECT_EQ (targets[3].midi, root.getChildFile ("drums/elsewhere/live/x.mid"));
    // Pictures are sorted into folders by the same rule as the MIDI files.
    EXPECT_EQ (targets[1].png, root.getChildFile ("pictures/b/c/x.png"));

    // From the command line, the flag reaches the plan.
    const auto parsed = parseCommandLine ({ "generate", "a/x.wav", "b/c/x.wav", "-o", "drums", "--keep-folders" }, root);
    ASSERT_EQ (parsed.command, Command::generate) << parsed.text;
    EXPECT_TRUE (parsed.generate.keepFolders);
    // The folder the parser resolves names against is also the one it hands on for the kept paths.
    EXPECT_EQ (parsed.generate.workingFolder, root);
}
