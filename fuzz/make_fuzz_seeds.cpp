// Writes the seed corpus of the fuzz targets: small real audio files in every format and
// sample format the analysis reads, states saved by the real processor, and a few host
// sessions in the host target's own byte language.
// Usage: make_fuzz_seeds <corpus folder>   (fills <folder>/analysis_fuzz, state_fuzz and host_fuzz)
#include "HostFuzzSteps.h"
#include "processor/PluginProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdio>

namespace
{
using Processor = KorvaneBeatloomAudioProcessor;

/** Four-on-the-floor at 120 BPM: a decaying kick on every beat, a hat on every off-beat and a
    bass note that changes each bar, so the analysis finds beats, bars and sections to measure. */
juce::AudioBuffer<float> drumLoop (int channels, double sampleRate, double seconds)
{
    const int length = (int) (sampleRate * seconds);
    juce::AudioBuffer<float> buffer (channels, length);
    juce::Random noise (15);
    const double beat = 0.5;

    for (int i = 0; i < length; ++i)
    {
        const double t = i / sampleRate;
        const double inBeat = std::fmod (t, beat);
        const double inHalf = std::fmod (t + beat / 2, beat);
        const int bar = (int) (t / (4 * beat));
        const double kick = std::exp (-inBeat * 30.0) * std::sin (juce::MathConstants<double>::twoPi * 55.0 * inBeat);
        const double hat = (bar >= 2 ? 0.3 : 0.1) * std::exp (-inHalf * 80.0) * (noise.nextFloat() * 2.0 - 1.0);
        const double bass = 0.2 * std::sin (juce::MathConstants<double>::twoPi * (40.0 + 10.0 * (bar % 3)) * t);

        for (int c = 0; c < channels; ++c)
            buffer.setSample (c, i, (float) (0.6 * kick + hat + bass * (c % 2 == 0 ? 1.0 : 0.8)));
    }

    return buffer;
}

struct AudioSeed
{
    const char* name;
    const char* suffix;
    int channels;
    double sampleRate;
    int bitsPerSample;
    double seconds;
};

// Every file stays under the fuzzers' 64 KB input limit, hence the low sample rates.
const AudioSeed kAudioSeeds[] {
    { "wav-8bit-mono", ".wav", 1, 8000.0, 8, 6.0 },
    { "wav-8bit-mono-6bars", ".wav", 1, 4000.0, 8, 12.0 },
    { "wav-16bit-mono", ".wav", 1, 4000.0, 16, 6.0 },
    { "wav-16bit-stereo", ".wav", 2, 2000.0, 16, 6.0 },
    { "wav-24bit-stereo", ".wav", 2, 2000.0, 24, 4.0 },
    { "wav-float-mono", ".wav", 1, 2000.0, 32, 6.0 },
    { "wav-16bit-six-channels", ".wav", 6, 1000.0, 16, 4.0 },
    { "aiff-16bit-stereo", ".aif", 2, 2000.0, 16, 6.0 },
    { "aiff-24bit-mono", ".aif", 1, 2000.0, 24, 6.0 },
    { "flac-16bit-mono", ".flac", 1, 4000.0, 16, 6.0 },
    { "flac-24bit-stereo", ".flac", 2, 2000.0, 24, 4.0 },
    { "ogg-stereo", ".ogg", 2, 8000.0, 16, 6.0 },
};

std::unique_ptr<juce::AudioFormat> formatFor (const juce::String& suffix)
{
    if (suffix == ".aif")
        return std::make_unique<juce::AiffAudioFormat>();
    if (suffix == ".flac")
        return std::make_unique<juce::FlacAudioFormat>();
    if (suffix == ".ogg")
        return std::make_unique<juce::OggVorbisAudioFormat>();
    return std::make_unique<juce::WavAudioFormat>();
}

bool writeAudioSeed (const AudioSeed& seed, const juce::File& folder)
{
    const auto file = folder.getChildFile (juce::String (seed.name) + seed.suffix);
    file.deleteFile();
    auto format = formatFor (seed.suffix);
    auto stream = file.createOutputStream();

    if (stream == nullptr)
        return false;

    std::unique_ptr<juce::AudioFormatWriter> writer (
        format->createWriterFor (stream.get(), seed.sampleRate, (unsigned int) seed.channels, seed.bitsPerSample, {}, 0));

    if (writer == nullptr)
        return false;

    stream.release();
    const auto audio = drumLoop (seed.channels, seed.sampleRate, seed.seconds);
    return writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
}

juce::MemoryBlock savedState (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& prefix, const juce::MemoryBlock& body)
{
    juce::MemoryBlock all (prefix);
    all.append (body.getData(), body.getSize());
    return file.replaceWithData (all.getData(), all.getSize());
}

juce::MemoryBlock byte (uint8_t value) { return juce::MemoryBlock (&value, 1); }

/** Three states of the real processor: the defaults, edited settings, and filled preset slots. */
bool writeStateSeeds (const juce::File& folder)
{
    Processor p;
    std::vector<juce::MemoryBlock> states { savedState (p) };

    {
        const juce::ScopedLock lock (p.stateLock);
        p.selectedStyle = "house";
        p.controls.creativity = 7.3f;
        p.controls.fillFrequency = 0.25f;
        p.engineMode = korvane::drums::EngineMode::Stable;
    }
    states.push_back (savedState (p));

    {
        const juce::ScopedLock lock (p.stateLock);
        p.activeControlPresetSlot = 2;
        for (size_t n = 0; n < p.controlPresets.size(); ++n)
        {
            p.controlPresets[n].hasValue = true;
            p.controlPresets[n].style = n == 0 ? "trap" : (n == 1 ? "techno" : "dnb");
            p.controlPresets[n].controls.stability = 2.5f * (float) n;
            p.controlPresets[n].controls.breakSensitivity = 10.0f - (float) n;
        }
    }
    states.push_back (savedState (p));

    bool ok = true;

    for (size_t i = 0; i < states.size(); ++i)
    {
        const auto& state = states[i];
        const auto name = juce::String ("state-") + juce::String ((int) i);
        // The target's first byte picks how it reads the rest: 0 raw block, 1 XML text in an
        // envelope, 2 attribute values, 3 byte edits of a valid state.
        ok = ok && writeBytes (folder.getChildFile (name + "-raw"), byte (0), state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        const auto text = xml->toString (juce::XmlElement::TextFormat().singleLine());
        ok = ok && writeBytes (folder.getChildFile (name + "-xml"), byte (1), juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()));
    }

    juce::MemoryOutputStream values;
    for (const char* value : { "2.0.0", "1", "trap", "preview", "0.7", "12", "-3", "nan", "inf", "5", "1", "7", "yes" })
    {
        values.writeText (value, false, false, nullptr);
        values.writeByte ((char) 0xff);
    }
    ok = ok && writeBytes (folder.getChildFile ("state-values"), byte (2), values.getMemoryBlock());
    ok = ok && writeBytes (folder.getChildFile ("state-edits"), byte (3), juce::MemoryBlock ("\x00\x10\x20\x00\x30\x41", 6));
    return ok;
}

/** Writes a host session in host_fuzz's language. FuzzedDataProvider reads integers from the end
    of the input, most significant byte first, one byte for every eight bits of the range, so the
    choices are collected in reading order and reversed at the end. */
class HostSession : public HostFuzzStep
{
public:
    using Op = Step;

