#pragma once

#include "ProcessorTestSupport.h"

#include <cmath>
#include <vector>

/** A short song with an audible structure, made by the test: a quiet pad intro, a kick and bass
    verse, a build whose noise rises bar by bar, a loud drop, a quiet break, a second drop and a
    quiet outro. Stereo, at the given rate and tempo in 4/4. */
struct TestSong
{
    struct Section
    {
        const char* label;
        int bars;
        float level;
        bool drums;
    };

    // clang-format off
    static constexpr Section kSections[] {
        // label    bars  level  drums
        { "intro",  4,    0.05f, false },
        { "verse",  8,    0.30f, true  },
        { "build",  4,    0.45f, true  },
        { "drop",   8,    0.85f, true  },
        { "break",  4,    0.04f, false },
        { "drop",   4,    0.85f, true  },
        { "outro",  4,    0.05f, false },
    };
    // clang-format on

    static int totalBars()
    {
        int bars = 0;

        for (const auto& section : kSections)
            bars += section.bars;

        return bars;
    }

    static juce::AudioBuffer<float> render (double sampleRate, double bpm)
    {
        const double beatSeconds = 60.0 / bpm;
        const double barSeconds = 4.0 * beatSeconds;
        const auto length = (int) std::llround (totalBars() * barSeconds * sampleRate);
        juce::AudioBuffer<float> song (2, length);
        juce::Random noise (124);
        int bar = 0;

        for (const auto& section : kSections)
        {
            for (int b = 0; b < section.bars; ++b, ++bar)
            {
                const auto start = (int) std::llround (bar * barSeconds * sampleRate);
                const auto end = juce::jmin (length, (int) std::llround ((bar + 1) * barSeconds * sampleRate));
                const bool build = juce::String (section.label) == "build";
                const float rise = build ? (float) (b + 1) / (float) section.bars : 1.0f;

                for (int i = start; i < end; ++i)
                {
                    const double t = i / sampleRate;
                    const double inBeat = std::fmod (t, beatSeconds);
                    float value = 0.3f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t);

                    if (section.drums)
                    {
                        const float kick = inBeat < 0.12 ? (float) std::exp (-inBeat * 30.0) : 0.0f;
                        const float bass = 0.5f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * t);
                        const float hiss = (noise.nextFloat() * 2.0f - 1.0f) * (build ? rise : 0.3f);
                        value = 0.4f * kick * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 60.0 * inBeat) + bass * 0.4f + hiss * 0.3f + value * 0.2f;
                    }

                    value *= section.level * (build ? 0.5f + 0.5f * rise : 1.0f);
                    song.setSample (0, i, value);
                    song.setSample (1, i, 0.9f * value);
                }
            }
        }

        return song;
    }
};

/** Plays the first numSamples of the song through the processor in blocks of 512 while the
    play head runs. With stopTransport the last block reports the transport stopped, which
    ends the capture as a stopping host does. */
inline void playSong (TestHost& host, const juce::AudioBuffer<float>& song, int numSamples, bool stopTransport)
{
    const int length = juce::jmin (numSamples, song.getNumSamples());

    for (int start = 0; start < length; start += 512)
    {
        const int n = juce::jmin (512, length - start);

        if (stopTransport && start + n >= length)
            host.playHead.playing = false;

        host.process (n, [&] (int c, int i)
                      { return song.getSample (juce::jmin (c, 1), start + i); });
    }
}

/** Arms, plays numSamples of the song, stops it with the scan button and lets the job finish. */
inline bool captureAndGenerate (TestHost& host, const juce::AudioBuffer<float>& song, int numSamples)
{
    host.arm();
    playSong (host, song, numSamples, false);
    host.processor.requestCaptureStop();
    host.processor.handleUpdateNowIfNeeded();
    return waitForJob (host) && host.state() == JobState::Ready;
}

/** What a test reads back from a MIDI file. */
struct MidiFileFacts
{
    int format = -1;
    int tracks = -1;
    int division = -1;
    int microsecondsPerQuarter = -1;
    int numerator = -1;
    int denominator = -1;
    int noteOns = 0;
    int noteOffs = 0;
    bool allNotesOnChannel10 = true;
    double lastTick = 0.0;
};

inline MidiFileFacts readMidiFacts (const juce::File& file)
{
    MidiFileFacts facts;
    juce::MemoryBlock bytes;

    if (! file.loadFileAsData (bytes) || bytes.getSize() < 14)
        return facts;

    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    facts.format = (b[8] << 8) | b[9];
    facts.tracks = (b[10] << 8) | b[11];
    facts.division = (b[12] << 8) | b[13];

    juce::MemoryInputStream in (bytes, false);
    juce::MidiFile midi;

    if (! midi.readFrom (in) || midi.getNumTracks() != 1)
        return facts;

    for (const auto* holder : *midi.getTrack (0))
    {
        const auto& m = holder->message;
        facts.lastTick = juce::jmax (facts.lastTick, m.getTimeStamp());

        if (m.isTempoMetaEvent())
            facts.microsecondsPerQuarter = juce::roundToInt (m.getTempoSecondsPerQuarterNote() * 1.0e6);
        else if (m.isTimeSignatureMetaEvent())
            m.getTimeSignatureInfo (facts.numerator, facts.denominator);
        else if (m.isNoteOn() || m.isNoteOff())
        {
            (m.isNoteOn() ? facts.noteOns : facts.noteOffs)++;
            facts.allNotesOnChannel10 = facts.allNotesOnChannel10 && m.getChannel() == 10;
        }
    }

    return facts;
}

/** The messages of the log lines, without their time and version prefix. */
inline juce::StringArray logMessages (const ScopedTestFolders& folders)
{
    juce::StringArray messages;

    for (const auto& line : folders.logLines())
        messages.add (line.fromFirstOccurrenceOf (juce::String (" | v") + Processor::kPluginVersion + " | ", false, false));

    return messages;
}

/** Records every distinct status text while a job runs, until it has finished. */
inline juce::StringArray recordStatusTexts (const TestHost& host, int timeoutMs = 120000)
{
    juce::StringArray texts;
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;

    for (;;)
    {
        const auto snapshot = host.processor.getStatusSnapshot();

        if (texts.isEmpty() || texts[texts.size() - 1] != snapshot.statusText)
            texts.add (snapshot.statusText);

        const bool running = snapshot.state == JobState::Generating || snapshot.state == JobState::Queued
                             || snapshot.state == JobState::Analyzing;

        if (! running || juce::Time::getMillisecondCounter() > end)
            return texts;
    }
}

/** True when `seen` lists some of `expected` in its order and ends with its last entry. */
inline bool isOrderedPartOf (const juce::StringArray& seen, const juce::StringArray& expected)
{
    int next = 0;

    for (const auto& text : seen)
    {
        const int at = expected.indexOf (text);

        if (at < next)
            return false;

        next = at + 1;
    }

    return ! seen.isEmpty() && seen[seen.size() - 1] == expected[expected.size() - 1];
}
