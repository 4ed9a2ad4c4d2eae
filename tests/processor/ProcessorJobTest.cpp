/*
 * Runs a processor inside a simulated host from armed capture to finished MIDI file and checks
 * what comes out: the file's header facts, the generation outcome, the status texts, the snapshot
 * and the log. A test sets up its folders, then a host, lets a synthetic song play through it, and
 * waits for the job that starts when the capture ends. Regeneration skips the capture and starts
 * from the WAV already on disk, so the order is capture first, regenerate second. Job and test
 * share the processor's state under `stateLock`, which the tests take themselves to change a
 * setting or hold the job back. Log lines are often checked by index, so an added or reordered
 * message shifts the expectations.
 */
#include "JobTestSupport.h"

#include "midi/MidiWriter.h"
#include "patterns/DrumPatternEngine.h"

#include <thread>

namespace
{
using Access = ProcessorTestAccess;
namespace drums = korvane::drums;

// Hosts, song and pad here all use this one rate, so seconds times kRate gives samples and no
// resampling enters the bar counts.
constexpr double kRate = 48000.0;

// Rendered on the first call and kept for the rest of the run, so tests can share it and case
// tables can hold its address. It is const because a change would reach the tests that run later.
const juce::AudioBuffer<float>& song124()
{
    static const auto song = TestSong::render (kRate, 124.0);
    return song;
}

// A bar that has begun counts as a whole one. 24 s at 124 BPM in 4/4 has bars of about 1.935 s,
// which is 12.4 bars, so the result is 13.
int barsOf (int numSamples, double barSeconds)
{
    return (int) std::ceil ((double) numSamples / kRate / barSeconds);
}

// The bytes are copied out, so they can still be compared after a later job has deleted the file.
// A file that cannot be read gives an empty block.
juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock block;
    file.loadFileAsData (block);
    return block;
}

// Looks in the folder itself, not below it. Comparing the result with a one-element array checks
// two things at once: how many files there are and which one is left.
juce::Array<juce::File> midiFilesIn (const juce::File& folder)
{
    return folder.findChildFiles (juce::File::findFiles, false, "*.mid");
}

