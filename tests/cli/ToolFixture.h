#pragma once

#include "cli/Tool.h"
#include "processor/ProcessorTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <sstream>

namespace tool_fixture
{
/** A short song the analysis can hear sections in: quiet, medium, rising and loud stretches
    of kick on every beat over noise, at any tempo, metre, rate and channel count. Every
    channel carries the same signal, so the song sounds the same on any track. */
inline juce::AudioBuffer<float> synthesiseSong (double sampleRate, int channels, double bpm, int beatsPerBar, int bars)
{
    const double beatSeconds = 60.0 / bpm;
    const auto length = (int) std::ceil (bars * beatsPerBar * beatSeconds * sampleRate);
    juce::AudioBuffer<float> song (channels, length);
    juce::Random noise (1234);

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double barPosition = t / (beatsPerBar * beatSeconds) / bars;
        // intro, verse, build, drop, outro in fifths of the song
        const double level = barPosition < 0.2 ? 0.08 : barPosition < 0.4 ? 0.25
                                                    : barPosition < 0.6   ? 0.25 + (barPosition - 0.4) * 3.0
                                                    : barPosition < 0.8   ? 0.85
                                                                          : 0.2;
        const double sinceBeat = std::fmod (t, beatSeconds);
        const double kick = std::exp (-sinceBeat * 18.0) * std::sin (2.0 * juce::MathConstants<double>::pi * 55.0 * sinceBeat);
        const double hiss = (noise.nextFloat() * 2.0f - 1.0f) * 0.25;
        const auto value = (float) (level * (0.7 * kick + hiss));

        for (int c = 0; c < channels; ++c)
            song.setSample (c, i, value);
    }

    return song;
}

/** Writes a 16-bit WAV file; false when it cannot. */
inline bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    file.deleteFile();
    std::unique_ptr<juce::OutputStream> stream (file.createOutputStream());

    if (stream == nullptr)
        return false;

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (stream.get(), sampleRate, (unsigned int) audio.getNumChannels(), 16, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

/** How the test plays a song to its own processor. */
struct HostPlay
{
    bool hasTempo = false;
    double bpm = 0.0;
    bool hasMetre = false;
    int numerator = 4;
    int denominator = 4;
    juce::String style { "edm" };
    Processor::DspControls controls;
    korvane::drums::EngineMode mode = korvane::drums::EngineMode::Preview;
    bool phraseSections = false;
    bool songGroove = false;
};

/** What the test's own processor made of a song. */
struct HostResult
{
    JobState state = JobState::Idle;
    juce::MemoryBlock midi;
    korvane::drums::GenerationOutcome outcome;
};

/** Plays a WAV file to a processor as a host does, without the tool: its layout (mono or
    stereo as the file), its rate, blocks of 512 samples with a playing transport (the last
    one as long as what is left), then an empty block with the transport stopped, then the
    message loop until the job is done. */
inline HostResult playToProcessor (const juce::File& song, const HostPlay& play)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (song.createInputStream().release(), true));

    if (reader == nullptr || reader->numChannels > 2)
        return {};

    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);

    TestHost host (reader->sampleRate, 512);
    const auto set = reader->numChannels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    auto layout = host.processor.getBusesLayout();
    layout.inputBuses.getReference (0) = set;
    layout.outputBuses.getReference (0) = set;

    if (! host.processor.setBusesLayout (layout))
        return {};

    host.prepare (reader->sampleRate, 512);

    if (play.hasTempo)
        host.playHead.setTempo (play.bpm);

    if (play.hasMetre)
        host.playHead.setTimeSignature (play.numerator, play.denominator);

    {
        const juce::ScopedLock lock (host.processor.stateLock);
        host.processor.engineMode = play.mode;
        host.processor.phraseSections = play.phraseSections;
        host.processor.songGroove = play.songGroove;
    }

    host.arm (play.style, play.controls);

    for (int start = 0; start < audio.getNumSamples() && (host.state() == JobState::Armed || host.state() == JobState::Listening); start += 512)
        host.process (juce::jmin (512, audio.getNumSamples() - start), [&] (int channel, int i)
                      { return audio.getSample (channel, start + i); });

    host.playHead.playing = false;
    host.process (0, [] (int, int)
                  { return 0.0f; });

    runMessageLoopUntil ([&]
                         { return host.state() == JobState::Ready || host.state() == JobState::Failed; },
                         120000);

    HostResult result;
    result.state = host.state();
    juce::File (host.processor.getStatusSnapshot().midiPath).loadFileAsData (result.midi);
    result.outcome = host.processor.getLastGenerationOutcome();
    return result;
}

/** What one run of the tool printed and returned. */
struct ToolRun
{
    int exitCode = -1;
    juce::String out;
    juce::String err;
};

inline ToolRun runTool (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    std::ostringstream out, err;
    ToolRun run;
    run.exitCode = korvane::cli::runTool (arguments, out, err, workingFolder);
    run.out = out.str();
    run.err = err.str();
    return run;
}

inline juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}
} // namespace tool_fixture
