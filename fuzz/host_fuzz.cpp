// Plays host to a real processor from the fuzzer's bytes: any sample rate and block size,
// blocks of any length up to twice the prepared size, play heads with absurd answers, the
// side-chain switched on and off, audio full of NaNs, infinities and denormals, scans armed
// and stopped, states saved and restored, the watchdog and the capture hand-over at random
// moments. After every step the processor must have left the audio alone, be in a valid state
// with a known status text, have allocated nothing inside processBlock, and hold no more
// capture than its buffer.
#include "AllocationCounter.h"
#include "HostFuzzSteps.h"
#include "processor/PluginProcessor.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include <stdlib.h>

using Processor = KorvaneBeatloomAudioProcessor;
using JobState = Processor::JobState;
using Step = HostFuzzStep;

/** The processor's private counters, which no host could see. */
struct ProcessorTestAccess
{
    static int32_t rawJobState (const Processor& p) { return p.jobState.load(); }
    static int64_t captured (const Processor& p) { return p.capturedSamples.load(); }
    static int64_t capacity (const Processor& p) { return p.captureCapacitySamples; }
    static int32_t captureChannels (const Processor& p) { return p.captureChannels; }
    static int bufferSamples (const Processor& p) { return p.captureBuffer.getNumSamples(); }
    static int bufferChannels (const Processor& p) { return p.captureBuffer.getNumChannels(); }

    /** Moves the last block's time back, as if the host had stopped calling processBlock. */
    static void pretendBlocksStopped (Processor& p, int64_t milliseconds)
    {
        const auto last = p.lastCaptureBlockMs.load();

        if (last > milliseconds)
            p.lastCaptureBlockMs.store (last - milliseconds);
    }
};

namespace
{
using Access = ProcessorTestAccess;

constexpr int kMaxPreparedBlock = 2048;
constexpr int kMaxBlock = 2 * kMaxPreparedBlock;
constexpr int kMaxChannels = 4; // stereo main input plus a stereo side-chain

// Arming sizes a buffer of five minutes at the sample rate; above this rate that buffer is so
// large that zeroing it would dominate every run, so the fuzzer only arms up to it.
constexpr double kArmableRate = 500.0;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "host fuzz: %s\n", what);
        std::abort();
    }
}

bool isGeneratedText (const juce::String& text, const char* start)
{
    const juce::String end (" BPM. Hold and drag into your DAW.");

    if (! text.startsWith (start) || ! text.endsWith (end))
        return false;

    const auto number = text.substring ((int) std::strlen (start), text.length() - end.length());
    return number.isNotEmpty() && number.containsOnly ("0123456789");
}

bool isKnownStatusText (const juce::String& text)
{
    static const juce::StringArray known {
        "Scan audio -> Generate MIDI.",
        "Armed. Press Play in your DAW.",
        "Listening...",
        "Analyzing your track...",
        "Generating drums...",
        "MIDI ready. Hold and drag into your DAW.",
        "Something went wrong. Press Scan Audio to try again.",
        "Capture is disabled during offline export.",
        "No audio detected. Press Play in your DAW, then scan again.",
        "Capture was too short. Play a little longer, then scan again.",
        "Regenerating MIDI...",
        "ANALYZING AUDIO",
        "REGENERATING FROM LAST CAPTURE",
        "GENERATING MIDI",
        "Could not generate MIDI. Please try again.",
        "Could not regenerate MIDI. Please try again.",
    };

    return known.contains (text) || isGeneratedText (text, "MIDI GENERATED at ")
           || isGeneratedText (text, "MIDI REGENERATED at ");
}

/** A play head whose answers the fuzzer sets between blocks. */
struct FuzzPlayHead : juce::AudioPlayHead
{
    bool answers = true;
    bool playing = false;
    juce::Optional<double> bpm;
    juce::Optional<TimeSignature> signature;

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! answers)
            return {};

        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (bpm);
        info.setTimeSignature (signature);
        return info;
    }
};

const double kSampleRates[] { 44100.0, 48000.0, 96000.0, 1000.0, 2000.0, 3999.0, 100.0, 8.0, 1.0, 0.25, 1.0e-300, 0.0, -44100.0, kNaN, kInf, -kInf, 1.0e12, 14316567.7, std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min() };