// Follows one capture through its first generation, then regenerates from the same WAV with
// another feel. The second half relies on the paths, bar count and bytes gathered in the first.
TEST (ProcessorJob, ASongPlayedAt124BpmBecomesAMidiFileOfItsBars)
{
    ScopedTestFolders folders;
    TestHost host (kRate);
    host.playHead.setTempo (124.0);
    host.playHead.setTimeSignature (4, 4);
    const auto& song = song124();

    host.arm();
    playSong (host, song, song.getNumSamples(), true);
    ASSERT_EQ (host.state(), JobState::Analyzing);

    {
        // While the test holds the lock, the job thread waits at its first status change.
        const juce::ScopedLock gate (host.processor.stateLock);
        // The lock is re-entrant, so this thread can run the message loop and still take it, while
        // the job thread cannot. That makes the short-lived queued text below observable without a
        // race.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return host.state() == JobState::Generating; }));
        EXPECT_EQ (host.statusText(), "Generating drums...");
    }

    // Recording starts only after the gate is released, because the job cannot change its status
    // before that. The job must be over when the call returns, as Ready is asserted right after.
    const auto texts = recordStatusTexts (host);
    EXPECT_TRUE (isOrderedPartOf (texts, { "Generating drums...", "ANALYZING AUDIO", "GENERATING MIDI", "MIDI GENERATED at 124 BPM. Hold and drag into your DAW." }))
        << texts.joinIntoString (" | ");
    ASSERT_EQ (host.state(), JobState::Ready);

    const auto snapshot = host.processor.getStatusSnapshot();
    EXPECT_TRUE (snapshot.midiReady);
    EXPECT_TRUE (snapshot.hasSpectrogram);
    const juce::File wav (snapshot.captureWavPath);
    const juce::File midi (snapshot.midiPath);
    EXPECT_EQ (midi.getParentDirectory(), folders.sharedTempFolder());

    // The bar count comes from the rendered length and must agree with the song's own count. A
    // rounding error that added a bar would otherwise surface as confusing tick and plan
    // mismatches further down.
    const int bars = barsOf (song.getNumSamples(), 4.0 * 60.0 / 124.0);
    ASSERT_EQ (bars, TestSong::totalBars());

    const auto facts = readMidiFacts (midi);
    EXPECT_EQ (facts.format, 1);
    EXPECT_EQ (facts.tracks, 1);
    EXPECT_EQ (facts.division, 960);
    // 60,000,000 / 124 is 483870.97, stored as a whole number of microseconds.
    EXPECT_EQ (facts.microsecondsPerQuarter, 483871);
    EXPECT_EQ (facts.numerator, 4);
    EXPECT_EQ (facts.denominator, 4);
    EXPECT_TRUE (facts.allNotesOnChannel10);
    EXPECT_GT (facts.noteOns, 4 * bars);
    EXPECT_EQ (facts.noteOns, facts.noteOffs);
    // 960 ticks per quarter times four quarters is 3840 ticks per bar, so the track ends on the
    // end of its last bar and not merely at its last note.
    EXPECT_EQ (facts.lastTick, 3840.0 * bars);

    // The outcome the command line reads is exactly what went into the file.
    const auto outcome = host.processor.getLastGenerationOutcome();
    EXPECT_EQ (outcome.midiFile, midi);
    EXPECT_TRUE (outcome.midiWritten);
    EXPECT_FALSE (outcome.analysis.fallbackStructure);
    EXPECT_EQ (outcome.analysis.barCount, bars);
    EXPECT_FALSE (outcome.segments.empty());
    EXPECT_EQ (outcome.trackModel.plan.size(), (size_t) bars);
    EXPECT_EQ (outcome.arrangement.totalBars, bars);
    EXPECT_EQ (outcome.arrangement.bpm, 124.0);
    // Rendering the stored arrangement again has to give as many notes as were read back from
    // disk, which ties the in-memory outcome to the file.
    EXPECT_EQ (facts.noteOns, (int) drums::MidiWriter::renderArrangement (outcome.arrangement).size());
    EXPECT_EQ (snapshot.arrangementIntelligence.structure, outcome.arrangement.intelligence.structure);
    EXPECT_FALSE (snapshot.arrangementIntelligence.structure.isEmpty());

    const auto log = logMessages (folders);
    // Asserted before the indexing below. The host gave a tempo, so there is no "Local tempo:"
    // line among the five.
    ASSERT_EQ (log.size(), 5) << log.joinIntoString ("\n");
    EXPECT_EQ (log[0], "Temp WAV written: mono, 16-bit, sampleRate=48000, seconds=" + juce::String (song.getNumSamples() / kRate, 1) + ", bytes=" + juce::String (wav.getSize()));
    EXPECT_EQ (log[1], "Local audio analysis engine selected. API engine disabled for this build. Engine=Preview.");
    EXPECT_EQ (log[2], "Local generation job queued: wav=" + wav.getFileName() + ", bytes=" + juce::String (wav.getSize()) + ", style=edm, bpm=124.00, timeSignature=4/4, controls=5.0,5.0,5.0,5.0,5.0,5.0, engine=Preview");
    EXPECT_TRUE (outcome.analysis.summary.startsWith ("Local analysis complete: " + juce::String (bars) + " bars, ")) << outcome.analysis.summary;
    EXPECT_EQ (log[3], "Local audio analysis engine: " + outcome.analysis.summary + ", fallback=false, engine=Preview");
    EXPECT_EQ (log[4], "Local audio analysis engine succeeded: midi=" + midi.getFileName() + ", bytes=" + juce::String (midi.getSize()) + ", style=edm, bpm=124.00, bars=" + juce::String (bars) + ", segments=" + juce::String ((int) outcome.arrangement.segments.size()) + ", engine=Preview");

    // Regenerate from the same capture with another feel and other controls.
    const auto firstMidi = contentOf (midi);
    // With the old log gone, the regenerate messages count from index 0.
    folders.logFile().deleteFile();
    host.processor.regenerateFromLastCapture ("TRAP", { 12.0f, 5.0f, 5.0f, 9.0f, -3.0f, 10.0f });

    const auto again = recordStatusTexts (host);
    EXPECT_TRUE (isOrderedPartOf (again, { "Regenerating MIDI...", "REGENERATING FROM LAST CAPTURE", "GENERATING MIDI", "MIDI REGENERATED at 124 BPM. Hold and drag into your DAW." }))
        << again.joinIntoString (" | ");
    ASSERT_EQ (host.state(), JobState::Ready);

    const auto regenerated = host.processor.getStatusSnapshot();
    const juce::File newMidi (regenerated.midiPath);
    // Regenerating reuses the recording: the WAV path stays the same while the MIDI path is new.
    EXPECT_EQ (regenerated.captureWavPath, wav.getFullPathName());
    EXPECT_TRUE (regenerated.hasSpectrogram);
    // The feel was passed in capitals and is stored in lower case.
    EXPECT_EQ (regenerated.style, "trap");
    EXPECT_NE (contentOf (newMidi), firstMidi);
    // The first MIDI file must be gone by now, which is why its bytes were read before
    // regenerating.
    EXPECT_EQ (midiFilesIn (folders.sharedTempFolder()), juce::Array<juce::File> { newMidi });

    const auto newFacts = readMidiFacts (newMidi);
    EXPECT_EQ (newFacts.microsecondsPerQuarter, 483871);
    EXPECT_EQ (newFacts.numerator, 4);
    EXPECT_EQ (newFacts.lastTick, 3840.0 * bars);

    // Controls are limited to 0..10 when they are stored: the 12 passed first becomes 10 and the
    // -3 passed fifth becomes 0. The queued line in the log shows the same limited values.
    const auto stored = Access::controls (host.processor);
    EXPECT_EQ (stored.breakSensitivity, 10.0f);
    EXPECT_EQ (stored.stability, 0.0f);

    const auto regenerateLog = logMessages (folders);
    // One line fewer than after a capture, because no WAV is written.
    ASSERT_EQ (regenerateLog.size(), 4) << regenerateLog.joinIntoString ("\n");
    EXPECT_EQ (regenerateLog[0], "Local regenerate selected. Using last capture WAV and capture-time musical context. Engine=Preview.");
    EXPECT_EQ (regenerateLog[1], "Local regenerate job queued: wav=" + wav.getFileName() + ", bytes=" + juce::String (wav.getSize()) + ", style=trap, bpm=124.00, timeSignature=4/4, controls=10.0,5.0,5.0,9.0,0.0,10.0, engine=Preview");
    EXPECT_TRUE (regenerateLog[2].startsWith ("Local audio analysis engine: Local analysis complete: ")) << regenerateLog[2];
    EXPECT_TRUE (regenerateLog[3].startsWith ("Local audio analysis engine succeeded: midi=" + newMidi.getFileName())) << regenerateLog[3];
    EXPECT_TRUE (regenerateLog[3].endsWith (", style=trap, bpm=124.00, bars=" + juce::String (bars) + ", segments=" + juce::String ((int) host.processor.getLastGenerationOutcome().arrangement.segments.size()) + ", engine=Preview"))
        << regenerateLog[3];
}

