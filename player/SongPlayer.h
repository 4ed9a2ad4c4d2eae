#pragma once

#include "analysis/beats/BeatTracker.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace korvane::player
{
/** The host's transport and the plug-in's settings for one song. */
struct PlaySettings
{
    bool hasBpm = false;
    double bpm = 0.0;
    /** The tempo must come from the song's own beat (a song without one is refused), and
        the bars start on its bar line at or before the first sound. Without it and without a
        tempo, the song's beat is used where it has a steady one, as the plug-in does in a
        host that reports no tempo. */
    bool autoBpm = false;
    bool hasMeter = false;
    int numerator = 4;
    int denominator = 4;
    juce::String style { "edm" };
    KorvaneBeatloomAudioProcessor::DspControls controls;
    bool stable = false;
    /** The song is cut into sections by its phrases rather than by its energy alone. */
    bool phraseSections = false;
    /** The kick, snare and hats follow what the song plays rather than the feel's own patterns. */
    bool songGroove = false;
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
    /** Where in the file the MIDI file's first tick lies: with a tempo given, the bar line
        (counted from the file's start) at or before the first sound; with the song's own
        tempo its bar line at or before the first sound (negative when that lies before the
        file's start); else the first block the plug-in heard as audible. */
    double startSeconds = 0.0;
    /** The song's own beat as the plug-in tracked it, when no tempo was given. */
    drums::BeatTrack tempo;
    /** With the song's own tempo: where in the file its first beat is. */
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
    is left) from the file's first sample while a play head reports playing (with the tempo
    and metre when given, and then the position on a timeline whose bar 1 starts with the
    file, else none), then an empty block reporting stopped, so the plug-in's host-stop rule
    ends the capture with exactly the file's samples. The message-thread side: the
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
        /** The block's first sample in the file; with a tempo, also on the timeline. */
        juce::int64 position = 0;
        double sampleRate = 44100.0;
        bool hasBpm = false;
        double bpm = 0.0;
        bool hasMeter = false;
        int numerator = 4;
        int denominator = 4;
    };

    juce::String prepare (int fileChannels, double sampleRate);
    /** Hands the plug-in the transport and settings and arms it, as the editor's scan button does. */
    juce::String arm (const PlaySettings& settings, juce::int64 songLength);
    /** Plays the file's first `length` samples. */
    juce::String feed (juce::AudioFormatReader& reader, class AudioFileStream& stream, juce::int64 length, PlayedSong& played);
    /** A file of more than two channels as mono: the average of its channels, into `block`. */
    void mixDownFileBlock (int numSamples);
    /** Hands the processor the first `numSamples` of `block`, and notes where the capture began. */
    void playBlock (int numSamples, double blockStartSeconds, PlayedSong& played);
    /** Where the MIDI file begins and the first beat lies, from the job's outcome; with
        `--bpm auto`, why a song without a steady beat is refused. */
    static juce::String placeBars (const PlaySettings& settings, PlayedSong& played);
    juce::String stopTransport (PlayedSong& played);
    juce::String waitForJob();
    /** The finished job's MIDI file and outcome, and where its bars begin. */
    void takeResult (const PlaySettings& settings, PlayedSong& played);

    Transport transport;
    KorvaneBeatloomAudioProcessor processor;
    juce::AudioBuffer<float> block;
    juce::AudioBuffer<float> fileBlock;
    juce::MidiBuffer midi;

    JUCE_DECLARE_NON_COPYABLE (SongPlayer)
};
} // namespace korvane::player
