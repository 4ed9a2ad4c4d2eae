/*
 * Follows a capture through its states by playing blocks into a processor from a simulated host.
 * Arming allocates the buffer, the first audible block moves Armed to Listening, and a stop from
 * the host, the user, silence, a stall or a full buffer moves it to Analyzing, or to Failed when a
 * user stop comes too early. An asynchronous update on the message thread then writes the WAV file
 * and queues the generation job. The tests reach private fields through the access class to set up
 * and inspect exact sample counts. Most limits are therefore checked on both sides, one sample
 * apart.
 */
#include "ProcessorTestSupport.h"

#include <limits>
#include <thread>

namespace
{
using Access = ProcessorTestAccess;

// The capacity is the rate times 300 seconds: 22050 gives 6615000 samples and 48000 gives
// 14400000.
TEST (ProcessorCapture, ArmingSizesAFiveMinuteBufferAndStoresTheRequest)
{
    ScopedTestFolders folders;
    const std::pair<double, int64_t> capacities[] = { { 22050.0, 6615000 }, { 44100.0, 13230000 }, { 48000.0, 14400000 } };

    for (const auto& [rate, expected] : capacities)
    {
        TestHost host (rate);
        // Arming stores the controls as given; neither 12.5 nor -1 is clamped on the way in.
        Processor::DspControls controls;
        controls.creativity = 12.5f;
        controls.fillFrequency = -1.0f;
        // Left over from an earlier scan on purpose, so that the empty structure below proves
        // arming clears it.
        korvane::drums::ArrangementIntelligence old;
        old.structure = "old";
        Access::setIntelligence (host.processor, old);

        host.arm ("", controls);

        const auto s = host.processor.getStatusSnapshot();
        EXPECT_EQ (s.state, JobState::Armed);
        EXPECT_EQ (s.statusText, "Armed. Press Play in your DAW.");
        // An empty style falls back to "edm".
        EXPECT_EQ (s.style, "edm");
        EXPECT_TRUE (s.arrangementIntelligence.structure.isEmpty());
        EXPECT_EQ (Access::controls (host.processor).creativity, 12.5f);
        EXPECT_EQ (Access::controls (host.processor).fillFrequency, -1.0f);
        EXPECT_EQ (Access::capacity (host.processor), expected);
        EXPECT_EQ (Access::captureChannels (host.processor), 2);

        const auto& buffer = Access::captureBuffer (host.processor);
        ASSERT_EQ (buffer.getNumChannels(), 2);
        ASSERT_EQ (buffer.getNumSamples(), expected);
        EXPECT_EQ (buffer.getMagnitude (0, (int) expected), 0.0f);
    }
}

// A buffer counts its samples in an int, so a capacity beyond 2147483647 has to be refused before
// anything is allocated. The first rate gives 14316567.7 * 300 = 4294970310, which is 3014 above
// 2^32 and so looked small once wrapped.
TEST (ProcessorCapture, ARateTooHighForOneBufferFailsTheScanInsteadOfWritingPastIt)
{
    ScopedTestFolders folders;

    // Five minutes at these rates are more samples than a buffer can count; at the first, the
    // count wrapped round to a buffer of about 3000 samples behind a capacity of four billion.
    for (const double rate : { 14316567.7, 1.0e12, std::numeric_limits<double>::max() })
    {
        TestHost host (rate);
        host.playHead.answers = false; // no transport: the first audible block would start the capture
        host.arm();

        // The refusal leaves capacity 0 and a state other than Armed, so the loud audio that
        // follows finds nothing to start.
        EXPECT_EQ (host.state(), JobState::Failed) << rate;
        EXPECT_EQ (Access::capacity (host.processor), 0) << rate;
        EXPECT_TRUE (host.processConstant (8192, 0.5f, 4096)) << rate;
        EXPECT_EQ (Access::captured (host.processor), 0) << rate;
    }
}

// The files must really exist, since the test checks what arming deletes from the disk as well as
// which paths it forgets.
TEST (ProcessorCapture, ArmingKeepsTheLastCaptureButDropsTheMidiFiles)
{
    ScopedTestFolders folders;
    TestHost host;
    host.arm ("house");
    const auto wav = folders.scratch().getChildFile ("last.wav");
    const auto midi = folders.scratch().getChildFile ("last.mid");
    const auto drag = folders.scratch().getChildFile ("drag.mid");

    for (const auto& file : { wav, midi, drag })
        file.replaceWithText ("data");

    // Puts the processor where a finished job would leave it, with both MIDI files recorded,
    // before it is armed again.
    Access::setFiles (host.processor, wav, midi, drag);
    host.processor.setStatus (JobState::Ready, {});
    host.arm ("techno");

    EXPECT_EQ (host.state(), JobState::Armed);
    EXPECT_EQ (host.processor.getStatusSnapshot().style, "techno");
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_FALSE (midi.exists());
    EXPECT_FALSE (drag.exists());
    // The last recording stays on disk and in the snapshot, while the path of the deleted MIDI
    // file is emptied with it.
    EXPECT_EQ (host.processor.getStatusSnapshot().captureWavPath, wav.getFullPathName());
    EXPECT_EQ (host.processor.getStatusSnapshot().midiPath, "");
}

// Covers both orders. Going offline before arming refuses the scan and allocates nothing; going
// offline after arming leaves the state Armed while blocks pass without being captured or even
// reaching the level meter.
TEST (ProcessorCapture, OfflineRenderingRefusesArmingAndIgnoresBlocks)
{
    ScopedTestFolders folders;
    TestHost host;
    host.processor.setNonRealtime (true);
    host.arm();
    EXPECT_EQ (host.state(), JobState::Failed);
    EXPECT_EQ (host.statusText(), "Capture is disabled during offline export.");
    EXPECT_EQ (Access::capacity (host.processor), 0);

    host.processor.setNonRealtime (false);
    host.arm();
    host.processor.setNonRealtime (true);
    EXPECT_TRUE (host.processConstant (4096, 0.5f));
    EXPECT_EQ (host.state(), JobState::Armed);
    EXPECT_EQ (Access::captured (host.processor), 0);
    EXPECT_EQ (Access::inputLevel (host.processor), 0.0f);
}

// One row of the start rule. `playing` matters only when the host answers; without transport
// information the audio alone decides.
struct StartCase
{
    const char* name;
    bool hostAnswers;
    bool playing;
    float level;
    bool starts;
};

// The peak has to be strictly above 0.0005: a block that reaches exactly 0.0005 does not start the
// capture, 0.00051 does. A host that reports a stopped transport blocks the start however loud the
// input is.
TEST (ProcessorCapture, StartsOnTheFirstAudibleBlockWhileTheTransportRuns)
{
    const StartCase cases[] = {
        { "host stopped, audio present", true, false, 0.5f, false },
        { "host playing, digital silence", true, true, 0.0f, false },
        { "host playing, exactly at the threshold", true, true, 0.0005f, false },
        { "host playing, just above the threshold", true, true, 0.00051f, true },
        { "host playing, audio present", true, true, 0.5f, true },
        { "no transport information, audio present", false, false, 0.5f, true },
        { "no transport information, silence", false, false, 0.0f, false },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        TestHost host;
        host.playHead.answers = c.hostAnswers;
        host.playHead.playing = c.playing;
        host.arm();
        // A single negative sample in the middle of the block shows that the peak is an absolute
        // value over the whole block. When it starts the capture, the 350 silent samples before it
        // are kept too, giving 700.
        host.process (700, [&c] (int, int i)
                      { return i == 350 ? -c.level : 0.0f; });

        EXPECT_EQ (host.state(), c.starts ? JobState::Listening : JobState::Armed) << c.name;
        // The block that starts the capture is itself captured.
        EXPECT_EQ (Access::captured (host.processor), c.starts ? 700 : 0) << c.name;

        if (c.level == 0.0f)
            EXPECT_EQ (Access::inputLevel (host.processor), 0.0f) << c.name;
    }
}

// The capture buffer has two channels whatever the input layout, so a mono input is written to
// both.
TEST (ProcessorCapture, MonoInputFillsBothCaptureChannels)
{
    ScopedTestFolders folders;
    TestHost host;
    auto& p = host.processor;
    juce::AudioProcessor::BusesLayout mono;
    mono.inputBuses.add (juce::AudioChannelSet::mono());
    mono.inputBuses.add (juce::AudioChannelSet::disabled());
    mono.outputBuses.add (juce::AudioChannelSet::mono());
    ASSERT_TRUE (p.setBusesLayout (mono));
    // Prepared again because the bus layout changed after the host was set up.
    host.prepare (48000.0, 512);

    host.arm();
    // Each sample of the ramp is different, so an offset or a repeated sample would show up.
    host.process (512, [] (int, int i)
                  { return 0.001f * (float) (i + 1); });

    const auto& capture = Access::captureBuffer (p);

    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ (capture.getSample (0, i), 0.001f * (float) (i + 1));
        ASSERT_EQ (capture.getSample (1, i), capture.getSample (0, i));
    }
}

