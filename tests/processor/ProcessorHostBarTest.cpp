#include "JobTestSupport.h"

#include <cmath>

namespace
{
using Access = ProcessorTestAccess;

// 120 BPM in 4/4 at 48 kHz: a beat is 24000 samples, a bar 96000, a block 480.
constexpr double kRate = 48000.0;
constexpr double kBpm = 120.0;
constexpr double kSamplesPerQuarter = kRate * 60.0 / kBpm;
constexpr int kBlock = 480;
constexpr float kQuiet = 1.0e-4f; // below the capture's threshold: heard, but no sound
constexpr float kQuietAfterJump = 2.0e-4f;
constexpr float kSound = 0.5f;

/** What a host reports while it plays from `playFromPpq`, and where the song's first sound is. */
struct HostBarCase
{
    const char* name;
    double playFromPpq;
    int64_t soundAt; ///< samples after playback started
    int64_t expectedLead; ///< the first sound's position in the capture (negative: before it began)
    int64_t expectedHeard; ///< of that lead, what the host played (the rest, before it, is silence)
    int64_t expectedBar; ///< 0: the capture began on no host bar
    bool reportsPosition = true;
    bool reportsBarStart = true;
    bool reportsBarCount = false;
    double hostBarOrigin = 0.0; ///< where the host's own bars begin, in quarter notes
    int64_t jumpAt = -1; ///< samples after playback started where the host jumps back
    double jumpToPpq = 0.0;
    bool settingOn = true;
};

/** Plays the case's timeline in whole blocks, the play head following it as a host's does;
    returns the samples played. */
int64_t playTimeline (TestHost& host, const HostBarCase& c, int64_t totalSamples)
{
    auto& head = host.playHead;
    head.setTempo (kBpm);
    head.setTimeSignature (4, 4);
    bool jumped = false;
    double ppq = c.playFromPpq;

    int64_t played = 0;

    for (; played < totalSamples; played += kBlock)
    {
        if (c.jumpAt >= 0 && ! jumped && played >= c.jumpAt)
        {
            jumped = true;
            ppq = c.jumpToPpq;
        }

        if (c.reportsPosition)
        {
            const double bars = std::floor ((ppq - c.hostBarOrigin) / 4.0);
            head.setPpq (ppq);
            head.hasBarStart = c.reportsBarStart;
            head.barStart = c.hostBarOrigin + bars * 4.0;
            head.hasBarCount = c.reportsBarCount;
            head.barCount = (int64_t) bars;
        }

        const float quiet = jumped ? kQuietAfterJump : kQuiet;
        host.process (kBlock, [&] (int, int i)
                      { return played + i >= c.soundAt ? kSound : quiet; });
        ppq += kBlock / kSamplesPerQuarter;
    }

    return played;
}
} // namespace

TEST (ProcessorHostBar, TheCaptureBeginsOnTheHostsBarLineAtOrBeforeTheFirstSound)
{
    // clang-format off
    const HostBarCase cases[] = {
        // name                                            from   sound    lead   heard  bar
        { "first sound on a bar line",                     0.0,   96000,   0,     0,     2 },
        // A host's position a few samples off: the sound is on the bar line, not a bar before it.
        { "first sound 20 samples before a bar line",      0.01,  95740,   -20,   0,     2 },
        { "first sound at the end of a block, its bar line in the next", 0.0, 95995, -5, 0, 2 },
        { "first sound 11 ms before a bar line",           0.0,   95472,   95472, 95472, 1 },
        { "first sound 1.5 beats into the bar",            0.0,   132000,  36000, 36000, 2 },
        { "first sound inside a block",                    0.0,   120100,  24100, 24100, 2 },
        // Blocks start 240 samples off the grid: the bar line lies inside the sound's block.
        { "bar line inside the first sound's block",       0.01,  95860,   100,   100,   2 },
        { "playback started inside the bar",               5.0,   1000,    25000, 1000,  2 },
        { "playback started in a later bar",               41.0,  1000,    25000, 1000,  11 },
        { "no position: the capture starts with the block", 0.0,  132100,  100,   100,   0, false },
        { "position without a bar start",                  0.0,   132000,  36000, 36000, 2, true, false },
        // The host's bars begin on beat 2; its bar start and count say so.
        { "the host's own bar start and count",            0.0,   132000,  12000, 12000, 2, true, true, true, 1.0 },
        // Looped back to the start before the sound: what was heard before the jump is no lead-in.
        { "a loop jump back while armed",                  0.0,   90000,   30000, 30000, 1, true, true, false, 0.0, 60000, 0.0 },
        // Looped back while capturing: the capture goes on from where it began.
        { "a loop jump back during the capture",           0.0,   132000,  36000, 36000, 2, true, true, false, 0.0, 180000, 4.0 },
        { "the setting off: the capture starts with the block", 0.0, 132000, 0,   0,     0, true, true, false, 0.0, -1, 0.0, false },
    };
    // clang-format on

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        TestHost host (kRate, kBlock);

        {
            const juce::ScopedLock lock (host.processor.stateLock);
            host.processor.startOnHostBar = c.settingOn;
        }

        host.arm();
        const int64_t total = playTimeline (host, c, juce::jmax (c.soundAt, c.jumpAt) + 9600);

        ASSERT_EQ (host.state(), JobState::Listening) << c.name;
        EXPECT_EQ (Access::captureStartBar (host.processor), c.expectedBar) << c.name;
        EXPECT_EQ (Access::captured (host.processor), c.expectedLead + total - c.soundAt) << c.name;

        const auto& capture = Access::captureBuffer (host.processor);
        const float afterLead = c.jumpAt >= 0 && c.jumpAt < c.soundAt ? kQuietAfterJump : kQuiet;

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* samples = capture.getReadPointer (ch);
            const auto silence = c.expectedLead - c.expectedHeard;
            int64_t wrong = 0;

            for (int64_t i = 0; i < c.expectedLead; ++i)
                wrong += samples[i] != (i < silence ? 0.0f : afterLead) ? 1 : 0;

            EXPECT_EQ (wrong, 0) << c.name << ": " << wrong << " samples of the lead-in are not what the host played";
            EXPECT_EQ (samples[juce::jmax ((int64_t) 0, c.expectedLead)], kSound) << c.name;
        }
    }
}