// One host context and what the job must make of it. The expected metre is separate from the
// reported one, since a host that reports none still gets a file in 4/4.
struct ContextCase
{
    const char* name;
    bool playHeadAnswers;
    double hostBpm; // 0: the host reports no tempo
    int numerator, denominator; // 0: no time signature
    const char* statusText;
    // 60,000,000 divided by the tempo, rounded: 99.5 BPM gives 603015.
    int microsecondsPerQuarter;
    int expectedNumerator, expectedDenominator;
    const char* logContext;
    // Quarters per bar times 60 / tempo. For 3/4 at 99.5 BPM that is 180 / 99.5, about 1.809 s.
    double barSeconds;
};

// The audio is the 124 BPM song in both cases, so a file at 140 or 99.5 BPM shows that the host's
// tempo wins over the beat in the recording. The status text rounds the tempo to a whole number
// (99.5 reads as 100), while the log and the file keep the fraction.
TEST (ProcessorJob, TheJobRunsAtTheTempoAndMetreFrozenAtTheEndOfTheCapture)
{
    const ContextCase cases[] = {
        { "tempo without metre", true, 140.0, 0, 0, "MIDI GENERATED at 140 BPM. Hold and drag into your DAW.", 428571, 4, 4, "bpm=140.00, timeSignature=unknown", 4.0 * 60.0 / 140.0 },
        { "fractional tempo", true, 99.5, 3, 4, "MIDI GENERATED at 100 BPM. Hold and drag into your DAW.", 603015, 3, 4, "bpm=99.50, timeSignature=3/4", 3.0 * 60.0 / 99.5 },
    };

    const auto& song = song124();
    const int length = (int) (24.0 * kRate);

    for (const auto& c : cases)
    {
        ScopedTestFolders folders;
        TestHost host (kRate);
        host.playHead.answers = c.playHeadAnswers;

        // A zero in the table means the setter is not called, so the play head keeps reporting
        // nothing for that value.
        if (c.hostBpm > 0.0)
            host.playHead.setTempo (c.hostBpm);

        if (c.numerator > 0)
            host.playHead.setTimeSignature (c.numerator, c.denominator);

        ASSERT_TRUE (captureAndGenerate (host, song, length)) << c.name << ": " << host.statusText();
        EXPECT_EQ (host.statusText(), c.statusText) << c.name;

        const auto outcome = host.processor.getLastGenerationOutcome();
        const auto facts = readMidiFacts (outcome.midiFile);
        // For the 3/4 case, 24 s / 1.809 s is 13.27, so 14 bars are expected.
        const int bars = barsOf (length, c.barSeconds);
        // A whole note is 3840 ticks, so 3/4 gives 3 * 3840 / 4 = 2880 ticks per bar, and 14 bars
        // end at tick 40320.
        const int ticksPerBar = c.expectedNumerator * 3840 / c.expectedDenominator;
        EXPECT_EQ (facts.microsecondsPerQuarter, c.microsecondsPerQuarter) << c.name;
        EXPECT_EQ (facts.numerator, c.expectedNumerator) << c.name;
        EXPECT_EQ (facts.denominator, c.expectedDenominator) << c.name;
        EXPECT_EQ (outcome.analysis.barCount, bars) << c.name;
        EXPECT_EQ (facts.lastTick, (double) ticksPerBar * bars) << c.name;
        // Index 2 is the "job queued" line, the one that carries tempo and metre. It says
        // "unknown" for a missing metre even though the file falls back to 4/4.
        EXPECT_TRUE (logMessages (folders)[2].contains (c.logContext)) << c.name << ": " << logMessages (folders)[2];
    }
}