// The choice is made anew for each block, and the side-chain replaces the main input instead of
// being mixed with it.
TEST (ProcessorCapture, AnAudibleSidechainTakesPrecedenceForItsBlock)
{
    ScopedTestFolders folders;
    TestHost host;
    auto& p = host.processor;
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    host.prepare (48000.0, 512);
    host.arm();

    // Host channels 0-1 carry the main input, 2-3 the side-chain.
    host.process (256, [] (int c, int)
                  { return c == 0 ? 0.1f : (c == 1 ? 0.2f : (c == 2 ? 0.3f : 0.4f)); });
    // At 0.0004 the side-chain is below the 0.0005 threshold, so samples 256 to 511 come from the
    // main input.
    host.process (256, [] (int c, int)
                  { return c == 0 ? 0.1f : (c == 1 ? 0.2f : 0.0004f); });
    // One audible side-chain channel is enough to select both. The left capture channel therefore
    // gets the side-chain's 0.0 and not the 0.1 of the main input.
    host.process (256, [] (int c, int)
                  { return c == 3 ? -0.6f : (c == 2 ? 0.0f : 0.1f); });

    const auto& capture = Access::captureBuffer (p);
    EXPECT_EQ (capture.getSample (0, 0), 0.3f);
    EXPECT_EQ (capture.getSample (1, 255), 0.4f);
    EXPECT_EQ (capture.getSample (0, 256), 0.1f);
    EXPECT_EQ (capture.getSample (1, 511), 0.2f);
    EXPECT_EQ (capture.getSample (0, 512), 0.0f);
    EXPECT_EQ (capture.getSample (1, 767), -0.6f);
}