    HostSession() { flag (false); } // the host's first prepare: no releaseResources

    HostSession& op (Op code) { return choice ((uint64_t) code, lastStep); }

    HostSession& choice (uint64_t value, uint64_t range)
    {
        int bytes = 0;
        for (int shift = 0; shift < 64 && (range >> shift) > 0; shift += 8)
            ++bytes;
        for (int i = bytes - 1; i >= 0; --i)
            read.push_back ((uint8_t) (value >> (8 * i)));
        return *this;
    }

    HostSession& flag (bool value) { return choice (value ? 1 : 0, 1); }

    /** prepareToPlay at kSampleRates[rateIndex] with the given block size (0..2048). */
    HostSession& prepareAt (int rateIndex, int blockSize)
    {
        op (prepare).flag (true).choice ((uint64_t) rateIndex, 19).choice ((uint64_t) (blockSize + 1), 2049);
        return flag (false);
    }

    /** A block of `length` samples, every channel the same kind (0 silence, 2 sine, 4 noise,
        6 noise with special values) at an amplitude of a third of the range. */
    HostSession& blockOf (int length, int preparedBlock, int channels, int kind, int specials = 0)
    {
        op (block).choice ((uint64_t) length, (uint64_t) (2 * preparedBlock));
        for (int c = 0; c < channels; ++c)
        {
            choice ((uint64_t) kind, 6).choice (0x55555555u, 0xffffffffu).choice ((uint64_t) (c + 7), ~0ull);
            if (kind == 6)
            {
                choice ((uint64_t) specials, 8);
                for (int n = 0; n < specials; ++n)
                    choice ((uint64_t) (n * 37) % (uint64_t) length, (uint64_t) (length - 1)).choice ((uint64_t) n % 10, 9);
            }
        }
        return *this;
    }

    /** The play head answering: playing or not, 120 BPM in 4/4. */
    HostSession& transport (bool playing)
    {
        return op (playHead).choice (2, 3).flag (playing).flag (true).choice (0, 10).flag (true).choice (0, 9).choice (0, 9);
    }

