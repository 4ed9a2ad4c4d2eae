/*
 * Checks what getStatusSnapshot() reports once a processor has been put into a known condition.
 * Some tests write private state straight in through ProcessorTestAccess, others let a TestHost
 * arm a capture and deliver blocks, so stored values and values arriving from real audio are both
 * covered. Every test creates its ScopedTestFolders before its processor, so the processor is
 * built after the environment is redirected and is gone before it is put back.
 */
#include "ProcessorTestSupport.h"

#include <limits>

namespace
{
TEST (ProcessorStatus, FreshProcessorReportsIdleWithNothingKnown)
{
    ScopedTestFolders folders;
    TestHost host;
    host.processor.setPlayHead (nullptr);

    const auto s = host.processor.getStatusSnapshot();
    EXPECT_EQ (s.state, JobState::Idle);
    EXPECT_EQ (s.statusText, "Scan audio -> Generate MIDI.");
    EXPECT_EQ (s.tempoText, "-- BPM - --/--");
    EXPECT_EQ (s.style, "edm");
    EXPECT_EQ (s.captureWavPath, "");
    EXPECT_EQ (s.midiPath, "");
    EXPECT_EQ (s.capturedSeconds, 0.0);
    EXPECT_EQ (s.inputLevel, 0.0f);
    EXPECT_FALSE (s.hasSpectrogram);
    EXPECT_FALSE (s.midiAvailable);
    EXPECT_FALSE (s.midiReady);
    EXPECT_EQ (s.maxCaptureSeconds, 300.0);
    EXPECT_EQ (s.engineMode, korvane::drums::EngineMode::Preview);
    EXPECT_EQ (s.arrangementIntelligence.confidenceLevel, "low");
    EXPECT_TRUE (s.arrangementIntelligence.structure.isEmpty());
}

TEST (ProcessorStatus, EveryStoredValueReadsAsItsStateWithItsDefaultText)
{
    ScopedTestFolders folders;
    Processor p;

    // 1 to 7 read back as themselves, while 0 and the out-of-range 8, -1 and 42 all read as 0 with
    // the idle text.
    const std::pair<int32_t, const char*> cases[] = {
        { 0, "Scan audio -> Generate MIDI." },
        { 1, "Armed. Press Play in your DAW." },
        { 2, "Listening..." },
        { 3, "Analyzing your track..." },
        { 4, "Generating drums..." },
        { 5, "Generating drums..." },
        { 6, "MIDI ready. Hold and drag into your DAW." },
        { 7, "Something went wrong. Press Scan Audio to try again." },
        { 8, "Scan audio -> Generate MIDI." },
        { -1, "Scan audio -> Generate MIDI." },
        { 42, "Scan audio -> Generate MIDI." },
    };

    for (const auto& [value, text] : cases)
    {
        ProcessorTestAccess::setRawJobState (p, value);
        const auto s = p.getStatusSnapshot();
        EXPECT_EQ ((int32_t) s.state, value >= 1 && value <= 7 ? value : 0) << value;
        EXPECT_EQ (s.statusText, text) << value;
    }
}

TEST (ProcessorStatus, CustomTextOverridesTheDefaultUntilTheNextTransition)
{
    ScopedTestFolders folders;
    Processor p;

    p.setStatus (JobState::Failed, "Capture is disabled during offline export.");
    EXPECT_EQ (p.getStatusSnapshot().statusText, "Capture is disabled during offline export.");
    EXPECT_EQ (p.getStatusSnapshot().state, JobState::Failed);

    // The state stays Failed, so it is the call with an empty text that drops the custom one, not
    // a change of state.
    p.setStatus (JobState::Failed, {});
    EXPECT_EQ (p.getStatusSnapshot().statusText, "Something went wrong. Press Scan Audio to try again.");
}

struct TempoCase
{
    const char* name;
    bool hostAnswers;
    // Empty means the play head leaves the value out, which differs from reporting zero: an empty
    // tempo can show as "--", 0.0 shows as "0 BPM".
    std::optional<double> hostTempo;
    std::optional<std::pair<int, int>> hostMetre;
    // Zero in the remembered fields stands for nothing remembered, and a metre needs both parts: 6
    // over 0 shows as "--/--".
    double rememberedBpm;
    int rememberedNumerator, rememberedDenominator;
    const char* expected;
};

TEST (ProcessorStatus, TempoLinePrefersTheLiveHostAndFallsBackToTheCapture)
{
    // Tempo and metre each pick their source on their own: a live 7/8 with a remembered 97.0 gives
    // "97 BPM - 7/8". The 128.5 row settles the rounding, since rounding half to even would give
    // 128 where 129 is expected; 119.5 gives 120 either way. A live metre of 0/0 is printed as it
    // is, but a tempo that is not a number counts as absent.
    const TempoCase cases[] = {
        { "nothing known", true, {}, {}, 0.0, 0, 0, "-- BPM - --/--" },
        { "host tempo and metre", true, 119.6, std::pair (3, 4), 0.0, 0, 0, "120 BPM - 3/4" },
        { "tempo rounds half away", true, 119.5, {}, 0.0, 0, 0, "120 BPM - --/--" },
        { "host tempo of zero is shown", true, 0.0, {}, 0.0, 0, 0, "0 BPM - --/--" },
        { "host metre only, nothing remembered", true, {}, std::pair (7, 8), 0.0, 0, 0, "-- BPM - 7/8" },
        { "host metre only, tempo remembered", true, {}, std::pair (7, 8), 97.0, 0, 0, "97 BPM - 7/8" },
        { "host tempo, metre remembered", true, 90.2, {}, 0.0, 5, 4, "90 BPM - 5/4" },
        { "host tempo beats remembered tempo", true, 140.0, {}, 97.0, 6, 8, "140 BPM - 6/8" },
        { "host silent, both remembered", false, {}, {}, 128.5, 6, 8, "129 BPM - 6/8" },
        { "host silent, half a remembered metre", false, {}, {}, 128.0, 6, 0, "128 BPM - --/--" },
        { "host reports a metre of zeros", true, {}, std::pair (0, 0), 0.0, 0, 0, "-- BPM - 0/0" },
        { "host reports no usable tempo", true, std::numeric_limits<double>::quiet_NaN(), {}, 0.0, 0, 0, "-- BPM - --/--" },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        // The play head's setters only raise their flags, so a host shared between rows would
        // carry one row's tempo into the next.
        TestHost host;
        host.playHead.answers = c.hostAnswers;

        if (c.hostTempo.has_value())
            host.playHead.setTempo (*c.hostTempo);

        if (c.hostMetre.has_value())
            host.playHead.setTimeSignature (c.hostMetre->first, c.hostMetre->second);

        ProcessorTestAccess::setRemembered (host.processor, c.rememberedBpm, c.rememberedNumerator, c.rememberedDenominator);
        EXPECT_EQ (host.processor.getStatusSnapshot().tempoText, c.expected) << c.name;
    }
}

TEST (ProcessorStatus, CaptureRemembersTheHostTempoForTheTempoLine)
{
    ScopedTestFolders folders;
    TestHost host;
    // Neither value is usable, a negative tempo and a metre over 0, so what was reported while
    // arming must not be what ends up remembered.
    host.playHead.setTempo (-5.0);
    host.playHead.setTimeSignature (3, 0);
    host.arm();
    host.playHead.setTempo (101.0);
    host.playHead.setTimeSignature (6, 8);
    host.processConstant (2048, 0.2f);

    // With the play head silent the line can only come from remembered values; a live answer would
    // print the same text and prove nothing about them.
    host.playHead.answers = false;
    EXPECT_EQ (host.processor.getStatusSnapshot().tempoText, "101 BPM - 6/8");
}

TEST (ProcessorStatus, MidiIsReadyOnlyWhenReadyAndBothFilesHoldData)
{
    ScopedTestFolders folders;
    Processor p;
    const auto wav = folders.scratch().getChildFile ("capture.wav");
    const auto midi = folders.scratch().getChildFile ("drums.mid");
    const auto empty = folders.scratch().getChildFile ("empty.mid");
    // Four bytes are enough, as readiness asks for files that hold data, not for files that would
    // play.
    wav.replaceWithText ("RIFF");
    midi.replaceWithText ("MThd");
    empty.create();

    ProcessorTestAccess::setFiles (p, wav, midi);
    p.setStatus (JobState::Ready, {});
    auto s = p.getStatusSnapshot();
    EXPECT_TRUE (s.midiReady);
    EXPECT_TRUE (s.midiAvailable);
    EXPECT_EQ (s.midiPath, midi.getFullPathName());
    EXPECT_EQ (s.captureWavPath, wav.getFullPathName());

    p.setStatus (JobState::Generating, {});
    EXPECT_FALSE (p.getStatusSnapshot().midiReady);

    p.setStatus (JobState::Ready, {});
    ProcessorTestAccess::setFiles (p, wav, empty);
    EXPECT_FALSE (p.getStatusSnapshot().midiReady);

    ProcessorTestAccess::setFiles (p, wav, midi);
    // The stored path and the Ready state stay as they were, so the snapshot has to look at the
    // disk again to notice.
    midi.deleteFile();
    s = p.getStatusSnapshot();
    EXPECT_FALSE (s.midiReady);
    EXPECT_FALSE (s.midiAvailable);
    EXPECT_EQ (s.statusText, "MIDI ready. Hold and drag into your DAW.");

    // Bringing the MIDI file back leaves the missing capture as the one reason for not being
    // ready.
    midi.replaceWithText ("MThd");
    wav.deleteFile();
    EXPECT_FALSE (p.getStatusSnapshot().midiReady);
}

TEST (ProcessorStatus, SnapshotCarriesCaptureProgressAndSettings)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    host.arm ("house");

    {
        const juce::ScopedLock lock (host.processor.stateLock);
        host.processor.engineMode = korvane::drums::EngineMode::Stable;
    }

    korvane::drums::ArrangementIntelligence intelligence;
    intelligence.structure = "intro, drop";
    intelligence.confidenceLevel = "high";
    ProcessorTestAccess::setIntelligence (host.processor, intelligence);

    // 96000 samples at 48000 Hz are exactly 2.0 seconds, delivered as 187 blocks of 512 and a last
    // one of 256.
    host.processConstant (96000, 0.5f);

    const auto s = host.processor.getStatusSnapshot();
    EXPECT_EQ (s.state, JobState::Listening);
    EXPECT_EQ (s.statusText, "Listening...");
    EXPECT_EQ (s.capturedSeconds, 2.0);
    EXPECT_FLOAT_EQ (s.inputLevel, 0.5f);
    EXPECT_TRUE (s.hasSpectrogram);
    EXPECT_EQ (s.style, "house");
    EXPECT_EQ (s.engineMode, korvane::drums::EngineMode::Stable);
    EXPECT_EQ (s.arrangementIntelligence.structure, "intro, drop");
    EXPECT_EQ (s.arrangementIntelligence.confidenceLevel, "high");
}
} // namespace