const double kTempi[] { 120.0, 0.0, -120.0, kNaN, kInf, -kInf, 1.0e300, 1.0e-300, 0.001, 999999.0, 60.0 };

const int kMetreParts[] { 4, 0, -4, 3, 7, 8, 1, 16, std::numeric_limits<int>::max(), std::numeric_limits<int>::min() };

const char* const kStyles[] { "edm", "house", "TRAP", "", "no such style", "dnb", "techno" };

const float kSpecialSamples[] { std::numeric_limits<float>::quiet_NaN(),
                                std::numeric_limits<float>::infinity(),
                                -std::numeric_limits<float>::infinity(),
                                std::numeric_limits<float>::denorm_min(),
                                -1.0e-40f,
                                std::numeric_limits<float>::max(),
                                -std::numeric_limits<float>::max(),
                                1.0f,
                                -1.0f,
                                0.0005f };

/** Temporary files and the diagnostics log go to a folder of this process's own, removed when
    the fuzzer exits, never into the user's folders. */
struct PrivateFolders
{
    juce::File root;

    PrivateFolders()
    {
        std::string pattern = "/tmp/groovesmith-host-fuzz-XXXXXX";
        root = juce::File (juce::String (::mkdtemp (pattern.data())));

        for (auto* variable : { "TMPDIR", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "HOME" })
        {
            const auto folder = root.getChildFile (juce::String (variable).toLowerCase());
            folder.createDirectory();
            ::setenv (variable, folder.getFullPathName().toRawUTF8(), 1);
        }
    }

    ~PrivateFolders() { root.deleteRecursively(); }
};

template <typename T, size_t N>
T pick (FuzzedDataProvider& in, const T (&table)[N])
{
    return table[in.ConsumeIntegralInRange<size_t> (0, N - 1)];
}

class Host
{
public:
    explicit Host (FuzzedDataProvider& input) : in (input)
    {
        processor.setPlayHead (&playHead);
        audio.setSize (kMaxChannels, kMaxBlock);
        copy.setSize (kMaxChannels, kMaxBlock);
        prepare (44100.0, 512);
    }

    ~Host()
    {
        // The job thread may still run; the processor waits for it when it is destroyed.
        processor.setPlayHead (nullptr);
    }

    void run()
    {
        // HOST_FUZZ_TRACE=1 prints each step and the state after it, to read a crash input.
        static const bool trace = std::getenv ("HOST_FUZZ_TRACE") != nullptr;

        while (in.remaining_bytes() > 0)
        {
            const auto op = step();
            check();

            if (trace)
                std::fprintf (stderr, "step %d -> state %d, captured %lld of %lld, \"%s\"\n", op, (int) Access::rawJobState (processor), (long long) Access::captured (processor), (long long) Access::capacity (processor), processor.getStatusSnapshot().statusText.toRawUTF8());
        }
    }

private:
    int step()
    {
        const int op = in.ConsumeIntegralInRange<int> (Step::prepare, Step::lastStep);

        switch (op)
        {
            case Step::prepare:
            {
                // Each choice in its own statement: the order the bytes are read in is fixed.
                const double sampleRate = in.ConsumeBool() ? pick (in, kSampleRates) : in.ConsumeFloatingPointInRange (1.0, 5000.0);
                const int blockSize = in.ConsumeIntegralInRange (-1, kMaxPreparedBlock);
                prepare (sampleRate, blockSize);
                break;
            }
            case Step::block:
            case Step::block + 1:
            case Step::block + 2:
                processBlock();
                break;
            case Step::playHead:
                changePlayHead();
                break;
            case Step::buses:
                changeBuses();
                break;
            case Step::arm:
                if (armable())
                {
                    const juce::String style (pick (in, kStyles));
                    processor.beginCapture (style, controls());
                }
                break;
            case Step::stop:
                processor.requestCaptureStop();
                break;
            case Step::watchdog:
                if (in.ConsumeBool())
                    Access::pretendBlocksStopped (processor, in.ConsumeIntegralInRange<int64_t> (0, 4000));
                processor.checkCaptureStall();
                break;
            case Step::handOver:
                // The hand-over from the message thread's stop, then the one the capture
                // timer makes for a capture the audio thread ended.
                processor.handleUpdateNowIfNeeded();
                if (in.ConsumeBool())
                    processor.handleAsyncUpdate();
                // A whole generation job costs as much as hundreds of host steps, so most
                // hand-overs are followed at once by the cancel a new scan makes.
                if (in.ConsumeIntegralInRange (0, 7) != 0)
                    processor.cancelEngineJob();
                break;
            case Step::save:
                saved.reset();
                processor.getStateInformation (saved);
                require (juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize()) != nullptr,
                         "a saved state reads back");
                break;
            case Step::restore:
                restoreState();
                break;
            case Step::offline:
                processor.setNonRealtime (in.ConsumeBool());
                break;
            case Step::regenerate:
            {
                const juce::String style (pick (in, kStyles));
                processor.regenerateFromLastCapture (style, controls());
                break;
            }
            case Step::cancel:
                processor.cancelEngineJob();
                break;
            default:
                checkSpectrogram();
                break;
        }

