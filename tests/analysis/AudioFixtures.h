#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Small audio files that the tests write themselves, so every case shows its
// own fault and nothing depends on files checked in elsewhere.
namespace fixtures
{
/** A folder of its own under the system's temporary folder, removed afterwards. */
class TempFolder
{
public:
    // A name of its own: tests run in parallel processes, and two that checked the same free
    // name at once would share the folder and delete each other's files.
    TempFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("groovesmith-analysis-test-" + juce::Uuid().toString()))
    {
        folder.createDirectory();
    }

    ~TempFolder() { folder.deleteRecursively(); }

    juce::File file (const juce::String& name) const { return folder.getChildFile (name); }

private:
    juce::File folder;
};

/** Sample value of channel `channel` at sample index `index`. */
using Signal = std::function<float (int channel, juce::int64 index)>;

/** Writes a file through JUCE's writer for the file's suffix (.wav, .aif/.aiff, .flac, .ogg). */
inline bool writeAudio (const juce::File& file, double sampleRate, int channels, juce::int64 numSamples, const Signal& signal, int bitsPerSample = 16)
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    auto* format = formats.findFormatForFileExtension (file.getFileExtension());
    if (format == nullptr)
        return false;

    file.deleteFile();
    auto stream = file.createOutputStream();
    if (stream == nullptr)
        return false;

    const int quality = format->getQualityOptions().isEmpty() ? 0 : format->getQualityOptions().size() - 1;
    std::unique_ptr<juce::AudioFormatWriter> writer (format->createWriterFor (stream.get(), sampleRate, (unsigned int) channels, bitsPerSample, {}, quality));
    if (writer == nullptr)
        return false;
    stream.release(); // the writer owns it now

    juce::AudioBuffer<float> block (channels, 4096);
    for (juce::int64 done = 0; done < numSamples;)
    {
        const int n = (int) std::min<juce::int64> (4096, numSamples - done);
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i)
                block.setSample (c, i, signal (c, done + i));
        if (! writer->writeFromAudioSampleBuffer (block, 0, n))
            return false;
        done += n;
    }
    return true;
}

/** The header fields of a hand-made 16-bit PCM WAV file, for files whose header
    lies or whose samples must be exact. */
struct WavHeader
{
    uint32_t sampleRate = 48000;
    uint16_t channels = 1;
    int64_t declaredDataBytes = -1; // -1: the real size of the samples
};

/** Writes interleaved 16-bit samples behind a canonical 44-byte header. */
inline void writePcm16Wav (const juce::File& file, const WavHeader& header, const std::vector<int16_t>& interleaved)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    const auto dataBytes = (uint32_t) (header.declaredDataBytes >= 0 ? header.declaredDataBytes : (int64_t) interleaved.size() * 2);
    out.write ("RIFF", 4);
    out.writeInt ((int) (uint32_t) std::min<int64_t> (36 + (int64_t) dataBytes, 0xffffffffLL));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort (1); // PCM
    out.writeShort ((short) header.channels);
    out.writeInt ((int) header.sampleRate);
    out.writeInt ((int) (header.sampleRate * header.channels * 2));
    out.writeShort ((short) (header.channels * 2));
    out.writeShort (16);
    out.write ("data", 4);
    out.writeInt ((int) dataBytes);
    for (auto sample : interleaved)
        out.writeShort (sample);
}

/** Mono 16-bit samples, each bar filled with a 440 Hz-ish tone of that bar's amplitude (a full-scale step is 32767). */
inline std::vector<int16_t> toneBars (const std::vector<double>& barAmplitudes, int barSamples, int sampleRate)
{
    std::vector<int16_t> samples;
    samples.reserve (barAmplitudes.size() * (size_t) barSamples);
    for (double amplitude : barAmplitudes)
        for (int i = 0; i < barSamples; ++i)
            samples.push_back ((int16_t) std::lround (amplitude * 32767.0 * std::sin (2.0 * juce::MathConstants<double>::pi * 441.0 * i / sampleRate)));
    return samples;
}

/** Deterministic noise in -1..1, the same for the same index and seed. */
inline float noiseAt (juce::int64 index, uint32_t seed = 1)
{
    uint32_t x = (uint32_t) index * 2654435761u ^ seed * 40503u;
    x ^= x >> 15;
    x *= 2246822519u;
    x ^= x >> 13;
    x *= 3266489917u;
    x ^= x >> 16;
    return (float) ((double) x / 2147483647.5 - 1.0);
}

/** A short song on a one-second bar grid: quiet intro, a rise, a loud noisy
    drop, a near-silent break, the drop again and a fading outro. */
inline float songLevelForBar (juce::int64 bar)
{
    static const float levels[] = { 0.03f, 0.05f, 0.15f, 0.3f, 0.45f, 0.8f, 0.8f, 0.8f, 0.01f, 0.01f, 0.8f, 0.8f, 0.8f, 0.2f, 0.05f, 0.03f };
    return levels[juce::jlimit<juce::int64> (0, 15, bar)];
}

inline Signal songSignal (double sampleRate)
{
    return [sampleRate] (int channel, juce::int64 index)
    {
        const auto bar = (juce::int64) ((double) index / sampleRate);
        const double t = (double) index / sampleRate;
        const float tone = (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * t);
        const float hits = (index % (juce::int64) (sampleRate / 4.0)) < (juce::int64) (sampleRate / 40.0) ? noiseAt (index, (uint32_t) channel + 1) : 0.0f;
        return songLevelForBar (bar) * (0.6f * tone + 0.4f * hits);
    };
}
} // namespace fixtures