TEST (ProcessorHostBar, TheMidiFileSaysWhichHostBarItStartsAtAndTheSettingOffKeepsTodaysFile)
{
    ScopedTestFolders folders;
    const auto song = TestSong::render (kRate, 124.0);
    const double samplesPerQuarter = kRate * 60.0 / 124.0;

    // The song starts 1.25 beats after the line of bar 3; with the setting off it starts the file.
    struct Result
    {
        Processor::StatusSnapshot snapshot;
        juce::String draggedName;
        MidiFileFacts facts;
    };

    const auto generate = [&] (bool onHostBar)
    {
        TestHost host (kRate, 512);
        host.playHead.setTempo (124.0);
        host.playHead.setTimeSignature (4, 4);

        {
            const juce::ScopedLock lock (host.processor.stateLock);
            host.processor.startOnHostBar = onHostBar;
        }

        host.arm();
        double ppq = 9.25;

        for (int start = 0; start < song.getNumSamples(); start += 512)
        {
            const int n = juce::jmin (512, song.getNumSamples() - start);
            host.playHead.setPpq (ppq);
            host.playHead.playing = start + n < song.getNumSamples();
            host.process (n, [&] (int c, int i)
                          { return song.getSample (juce::jmin (c, 1), start + i); });
            ppq += n / samplesPerQuarter;
        }

        Result result;
        juce::File dragged;
        EXPECT_TRUE (waitForJob (host));
        EXPECT_EQ (host.state(), JobState::Ready);
        EXPECT_TRUE (host.processor.prepareMidiFileForDrag (dragged));
        result.snapshot = host.processor.getStatusSnapshot();
        result.draggedName = dragged.getFileName();
        result.facts = readMidiFacts (dragged);
        return result;
    };

    const auto onBar = generate (true);
    EXPECT_TRUE (onBar.snapshot.hasMidiStartBar);
    EXPECT_EQ (onBar.snapshot.midiStartBar, 3);
    EXPECT_TRUE (onBar.draggedName.endsWith ("_bar3.mid")) << onBar.draggedName;
    EXPECT_EQ (countLogLines (folders, "MIDI starts at bar 3: the capture began on the host's bar line at or before the first sound."), 1);

    // A beat and a quarter of lead-in before the song: the file is that much longer.
    const int songBars = TestSong::totalBars();
    EXPECT_EQ (onBar.facts.lastTick, 3840.0 * (songBars + 1));

    const auto today = generate (false);
    EXPECT_FALSE (today.snapshot.hasMidiStartBar);
    EXPECT_FALSE (today.draggedName.contains ("_bar")) << today.draggedName;
    EXPECT_EQ (today.facts.lastTick, 3840.0 * songBars);
    EXPECT_EQ (countLogLines (folders, "MIDI starts at bar"), 1);
}