// Covers both ways out when the host gives no tempo: a beat found in the audio sets it, and audio
// without a beat gets 128 BPM. A metre reported without a tempo still counts.
TEST (ProcessorJob, WithoutAHostTempoTheCapturesOwnBeatSetsTheTempoAndTheBarLine)
{
    // A pad with no beat at all, for the case where the standard tempo stays.
    juce::AudioBuffer<float> pad (2, (int) (24.0 * kRate));

    for (int i = 0; i < pad.getNumSamples(); ++i)
    {
        const double t = i / kRate;
        // Rises from 0 to 1 over four seconds and falls back over the next four, so the 24 s hold
        // three slow swells with no sharp onset to track.
        const auto swell = (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * t / 8.0));
        for (int c = 0; c < 2; ++c)
            pad.setSample (c, i, 0.2f * swell * (float) std::sin (juce::MathConstants<double>::twoPi * 220.0 * t));
    }

    struct Case
    {
        const char* name;
        bool playHeadAnswers;
        int numerator, denominator; // 0: no time signature
        // Points at the shared song or at the local pad; both outlive the loop over the cases.
        const juce::AudioBuffer<float>* song;
        drums::TempoSource source;
        const char* statusText;
        const char* logStart; // after the tempo
        const char* window; // after the tempo
    };

    const Case cases[] = {
        { "no play head", false, 0, 0, &song124(), drums::TempoSource::tracked, "MIDI GENERATED at 124 BPM. Hold and drag into your DAW.", " BPM tracked from the capture (the host gave no tempo; confidence ", " BPM FROM THE AUDIO (NO HOST TEMPO)" },
        { "metre without tempo", true, 4, 4, &song124(), drums::TempoSource::tracked, "MIDI GENERATED at 124 BPM. Hold and drag into your DAW.", " BPM tracked from the capture (the host gave no tempo; confidence ", " BPM FROM THE AUDIO (NO HOST TEMPO)" },
        { "no beat to track", true, 6, 8, &pad, drums::TempoSource::standard, "MIDI GENERATED at 128 BPM. Hold and drag into your DAW.", " BPM: the host gave no tempo and the capture has no steady beat (confidence ", " BPM (NO HOST TEMPO, NO STEADY BEAT)" },
    };

    const int length = (int) (24.0 * kRate);

    for (const auto& c : cases)
    {
        ScopedTestFolders folders;
        TestHost host (kRate);
        host.playHead.answers = c.playHeadAnswers;

        if (c.numerator > 0)
            host.playHead.setTimeSignature (c.numerator, c.denominator);

        ASSERT_TRUE (captureAndGenerate (host, *c.song, length)) << c.name << ": " << host.statusText();
        EXPECT_EQ (host.statusText(), c.statusText) << c.name;

        const auto outcome = host.processor.getLastGenerationOutcome();
        // The case's expected source picks the tolerances and wordings below, so a wrong source
        // shows up in several checks.
        const bool tracked = c.source == drums::TempoSource::tracked;
        const auto tempo = outcome.context.bpm;
        EXPECT_EQ (outcome.tempoSource, c.source) << c.name;
        // A tracked tempo is measured and may be off by 0.1 BPM, while the standard one must be
        // exactly 128.
        EXPECT_NEAR (tempo, tracked ? 124.0 : 128.0, tracked ? 0.1 : 0.0) << c.name;
        // The window shows two decimals for a tracked tempo but a bare "128" for the standard one.
        // The log line below uses two decimals for both.
        EXPECT_EQ (host.processor.getStatusSnapshot().tempoSourceText, (tracked ? juce::String (tempo, 2) : juce::String (128)) + c.window) << c.name;

        const auto log = logMessages (folders);
        // The list is searched for the whole string, so the line has to match to its last
        // character. Tempo and confidence are taken from the outcome because their exact values
        // come from the tracking.
        EXPECT_TRUE (log.contains ("Local tempo: " + juce::String (tempo, 2) + c.logStart + juce::String (outcome.beats.confidence, 2)
                                   + (tracked ? "), bar 1 on the first sound." : ").")))
            << c.name << ": " << log.joinIntoString ("\n");

        const auto facts = readMidiFacts (outcome.midiFile);
        // Calculated from the outcome's own tempo, since a tracked 124 may really be a little
        // above or below it.
        EXPECT_EQ (facts.microsecondsPerQuarter, (int) std::llround (60.0e6 / outcome.context.bpm)) << c.name;

        // The song starts on its bar line, so the bars begin with the capture (to within the
        // grid's few milliseconds) and the MIDI file holds as many bars as the capture.
        const double barSeconds = (c.numerator > 0 ? c.numerator * 4.0 / c.denominator : 4.0) * 60.0 / outcome.context.bpm;
        // Uses the length the processor reports, not `length`, because the pad fades in from zero.
        // In 6/8 at 128 BPM a bar is three quarters, or 1.40625 s, so a full 24 s would make 17.07
        // bars and count as 18.
        const double captured = host.processor.getStatusSnapshot().capturedSeconds;
        // 12 ms is 576 samples at this rate. Without a tracked beat there is no grid to shift the
        // first bar, so it must sit exactly on sample 0.
        EXPECT_NEAR ((double) outcome.firstBarSample / kRate, 0.0, c.source == drums::TempoSource::tracked ? 0.012 : 0.0) << c.name;
        EXPECT_EQ (outcome.analysis.barCount, (int) std::ceil ((captured - outcome.firstBarSample / kRate) / barSeconds)) << c.name;
    }
}

