#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

#include <vector>

namespace korvane::demo
{
/** One section of the demo song: a section label over a half-open range of bars. */
struct DemoSection
{
    juce::String label;
    int startBar = 0;
    int endBar = 0;
};

/** The built-in demo song that `groovesmith demo-song` writes.

    Two minutes of kick, bass, pads and a noise riser at 128 BPM in 4/4, laid out so that
    an energy-based section analysis hears its structure: a quiet intro and break, a build
    whose level rises bar by bar, loud drops. It is synthesised from fixed tables and a
    fixed-seed noise generator, so every run writes the same bytes.
*/
struct DemoSong
{
    static constexpr double kBpm = 128.0;
    static constexpr int kBeatsPerBar = 4;
    static constexpr int kBeatUnit = 4;
    static constexpr double kSampleRate = 44100.0;
    static constexpr int kNumChannels = 2;
    static constexpr int kBitsPerSample = 16;

    /** The sections in song order; they touch and cover bars 0 .. totalBars(). */
    static std::vector<DemoSection> sections();

    static int totalBars();
    static double barSeconds();
    static juce::int64 lengthInSamples();
    static double durationSeconds();

    /** The whole song as a stereo buffer at kSampleRate. */
    static juce::AudioBuffer<float> render();

    /** Writes the song as a stereo 16-bit WAV file, replacing the file only once the
        whole song has been written. Returns false when the file cannot be written. */
    static bool writeWav (const juce::File& file);
};
} // namespace korvane::demo
