#include "RealtimeAudioThread.h"

#include "tests/processor/AllocationCounter.h"

#include <chrono>
#include <pthread.h>

RealtimeAudioThread::RealtimeAudioThread (juce::AudioProcessor& pluginToPlay, const LoopedSong& songToPlay, double rate, int blockSize, double bpm,
                                          int songBar, bool startStopped, int64_t playFromSample)
    : plugin (pluginToPlay), song (songToPlay), sampleRate (rate), playHead (rate, bpm, songBar), playFrom (playFromSample),
      playing (! startStopped)
{
    const int channels = juce::jmax (2, plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    block.setSize (channels, blockSize);
    midi.ensureSize (4096);
    plugin.setPlayHead (&playHead);
}

RealtimeAudioThread::~RealtimeAudioThread()
{
    stop();
    plugin.setPlayHead (nullptr);
}

void RealtimeAudioThread::start()
{
    // JUCE's VST3 hosting sizes its lists of bus channel pointers on the first block it
    // processes, so one silent block goes through before the audio thread exists, as a DAW
    // prepares its graph before it starts the sound card.
    allocation_counter::beginOnThisThread();
    block.clear();
    playHead.moveTo (playFrom, playing);
    processBlock();
    primingAllocations = allocation_counter::endOnThisThread().allocations;

    stopRequested = false;
    thread = std::thread ([this]
                          { run(); });
    // Named so that debuggers and profilers show which thread is the audio thread.
    pthread_setname_np (thread.native_handle(), "audio");
}

void RealtimeAudioThread::stop()
{
    stopRequested = true;

    if (thread.joinable())
        thread.join();
}

RealtimeAudioThread::Report RealtimeAudioThread::report() const
{
    Report r { blocks.load(), lateBlocks.load(), allocations.load(), releases.load() };
    r.offendingBlocksKept = offendingBlocksKept.load();

    for (int i = 0; i < r.offendingBlocksKept; ++i)
        r.firstOffendingBlocks[(size_t) i] = firstOffendingBlocks[(size_t) i].load();

    return r;
}

void RealtimeAudioThread::processBlock()
{
    midi.clear();
    // As JUCE's own player does: the lock keeps a suspend or a reconfiguration from
    // overlapping a block.
    const juce::ScopedLock lock (plugin.getCallbackLock());
    plugin.processBlock (block, midi);
}

void RealtimeAudioThread::run()
{
    using Clock = std::chrono::steady_clock;
    const auto period = std::chrono::duration_cast<Clock::duration> (std::chrono::duration<double> ((double) block.getNumSamples() / sampleRate));
    auto deadline = Clock::now();
    int64_t position = playFrom;
    int64_t requestsTaken = 0;

    allocation_counter::beginOnThisThread();

    while (! stopRequested.load())
    {
        if (const auto asked = requests.load(); asked != requestsTaken)
        {
            requestsTaken = asked;

            if (! playing)
                position = playFrom;

            playing = ! playing;
        }

        // A transport standing still feeds the track nothing.
        if (playing)
            song.copyInto (block, position);
        else
            block.clear();

        for (int channel = 2; channel < block.getNumChannels(); ++channel)
            block.clear (channel, 0, block.getNumSamples());

        playHead.moveTo (position, playing);
        processBlock();

        if (playing)
            position += block.getNumSamples();

        // The counts are folded into the totals after every block, so the driver can read
        // them while the run goes on; nothing between the two calls allocates.
        const auto counts = allocation_counter::endOnThisThread();
        allocation_counter::beginOnThisThread();
        allocations += counts.allocations;
        releases += counts.releases;

        if ((counts.allocations != 0 || counts.releases != 0) && offendingBlocksKept < (int) firstOffendingBlocks.size())
        {
            firstOffendingBlocks[(size_t) offendingBlocksKept.load()] = blocks.load();
            ++offendingBlocksKept;
        }

        ++blocks;

        deadline += period;
        const auto now = Clock::now();

        if (now <= deadline)
        {
            std::this_thread::sleep_until (deadline);
            continue;
        }

        // Behind time: a sound card would have dropped out here. A short lag is made up at
        // once; a long one is given up, so the plug-in never sees a burst of blocks.
        ++lateBlocks;

        if (now - deadline > std::chrono::milliseconds (100))
            deadline = now;
    }

    const auto counts = allocation_counter::endOnThisThread();
    allocations += counts.allocations;
    releases += counts.releases;
}
