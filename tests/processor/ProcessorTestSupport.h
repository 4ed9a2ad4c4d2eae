/*
 * Runs a real processor in the test process without a DAW and with folders of its own. A test
 * creates ScopedTestFolders first, then a TestHost, which ties the processor to a TestPlayHead,
 * prepares it and pushes blocks through it on the calling thread. ProcessorTestAccess reads and
 * sets private members that this route does not expose. Whatever the processor hands to the
 * message thread moves on only while the message loop runs, so a test delivers its blocks first
 * and then waits with waitForJob.
 */
#pragma once

#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <string>

using Processor = KorvaneBeatloomAudioProcessor;
using JobState = Processor::JobState;

/** Reaches the processor's private state where a host-side check cannot see it. */
struct ProcessorTestAccess
{
    static double sampleRate (const Processor& p) { return p.currentSampleRate; }
    static int64_t capacity (const Processor& p) { return p.captureCapacitySamples; }
    static int64_t captured (const Processor& p) { return p.capturedSamples.load(); }
    static int32_t captureChannels (const Processor& p) { return p.captureChannels; }
    // A reference to the live buffer, taken without a lock, so read it only while no other thread
    // is processing.
    static const juce::AudioBuffer<float>& captureBuffer (const Processor& p) { return p.captureBuffer; }
    static float inputLevel (const Processor& p) { return p.inputLevel.load(); }
    static int32_t rawJobState (const Processor& p) { return p.jobState.load(); }
    static void setRawJobState (Processor& p, int32_t value) { p.jobState.store (value); }
    static void setLastCaptureBlockMs (Processor& p, int64_t ms) { p.lastCaptureBlockMs.store (ms); }
    static int32_t stopLatch (const Processor& p) { return p.captureStopLatch.load(); }
    /** The host bar the capture began on, or 0 when it began on none. */
    static int64_t captureStartBar (const Processor& p) { return p.hasCaptureStartBar.load() ? p.captureStartBar.load() : 0; }

    static void setRemembered (Processor& p, double bpm, int32_t numerator, int32_t denominator)
    {
        p.hostBpm.store (bpm);
        p.hostTimeSigNumerator.store (numerator);
        p.hostTimeSigDenominator.store (denominator);
    }

    // One lock covers all three paths, so a reader holding stateLock sees them change together.
    // Leaving out dragCopy clears one set earlier.
    static void setFiles (Processor& p, const juce::File& wav, const juce::File& midi, const juce::File& dragCopy = {})
    {
        const juce::ScopedLock lock (p.stateLock);
        p.lastCaptureWavFile = wav;
        p.lastMidiFile = midi;
        p.dragCopyFile = dragCopy;
    }

    static juce::File dragCopy (const Processor& p)
    {
        // The return value is copied before the lock is released, so the caller keeps its own
        // File.
        const juce::ScopedLock lock (p.stateLock);
        return p.dragCopyFile;
    }

    static Processor::HostMusicalContext captureContext (const Processor& p)
    {
        const juce::ScopedLock lock (p.stateLock);
        return p.captureMusicalContext;
    }

    static Processor::DspControls controls (const Processor& p)
    {
        const juce::ScopedLock lock (p.stateLock);
        return p.controls;
    }

    static void setLastOutcome (Processor& p, const korvane::drums::GenerationOutcome& outcome)
    {
        const juce::ScopedLock lock (p.stateLock);
        p.lastGenerationOutcome = std::make_shared<const korvane::drums::GenerationOutcome> (outcome);
    }

    static void setIntelligence (Processor& p, const korvane::drums::ArrangementIntelligence& value)
    {
        const juce::ScopedLock lock (p.stateLock);
        p.arrangementIntelligence = value;
    }
};

/** A host's play head whose answers a test (or a second thread) changes between blocks. */
struct TestPlayHead : juce::AudioPlayHead
{
    std::atomic<bool> answers { true };
    std::atomic<bool> playing { true };
    std::atomic<bool> hasTempo { false };
    std::atomic<double> bpm { 0.0 };
    std::atomic<bool> hasTimeSignature { false };
    std::atomic<int> numerator { 0 };
    std::atomic<int> denominator { 0 };

