#pragma once

#include "ProcessorTestSupport.h"
#include "midi/MidiFileWriter.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cmath>
#include <thread>

/** One plug-in instance that captures a constant level in a style of its own, generates, and
    prepares a drag copy; then tells whether its three temporary files still hold what it made.
    Two of them, in one process or in two, show whether instances ever share a file. */
class CapturingInstance
{
public:
    static constexpr double kRate = 22050.0;
    // Without a host tempo the job runs at 128 BPM: a bar lasts 1.875 seconds.
    static constexpr double kBarSeconds = 1.875;

    CapturingInstance (const juce::String& styleToUse, float levelToUse, double secondsToCapture)
        : style (styleToUse), level (levelToUse), seconds (secondsToCapture)
    {
        host.playHead.answers = false;
    }

    /** Arms and plays the capture through the processor, then stops it: the capture waits for the message thread. */
    void capture()
    {
        host.arm (style);
        host.processConstant ((int64_t) (seconds * kRate), level);
        host.processor.requestCaptureStop();
    }

    /** Writes the capture's WAV file and starts the job, as the message thread does after a capture. */
    void handOver() { host.processor.handleUpdateNowIfNeeded(); }

    /** Waits for the job, then makes the drag copy; false when either failed. */
    bool finish() { return waitForJob (host) && host.state() == JobState::Ready && drag(); }

    /** Makes a new drag copy in place of the last one, as every drag does. */
    bool drag() { return host.processor.prepareMidiFileForDrag (dragCopyFile); }

    juce::File wav() const { return juce::File (host.processor.getStatusSnapshot().captureWavPath); }
    juce::File midi() const { return juce::File (host.processor.getStatusSnapshot().midiPath); }
    juce::File dragCopy() const { return dragCopyFile; }

    /** The WAV file holds this instance's capture: its length and its level. */
    bool wavIsOwn() const
    {
        juce::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (wav().createInputStream().release(), true));

        if (reader == nullptr || reader->lengthInSamples != (juce::int64) (seconds * kRate))
            return false;

        juce::AudioBuffer<float> samples (1, (int) reader->lengthInSamples);
        reader->read (&samples, 0, samples.getNumSamples(), 0, true, false);
        const auto range = samples.findMinMax (0, 0, samples.getNumSamples());
        constexpr float quantum = 1.0f / 32768.0f;
        return std::abs (range.getStart() - level) <= quantum && std::abs (range.getEnd() - level) <= quantum;
    }

    /** The job analysed this instance's capture: as many bars as its own length makes. */
    bool songIsOwn() const
    {
        return host.processor.getLastGenerationOutcome().analysis.barCount == (int) std::ceil (seconds / kBarSeconds);
    }

    /** The MIDI file and the drag copy both hold exactly the song this instance's job generated. */
    bool midiIsOwn() const { return holdsOwnSong (midi()); }
    bool dragIsOwn() const { return holdsOwnSong (dragCopyFile); }

    TestHost host { kRate };

private:
    bool holdsOwnSong (const juce::File& file) const
    {
        const auto outcome = host.processor.getLastGenerationOutcome();
        const auto& arrangement = outcome.arrangement;
        juce::MemoryOutputStream expected;

        if (! korvane::drums::MidiFileWriter::buildMidiFile (korvane::drums::MidiWriter::renderArrangement (arrangement), arrangement).writeTo (expected, 1))
            return false;

        juce::MemoryBlock actual;
        return file.loadFileAsData (actual) && actual == expected.getMemoryBlock();
    }

    juce::String style;
    float level;
    double seconds;
    juce::File dragCopyFile;
};

/** The time a temporary file was named at (the second, or for a drag copy the millisecond):
    its name without a counter or an extension. */
inline juce::String stampOf (const juce::File& file)
{
    return file.getFileNameWithoutExtension().upToFirstOccurrenceOf ("-", false, false);
}

/** Sleeps until the wall clock is at least `ms` milliseconds since the epoch. */
inline void sleepUntilEpochMs (juce::int64 ms)
{
    while (juce::Time::currentTimeMillis() < ms)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
}

/** A time early in a second, at least `ms` from now: two instances starting there name their
    files in that second unless one of them stalls for most of a second. */
inline juce::int64 earlyInASecondAfter (juce::int64 ms)
{
    return (juce::Time::currentTimeMillis() + ms) / 1000 * 1000 + 1050;
}
