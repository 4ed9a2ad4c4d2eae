/*
 * Drives a processor as a host would and checks what the host can observe: its fixed answers, the
 * bus layouts it takes, the transport it reports, and audio that comes back unchanged. The capture
 * tests follow one path: arm, send blocks, then read the captured sample count, the capacity and
 * the spectrogram through ProcessorTestAccess. In them one spectrogram column stands for 2048
 * captured samples, and capacity is 300 seconds at the current rate. Each test declares its
 * ScopedTestFolders before any processor, so the folders are destroyed after it.
 */
#include "ProcessorTestSupport.h"

#include <limits>

namespace
{
using Set = juce::AudioChannelSet;

TEST (ProcessorShell, AnswersTheHostsFixedQueries)
{
    ScopedTestFolders folders;
    TestHost host;
    auto& p = host.processor;

    EXPECT_EQ (p.getName(), "Groovesmith");
    EXPECT_EQ (Processor::pluginVersionText(), "Version 2.0.0");
    EXPECT_FALSE (p.supportsDoublePrecisionProcessing());
    EXPECT_EQ (p.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    EXPECT_EQ (p.getProgramName (0), "Default");
    EXPECT_EQ (p.getLatencySamples(), 0);
    EXPECT_TRUE (p.getParameters().isEmpty());

    // These two counts are asserted, not just expected, because the getBus calls below return null
    // for a bus that does not exist and their results are dereferenced at once.
    ASSERT_EQ (p.getBusCount (true), 2);
    ASSERT_EQ (p.getBusCount (false), 1);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
    EXPECT_TRUE (p.getBus (true, 0)->isEnabled());
    // The side-chain bus exists from the start but is off. Its stereo default is the layout it
    // gets when a host enables it, which takes the buffer from two channels to four.
    EXPECT_FALSE (p.getBus (true, 1)->isEnabled());
    EXPECT_EQ (p.getBus (true, 1)->getDefaultLayout(), Set::stereo());
    EXPECT_EQ (p.getChannelLayoutOfBus (true, 0), Set::stereo());
    EXPECT_EQ (p.getChannelLayoutOfBus (false, 0), Set::stereo());
}

struct LayoutCase
{
    const char* name;
    Set mainIn, mainOut;
    // Three situations are kept apart: nullopt leaves the second input bus out of the layout,
    // disabled() adds a bus without channels, and another set adds a bus with those channels.
    std::optional<Set> sidechain;
    bool accepted;
};

// The table pins down the rule: main input and output must be the same set, either mono or stereo,
// and the side-chain may be absent, off, mono or stereo. 5.1 is refused even when input and output
// agree.
TEST (ProcessorShell, AcceptsExactlyTheDesignedBusLayouts)
{
    ScopedTestFolders folders;
    Processor p;

    const LayoutCase cases[] = {
        { "stereo in and out, side-chain off", Set::stereo(), Set::stereo(), Set::disabled(), true },
        { "mono in and out", Set::mono(), Set::mono(), Set::disabled(), true },
        { "stereo in, mono out", Set::stereo(), Set::mono(), Set::disabled(), false },
        { "main input disabled", Set::disabled(), Set::stereo(), Set::disabled(), false },
        { "main output disabled", Set::stereo(), Set::disabled(), Set::disabled(), false },
        { "5.1 main bus", Set::create5point1(), Set::create5point1(), Set::disabled(), false },
        { "stereo with mono side-chain", Set::stereo(), Set::stereo(), Set::mono(), true },
        { "stereo with stereo side-chain", Set::stereo(), Set::stereo(), Set::stereo(), true },
        { "stereo with 5.1 side-chain", Set::stereo(), Set::stereo(), Set::create5point1(), false },
        { "no side-chain bus at all", Set::stereo(), Set::stereo(), std::nullopt, true },
    };

    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        // The order of adding decides the bus index, so the main input must go in first to be bus
        // 0 and the side-chain second to be bus 1.
        layout.inputBuses.add (c.mainIn);

        if (c.sidechain.has_value())
            layout.inputBuses.add (*c.sidechain);

        layout.outputBuses.add (c.mainOut);
        EXPECT_EQ (p.isBusesLayoutSupported (layout), c.accepted) << c.name;
    }
}

TEST (ProcessorShell, KeepsAUsableSampleRateWhenTheHostGivesNone)
{
    ScopedTestFolders folders;
    const auto inf = std::numeric_limits<double>::infinity();
    // Positive infinity has its own case because it passes a plain "greater than zero" test, and
    // NaN because it compares false with everything. Both must end at 44100, like zero and
    // negative rates.
    const std::pair<double, double> cases[] = { { 0.0, 44100.0 }, { -48000.0, 44100.0 }, { 48000.0, 48000.0 }, { 192000.0, 192000.0 }, { inf, 44100.0 }, { -inf, 44100.0 }, { std::nan (""), 44100.0 } };

    for (const auto& [given, kept] : cases)
    {
        // A new processor for each case keeps a rate accepted in one round from being mistaken for
        // the fallback in the next.
        Processor p;
        p.prepareToPlay (given, 512);
        EXPECT_EQ (ProcessorTestAccess::sampleRate (p), kept) << given;
        EXPECT_EQ (p.getLatencySamples(), 0);
    }
}

TEST (ProcessorShell, ReportsWhatThePlayHeadAnswers)
{
    ScopedTestFolders folders;
    TestHost host;
    auto& p = host.processor;

    p.setPlayHead (nullptr);
    auto none = p.getHostTransportState();
    EXPECT_FALSE (none.hostAvailable || none.isPlaying || none.hasTempo || none.hasTimeSignature);

    p.setPlayHead (&host.playHead);
    // An attached play head that gives no position must look the same as no play head at all.
    host.playHead.answers = false;
    auto silent = p.getHostTransportState();
    EXPECT_FALSE (silent.hostAvailable || silent.isPlaying || silent.hasTempo || silent.hasTimeSignature);

    host.playHead.answers = true;
    host.playHead.playing = false;
    // A tempo of 0 is still an answer: hasTempo tells whether the host gave one, and bpm carries
    // it unchanged.
    host.playHead.setTempo (0.0);
    auto zeroTempo = p.getHostTransportState();
    EXPECT_TRUE (zeroTempo.hostAvailable);
    EXPECT_FALSE (zeroTempo.isPlaying);
    EXPECT_TRUE (zeroTempo.hasTempo);
    EXPECT_EQ (zeroTempo.bpm, 0.0);
    EXPECT_FALSE (zeroTempo.hasTimeSignature);

    host.playHead.playing = true;
    host.playHead.setTempo (123.25);
    // The odd signature 0/8 is also passed on as given, so code that uses these fields cannot
    // count on a numerator above zero.
    host.playHead.setTimeSignature (0, 8);
    auto full = p.getHostTransportState();
    EXPECT_TRUE (full.isPlaying);
    EXPECT_EQ (full.bpm, 123.25);
    EXPECT_TRUE (full.hasTimeSignature);
    EXPECT_EQ (full.numerator, 0);
    EXPECT_EQ (full.denominator, 8);
}

// Every state the job can be in, reached the way the plug-in reaches it where it can.
void bringToState (TestHost& host, JobState state)
{
    auto& p = host.processor;

    switch (state)
    {
        case JobState::Idle:
            break;
        case JobState::Armed:
            host.arm();
            break;
        case JobState::Listening:
            // Arming alone does not start the capture; it takes a block that is louder than
            // silence to move from Armed to Listening.
            host.arm();
            host.processConstant (512, 0.3f);
            break;
        case JobState::Analyzing:
            host.arm();
            host.processConstant (24000, 0.3f);
            p.requestCaptureStop();
            break;
        case JobState::Failed:
            // The same stop request that leads to Analyzing after 24000 captured samples leads to
            // Failed here, because nothing was captured between arming and stopping.
            host.arm();
            p.requestCaptureStop();
            break;
        // The hand-over passes through Queued into the job at once, so these are held by hand.
        case JobState::Queued:
        case JobState::Generating:
        case JobState::Ready:
            p.setStatus (state, {});
            break;
    }
}

TEST (ProcessorShell, PassesAudioAndMidiThroughUntouchedInEveryJobState)
{
    // Each value would show a different kind of interference: -1.5 and 7 would be changed by
    // clipping, 1.0e-40 is subnormal and would vanish if flushed to zero, and -0 would lose its
    // sign in some arithmetic.
    const float awkward[] = { 0.25f, -1.5f, 1.0e-40f, -0.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), 7.0f };