    // Where the block starts on the host's timeline; off unless set.
    std::atomic<bool> hasPpq { false };
    std::atomic<double> ppq { 0.0 };
    // Bar start and bar count have no setter: store the value first, then raise its flag.
    std::atomic<bool> hasBarStart { false };
    std::atomic<double> barStart { 0.0 };
    std::atomic<bool> hasBarCount { false };
    std::atomic<int64_t> barCount { 0 };

    void setPpq (double value)
    {
        // The value goes in before the flag, so a thread that sees the flag also sees the value;
        // the other way round it could report the initial 0.0.
        ppq = value;
        hasPpq = true;
    }

    void setTempo (double value)
    {
        bpm = value;
        hasTempo = true;
    }

    void setTimeSignature (int num, int den)
    {
        numerator = num;
        denominator = den;
        hasTimeSignature = true;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};

        // PositionInfo starts with its optional values empty, and only flagged ones are filled in,
        // so a missing tempo stays distinct from a tempo of zero.
        PositionInfo info;
        info.setIsPlaying (playing);

        if (hasTempo)
            info.setBpm (bpm.load());

        if (hasTimeSignature)
            info.setTimeSignature (TimeSignature { numerator.load(), denominator.load() });

        if (hasPpq)
            info.setPpqPosition (ppq.load());

        if (hasBarStart)
            info.setPpqPositionOfLastBarStart (barStart.load());

        if (hasBarCount)
            info.setBarCount (barCount.load());

        return info;
    }
};

/** Points TMPDIR, HOME and the XDG folders at a fresh folder for one test, and puts them back. */
class ScopedTestFolders
{
public:
    ScopedTestFolders()
    {
        const char* base = std::getenv ("TMPDIR");
        juce::String pattern = juce::String (base != nullptr && base[0] == '/' ? base : "/tmp") + "/groovesmith-test-XXXXXX";
        // mkdtemp overwrites the XXXXXX in place, so it needs a writable buffer.
        std::string buffer = pattern.toStdString();
        root = juce::File (juce::String (::mkdtemp (buffer.data())));

        for (auto* name : { "tmp", "config", "cache", "home" })
            root.getChildFile (name).createDirectory();

        set ("TMPDIR", tempRoot());
        set ("XDG_CONFIG_HOME", root.getChildFile ("config"));
        set ("XDG_CACHE_HOME", root.getChildFile ("cache"));
        set ("HOME", root.getChildFile ("home"));
    }

    ~ScopedTestFolders()
    {
        // A variable that was unset before is removed again rather than left empty, and the folder
        // goes only once the variables have been put back.
        for (auto& [name, value] : saved)
        {
            if (value.has_value())
                ::setenv (name.c_str(), value->c_str(), 1);
            else
                ::unsetenv (name.c_str());
        }

        root.deleteRecursively();
    }

    juce::File tempRoot() const { return root.getChildFile ("tmp"); }
    juce::File sharedTempFolder() const { return tempRoot().getChildFile ("KorvaneBeatloom"); }
    juce::File fallbackTempFolder() const { return root.getChildFile ("cache").getChildFile ("KorvaneBeatloom"); }
    juce::File logFile() const { return root.getChildFile ("config/Korvane/Groovesmith/korvane-groovesmith-vst.log"); }
    // The parent of the four folders, so files put directly here do not turn up inside the ones
    // the variables name.
    juce::File scratch() const { return root; }

    juce::StringArray logLines() const
    {
        juce::StringArray lines;
        // A missing log reads as empty text and gives an empty list.
        lines.addLines (logFile().loadFileAsString());
        lines.removeEmptyStrings();
        return lines;
    }

private:
    void set (const std::string& name, const juce::File& value)
    {
        // Only the first call for a name saves, or a second would record the test's own folder as
        // the value to put back.
        if (saved.count (name) == 0)
        {
            const char* old = std::getenv (name.c_str());
            saved[name] = old != nullptr ? std::optional<std::string> (old) : std::nullopt;
        }

        ::setenv (name.c_str(), value.getFullPathName().toRawUTF8(), 1);
    }

    juce::File root;
    std::map<std::string, std::optional<std::string>> saved;
};