// Calls the pattern engine directly with the outcome's segments, controls and context and expects
// the job's arrangement to render to the same notes. Anything the job added on top in Stable mode
// would show as a differing note.
TEST (ProcessorJob, StableGeneratesStraightFromTheAnalysedSegments)
{
    ScopedTestFolders folders;
    TestHost host (kRate);
    host.playHead.setTempo (124.0);
    host.playHead.setTimeSignature (4, 4);
    const auto& song = song124();

    // A restored project may ask for Stable; the next capture's job runs in that mode.
    host.arm ("house");
    {
        // Set between arming and playing, and under the lock, so the mode is in place before the
        // capture ends and its job is queued.
        const juce::ScopedLock lock (host.processor.stateLock);
        host.processor.engineMode = drums::EngineMode::Stable;
    }
    playSong (host, song, song.getNumSamples(), true);
    ASSERT_TRUE (waitForJob (host));
    ASSERT_EQ (host.state(), JobState::Ready);

    const auto outcome = host.processor.getLastGenerationOutcome();
    const auto plain = drums::DrumPatternEngine::generate (outcome.segments, "house", outcome.controls, outcome.context);
    const auto rendered = drums::MidiWriter::renderArrangement (outcome.arrangement);
    const auto expected = drums::MidiWriter::renderArrangement (plain);

    // Has to stop the test on a mismatch, because the loop indexes both lists by the length of the
    // first.
    ASSERT_EQ (rendered.size(), expected.size());
    for (size_t i = 0; i < rendered.size(); ++i)
        ASSERT_TRUE (rendered[i].noteNumber == expected[i].noteNumber && rendered[i].startTick == expected[i].startTick
                     && rendered[i].endTick == expected[i].endTick && rendered[i].velocity == expected[i].velocity)
            << "note " << i;

    EXPECT_EQ (outcome.arrangement.intelligence.structure, plain.intelligence.structure);
    const auto log = logMessages (folders);
    EXPECT_EQ (log[1], "Local audio analysis engine selected. API engine disabled for this build. Engine=Stable.");
    EXPECT_TRUE (log[3].endsWith (", engine=Stable")) << log[3];
    EXPECT_TRUE (log[4].endsWith (", engine=Stable")) << log[4];

    // Regenerate always runs Preview.
    host.processor.regenerateFromLastCapture ("house", {});
    ASSERT_TRUE (waitForJob (host));
    EXPECT_TRUE (logMessages (folders).joinIntoString ("\n").contains ("Local regenerate job queued: wav="));
    // The mode was Stable until now, so this ending shows that regenerating switched it. The last
    // line is read because the first job's messages are still in the log.
    EXPECT_TRUE (logMessages (folders)[logMessages (folders).size() - 1].endsWith (", engine=Preview"));
}