    // 0 to 7 covers the eight enumerators that bringToState handles. The assertion below stops the
    // test if a number and the state reached for it do not match.
    for (int s = 0; s <= 7; ++s)
    {
        ScopedTestFolders folders;
        TestHost host;
        const auto state = (JobState) s;
        bringToState (host, state);
        ASSERT_EQ (host.state(), state);

        for (int block = 0; block < 6; ++block)
        {
            // Even blocks cycle through the awkward values with channel 1 one step ahead of
            // channel 0; odd blocks carry a sine offset by 31 samples per channel. The channels
            // therefore differ, and swapping them would be noticed.
            const bool untouched = host.process (997, [&] (int c, int i)
                                                 { return block % 2 == 0 ? awkward[(size_t) (i + c) % 8] : std::sin (0.01f * (float) (i + 31 * c)); });
            EXPECT_TRUE (untouched) << "state " << s << ", block " << block;
        }
    }
}

TEST (ProcessorShell, CapturesAtEveryHostSampleRateAndBlockSize)
{
    // Rates from 22.05 to 192 kHz, blocks from 1 to 8192 samples; the host always announces
    // 512 samples and then sends blocks of another size.
    const std::pair<double, int> cases[] = { { 22050.0, 1 }, { 22050.0, 8192 }, { 44100.0, 7 }, { 48000.0, 512 }, { 48000.0, 8192 }, { 96000.0, 7 }, { 192000.0, 1 }, { 192000.0, 8192 } };

    ScopedTestFolders folders;

    for (const auto& [rate, blockSize] : cases)
    {
        TestHost host (rate, 512);
        host.arm();
        // At 48000 Hz this is 14400 samples, which gives 14400 / 2048 = 7 full columns with the
        // rest not yet shown, and a capacity of 300 * 48000 = 14400000 samples.
        const auto total = (int64_t) (rate * 0.3);
        EXPECT_TRUE (host.processConstant (total, 0.2f, blockSize));

        EXPECT_EQ (host.state(), JobState::Listening) << rate << "/" << blockSize;
        EXPECT_EQ (ProcessorTestAccess::capacity (host.processor), (int64_t) std::ceil (300.0 * rate));
        EXPECT_EQ (ProcessorTestAccess::captured (host.processor), total) << rate << "/" << blockSize;
        EXPECT_EQ (host.processor.copySpectrogram().columnCount, (int) (total / 2048)) << rate << "/" << blockSize;

        host.processor.requestCaptureStop();
        EXPECT_EQ (host.state(), JobState::Analyzing) << rate << "/" << blockSize;
    }
}