// The meter takes the largest absolute sample of any channel, here 0.8 from the right one. The
// silent block multiplies it by 0.82, giving 0.656, and the last block's 3.0 is limited to 1.0.
TEST (ProcessorCapture, LevelMeterHoldsThePeakAndDecays)
{
    ScopedTestFolders folders;
    TestHost host;
    host.arm();

    host.process (512, [] (int c, int i)
                  { return c == 1 && i == 3 ? -0.8f : 0.1f; });
    EXPECT_FLOAT_EQ (Access::inputLevel (host.processor), 0.8f);
    host.process (512, [] (int, int)
                  { return 0.0f; });
    EXPECT_FLOAT_EQ (Access::inputLevel (host.processor), 0.8f * 0.82f);
    host.process (512, [] (int, int)
                  { return 3.0f; });
    EXPECT_EQ (Access::inputLevel (host.processor), 1.0f);
}

// A band of the display and the FFT bin it is expected to read at that sample rate.
struct BandCase
{
    double rate;
    int band;
    int bin;
};

// The 72 bands sit at 20 * (top / 20)^(band / 71) Hz, and the bin is that frequency * 2048 / rate,
// rounded. Band 60 at 48000 Hz has a top of 16000, so it lies near 5680 Hz and reads bin 242. At
// 22050 Hz the top is 0.48 * 22050 = 10584 Hz, so band 71 reads bin 983.
TEST (ProcessorCapture, SpectrogramBandsReadTheirLogSpacedBins)
{
    // Bins worked out by hand from the band rule (20 Hz up to 16 kHz or 0.48 of the rate).
    const BandCase cases[] = { { 48000.0, 60, 242 }, { 48000.0, 71, 683 }, { 44100.0, 50, 103 }, { 22050.0, 30, 26 }, { 22050.0, 71, 983 }, { 96000.0, 60, 121 } };
    // Gives an expected value of about 0.079: 0.01 * 511.75 / 2048 * 80 is roughly 0.2, and log10
    // (1.2) is 0.079.
    const float amplitude = 0.01f;
    // A bin-centred sine through the Hann window: |X| = amplitude * 1023.5 / 2.
    const float expected = std::log10 (1.0f + amplitude * 511.75f / 2048.0f * 80.0f);

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        TestHost host (c.rate);
        host.arm();
        const double omega = juce::MathConstants<double>::twoPi * c.bin / 2048.0;
        // Exactly one FFT frame, holding a whole number of periods, so the energy stays around the
        // chosen bin and one column results.
        host.process (2048, [&] (int, int i)
                      { return amplitude * (float) std::sin (omega * i + 0.3); });

        const auto copy = host.processor.copySpectrogram();
        ASSERT_EQ (copy.columnCount, 1);
        ASSERT_EQ (copy.binCount, 72);
        EXPECT_NEAR (copy.columns[(size_t) c.band], expected, 0.002f) << c.rate << " band " << c.band;

        // A band at least 35 away from the tone must stay near zero; otherwise a spectrum that
        // lights up everywhere would pass the check above.
        const int farBand = c.band > 36 ? 10 : 65;
        EXPECT_LT (copy.columns[(size_t) farBand], 0.005f) << c.rate << " band " << c.band;
    }
}