// Generation must be repeatable: any randomness not derived from the inputs would change the
// bytes.
TEST (ProcessorJob, SameCaptureFeelAndControlsGiveTheSameFileAndOnlyTheLastStays)
{
    ScopedTestFolders folders;
    TestHost host (kRate);
    host.playHead.setTempo (124.0);
    ASSERT_TRUE (captureAndGenerate (host, song124(), (int) (20.0 * kRate)));
    // Keeps the contents, not the path, since the first regeneration deletes this file.
    const auto first = contentOf (juce::File (host.processor.getStatusSnapshot().midiPath));

    for (int round = 0; round < 2; ++round)
    {
        // "edm" and default controls have to equal what the capture's own job ran with, or the
        // bytes could not match.
        host.processor.regenerateFromLastCapture ("edm", {});
        ASSERT_TRUE (waitForJob (host));
        ASSERT_EQ (host.state(), JobState::Ready);

        // Every job writes a new file and deletes the one before: one file remains, the last one.
        const juce::File midi (host.processor.getStatusSnapshot().midiPath);
        EXPECT_EQ (contentOf (midi), first);
        EXPECT_EQ (midiFilesIn (folders.sharedTempFolder()), juce::Array<juce::File> { midi });
    }
}

// Tries three reasons not to start: no capture, an empty capture file and a processor that is
// armed. In each, the call must leave the state and the log alone, yet the chosen feel and
// controls are still stored for later.
TEST (ProcessorJob, RegenerateNeedsAnIdleProcessorAndAUsableCapture)
{
    ScopedTestFolders folders;
    TestHost host (kRate);

    // Without any capture the settings are taken, and nothing starts or is logged.
    {
        const juce::ScopedLock lock (host.processor.stateLock);
        host.processor.engineMode = drums::EngineMode::Stable;
    }
    // An empty feel falls back to "edm", the 11 is limited to 10 and the -1 to 0.
    host.processor.regenerateFromLastCapture ("", { 5.0f, 11.0f, 5.0f, 5.0f, 5.0f, -1.0f });
    EXPECT_EQ (host.state(), JobState::Idle);
    EXPECT_EQ (host.processor.getStatusSnapshot().style, "edm");
    // The switch to Preview happens even though no job starts.
    EXPECT_EQ (host.processor.getStatusSnapshot().engineMode, drums::EngineMode::Preview);
    EXPECT_EQ (Access::controls (host.processor).buildSensitivity, 10.0f);
    EXPECT_EQ (Access::controls (host.processor).fillFrequency, 0.0f);
    EXPECT_FALSE (folders.logFile().exists());

    // An empty capture file is no capture.
    const auto empty = folders.scratch().getChildFile ("empty.wav");
    // Creates a file of zero bytes, so it exists on disk and only its size rules it out.
    empty.create();
    Access::setFiles (host.processor, empty, {});
    host.processor.regenerateFromLastCapture ("house", {});
    EXPECT_EQ (host.state(), JobState::Idle);
    EXPECT_FALSE (folders.logFile().exists());

    // A usable capture, but a capture in progress: the settings change, nothing starts.
    ASSERT_TRUE (captureAndGenerate (host, song124(), (int) (12.0 * kRate)));
    folders.logFile().deleteFile();
    host.arm();
    const auto wavPath = host.processor.getStatusSnapshot().captureWavPath;
    // Makes sure the WAV is still there after arming, so the armed state is the only thing left
    // that can hold the job back.
    ASSERT_TRUE (juce::File (wavPath).existsAsFile());
    host.processor.regenerateFromLastCapture ("techno", {});
    EXPECT_EQ (host.state(), JobState::Armed);
    EXPECT_EQ (host.processor.getStatusSnapshot().style, "techno");
    EXPECT_FALSE (folders.logFile().exists());
}