/** Drives one processor the way a host does: play head, prepared rate, real blocks on this thread. */
class TestHost
{
public:
    explicit TestHost (double sampleRate = 48000.0, int blockSize = 512)
    {
        processor.setPlayHead (&playHead);
        prepare (sampleRate, blockSize);
    }

    ~TestHost() { processor.setPlayHead (nullptr); }

    void prepare (double sampleRate, int blockSize)
    {
        // prepareToPlay() is not what records the rate and block size in the JUCE base class, so
        // they are stored first, as a host would.
        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
    }

    int bufferChannels() const
    {
        // One buffer carries input and output, so it takes the larger count: 4 in and 2 out need 4
        // channels.
        return juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
    }

    /** One block; `sample` gives the value of (channel in the host's buffer, frame). Returns false
        when the audio or MIDI leaving the processor differs from what went in. */
    bool process (int numSamples, const std::function<float (int, int)>& sample)
    {
        juce::AudioBuffer<float> buffer (bufferChannels(), numSamples);

        for (int c = 0; c < buffer.getNumChannels(); ++c)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (c, i, sample (c, i));

        juce::AudioBuffer<float> before (buffer);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        const juce::MidiBuffer midiBefore (midi);

        processor.processBlock (buffer, midi);

        // Comparing bytes catches a changed sign of zero and accepts an untouched NaN, neither of
        // which == would do.
        for (int c = 0; c < buffer.getNumChannels(); ++c)
            if (std::memcmp (buffer.getReadPointer (c), before.getReadPointer (c), sizeof (float) * (size_t) numSamples) != 0)
                return false;

        return midi.getNumEvents() == 1 && midi.data == midiBefore.data;
    }

    /** Blocks of a constant level on every channel until `totalSamples` have been delivered. */
    bool processConstant (int64_t totalSamples, float level, int blockSize = 512)
    {
        bool untouched = true;

        for (int64_t done = 0; done < totalSamples; done += blockSize)
        {
            // The last block takes what is left: 1000 samples in blocks of 512 give 512 and 488.
            const int n = (int) juce::jmin ((int64_t) blockSize, totalSamples - done);
            // process() stands left of && so that a block that came back changed does not stop the
            // remaining ones from being delivered.
            untouched = process (n, [level] (int, int)
                                 { return level; })
                        && untouched;
        }

        return untouched;
    }

    void arm (const juce::String& style = "edm", Processor::DspControls controls = {})
    {
        processor.beginCapture (style, controls);
    }

    // Each call takes a fresh snapshot; when state and text must belong together, read both from
    // one.
    JobState state() const { return processor.getStatusSnapshot().state; }
    juce::String statusText() const { return processor.getStatusSnapshot().statusText; }

    // Declared before the processor and so destroyed after it, which keeps the pointer given to
    // the processor valid.
    TestPlayHead playHead;
    Processor processor;
};

/** Runs the message loop (timers, posted messages) until `done` holds or the time is up. */
inline bool runMessageLoopUntil (const std::function<bool()>& done, int timeoutMs = 3000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    // The condition is tested before the clock, so one that already holds returns true without
    // running the loop, whatever the timeout.
    while (! done())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;

        // Short slices let timers and messages run on this thread, which must be the message
        // thread, and the condition is tested again after each.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    return true;
}

/** The capture reached the message thread, was written and the generation job took over. */
inline bool jobTookOver (JobState state)
{
    // Ready counts as well, since a quick job may finish before the state is read.
    return state == JobState::Generating || state == JobState::Ready;
}

/** Runs the message loop until the capture hand-over and any generation job are over. */
inline bool waitForJob (const TestHost& host, int timeoutMs = 120000)
{
    return runMessageLoopUntil ([&]
                                {
        // Any state outside the three waited for ends the wait, Failed and Idle included, so true
        // does not mean that MIDI is ready.
        const auto state = host.state();
        return state != JobState::Analyzing && state != JobState::Queued && state != JobState::Generating; },
                                timeoutMs);
}

/** The log lines that contain `text`. */
inline int countLogLines (const ScopedTestFolders& folders, const juce::String& text)
{
    int count = 0;

    // Counts lines, not occurrences, and the match is case-sensitive.
    for (const auto& line : folders.logLines())
        count += line.contains (text) ? 1 : 0;

    return count;
}
