#include "DemoSong.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <cmath>

namespace korvane::demo
{
namespace
{
    /** A level that moves in a straight line from the first bar of a section to its end. */
    struct Ramp
    {
        float from = 0.0f;
        float to = 0.0f;

        double at (double progress) const { return from + (to - from) * progress; }
    };

    /** One section of the song and what plays in it. */
    struct SectionMix
    {
        const char* label;
        int startBar;
        int endBar;
        Ramp pads;
        Ramp kick;
        Ramp bass;
        Ramp riser;
    };

    // Quiet sections carry mostly pads, the build swaps the bass for a rising kick and the
    // noise riser, the drops stack everything. The kick creeps in during the intro so the
    // verse does not arrive as a cliff, and the outro fades to silence so the file ends
    // without a click.
    // clang-format off
    const SectionMix kMix[] = {
        // label     bars       pads              kick              bass              riser
        { "intro",    0,  8,   { 0.22f, 0.28f }, { 0.00f, 0.50f }, { 0.00f, 0.12f }, { 0.00f, 0.00f } },
        { "verse",    8, 16,   { 0.30f, 0.30f }, { 0.50f, 0.50f }, { 0.22f, 0.22f }, { 0.00f, 0.00f } },
        { "build",   16, 24,   { 0.30f, 0.45f }, { 0.30f, 0.80f }, { 0.00f, 0.00f }, { 0.00f, 0.60f } },
        { "drop",    24, 40,   { 0.42f, 0.42f }, { 0.90f, 0.90f }, { 0.45f, 0.45f }, { 0.00f, 0.00f } },
        { "break",   40, 48,   { 0.26f, 0.26f }, { 0.00f, 0.00f }, { 0.00f, 0.00f }, { 0.00f, 0.00f } },
        { "drop",    48, 56,   { 0.45f, 0.45f }, { 0.90f, 0.90f }, { 0.45f, 0.45f }, { 0.00f, 0.00f } },
        { "outro",   56, 64,   { 0.30f, 0.00f }, { 0.55f, 0.00f }, { 0.00f, 0.00f }, { 0.00f, 0.00f } },
    };
    // clang-format on

    /** A minor, i - VI - III - VII: the pad voicing and the bass root as MIDI notes. */
    struct Chord
    {
        std::array<int, 3> pad;
        int bassRoot;
    };

    struct ChordFrequencies
    {
        std::array<double, 3> pad;
        double bassRoot;
    };

    const Chord kChords[] = {
        { { 57, 60, 64 }, 33 }, // A minor
        { { 53, 57, 60 }, 29 }, // F major
        { { 55, 60, 64 }, 36 }, // C major
        { { 55, 59, 62 }, 31 }, // G major
    };

    constexpr int kBarsPerChord = 2;
    constexpr double kTwoPi = 6.283185307179586;

    double noteFrequency (int midiNote)
    {
        return 440.0 * std::pow (2.0, (midiNote - 69) / 12.0);
    }

    double onePoleCoefficient (double cutoffHz)
    {
        return std::exp (-kTwoPi * cutoffHz / DemoSong::kSampleRate);
    }

    /** One cycle of a band-limited, softened sawtooth, read with linear interpolation. */
    class SoftSaw
    {
    public:
        SoftSaw()
        {
            for (size_t i = 0; i < kSize; ++i)
            {
                double sum = 0.0;
                for (int k = 1; k <= 6; ++k)
                    sum += std::sin (kTwoPi * k * (double) i / kSize) / k;
                table[i] = sum * 0.55;
            }
            table[kSize] = table[0];
        }

        /** phase in cycles, 0..1 */
        double operator() (double phase) const
        {
            const double position = phase * kSize;
            const auto index = (size_t) position;
            const double fraction = position - (double) index;
            return table[index] + (table[index + 1] - table[index]) * fraction;
        }

    private:
        static constexpr size_t kSize = 2048;
        std::array<double, kSize + 1> table {};
    };