// Arming for a new capture discards the MIDI result but not the recording. The order matters: the
// running job finishes first and only then is its file dropped, otherwise the job could leave a
// file behind that nothing points to.
TEST (ProcessorJob, ScanningWhileAJobRunsWaitsForItThenDropsItsFile)
{
    ScopedTestFolders folders;
    TestHost host (kRate);
    ASSERT_TRUE (captureAndGenerate (host, song124(), (int) (30.0 * kRate)));
    const auto wav = host.processor.getStatusSnapshot().captureWavPath;

    host.processor.regenerateFromLastCapture ("pop", {});
    // The state changes within the call itself, before the job thread has done anything, so it
    // cannot tell whether the job has begun. The status text is used for that below.
    ASSERT_EQ (host.state(), JobState::Generating);

    // Once the job has begun (a job that has not is simply skipped), arming waits for it.
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return host.statusText() != "Regenerating MIDI..."; }));
    host.arm();

    // The job was not cut short: it finished and logged its file before the capture was armed.
    const auto log = logMessages (folders);
    EXPECT_TRUE (log[log.size() - 1].startsWith ("Local audio analysis engine succeeded: midi=")) << log[log.size() - 1];
    // The log still holds the first job's success line, which starts the same way, so the feel is
    // what identifies the second job.
    EXPECT_TRUE (log[log.size() - 1].contains ("style=pop"));

    const auto snapshot = host.processor.getStatusSnapshot();
    EXPECT_EQ (snapshot.state, JobState::Armed);
    EXPECT_TRUE (snapshot.midiPath.isEmpty());
    // The WAV path survives arming while the MIDI path, the outcome and the structure text are
    // cleared.
    EXPECT_EQ (snapshot.captureWavPath, wav);
    EXPECT_TRUE (midiFilesIn (folders.sharedTempFolder()).isEmpty());
    EXPECT_FALSE (host.processor.getLastGenerationOutcome().midiWritten);
    EXPECT_TRUE (snapshot.arrangementIntelligence.structure.isEmpty());
}

// A failed regeneration must not cost the user the earlier result: path, structure and outcome
// stay as they were and only the state, the status text and the ready flag change.
TEST (ProcessorJob, AMidiFileThatCannotBeWrittenFailsAndKeepsThePreviousResult)
{
    ScopedTestFolders folders;
    TestHost host (kRate);
    ASSERT_TRUE (captureAndGenerate (host, song124(), (int) (20.0 * kRate)));
    const auto before = host.processor.getStatusSnapshot();

    // Neither temporary folder is private any more: the MIDI file has nowhere to go, while the
    // capture stays readable through the link.
    const auto moved = folders.scratch().getChildFile ("moved");
    ASSERT_TRUE (folders.sharedTempFolder().moveFileTo (moved));
    // `moved` is the link's target and the argument is where the link is created. The false
    // forbids overwriting, so nothing may be left at that path, which the move above ensures.
    ASSERT_TRUE (moved.createSymbolicLink (folders.sharedTempFolder(), false));
    ASSERT_TRUE (moved.createSymbolicLink (folders.fallbackTempFolder(), false));
    folders.logFile().deleteFile();

    host.processor.regenerateFromLastCapture ("house", {});
    // Succeeds for a job that ends in failure too, so the state has to be checked separately.
    ASSERT_TRUE (waitForJob (host));

    EXPECT_EQ (host.state(), JobState::Failed);
    EXPECT_EQ (host.statusText(), "Could not regenerate MIDI. Please try again.");
    const auto log = logMessages (folders);
    // Guards the two reads from the end of the list, which would have a negative index in a
    // shorter log.
    ASSERT_GE (log.size(), 2);
    EXPECT_EQ (log[log.size() - 2], "Local audio analysis engine failed: MIDI file was not written.");
    EXPECT_EQ (log[log.size() - 1], "Local audio analysis engine failed. API fallback is disabled.");

    const auto after = host.processor.getStatusSnapshot();
    EXPECT_EQ (after.midiPath, before.midiPath);
    EXPECT_EQ (after.arrangementIntelligence.structure, before.arrangementIntelligence.structure);
    EXPECT_EQ (host.processor.getLastGenerationOutcome().midiFile.getFullPathName(), before.midiPath);
    // The old path is still reported, so a path alone does not mean that a file is ready.
    EXPECT_FALSE (after.midiReady);
}