TEST (ProcessorShell, CapturesWhenTheHostNeverCalledPrepareToPlay)
{
    ScopedTestFolders folders;
    TestPlayHead playHead;
    Processor p;
    p.setPlayHead (&playHead);
    p.beginCapture ("edm", {});
    // Without prepareToPlay the capture is sized for 44100 Hz: 300 * 44100 = 13230000 samples.
    EXPECT_EQ (ProcessorTestAccess::capacity (p), 13230000);

    juce::AudioBuffer<float> buffer (2, 4096);
    juce::MidiBuffer midi;

    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.1f, 4096);

        p.processBlock (buffer, midi);
    }

    EXPECT_EQ (ProcessorTestAccess::captured (p), 4 * 4096);
    // Four blocks of 4096 are 16384 samples, exactly eight columns of 2048.
    EXPECT_EQ (p.copySpectrogram().columnCount, 8);
    p.setPlayHead (nullptr);
}

TEST (ProcessorShell, NonFiniteAndDenormalInputNeverBreaksCaptureOrSpectrogram)
{
    ScopedTestFolders folders;
    TestHost host;
    host.arm();

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Denormals alone are silence: the capture does not start.
    EXPECT_TRUE (host.process (4096, [] (int, int)
                               { return 1.0e-41f; }));
    EXPECT_EQ (host.state(), JobState::Armed);

    // Every third sample is NaN; of the rest, channel 0 is loud and channel 1 holds only
    // subnormals, so finite and broken samples meet in the same frames.
    EXPECT_TRUE (host.process (4096, [&] (int c, int i)
                               { return i % 3 == 0 ? nan : (c == 0 ? 0.4f : 1.0e-41f); }));
    EXPECT_TRUE (host.process (4096, [&] (int, int i)
                               { return i % 5 == 0 ? inf : -inf; }));
    EXPECT_TRUE (host.process (4096, [&] (int, int)
                               { return nan; }));
    EXPECT_TRUE (host.process (8192, [] (int, int i)
                               { return 0.3f * std::sin (0.05f * (float) i); }));

    EXPECT_EQ (host.state(), JobState::Listening);
    const auto level = ProcessorTestAccess::inputLevel (host.processor);
    // NaN fails both comparisons, so this range check also proves that the level is a number. The
    // loop over the column values relies on the same effect.
    EXPECT_TRUE (level >= 0.0f && level <= 1.0f) << level;

    const auto spectrogram = host.processor.copySpectrogram();
    EXPECT_EQ (spectrogram.columnCount, 8);

    for (const float value : spectrogram.columns)
        ASSERT_TRUE (value >= 0.0f && value <= 1.0f) << value;

    // The columns after the broken frames are computed as usual.
    const auto lastColumn = spectrogram.columns.end() - 72;
    EXPECT_GT (*std::max_element (lastColumn, spectrogram.columns.end()), 0.1f);
}