// Feeds the same audio to two processors that differ only in whether the spectrogram is shown. The
// recordings are compared bit for bit, so hiding the display may not change even a rounding.
TEST (ProcessorCapture, WithoutAnEditorToShowItTheSpectrogramIsLeftOutAndTheCaptureIsTheSame)
{
    ScopedTestFolders folders;
    TestHost shown (48000.0), hidden (48000.0);
    hidden.processor.setSpectrogramShown (false);
    shown.arm();
    hidden.arm();

    const auto music = [] (int channel, int i)
    { return 0.3f * (float) std::sin (0.05 * i + channel) + 0.1f * (float) std::sin (0.7 * i); };

    for (int block = 0; block < 40; ++block)
    {
        EXPECT_TRUE (shown.process (512, music));
        EXPECT_TRUE (hidden.process (512, music));
    }

    EXPECT_EQ (hidden.state(), JobState::Listening);
    ASSERT_EQ (Access::captured (hidden.processor), 40 * 512);
    ASSERT_EQ (Access::captured (shown.processor), 40 * 512);

    for (int c = 0; c < 2; ++c)
        EXPECT_EQ (std::memcmp (Access::captureBuffer (hidden.processor).getReadPointer (c),
                                Access::captureBuffer (shown.processor).getReadPointer (c),
                                sizeof (float) * 40 * 512),
                   0);

    // 40 blocks of 512 are 20480 samples, which make ten columns of 2048.
    EXPECT_EQ (shown.processor.copySpectrogram().columnCount, 10);
    EXPECT_EQ (hidden.processor.copySpectrogram().columnCount, 0);
    EXPECT_FALSE (hidden.processor.getStatusSnapshot().hasSpectrogram);

    // Switching the display on during a capture starts with the audio from then on: one column for
    // the next 2048 samples, none for the 20480 before.
    hidden.processor.setSpectrogramShown (true);
    EXPECT_TRUE (hidden.process (2048, music));
    EXPECT_EQ (hidden.processor.copySpectrogram().columnCount, 1);
}