    /** xorshift32 from a fixed seed: the riser's noise, identical on every run. */
    class NoiseSource
    {
    public:
        explicit NoiseSource (uint32_t seed) : state (seed) {}

        double next()
        {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            return (double) state / 2147483648.0 - 1.0;
        }

    private:
        uint32_t state;
    };

    double advance (double& phase, double frequency)
    {
        phase += frequency / DemoSong::kSampleRate;
        phase -= std::floor (phase);
        return phase;
    }

    /** The synthesiser's running state: oscillator phases, filters and noise. */
    class Synth
    {
    public:
        Synth()
        {
            for (const auto& chord : kChords)
                chordFrequencies.push_back ({ { noteFrequency (chord.pad[0]), noteFrequency (chord.pad[1]), noteFrequency (chord.pad[2]) },
                                              noteFrequency (chord.bassRoot) });
            padFrequency = chordFrequencies[0].pad;
        }

        void renderInto (juce::AudioBuffer<float>& out)
        {
            const double beatSeconds = 60.0 / DemoSong::kBpm;
            const double samplesPerBeat = DemoSong::kSampleRate * beatSeconds;
            const int lastBar = DemoSong::totalBars() - 1;
            const double padCoefficient = onePoleCoefficient (1600.0);
            const double glideCoefficient = onePoleCoefficient (12.0);

            for (int n = 0; n < out.getNumSamples(); ++n)
            {
                const double beats = n / samplesPerBeat;
                const int bar = juce::jmin (lastBar, (int) (beats / DemoSong::kBeatsPerBar));
                const auto& mix = sectionOf (bar);
                const double progress = (beats / DemoSong::kBeatsPerBar - mix.startBar) / (mix.endBar - mix.startBar);
                const double beatPosition = beats - std::floor (beats);
                const double sinceBeat = beatPosition * beatSeconds;

                const double kickLevel = mix.kick.at (progress);
                const double kick = kickLevel > 0.0 ? kickSample (sinceBeat, beatSeconds) : 0.0;

                // The kick ducks the pads and the bass, as a side-chained mix would.
                const double pump = kickLevel > 0.0 ? 1.0 - 0.55 * kickLevel * std::exp (-sinceBeat / 0.12) : 1.0;

                const auto& chord = chordFrequencies[(size_t) (bar / kBarsPerChord) % chordFrequencies.size()];
                const double bass = bassSample (chord.bassRoot, beatPosition, beatSeconds);

                // The pads glide into each new chord instead of jumping.
                double padLeft = 0.0, padRight = 0.0;
                for (size_t v = 0; v < chord.pad.size(); ++v)
                {
                    padFrequency[v] = chord.pad[v] + glideCoefficient * (padFrequency[v] - chord.pad[v]);
                    padLeft += saw (advance (padPhaseLeft[v], padFrequency[v] * 0.996));
                    padRight += saw (advance (padPhaseRight[v], padFrequency[v] * 1.004));
                }
                padLowLeft = padCoefficient * padLowLeft + (1.0 - padCoefficient) * padLeft / 3.0;
                padLowRight = padCoefficient * padLowRight + (1.0 - padCoefficient) * padRight / 3.0;

                // The riser opens from a rumble to a hiss while its level climbs.
                const double riserLevel = mix.riser.at (progress);
                if (riserLevel > 0.0)
                {
                    const double riserCoefficient = onePoleCoefficient (300.0 * std::pow (30.0, progress));
                    riserLeft = riserCoefficient * riserLeft + (1.0 - riserCoefficient) * noiseLeft.next();
                    riserRight = riserCoefficient * riserRight + (1.0 - riserCoefficient) * noiseRight.next();
                }

                const double padLevel = mix.pads.at (progress);
                const double centre = kick * kickLevel + bass * mix.bass.at (progress) * pump;
                const double left = centre + padLowLeft * padLevel * pump + riserLeft * riserLevel;
                const double right = centre + padLowRight * padLevel * pump + riserRight * riserLevel;

                // Gentle saturation keeps the drops loud but well clear of clipping.
                out.setSample (0, n, (float) (0.92 * std::tanh (left)));
                out.setSample (1, n, (float) (0.92 * std::tanh (right)));
            }
        }

