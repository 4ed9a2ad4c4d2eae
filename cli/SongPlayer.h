#pragma once

#include "TempoEstimator.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvane::cli
{
/** The host's transport and the plug-in's settings for one song. */
struct PlaySettings
{
    bool hasBpm = false;
    double bpm = 0.0;
    /** The tempo is estimated from the song, and the bars start on its first beat. */
    bool autoBpm = false;
    bool hasMeter = false;
    int numerator = 4;
    int denominator = 4;
    juce::String style { "edm" };
    KorvaneBeatloomAudioProcessor::DspControls controls;
    bool stable = false;
};

/** What came of playing one song through the processor. */
struct PlayedSong
{
    /** The job reached Ready with a MIDI file; otherwise `error` says why not. */
    bool generated = false;
    juce::String error;

    double songSeconds = 0.0;
    /** The file's rate, and its samples that were there to play (`songSeconds` of them). */
    double sampleRate = 0.0;
    juce::int64 songSamples = 0;
    double capturedSeconds = 0.0;
    /** Where in the file the capture began, and so the MIDI file's first tick: the first
        block the plug-in heard as audible (after any lead-in the player skipped). */
    double startSeconds = 0.0;
    /** With an estimated tempo: the estimate, and the audio before the first beat, which
        the plug-in never hears. */
    TempoEstimate tempo;
    double leadInSeconds = 0.0;
    /** The capture ended before the song did: six seconds of silence, or the length limit. */
    bool captureEndedEarly = false;
    /** The file holds less audio than its header claims: only `songSeconds` of the
        `claimedSeconds` are there, and only those were played. */
    bool cutOff = false;
    /** Stretches inside the file that do not decode; the reader plays them as silence. */
    int damagedBlocks = 0;
    double claimedSeconds = 0.0;

    /** "the file is cut off: ..." and "the file is damaged: ..." for a file that is, else empty. */
    juce::String damageText() const;

    /** The processor's own temporary MIDI file: it lives only as long as the player. */
    juce::File midiFile;
    drums::GenerationOutcome outcome;
};

/** Plays one audio file through a fresh processor the way a host plays a track with the
    plug-in on it, so the capture and the generation job are exactly the plug-in's.

    The host side: a bus layout that matches the file (mono or stereo; more channels are
    mixed down to mono, as the capture mixes everything to mono anyway), prepareToPlay at the
    file's sample rate, blocks of 512 samples on this thread (the last one as long as what
    is left) while a play head reports playing (with the tempo and metre when given, else
    none), then an empty block reporting stopped, so the plug-in's host-stop rule ends the
    capture with exactly the file's samples. The message-thread side: the
    capture hand-over and the job run while this thread turns the message loop, until the
    job is Ready or Failed. This thread must be JUCE's message thread.
*/
class SongPlayer
{
public:
    static constexpr int kBlockSize = 512;
    /** Far above what a five-minute capture takes, so only a stuck job runs into it. */
    static constexpr int kJobTimeoutSeconds = 120;
    /** The highest rate hosts run at; files above it are refused. */
    static constexpr double kHighestSampleRate = 384000.0;
    /** The analysis measures nothing below this rate; files below it are refused. */
    static constexpr double kLowestSampleRate = 8000.0;

    SongPlayer();
    ~SongPlayer();

    /** Plays the song once; a player serves one song. */
    PlayedSong play (const juce::File& song, const PlaySettings& settings);

private:
    /** The transport a host reports to the plug-in. */
    struct Transport : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override;

        bool playing = false;
        bool hasBpm = false;
        double bpm = 0.0;
        bool hasMeter = false;
        int numerator = 4;
        int denominator = 4;
    };

    juce::String prepare (int fileChannels, double sampleRate);
    /** Plays the file's samples from `from` up to `length`. */
    juce::String feed (juce::AudioFormatReader& reader, class AudioFileStream& stream, juce::int64 from, juce::int64 length, PlayedSong& played);
    /** Reads the first `length` samples once to estimate the tempo and the first beat. */
    juce::String estimateTempo (juce::AudioFormatReader& reader, juce::int64 length, PlayedSong& played);
    juce::String stopTransport (PlayedSong& played);
    juce::String waitForJob();

    Transport transport;
    KorvaneBeatloomAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> fileBlock;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (SongPlayer)
};
} // namespace korvane::cli