// Columns are stored oldest first, 72 values each. Once 240 exist, a new one pushes out the
// oldest.
TEST (ProcessorCapture, SpectrogramWritesAColumnPer2048SamplesAndKeepsTheNewest240)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    host.arm();
    const double omega = juce::MathConstants<double>::twoPi * 242 / 2048.0;
    const auto frame = [&] (float amplitude)
    {
        host.process (2048, [&] (int, int i)
                      { return amplitude * (float) std::sin (omega * i); });
    };

    // One sample short of a frame gives no column; the single sample that follows completes the
    // first.
    host.process (2047, [] (int, int)
                  { return 0.2f; });
    EXPECT_EQ (host.processor.copySpectrogram().columnCount, 0);
    host.process (1, [] (int, int)
                  { return 0.2f; });
    EXPECT_EQ (host.processor.copySpectrogram().columnCount, 1);

    // Adds 239 columns to the one already there. The amplitude changes from one to the next, so a
    // history shifted by the wrong amount would not match below.
    for (int j = 1; j < 240; ++j)
        frame (0.001f * (float) (1 + j % 7));

    const auto before = host.processor.copySpectrogram();
    ASSERT_EQ (before.columnCount, 240);

    frame (0.5f);
    const auto after = host.processor.copySpectrogram();
    ASSERT_EQ (after.columnCount, 240);
    ASSERT_EQ (after.columns.size(), (size_t) 240 * 72);

    // The old columns 1 to 239 must now be 0 to 238, unchanged; the offset of 72 values is one
    // column.
    EXPECT_TRUE (std::equal (after.columns.begin(), after.columns.end() - 72, before.columns.begin() + 72));
    // Band 60 of the newest column, the band of bin 242. The loud frame gives log10 (1 + 0.5 *
    // 511.75 / 2048 * 80), about 1.04, while the last quiet one, with amplitude 0.002, gave about
    // 0.017.
    EXPECT_GT (after.columns[239 * 72 + 60], 0.9f);
    EXPECT_LT (before.columns[239 * 72 + 60], 0.2f);
}

// 12000 samples are exactly a quarter second at 48000 Hz, the shortest capture that is accepted.
TEST (ProcessorCapture, StopRequestAfterAQuarterSecondEndsTheCapture)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    host.arm();
    host.processConstant (12000, 0.3f);
    host.processor.requestCaptureStop();

    EXPECT_EQ (host.state(), JobState::Analyzing);
    EXPECT_EQ (host.statusText(), "Analyzing your track...");

    // Runs the pending update at once on this thread instead of waiting for the message loop. The
    // WAV file is already on disk when it returns.
    host.processor.handleUpdateNowIfNeeded();
    EXPECT_TRUE (jobTookOver (host.state()));
    EXPECT_TRUE (juce::File (host.processor.getStatusSnapshot().captureWavPath).existsAsFile());
    ASSERT_TRUE (waitForJob (host));
    EXPECT_EQ (host.state(), JobState::Ready);

    // Stopping again after the capture ended changes nothing.
    host.processor.finishCapture();
    host.processor.requestCaptureStop();
    EXPECT_EQ (host.state(), JobState::Ready);
}

// Covers a scan that never heard anything and one that is a single sample below the quarter
// second; each has its own message for the user.
TEST (ProcessorCapture, StopRequestOnATooShortCaptureFailsAndClearsIt)
{
    const std::pair<int, const char*> cases[] = {
        { 0, "No audio detected. Press Play in your DAW, then scan again." },
        { 11999, "Capture was too short. Play a little longer, then scan again." },
    };

    ScopedTestFolders folders;

    for (const auto& [samples, text] : cases)
    {
        TestHost host (48000.0);
        host.arm();
        host.processConstant (samples, 0.3f);
        host.processor.requestCaptureStop();

        const auto s = host.processor.getStatusSnapshot();
        EXPECT_EQ (s.state, JobState::Failed) << samples;
        EXPECT_EQ (s.statusText, text) << samples;
        EXPECT_EQ (s.capturedSeconds, 0.0);
        EXPECT_FALSE (s.hasSpectrogram);
        // A failed scan gives its memory back and leaves no update pending, so no job can start
        // from it.
        EXPECT_EQ (Access::captureBuffer (host.processor).getNumSamples(), 0);
        EXPECT_FALSE (host.processor.isUpdatePending());
    }
}