    private:
        static const SectionMix& sectionOf (int bar)
        {
            for (const auto& mix : kMix)
                if (bar < mix.endBar)
                    return mix;
            return kMix[std::size (kMix) - 1];
        }

        /** A sine swept from about 155 Hz down to 45 Hz, faded out before the next beat. */
        static double kickSample (double t, double beatSeconds)
        {
            const double sweep = 0.035;
            const double phase = kTwoPi * (45.0 * t + 110.0 * sweep * (1.0 - std::exp (-t / sweep)));
            const double release = juce::jlimit (0.0, 1.0, (beatSeconds - t) / 0.06);
            return std::sin (phase) * std::exp (-t / 0.18) * release;
        }

        /** Rolling sixteenths on the three off-steps of every beat, on the chord's root. */
        double bassSample (double frequency, double beatPosition, double beatSeconds)
        {
            const double phase = advance (bassPhase, frequency);
            const double sixteenths = beatPosition * 4.0;
            const int step = (int) sixteenths;
            if (step == 0)
                return 0.0;

            const double stepSeconds = beatSeconds / 4.0;
            const double t = (sixteenths - step) * stepSeconds;
            const double attack = juce::jmin (1.0, t / 0.003);
            const double release = juce::jlimit (0.0, 1.0, (stepSeconds - t) / 0.012);
            const double upper = phase * 2.0 - std::floor (phase * 2.0);
            return (saw (phase) + 0.35 * saw (upper)) * attack * std::exp (-t / 0.09) * release;
        }

        SoftSaw saw;
        NoiseSource noiseLeft { 0x9e3779b9u };
        NoiseSource noiseRight { 0x85ebca6bu };
        std::vector<ChordFrequencies> chordFrequencies;
        std::array<double, 3> padFrequency {};
        std::array<double, 3> padPhaseLeft {}, padPhaseRight {};
        double padLowLeft = 0.0, padLowRight = 0.0;
        double riserLeft = 0.0, riserRight = 0.0;
        double bassPhase = 0.0;
    };
} // namespace

std::vector<DemoSection> DemoSong::sections()
{
    std::vector<DemoSection> result;
    for (const auto& mix : kMix)
        result.push_back ({ mix.label, mix.startBar, mix.endBar });
    return result;
}

int DemoSong::totalBars()
{
    return kMix[std::size (kMix) - 1].endBar;
}

double DemoSong::barSeconds()
{
    return 60.0 / kBpm * kBeatsPerBar * 4.0 / kBeatUnit;
}

juce::int64 DemoSong::lengthInSamples()
{
    return (juce::int64) std::llround (totalBars() * barSeconds() * kSampleRate);
}

double DemoSong::durationSeconds()
{
    return (double) lengthInSamples() / kSampleRate;
}

juce::AudioBuffer<float> DemoSong::render()
{
    juce::AudioBuffer<float> song (kNumChannels, (int) lengthInSamples());
    Synth().renderInto (song);
    return song;
}

bool DemoSong::writeWav (const juce::File& file)
{
    // Written beside the target and moved over it at the end, so a failed write never
    // leaves half a song behind.
    juce::TemporaryFile temporary (file);
    {
        auto stream = std::make_unique<juce::FileOutputStream> (temporary.getFile());
        if (! stream->openedOk())
            return false;

        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), kSampleRate, (unsigned int) kNumChannels, kBitsPerSample, {}, 0));
        if (writer == nullptr)
            return false;
        stream.release(); // the writer owns the stream now

        const auto song = render();
        if (! writer->writeFromAudioSampleBuffer (song, 0, song.getNumSamples()))
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace korvane::demo
