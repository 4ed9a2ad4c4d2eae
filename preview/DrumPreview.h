#pragma once

#include "player/SongPlayer.h"

namespace korvane::preview
{
/** The generated drums heard under their song: the MIDI file rendered through a General MIDI
    soundfont with FluidSynth, offline, and mixed into the song where its first tick lies.

    FluidSynth is loaded only when a preview is made (libfluidsynth.so.3, from the system),
    so the tool itself needs nothing beyond what every desktop has. */
struct DrumPreview
{
    /** Debian's fluid-soundfont-gm. */
    static constexpr const char* kDefaultSoundfont = "/usr/share/sounds/sf2/FluidR3_GM.sf2";
    /** The longest song a preview is made for: the whole mix is held in memory. */
    static constexpr double kLongestSongSeconds = 30.0 * 60.0;
    /** The mix never peaks above this (-0.2 dBFS). */
    static constexpr float kCeiling = 0.977f;
    /** How far below the song the drums are levelled (RMS against RMS where both play). */
    static constexpr float kDrumsBelowSongDecibels = -6.0f;

    /** What is wrong with the soundfont file before FluidSynth sees it (missing, a folder,
        unreadable), in the user's terms; empty when it is a readable file. */
    static juce::String soundfontFileProblem (const juce::File& soundfont);

    /** Loads FluidSynth and the soundfont once, so a batch learns before any song is played
        that neither is usable. Returns why not, or empty. */
    static juce::String checkSoundfont (const juce::File& soundfont);

    struct Rendering
    {
        /** Stereo, from the MIDI file's first tick at sample 0. */
        juce::AudioBuffer<float> audio;
        juce::String error;
    };

    /** Renders a standard MIDI file (its bytes) through the soundfont at `sampleRate`, until
        the last note has faded or `maxSamples` are done. Each event sounds at the 64-sample
        step nearest its time (FluidSynth starts notes only at those steps), so no note is off
        by more than 32 samples. Reverb and chorus stay off: the preview is for timing. */
    static Rendering render (const juce::MemoryBlock& midiFile, double sampleRate, const juce::File& soundfont, int maxSamples);

    /** The song (stereo) with the drums added from `offset` samples into it (a negative
        offset: the drums from `-offset` samples into them, at the song's start), as long as the
        song. The drums are levelled kDrumsBelowSongDecibels below the song, comparing the
        louder channel's RMS of each over the stretch where both play; when the sum would peak
        above kCeiling, the whole mix is scaled down to it, so nothing clips. */
    static juce::AudioBuffer<float> mix (const juce::AudioBuffer<float>& song, const juce::AudioBuffer<float>& drums, int offset);

    /** The first `length` samples of the song as the player reads them, in stereo: a mono file
        on both sides, more than two channels mixed down to mono as the player does. */
    static juce::String readSong (const juce::File& song, juce::int64 length, juce::AudioBuffer<float>& audio);

    /** A 24-bit stereo WAV file of the audio. */
    static juce::MemoryBlock wavBytes (const juce::AudioBuffer<float>& audio, double sampleRate);

    /** The preview of one played song as WAV bytes; returns why it cannot be made, or empty. */
    static juce::String make (const juce::File& song,
                              const player::PlayedSong& played,
                              const juce::MemoryBlock& midiFile,
                              const juce::File& soundfont,
                              juce::MemoryBlock& wav);
};
} // namespace korvane::preview