// Unlike a stop request, a host stop on a short capture does not fail it: the state stays
// Listening and blocks are still recorded until there is enough.
TEST (ProcessorCapture, HostStopEndsTheCaptureOnlyAfterAQuarterSecond)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    host.arm();
    host.processConstant (6000, 0.3f);

    host.playHead.playing = false;
    host.processConstant (512, 0.3f);
    EXPECT_EQ (host.state(), JobState::Listening);

    // Audio keeps arriving while stopped until a quarter second is in; that block ends it.
    host.processConstant (11999 - 6512, 0.3f);
    EXPECT_EQ (host.state(), JobState::Listening);
    host.processConstant (1, 0.3f);
    EXPECT_EQ (host.state(), JobState::Analyzing);
    EXPECT_EQ (Access::captured (host.processor), 12000);
}

// Silence is counted in samples: at 44100 Hz the capture ends with silent sample number 264600.
// The last sample is sent as its own block to hit that count exactly.
TEST (ProcessorCapture, SixSecondsOfSilenceEndTheCaptureFiveDoNot)
{
    const std::pair<double, bool> cases[] = { { 5.0, false }, { 6.0, true } };
    ScopedTestFolders folders;

    for (const auto& [seconds, ends] : cases)
    {
        TestHost host (44100.0);
        // Without transport information a host stop cannot end the capture, which leaves silence
        // as the only cause.
        host.playHead.answers = false;
        host.arm();
        // Half a second of sound, enough to pass the quarter-second minimum.
        host.processConstant (22050, 0.3f);
        host.processConstant ((int64_t) (44100.0 * seconds) - 1, 0.0f);
        EXPECT_EQ (host.state(), JobState::Listening) << seconds;
        host.processConstant (1, 0.0f);
        EXPECT_EQ (host.state(), ends ? JobState::Analyzing : JobState::Listening) << seconds;
    }
}

// Covers a host that simply stops calling the processor, where no block arrives to notice the end.
// The check needs both a long enough pause and a quarter second of audio: 11999 samples do not end
// even after five seconds.
TEST (ProcessorCapture, StallWatchdogEndsACaptureTheHostStoppedFeeding)
{
    struct Case
    {
        int64_t captured;
        int64_t silentForMs;
        JobState expected;
    };
    const Case cases[] = { { 12000, 1800, JobState::Analyzing },
                           { 12000, 1000, JobState::Listening },
                           { 11999, 5000, JobState::Listening } };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        TestHost host (48000.0);
        host.arm();
        host.processConstant (c.captured, 0.3f);
        // Moves the time of the last block into the past, so the test does not have to wait for
        // it.
        Access::setLastCaptureBlockMs (host.processor, juce::Time::currentTimeMillis() - c.silentForMs);
        host.processor.checkCaptureStall();
        EXPECT_EQ (host.state(), c.expected) << c.captured << " / " << c.silentForMs;
    }

    // Only a capture that is listening can stall.
    TestHost armed (48000.0);
    armed.arm();
    // A time of 1 ms after the epoch is long overdue, so only the Armed state can be what holds
    // the watchdog back.
    Access::setLastCaptureBlockMs (armed.processor, 1);
    armed.processor.checkCaptureStall();
    EXPECT_EQ (armed.state(), JobState::Armed);
}

// The last block is larger than the space left. Its first 100 samples are stored and the other
// 8092 dropped.
TEST (ProcessorCapture, FullBufferEndsTheCaptureAtExactlyFiveMinutes)
{
    ScopedTestFolders folders;
    TestHost host (44100.0);
    host.arm();
    const int64_t capacity = 13230000;

    host.processConstant (capacity - 100, 0.3f, 8192);
    EXPECT_EQ (host.state(), JobState::Listening);
    // The level changes at the very sample where the buffer is full, so 0.3 in the last slot and a
    // count equal to the capacity show that the cut is exact.
    EXPECT_TRUE (host.process (8192, [] (int, int i)
                               { return i < 100 ? 0.3f : 0.9f; }));

    EXPECT_EQ (host.state(), JobState::Analyzing);
    EXPECT_EQ (Access::captured (host.processor), capacity);
    EXPECT_EQ (Access::captureBuffer (host.processor).getSample (0, (int) capacity - 1), 0.3f);
    EXPECT_EQ (host.processor.getStatusSnapshot().capturedSeconds, 300.0);
}