    HostSession& armScan() { return op (arm).choice (0, 6).controls(); }

    HostSession& controls()
    {
        for (int i = 0; i < 6; ++i)
            choice ((uint64_t) (i % 7), 6);
        return *this;
    }

    juce::MemoryBlock bytes() const
    {
        std::vector<uint8_t> data (read.rbegin(), read.rend());
        return juce::MemoryBlock (data.data(), data.size());
    }

private:
    std::vector<uint8_t> read;
};

/** Sessions a real host would run: a scan that is stopped and generates, one ended by the host
    stopping, one the watchdog ends, one that fills a five-minute buffer at one sample a second,
    a side-chain scan fed NaNs and infinities, and an offline export. */
bool writeHostSeeds (const juce::File& folder)
{
    constexpr int rate1000 = 3, rate1 = 8;
    std::vector<std::pair<const char*, HostSession>> sessions;

    HostSession stopped;
    stopped.prepareAt (rate1000, 512).transport (true).armScan();
    for (int i = 0; i < 3; ++i)
        stopped.blockOf (1024, 512, 2, 2);
    stopped.op (HostSession::stop).op (HostSession::handOver).flag (false).choice (0, 7).op (HostSession::views).op (HostSession::cancel);
    sessions.emplace_back ("host-scan-stopped-by-button", stopped);

    HostSession hostStops;
    hostStops.prepareAt (rate1000, 512).transport (true).armScan();
    for (int i = 0; i < 2; ++i)
        hostStops.blockOf (512, 512, 2, 4);
    hostStops.transport (false).blockOf (512, 512, 2, 4).op (HostSession::handOver).flag (true).choice (0, 7).op (HostSession::regenerate).choice (1, 6).controls().op (HostSession::cancel);
    sessions.emplace_back ("host-scan-ended-by-transport", hostStops);

    HostSession stalled;
    stalled.prepareAt (rate1000, 256).transport (true).armScan();
    for (int i = 0; i < 3; ++i)
        stalled.blockOf (512, 256, 2, 2);
    stalled.op (HostSession::watchdog).flag (true).choice (2500, 4000).op (HostSession::handOver).flag (true).choice (1, 7);
    sessions.emplace_back ("host-scan-ended-by-watchdog", stalled);

    HostSession full;
    full.prepareAt (rate1, 64).op (HostSession::playHead).choice (1, 3).armScan();
    for (int i = 0; i < 4; ++i)
        full.blockOf (128, 64, 2, 4);
    full.op (HostSession::save).op (HostSession::restore).flag (false).op (HostSession::views);
    sessions.emplace_back ("host-scan-fills-the-buffer", full);

    HostSession sidechain;
    sidechain.prepareAt (rate1000, 128).transport (true).op (HostSession::buses).choice (2, 3).flag (true).choice (2, 3).armScan();
    for (int i = 0; i < 4; ++i)
        sidechain.blockOf (256, 128, 4, 6, 4);
    sidechain.op (HostSession::save).blockOf (100, 128, 4, 4).op (HostSession::restore).flag (true).choice (0, 3).choice (8, 900).choice (0x41, 255);
    sessions.emplace_back ("host-sidechain-with-special-values", sidechain);

    HostSession offline;
    offline.prepareAt (rate1000, 512).op (HostSession::offline).flag (true).armScan().blockOf (512, 512, 2, 4).op (HostSession::offline).flag (false).op (HostSession::regenerate).choice (1, 6).controls();
    sessions.emplace_back ("host-offline-export", offline);

    bool ok = true;
    for (const auto& [name, session] : sessions)
        ok = folder.getChildFile (name).replaceWithData (session.bytes().getData(), session.bytes().getSize()) && ok;

    return ok;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf (stderr, "usage: make_fuzz_seeds <corpus folder>\n");
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::File corpus = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    const auto analysis = corpus.getChildFile ("analysis_fuzz");
    const auto state = corpus.getChildFile ("state_fuzz");
    const auto host = corpus.getChildFile ("host_fuzz");

    // Seeds are rewritten in place: the inputs a campaign found and fixed are kept beside
    // them as regression cases, and must survive a new set of seeds.
    for (const auto& folder : { analysis, state, host })
        folder.createDirectory();

    bool ok = true;

    for (const auto& seed : kAudioSeeds)
        ok = writeAudioSeed (seed, analysis) && ok;

    ok = writeStateSeeds (state) && ok;
    ok = writeHostSeeds (host) && ok;

    if (! ok)
        std::fprintf (stderr, "make_fuzz_seeds: a seed could not be written\n");

    return ok ? 0 : 1;
}
