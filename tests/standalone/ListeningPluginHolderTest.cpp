// The standalone's sound-card path: JUCE's holder and player with the application's play head,
// driven block by block as a sound card's thread drives it.

#include "StandaloneTestSupport.h"
#include "processor/AllocationCounter.h"

#include <cmath>

namespace
{
using namespace standalone_test;

/** The holder on the test sound card, with its settings in memory. */
struct RunningHolder
{
    RunningHolder()
    {
        hideSystemSoundCards (folders);
        holder = std::make_unique<ListeningPluginHolder> (&settings);
        card = openTestSoundCard (holder->deviceManager);
    }

    Processor& processor() { return holder->getGroovesmithProcessor(); }

    /** Plays a loud 440 Hz sine for `blocks` blocks; the largest difference of the output from
        the input, and the loudest output. */
    std::pair<float, float> playSine (int blocks)
    {
        float largestDifference = 0.0f, loudest = 0.0f;

        for (int block = 0; block < blocks; ++block)
        {
            for (int i = 0; i < TestSoundCard::kBlockSize; ++i)
            {
                const auto t = (double) (played + i) / TestSoundCard::kSampleRate;
                const auto value = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t);
                input.setSample (0, i, value);
                input.setSample (1, i, -value);
            }

            card->play (input, output);
            played += TestSoundCard::kBlockSize;

            for (int c = 0; c < 2; ++c)
            {
                loudest = juce::jmax (loudest, output.getMagnitude (c, 0, TestSoundCard::kBlockSize));

                for (int i = 0; i < TestSoundCard::kBlockSize; ++i)
                    largestDifference = juce::jmax (largestDifference, std::abs (output.getSample (c, i) - input.getSample (c, i)));
            }
        }

        return { largestDifference, loudest };
    }

    ScopedTestFolders folders;
    juce::PropertySet settings;
    std::unique_ptr<ListeningPluginHolder> holder;
    TestSoundCard* card = nullptr;
    juce::AudioBuffer<float> input { 2, TestSoundCard::kBlockSize }, output { 2, TestSoundCard::kBlockSize };
    int64_t played = 0;
};

struct OutputCase
{
    const char* name;
    bool monitoring;
    /** The plug-in is made again first, as the options menu's reset does. */
    bool remadePlugin;
};

// clang-format off
const OutputCase kOutputCases[] {
    // name            monitoring  remade plug-in
    { "Unmonitored",   false,      false },
    { "Monitored",     true,       false },
    { "RemadePlugin",  false,      true  },
};
// clang-format on

void PrintTo (const OutputCase& setup, std::ostream* out)
{
    *out << setup.name;
}

class ListeningOutput : public ::testing::TestWithParam<OutputCase>
{
};

TEST_P (ListeningOutput, AScanHearsTheInputWhichReachesTheOutputOnlyWhenMonitored)
{
    const auto& setup = GetParam();
    RunningHolder app;
    ASSERT_NE (app.card, nullptr);

    if (setup.remadePlugin)
    {
        app.holder->stopPlaying();
        app.holder->deletePlugin();
        app.holder->createPlugin();
        app.holder->startPlaying();
    }

    app.holder->setMonitoring (setup.monitoring);
    app.processor().beginCapture ("edm", {});
    ASSERT_EQ (app.processor().getJobState(), JobState::Armed);

    constexpr int kBlocks = 40;
    const auto [difference, loudest] = app.playSine (kBlocks);

    // The capture started: the plug-in heard the sine, and a transport that plays.
    EXPECT_EQ (app.processor().getJobState(), JobState::Listening);
    EXPECT_GT (app.processor().getStatusSnapshot().capturedSeconds, 0.0);

    if (setup.monitoring)
        EXPECT_EQ (difference, 0.0f);
    else
        EXPECT_EQ (loudest, 0.0f);

    // The plug-in's play head is the application's, and counted every block played.
    ASSERT_EQ (app.processor().getPlayHead(), &app.holder->getPlayHead());
    const auto position = app.processor().getPlayHead()->getPosition();
    ASSERT_TRUE (position.hasValue());
    EXPECT_TRUE (position->getIsPlaying());
    EXPECT_EQ (position->getTimeInSamples().orFallback (-1), (int64_t) kBlocks * TestSoundCard::kBlockSize);
}

INSTANTIATE_TEST_SUITE_P (Holder, ListeningOutput, ::testing::ValuesIn (kOutputCases), [] (const auto& info)
                          { return std::string (info.param.name); });

TEST (ListeningPluginHolder, TheAudioCallbackAllocatesNothingWhileAScanListens)
{
    RunningHolder app;
    ASSERT_NE (app.card, nullptr);
    app.holder->getPlayHead().setTempo (123.0);
    app.processor().beginCapture ("edm", {});

    // The first blocks size the device manager's and the player's buffers.
    app.playSine (4);
    ASSERT_EQ (app.processor().getJobState(), JobState::Listening);

    allocation_counter::beginOnThisThread();
    app.playSine (200);
    const auto counts = allocation_counter::endOnThisThread();

    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (app.processor().getJobState(), JobState::Listening);
}
} // namespace