// The capacity is the song length plus one sample, limited to 300 seconds: 480000 gives 480001,
// while 14400000 would give one too many and stays at 14400000. The spare sample keeps a song that
// plays to its end from filling the buffer.
TEST (ProcessorCapture, AKnownSongLengthSizesTheBufferForTheSongButNeverBeyondFiveMinutes)
{
    ScopedTestFolders folders;
    // Zero is a host's: five minutes. A song longer than five minutes gets no more either.
    const std::pair<int64_t, int64_t> capacities[] = { { 480000, 480001 }, { 0, 14400000 }, { 20000000, 14400000 }, { 14400000, 14400000 }, { 14399999, 14400000 } };

    for (const auto& [song, expected] : capacities)
    {
        TestHost host (48000.0);
        host.processor.setKnownSongLength (song);
        host.arm();

        EXPECT_EQ (host.state(), JobState::Armed) << song;
        EXPECT_EQ (Access::capacity (host.processor), expected) << song;

        const auto& buffer = Access::captureBuffer (host.processor);
        ASSERT_EQ (buffer.getNumChannels(), 2) << song;
        ASSERT_EQ (buffer.getNumSamples(), expected) << song;
        EXPECT_EQ (buffer.getMagnitude (0, (int) expected), 0.0f) << song;
        // The reported maximum stays at five minutes even when the buffer is shorter.
        EXPECT_EQ (host.processor.getStatusSnapshot().maxCaptureSeconds, 300.0) << song;
    }
}

TEST (ProcessorCapture, ASongOfKnownLengthIsCapturedWholeAndEndedByTheHostNotByAFullBuffer)
{
    ScopedTestFolders folders;
    // 576300 samples, not a multiple of 512, so the song ends inside a block.
    const int64_t song = 48000 * 12 + 300; // 2 MB and more per channel: huge pages are asked for

    TestHost host (48000.0);
    host.processor.setKnownSongLength (song);
    host.arm();

    host.processConstant (song, 0.3f);
    EXPECT_EQ (host.state(), JobState::Listening);
    EXPECT_EQ (Access::captured (host.processor), song);
    EXPECT_EQ (Access::captureBuffer (host.processor).getSample (1, (int) song - 1), 0.3f);
    // The spare slot behind the song is still zero: nothing was written there and the buffer is
    // not full.
    EXPECT_EQ (Access::captureBuffer (host.processor).getSample (1, (int) song), 0.0f);

    // The command line reports the stop in an empty block.
    host.playHead.playing = false;
    // A block without samples still reads the transport, so it can end a capture without adding to
    // it.
    EXPECT_TRUE (host.process (0, [] (int, int)
                               { return 0.0f; }));
    EXPECT_EQ (host.state(), JobState::Analyzing);
    EXPECT_EQ (Access::captured (host.processor), song);
}

// The counterpart of the test above: here the spare sample is used, and that makes the buffer
// full.
TEST (ProcessorCapture, MoreAudioThanTheKnownLengthFillsTheBufferAndNeverWritesPastIt)
{
    ScopedTestFolders folders;
    const int64_t song = 48000 * 12 + 300;

    TestHost host (48000.0);
    host.processor.setKnownSongLength (song);
    host.arm();

    // A player that plays more than it said: the buffer fills up one sample past the song and
    // the capture ends there, as a five-minute one ends at five minutes.
    host.processConstant (song, 0.3f);
    // Only the 0.4 fits, in the spare slot at index 576300; the 511 samples of 0.9 are dropped.
    EXPECT_TRUE (host.process (512, [] (int, int i)
                               { return i == 0 ? 0.4f : 0.9f; }));

    EXPECT_EQ (host.state(), JobState::Analyzing);
    EXPECT_EQ (Access::captured (host.processor), song + 1);
    EXPECT_EQ (Access::captureBuffer (host.processor).getSample (0, (int) song), 0.4f);

    // After the end, further blocks are no longer recorded, so the count stays at 576301.
    EXPECT_TRUE (host.processConstant (4096, 0.9f));
    EXPECT_EQ (Access::captured (host.processor), song + 1);
}

