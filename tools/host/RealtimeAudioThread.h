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

    RealtimeAudioThread (juce::AudioProcessor& plugin, const LoopedSong& song, double sampleRate, int blockSize, double bpm);
    ~RealtimeAudioThread();

    void start();
    void stop();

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
    std::atomic<int64_t> blocks { 0 }, lateBlocks { 0 }, allocations { 0 }, releases { 0 };
    std::array<std::atomic<int64_t>, 8> firstOffendingBlocks {};
    std::atomic<int> offendingBlocksKept { 0 };
};