        return op;
    }

    void prepare (double sampleRate, int blockSize)
    {
        if (in.ConsumeBool())
            processor.releaseResources();

        processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor.prepareToPlay (sampleRate, blockSize);
        preparedBlock = juce::jlimit (0, kMaxPreparedBlock, blockSize);
        // The rate the processor falls back to for a rate that is no rate.
        effectiveRate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
    }

    bool armable() const { return effectiveRate <= kArmableRate; }

    Processor::DspControls controls()
    {
        const float values[] { 0.0f, 5.0f, 10.0f, -3.0f, 11.0f, std::numeric_limits<float>::quiet_NaN(), 7.3f };
        Processor::DspControls c;

        for (auto* field : { &c.breakSensitivity, &c.buildSensitivity, &c.dropSensitivity, &c.creativity, &c.stability, &c.fillFrequency })
            *field = pick (in, values);

        return c;
    }

    void changePlayHead()
    {
        switch (in.ConsumeIntegralInRange (0, 3))
        {
            case 0:
                processor.setPlayHead (nullptr);
                return;
            case 1:
                playHead.answers = false;
                break;
            default:
                playHead.answers = true;
                playHead.playing = in.ConsumeBool();
                playHead.bpm = in.ConsumeBool() ? juce::Optional<double> (pick (in, kTempi)) : juce::nullopt;
                playHead.signature = juce::nullopt;

                if (in.ConsumeBool())
                {
                    juce::AudioPlayHead::TimeSignature signature;
                    signature.numerator = pick (in, kMetreParts);
                    signature.denominator = pick (in, kMetreParts);
                    playHead.signature = signature;
                }
                break;
        }

        processor.setPlayHead (&playHead);
    }

    void changeBuses()
    {
        const juce::AudioChannelSet sets[] { juce::AudioChannelSet::disabled(), juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), juce::AudioChannelSet::create5point1() };
        auto layout = processor.getBusesLayout();
        const auto main = pick (in, sets);
        layout.inputBuses.getReference (0) = main;
        layout.outputBuses.getReference (0) = in.ConsumeBool() ? main : pick (in, sets);

        if (layout.inputBuses.size() > 1)
            layout.inputBuses.getReference (1) = pick (in, sets);

        processor.releaseResources();
        processor.setBusesLayout (layout); // a refused layout leaves the old one
        processor.prepareToPlay (processor.getSampleRate(), preparedBlock);
    }

    void fillChannel (float* samples, int length)
    {
        const auto kind = in.ConsumeIntegralInRange (0, 6);
        const auto amplitude = in.ConsumeFloatingPointInRange (0.0f, 1.5f);
        juce::Random random (in.ConsumeIntegral<int64_t>());

        for (int i = 0; i < length; ++i)
        {
            switch (kind)
            {
                case 0:
                    samples[i] = 0.0f;
                    break;
                case 1:
                    samples[i] = 0.0004f * (random.nextFloat() - 0.5f);
                    break; // below the audible threshold
                case 2:
                    samples[i] = amplitude * std::sin (0.05f * (float) i);
                    break;
                case 3:
                    samples[i] = std::numeric_limits<float>::denorm_min() * (float) (i % 7);
                    break;
                default:
                    samples[i] = amplitude * (random.nextFloat() * 2.0f - 1.0f);
                    break;
            }
        }

        // Special values sprinkled over the block.
        for (int n = in.ConsumeIntegralInRange (0, kind == 6 ? 8 : 0); n > 0 && length > 0; --n)
        {
            const int position = in.ConsumeIntegralInRange (0, length - 1);
            samples[position] = pick (in, kSpecialSamples);
        }
    }

    void processBlock()
    {
        const int length = in.ConsumeIntegralInRange (0, 2 * preparedBlock);
        const int channels = juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels());
        require (channels <= kMaxChannels, "no layout has more channels than a stereo input and a stereo side-chain");

        for (int c = 0; c < channels; ++c)
        {
            fillChannel (audio.getWritePointer (c), length);
            std::memcpy (copy.getWritePointer (c), audio.getReadPointer (c), sizeof (float) * (size_t) length);
        }

        // A view of the host's buffer at this block's size, built before counting starts.
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), channels, length);

        allocation_counter::beginOnThisThread();
        processor.processBlock (block, midi);
        const auto counts = allocation_counter::endOnThisThread();

        require (counts.allocations == 0 && counts.releases == 0, "processBlock must not allocate or release memory");
        require (midi.isEmpty(), "processBlock writes no MIDI");

        for (int c = 0; c < channels; ++c)
            require (std::memcmp (copy.getReadPointer (c), audio.getReadPointer (c), sizeof (float) * (size_t) length) == 0,
                     "audio must leave the plug-in exactly as it came in");
    }

    void restoreState()
    {
        juce::MemoryBlock block (saved);

        if (in.ConsumeBool() && block.getSize() > 0)
            for (int n = in.ConsumeIntegralInRange (1, 4); n > 0; --n)
            {
                const auto position = in.ConsumeIntegralInRange<size_t> (0, block.getSize() - 1);
                block[position] = (char) in.ConsumeIntegral<uint8_t>();
            }

        processor.setStateInformation (block.getData(), (int) block.getSize());
    }

    void checkSpectrogram()
    {
        const auto spectrogram = processor.copySpectrogram();
        require (spectrogram.columnCount >= 0 && spectrogram.columnCount <= Processor::kSpectrogramColumns,
                 "the spectrogram keeps at most 240 columns");
        require (spectrogram.columns.size() == (size_t) (spectrogram.columnCount * Processor::kSpectrogramBands),
                 "the spectrogram copy holds 72 values per column");

        for (const float value : spectrogram.columns)
            require (value >= 0.0f && value <= 1.0f, "every spectrogram value lies in 0..1");
    }

    void check()
    {
        const auto raw = Access::rawJobState (processor);
        require (raw >= 0 && raw <= 7, "the job state is one of the eight");

        const auto snapshot = processor.getStatusSnapshot();
        if (! isKnownStatusText (snapshot.statusText))
        {
            std::fprintf (stderr, "host fuzz: unknown status text \"%s\"\n", snapshot.statusText.toRawUTF8());
            std::abort();
        }

        require (snapshot.inputLevel >= 0.0f && snapshot.inputLevel <= 1.0f, "the input level lies in 0..1");
        require (std::isfinite (snapshot.capturedSeconds) && snapshot.capturedSeconds >= 0.0, "the captured time is a time");

        const auto captured = Access::captured (processor);
        const auto capacity = Access::capacity (processor);
        require (captured >= 0 && captured <= capacity, "the capture never holds more than its capacity");

        if (Access::captureChannels (processor) > 0)
            require (Access::bufferChannels (processor) == Access::captureChannels (processor)
                         && capacity <= Access::bufferSamples (processor),
                     "the capture buffer holds the whole capacity");
    }

    FuzzedDataProvider& in;
    Processor processor;
    FuzzPlayHead playHead;
    juce::AudioBuffer<float> audio, copy;
    juce::MidiBuffer midi;
    juce::MemoryBlock saved;
    int preparedBlock = 512;
    double effectiveRate = 44100.0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const PrivateFolders folders;
    // Never shut down: JUCE's list of objects to delete at shutdown is a static made after this
    // one, so it would already be gone when the initialiser's destructor walks it.
    static auto* juceRuntime = new juce::ScopedJuceInitialiser_GUI();
    juce::ignoreUnused (juceRuntime);

    FuzzedDataProvider input (data, size);
    Host host (input);
    host.run();
    return 0;
}