TEST (ProcessorJob, ClosingThePluginWhileAJobRunsWaitsThenDeletesTheThreeFiles)
{
    // Declared outside the inner block so that folders and log outlive the host and can be
    // inspected after its destructor has run.
    ScopedTestFolders folders;
    juce::StringArray paths;

    {
        TestHost host (kRate);
        ASSERT_TRUE (captureAndGenerate (host, song124(), (int) (40.0 * kRate)));

        juce::File drag;
        ASSERT_TRUE (host.processor.prepareMidiFileForDrag (drag));
        const auto snapshot = host.processor.getStatusSnapshot();
        // Collected while the host is alive: the recording, the generated file and the copy made
        // for dragging.
        paths.addArray ({ snapshot.captureWavPath, snapshot.midiPath, drag.getFullPathName() });

        // Shows that the files were really there, so their absence at the end is the work of
        // closing.
        for (const auto& path : paths)
            ASSERT_TRUE (juce::File (path).existsAsFile()) << path;

        host.processor.regenerateFromLastCapture ("trap", {});
        ASSERT_EQ (host.state(), JobState::Generating);
    }

    const auto log = logMessages (folders);
    EXPECT_TRUE (log[log.size() - 1].startsWith ("Local audio analysis engine succeeded: midi=")) << log[log.size() - 1];
    // The first job also logged a success, so the feel proves that the second one ran to its end
    // during destruction.
    EXPECT_TRUE (log[log.size() - 1].contains ("style=trap"));

    for (const auto& path : paths)
        EXPECT_FALSE (juce::File (path).exists()) << path;

    // Covers the file written by the regeneration too, whose path was never collected.
    EXPECT_EQ (folders.sharedTempFolder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

// The section and groove choices saved with the plug-in's state are the ones the job runs
// with: the analysis cuts the song as chosen, and the job's analysis line names phrase
// sections and the song's groove, and only those.
TEST (ProcessorJob, TheSavedSectionAndGrooveChoicesReachTheJob)
{
    ScopedTestFolders folders;

    struct Case
    {
        const char* attributes;
        drums::SectionMethod sections;
        bool songGroove;
        // Matched against the end of the line, so a choice left at "text" must add nothing after
        // the engine name, as in the last case.
        const char* lineEnd;
    };

    const Case cases[] {
        { R"(sections="phrase")", drums::SectionMethod::phrase, false, ", engine=Preview, sections=phrase" },
        { R"(sections="text" groove="song")", drums::SectionMethod::text, true, ", engine=Preview, groove=song" },
        { R"(sections="phrase" groove="song")", drums::SectionMethod::phrase, true, ", engine=Preview, sections=phrase, groove=song" },
        { R"(groove="text")", drums::SectionMethod::text, false, ", engine=Preview" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.attributes);
        // A new host for each case, so no choice carries over from the state restored before.
        TestHost host (kRate);
        host.playHead.setTempo (124.0);
        const juce::String state = juce::String (R"(<?xml version="1.0" encoding="UTF-8"?> <KorvaneBeatloomState )") + c.attributes + "/>";
        juce::MemoryOutputStream block;
        // The block is an int, the text's length in bytes, the UTF-8 text and a closing zero byte.
        // The length does not count that zero.
        block.writeInt (0x21324356);
        block.writeInt ((int) state.getNumBytesAsUTF8());
        block.write (state.toRawUTF8(), state.getNumBytesAsUTF8());
        block.writeByte (0);
        // Restored before the capture, because the job reads these choices when it runs.
        host.processor.setStateInformation (block.getData(), (int) block.getDataSize());

        ASSERT_TRUE (captureAndGenerate (host, song124(), song124().getNumSamples()));
        EXPECT_EQ (host.processor.getLastGenerationOutcome().analysis.sectionMethod, c.sections);
        EXPECT_EQ (host.processor.getStatusSnapshot().songGroove, c.songGroove);

        juce::String analysisLine;

        // The log is shared by all the cases and keeps growing, so the loop does not stop at the
        // first match: the last one belongs to the current case.
        for (const auto& line : folders.logLines())
            if (line.contains ("Local audio analysis engine: "))
                analysisLine = line;

        EXPECT_TRUE (analysisLine.endsWith (c.lineEnd)) << analysisLine;
    }
}
} // namespace