TEST (ProcessorShell, FollowsTheSidechainBeingSwitchedBetweenBlocks)
{
    ScopedTestFolders folders;
    TestHost host;
    auto& p = host.processor;
    host.arm();

    // Host channels: 0-1 main input, 2-3 side-chain (when enabled).
    const auto signal = [] (int c, int)
    { return c < 2 ? 0.1f : 0.7f; };

    EXPECT_TRUE (host.process (1000, signal));
    ASSERT_TRUE (p.getBus (true, 1)->enable (true));
    EXPECT_EQ (host.bufferChannels(), 4);
    EXPECT_TRUE (host.process (1000, signal));
    ASSERT_TRUE (p.getBus (true, 1)->enable (false));
    EXPECT_TRUE (host.process (1000, signal));

    // Samples 0-999 come from the main input, 1000-1999 from the side-chain and 2000-2999 from the
    // main input again. The four positions checked lie right at those seams, so a switch that came
    // one sample early or late would fail.
    const auto& capture = ProcessorTestAccess::captureBuffer (p);
    EXPECT_EQ (ProcessorTestAccess::captured (p), 3000);
    EXPECT_EQ (capture.getSample (0, 999), 0.1f);
    EXPECT_EQ (capture.getSample (1, 1000), 0.7f);
    EXPECT_EQ (capture.getSample (0, 1999), 0.7f);
    EXPECT_EQ (capture.getSample (1, 2000), 0.1f);
}
} // namespace
