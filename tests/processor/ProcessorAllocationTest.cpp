#include "AllocationCounter.h"
#include "ProcessorTestSupport.h"

#include <thread>
#include <vector>

namespace
{
using Access = ProcessorTestAccess;

// Keeps the compiler from eliding allocations whose memory nothing else reads.
const void* volatile escape = nullptr;

TEST (ProcessorAllocation, CounterSeesEveryKindOfAllocationOnItsOwnThreadOnly)
{
    std::atomic<int> step { 0 };
    std::thread other ([&]
                       {
        while (step.load() != 1) {}

        for (int i = 0; i < 100; ++i)
        {
            auto elsewhere = std::make_unique<std::vector<int>> (1000);
            juce::ignoreUnused (elsewhere);
        }

        step = 2; });

    allocation_counter::beginOnThisThread();
    {
        juce::String text (juce::String (step.load()) + "abcdefghijklmnopqrstuvwxyz");
        std::vector<double> values (64);
        juce::HeapBlock<char> block (256);
        escape = text.toRawUTF8();
        escape = values.data();
        escape = block.get();
    }
    step = 1;
    while (step.load() != 2)
    {
    }
    const auto counts = allocation_counter::endOnThisThread();
    other.join();

    // One block for each of the three here; the other thread's hundreds are not counted.
    EXPECT_GE (counts.allocations, 3);
    EXPECT_LT (counts.allocations, 20);
    EXPECT_EQ (counts.releases, counts.allocations);
}

TEST (ProcessorAllocation, SettingAnEmptyStatusTextAllocatesNothing)
{
    ScopedTestFolders folders;
    Processor p;
    juce::String target;
    const juce::String empty;

    allocation_counter::beginOnThisThread();
    target = empty;
    target = juce::String();
    p.setStatus (JobState::Listening, {});
    p.setStatus (JobState::Analyzing, {});
    const auto counts = allocation_counter::endOnThisThread();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);
}

enum class Source
{
    stereoMain,
    monoMain,
    sidechain
};

enum class Ending
{
    hostStops,
    silence,
    bufferFull
};

struct AllocationCase
{
    const char* name;
    double rate;
    Source source;
    Ending ending;
    /** What a player that knows its song tells the processor before arming; 0 as a host. */
    int64_t knownSongSamples = 0;
    /** The host says where its bars are: the capture keeps a lead-in and starts on a bar line. */
    bool hostPosition = false;
};

TEST (ProcessorAllocation, AudioThreadNeverAllocatesWhileArmedOrListening)
{
    const AllocationCase cases[] = {
        { "stereo input, host stops", 48000.0, Source::stereoMain, Ending::hostStops },
        { "mono input, six seconds of silence", 44100.0, Source::monoMain, Ending::silence },
        { "side-chain, host stops", 96000.0, Source::sidechain, Ending::hostStops },
        { "stereo input, full buffer with a scrolling spectrogram", 22050.0, Source::stereoMain, Ending::bufferFull },
        // The command line's buffer: sized for the song, in huge pages.
        { "known song length, host stops", 48000.0, Source::stereoMain, Ending::hostStops, 48000 * 40 },
        { "known song length, full buffer", 48000.0, Source::stereoMain, Ending::bufferFull, 48000 * 30 },
        { "host reports its bars, a jump before the first sound", 44100.0, Source::stereoMain, Ending::hostStops, 0, true },
    };

    for (const auto& c : cases)
    {
        ScopedTestFolders folders;
        TestHost host (c.rate, 512);
        auto& p = host.processor;

        if (c.source != Source::stereoMain)
        {
            auto layout = p.getBusesLayout();

            if (c.source == Source::monoMain)
                layout.inputBuses.getReference (0) = layout.outputBuses.getReference (0) = juce::AudioChannelSet::mono();
            else
                layout.inputBuses.getReference (1) = juce::AudioChannelSet::stereo();

            ASSERT_TRUE (p.setBusesLayout (layout));
            host.prepare (c.rate, 512);
        }

        // Everything the host hands over is made before the audio thread starts.
        const int channels = host.bufferChannels();
        juce::AudioBuffer<float> audible (channels, 512), silent (channels, 512);
        silent.clear();

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < 512; ++i)
                audible.setSample (ch, i, (ch >= 2 ? 0.5f : 0.2f) * std::sin (0.031f * (float) (i + 7 * ch)));

        juce::MidiBuffer midi;
        p.setKnownSongLength (c.knownSongSamples);

        if (c.hostPosition)
        {
            host.playHead.setTempo (120.0);
            host.playHead.setTimeSignature (4, 4);
        }

        host.arm();

        allocation_counter::Counts counts;
        int64_t blocks = 0;
        std::atomic<bool> audioDone { false };

        std::thread audio ([&]
                           {
            const auto listening = [&] { return Access::rawJobState (p) == (int32_t) JobState::Listening; };
            double ppq = 2.5;
            const auto play = [&] (juce::AudioBuffer<float>& b) {
                if (c.hostPosition)
                {
                    host.playHead.setPpq (ppq);
                    ppq += 512.0 / (c.rate * 60.0 / 120.0);
                }

                p.processBlock (b, midi);
                ++blocks;
            };

            allocation_counter::beginOnThisThread();

            if (c.hostPosition)
            {
                // Lead-in kept, then forgotten at a jump back, then kept again.
                for (int i = 0; i < 30; ++i)
                    play (silent);

                ppq = 1.0;

                for (int i = 0; i < 30; ++i)
                    play (silent);
            }

            play (silent);
            play (audible);

            for (int i = 0; i < 40; ++i)
                play (audible);

            if (c.ending == Ending::hostStops)
            {
                host.playHead.playing = false;
                play (audible);
            }

            while (listening() && blocks < 100000)
                play (c.ending == Ending::silence ? silent : audible);

            counts = allocation_counter::endOnThisThread();
            audioDone = true; });

        // The message thread stays idle and responsive meanwhile, as in a host; a message posted
        // from the audio thread into its empty queue would allocate.
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return audioDone.load(); },
                                          60000))
            << c.name;
        audio.join();

        EXPECT_EQ (counts.allocations, 0) << c.name;
        EXPECT_EQ (counts.releases, 0) << c.name;
        EXPECT_GT (Access::captured (p), (int64_t) (c.rate * 0.25)) << c.name;
        EXPECT_EQ (Access::captureStartBar (p) != 0, c.hostPosition) << c.name;

        const auto spectrogram = p.copySpectrogram();
        EXPECT_GT (spectrogram.columnCount, 0) << c.name;

        if (c.ending == Ending::bufferFull)
            EXPECT_EQ (spectrogram.columnCount, 240) << c.name;

        // The audio thread ended the capture and only raised a flag; the message thread takes it from there.
        ASSERT_TRUE (runMessageLoopUntil ([&]
                                          { return host.state() != JobState::Analyzing; }))
            << c.name;
        EXPECT_TRUE (jobTookOver (host.state())) << c.name;
        EXPECT_TRUE (waitForJob (host)) << c.name;
        EXPECT_EQ (host.state(), JobState::Ready) << c.name;
    }
}
} // namespace
