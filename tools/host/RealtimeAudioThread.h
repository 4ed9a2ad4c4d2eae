#pragma once

#include "LoopedSong.h"
#include "SongPlayHead.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <thread>

/** The host's audio thread: a plain thread that hands the plug-in one block at a time at
    the pace of real time, with the song on its input and a playing transport. Everything
    it touches is allocated before it starts, and it counts every heap allocation and
    release made on it, by the host or by the plug-in, for the whole run. */
class RealtimeAudioThread
{
public:
    struct Report
    {
        int64_t blocks = 0;
        int64_t lateBlocks = 0;
        int64_t allocations = 0;
        int64_t releases = 0;
        /** The first blocks that touched the heap, to tell a start-up cost from a steady one. */
        std::array<int64_t, 8> firstOffendingBlocks {};
        int offendingBlocksKept = 0;
    };

    /** Plays from `playFromSample` of the song at once, or with startStopped stands still
        (silence) until startOrStop() rolls it from there. */
    RealtimeAudioThread (juce::AudioProcessor& plugin, const LoopedSong& song, double sampleRate, int blockSize, double bpm,
                         int songBar = 1, bool startStopped = false, int64_t playFromSample = 0);
    ~RealtimeAudioThread();

    void start();
    void stop();

    /** From any thread: a transport standing still rolls from its start position, a playing one stops. */
    void startOrStop() noexcept { requests.fetch_add (1); }

    /** What the thread has done so far; safe from any thread. */
    Report report() const;

    /** Allocations made by the block processed before the thread started. */
    int64_t allocationsBeforeStart() const { return primingAllocations; }

private:
    void processBlock();
    void run();

    juce::AudioProcessor& plugin;
    const LoopedSong& song;
    const double sampleRate;
    SongPlayHead playHead;
    juce::AudioBuffer<float> block;
    juce::MidiBuffer midi;

    int64_t primingAllocations = 0;
    std::thread thread;
    std::atomic<bool> stopRequested { false };
    const int64_t playFrom;
    std::atomic<int64_t> requests { 0 };
    bool playing = true;
    std::atomic<int64_t> blocks { 0 }, lateBlocks { 0 }, allocations { 0 }, releases { 0 };
    std::array<std::atomic<int64_t>, 8> firstOffendingBlocks {};
    std::atomic<int> offendingBlocksKept { 0 };
};