// Three paths may end the same capture at the same moment, and exactly one may win. A second
// winner would write the WAV file and queue the job twice.
TEST (ProcessorCapture, CompetingStopsEndTheCaptureExactlyOnce)
{
    ScopedTestFolders folders;

    for (int round = 0; round < 12; ++round)
    {
        TestHost host (22050.0);
        host.arm();
        // A quarter second at 22050 Hz is 5512.5 samples, so with 5600 none of the three ends is
        // refused as too early. The next two lines make the watchdog and the host stop due as
        // well.
        host.processConstant (5600, 0.3f);
        Access::setLastCaptureBlockMs (host.processor, 1);
        host.playHead.playing = false;

        // The audio thread, the stop button and the watchdog race for the end.
        std::atomic<bool> go { false };
        std::thread audio ([&]
                           {
            while (! go) {}
            host.processConstant (512, 0.3f); });
        std::thread button ([&]
                            {
            while (! go) {}
            host.processor.finishCapture(); });
        // Releases both waiting threads together while this thread runs the watchdog, so that the
        // three calls overlap as closely as possible.
        go = true;
        host.processor.checkCaptureStall();
        audio.join();
        button.join();

        EXPECT_EQ (host.state(), JobState::Analyzing);
        EXPECT_EQ (Access::stopLatch (host.processor), 1);

        // Whichever path won, the capture reaches the message thread exactly once.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return host.state() != JobState::Analyzing; }));
        EXPECT_TRUE (jobTookOver (host.state()));
        ASSERT_TRUE (waitForJob (host));
        // The log folder is shared by all rounds, so each round must add one line of each kind:
        // one after the first, twelve after the last.
        EXPECT_EQ (countLogLines (folders, "Temp WAV written"), round + 1);
        EXPECT_EQ (countLogLines (folders, "Local generation job queued"), round + 1);
    }
}

// The block only sets the state to Analyzing. Writing files and starting the job wait for the
// message loop, which this test has to run itself.
TEST (ProcessorCapture, AudioThreadEndsAreHandedToTheMessageThread)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    host.arm();
    host.processConstant (12000, 0.3f);
    host.playHead.playing = false;
    host.processConstant (512, 0.3f);
    EXPECT_EQ (host.state(), JobState::Analyzing);

    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return host.state() != JobState::Analyzing; }));
    EXPECT_TRUE (jobTookOver (host.state()));
}

// Arming replaces the capture buffer and cancelling releases it while another thread keeps calling
// processBlock without a pause.
TEST (ProcessorCapture, ArmingAndCancellingWhileTheAudioThreadRunsIsSafe)
{
    ScopedTestFolders folders;
    TestHost host (22050.0, 8192);
    juce::AudioBuffer<float> block (2, 8192);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8192; ++i)
            block.setSample (c, i, 0.2f * std::sin (0.01f * (float) i));

    // The audio thread is almost always inside a block, so the capture buffer is released
    // while a block may be writing into it unless the reset waits for that block.
    std::atomic<bool> running { true };
    std::thread audio ([&]
                       {
        juce::MidiBuffer midi;

        while (running)
            host.processor.processBlock (block, midi); });

    for (int round = 0; round < 15; ++round)
    {
        host.arm();
        juce::Thread::sleep (2);
        // How much was recorded in those 2 ms depends on the scheduler. One block of 8192 is
        // already more than the 5512.5 samples of a quarter second and leads to Analyzing; no
        // block at all leads to Failed.
        host.processor.requestCaptureStop();
    }

    running = false;
    audio.join();

    const auto state = host.state();
    // Either state is a proper end of a round. Armed or Listening would mean that the stop request
    // was lost.
    EXPECT_TRUE (state == JobState::Failed || state == JobState::Analyzing) << (int) state;
}
} // namespace
