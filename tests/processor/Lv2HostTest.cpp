/*
 * Drives the built plug-in binary from two tests. The fixture loads the library and takes its
 * descriptor; each test then builds instances from it, all sharing one URI map, so a key saved by
 * one instance means the same to the next. An instance owns the memory behind its ports and is a
 * local of the test body, so it is gone before the fixture unloads the library. One test sends
 * noise from a WAV file through the plug-in in blocks and compares the result; the other hands
 * saved state from instance to instance and finally decodes it with a processor created in the
 * test.
 */
#include "ProcessorTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <dlfcn.h>
#include <random>
#include <vector>

// Loads the built LV2 bundle's binary through the bare LV2 C interface, as a host does: the
// audio must pass through sample for sample, and the state a host saves must restore.
namespace
{
constexpr int blockSize = 512;
constexpr double sampleRate = 48000.0;

/** The port layout the LV2 wrapper writes into dsp.ttl for our buses (checked by lv2info in
    tests/hosts/check_lv2_bundle.sh): main in, side-chain in, main out, then its own ports. */
enum Port : uint32_t
{
    // The values count from 0, and the first six double as indexes into Lv2Instance::audio, so the
    // audio ports must stay first and in this order.
    mainInLeft,
    mainInRight,
    sidechainLeft,
    sidechainRight,
    mainOutLeft,
    mainOutRight,
    controlIn,
    controlOut,
    latency,
    freeWheeling,
    enabled
};

// Hands out the numbers that stand for URIs. The feature holds a pointer to this very object, so a
// copy would still fill the map of the original; pass it by reference.
struct UridMap
{
    std::map<std::string, LV2_URID> ids;
    LV2_URID_Map feature { this, [] (LV2_URID_Map_Handle handle, const char* uri) -> LV2_URID
                           {
                               // An id is the map's size plus one, because LV2 reserves 0 for "no
                               // URID". The first URI gets 1 and the second 2; asking for the
                               // first again inserts nothing and returns 1.
                               auto& ids = static_cast<UridMap*> (handle)->ids;
                               return ids.emplace (uri, (LV2_URID) ids.size() + 1).first->second;
                           } };

    LV2_URID operator() (const char* uri) { return feature.map (feature.handle, uri); }
};

/** The state a host keeps between sessions: each key's value and type as the plug-in stored it. */
struct SavedState
{
    struct Value
    {
        std::string bytes;
        uint32_t type = 0;
        uint32_t flags = 0;
    };

    // Keyed by URID, so the entries mean something only to instances that use the UridMap they
    // were saved with.
    std::map<uint32_t, Value> values;
};

// Owns the loaded library. The descriptor points into it, so every Lv2Instance must be destroyed
// before this object.
class Lv2Module
{
public:
    Lv2Module()
        : handle (dlopen ((juce::String (GROOVESMITH_LV2_BUNDLE_DIR) + "/libGroovesmith.so").toRawUTF8(), RTLD_NOW | RTLD_LOCAL))
    {
        // A library that does not load or lacks the entry point leaves the descriptor null, which
        // SetUp turns into a failure with the loader's message. Index 0 asks for the first plug-in
        // in the library.
        if (handle != nullptr)
            if (auto* entry = reinterpret_cast<LV2_Descriptor_Function> (dlsym (handle, "lv2_descriptor")))
                descriptor = entry (0);
    }

    ~Lv2Module()
    {
        if (handle != nullptr)
            dlclose (handle);
    }

    void* handle = nullptr;
    const LV2_Descriptor* descriptor = nullptr;
};

class Lv2Instance
{
public:
    // Instantiates, connects every port and activates, in that order, since the plug-in may touch
    // its ports once it runs. If the plug-in refuses, the constructor returns early and loaded()
    // reports false.
    Lv2Instance (const LV2_Descriptor& descriptorToUse, UridMap& map)
        : descriptor (descriptorToUse), uridMap (map)
    {
        // The option holds the address of maxBlock, not its value, which is why both are members.
        // The entry of zeros ends the list.
        options = { { LV2_OPTIONS_INSTANCE, 0, map (LV2_BUF_SIZE__maxBlockLength), sizeof (int32_t), map (LV2_ATOM__Int), &maxBlock },
                    { LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr } };
        const LV2_Feature mapFeature { LV2_URID__map, &map.feature };
        const LV2_Feature optionsFeature { LV2_OPTIONS__options, options.data() };
        const LV2_Feature boundedFeature { LV2_BUF_SIZE__boundedBlockLength, nullptr };
        const LV2_Feature* features[] { &mapFeature, &optionsFeature, &boundedFeature, nullptr };

        instance = descriptor.instantiate (&descriptor, sampleRate, GROOVESMITH_LV2_BUNDLE_DIR, features);

        if (instance == nullptr)
            return;

        // Sized before the ports are connected, because the plug-in keeps the raw pointers and a
        // later resize could move the samples. The two side-chain channels keep these zeros, as
        // process() never writes to them.
        for (auto& channel : audio)
            channel.assign (blockSize, 0.0f);

        // An empty event sequence: its size covers the body header alone, with no events behind
        // it.
        controlInBuffer.atom = { sizeof (LV2_Atom_Sequence_Body), map (LV2_ATOM__Sequence) };
        controlOutStorage.resize (1 << 16);

        // Ports 0 to 5: two main inputs, two side-chain inputs and two main outputs.
        for (uint32_t port = mainInLeft; port <= mainOutRight; ++port)
            descriptor.connect_port (instance, port, audio[port].data());

        descriptor.connect_port (instance, controlIn, &controlInBuffer);
        descriptor.connect_port (instance, controlOut, controlOutStorage.data());
        descriptor.connect_port (instance, latency, &latencyValue);
        descriptor.connect_port (instance, freeWheeling, &freeWheelingValue);
        descriptor.connect_port (instance, enabled, &enabledValue);
        descriptor.activate (instance);
    }

    // Undoes the constructor in reverse. A refused instance was never activated, so there is
    // nothing to undo.
    ~Lv2Instance()
    {
        if (instance != nullptr)
        {
            descriptor.deactivate (instance);
            descriptor.cleanup (instance);
        }
    }

    bool loaded() const { return instance != nullptr; }

    /** Runs the plug-in over `input` (two channels, side-chain silent), as a host's file render does. */
    juce::AudioBuffer<float> process (const juce::AudioBuffer<float>& input)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples());

        // Only the last block may be short: 1706 samples run as 512, 512, 512 and 170. The input
        // needs at least two channels.
        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto length = std::min (blockSize, input.getNumSamples() - start);

            for (int c = 0; c < 2; ++c)
                std::copy_n (input.getReadPointer (c, start), length, audio[(size_t) (mainInLeft + c)].data());

            // The host hands the plug-in the whole free space of its output sequence every block.
            reinterpret_cast<LV2_Atom*> (controlOutStorage.data())->size = (uint32_t) controlOutStorage.size() - sizeof (LV2_Atom);
            descriptor.run (instance, (uint32_t) length);

            for (int c = 0; c < 2; ++c)
                output.copyFrom (c, start, audio[(size_t) (mainOutLeft + c)].data(), length);
        }

        return output;
    }

    // Collects what the plug-in stores. The callback has to be a plain C function and so captures
    // nothing; the SavedState travels through the handle instead. The bytes are copied because the
    // plug-in's pointer need not outlive the call.
    SavedState save()
    {
        SavedState state;
        stateInterface()->save (
            instance, [] (LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t type, uint32_t flags)
            {
                                    static_cast<SavedState*> (h)->values[key] = { std::string (static_cast<const char*> (value), size), type, flags };
                                    return (LV2_State_Status) LV2_STATE_SUCCESS; },
            &state,
            LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
            nullptr);
        return state;
    }

    // Answers the plug-in's requests from `state`. The returned pointers lead straight into its
    // strings, so it must stay alive and unchanged until the call returns.
    LV2_State_Status restore (const SavedState& state)
    {
        return stateInterface()->restore (
            instance, [] (LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                                              const auto& values = static_cast<const SavedState*> (h)->values;
                                              const auto found = values.find (key);

                                              // A null result is how LV2 says that no value is
                                              // stored under this key.
                                              if (found == values.end())
                                                  return nullptr;

                                              *size = found->second.bytes.size();
                                              *type = found->second.type;
                                              *flags = found->second.flags;
                                              return found->second.bytes.data(); },
            const_cast<SavedState*> (&state),
            0,
            nullptr);
    }

private:
    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*> (descriptor.extension_data (LV2_STATE__interface));
    }

    const LV2_Descriptor& descriptor;
    UridMap& uridMap;
    int32_t maxBlock = blockSize;
    std::vector<LV2_Options_Option> options;
    LV2_Handle instance = nullptr;
    std::array<std::vector<float>, 6> audio;
    LV2_Atom_Sequence controlInBuffer {};
    std::vector<uint8_t> controlOutStorage;
    float latencyValue = 0.0f, freeWheelingValue = 0.0f, enabledValue = 1.0f;
};

// Gives an empty buffer when the file cannot be read as WAV, so a caller sees zero samples. The
// reader takes over the released stream and deletes it.
juce::AudioBuffer<float> readWav (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));

    if (reader == nullptr)
        return {};

    juce::AudioBuffer<float> buffer ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&buffer, 0, buffer.getNumSamples(), 0, true, true);
    return buffer;
}

// Removes an old file first, because a JUCE file stream opens at the end of an existing one and
// would append. The writer completes the WAV header when it is destroyed on return.
bool writeWav (const juce::File& file, const juce::AudioBuffer<float>& buffer, int bitsPerSample)
{
    file.deleteFile();
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (file.createOutputStream().release(), sampleRate, (unsigned) buffer.getNumChannels(), bitsPerSample, {}, 0));
    return writer != nullptr && writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples());
}

/** A 16-bit stereo WAV file of noise, 3.3 blocks long so the last block is a short one. */
juce::File noiseWav (const juce::File& folder)
{
    // A fixed seed gives the same noise on each run, so a failing sample index can be reproduced.
    std::mt19937 random (14);
    std::uniform_int_distribution<int> sample (-32768, 32767);
    juce::AudioBuffer<float> buffer (2, blockSize * 3 + blockSize / 3);

    // The integers span the whole 16-bit range, so the samples run from -1.0 to just under 1.0.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            buffer.setSample (c, i, (float) sample (random) / 32768.0f);

    const auto file = folder.getChildFile ("in.wav");
    writeWav (file, buffer, 16);
    return file;
}

class Lv2Host : public ::testing::Test
{
protected:
    // A failed assertion here keeps the test body from running, so the tests may dereference the
    // descriptor without checking it.
    void SetUp() override
    {
        ASSERT_NE (module.descriptor, nullptr) << dlerror();
        ASSERT_STREQ (module.descriptor->URI, "https://korvane.com/plugins/groovesmith");
    }

    // Declared first and therefore destroyed last: JUCE's message manager still exists while the
    // library below is unloaded.
    juce::ScopedJuceInitialiser_GUI gui;
    Lv2Module module;
    UridMap map;
    juce::TemporaryFile folder;
};

TEST_F (Lv2Host, AWavFileComesOutSampleForSampleAsItWent)
{
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto in = noiseWav (folder.getFile());
    const auto out = folder.getFile().getChildFile ("out.wav");

    Lv2Instance plugin (*module.descriptor, map);
    ASSERT_TRUE (plugin.loaded());
    // JUCE writes 32-bit WAV files as floats, so the output file adds no rounding of its own to
    // the comparison.
    ASSERT_TRUE (writeWav (out, plugin.process (readWav (in)), 32));

    // The reference is the file read back, not the generated buffer, so rounding while the 16-bit
    // file was written cannot count as a difference.
    const auto original = readWav (in);
    const auto processed = readWav (out);
    ASSERT_EQ (processed.getNumChannels(), 2);
    ASSERT_EQ (processed.getNumSamples(), original.getNumSamples());

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < original.getNumSamples(); ++i)
            ASSERT_EQ (processed.getSample (c, i), original.getSample (c, i)) << "channel " << c << ", sample " << i;
}

TEST_F (Lv2Host, SavedStateRestoresIntoAFreshInstance)
{
    // A chunk with settings unlike the defaults, made by the processor itself.
    Processor source;
    {
        const juce::ScopedLock lock (source.stateLock);
        source.selectedStyle = "house";
        // 1/3, 0.1 and 9.999 have no exact binary form, so a save that rounds them coarsely would
        // show. The fourth value is the creativity checked at the end.
        source.controls = { 7.3f, 1.0f / 3.0f, 0.1f, 9.999f, 0.0f, 10.0f };
        source.engineMode = korvane::drums::EngineMode::Stable;
    }
    juce::MemoryBlock chunk;
    source.getStateInformation (chunk);

    Lv2Instance first (*module.descriptor, map);
    ASSERT_TRUE (first.loaded());
    // Saved first to learn the key, type and flags the wrapper uses. The session below copies them
    // and replaces only the bytes.
    const auto defaults = first.save();
    ASSERT_EQ (defaults.values.size(), 1u) << "the wrapper keeps the whole state under one key";

    // What a host would have saved from a session with those settings.
    auto session = defaults;
    auto& text = session.values.begin()->second.bytes;
    const auto encoded = chunk.toBase64Encoding();
    // The byte count leaves out the terminating zero; the added one stores it with the text.
    text.assign (encoded.toRawUTF8(), encoded.getNumBytesAsUTF8() + 1);
    ASSERT_EQ (first.restore (session), LV2_STATE_SUCCESS);
    const auto saved = first.save();
    // Shows that the restore took effect. Had it been ignored, the two instances would both hold
    // the defaults and the comparison below would pass without proving anything.
    ASSERT_NE (saved.values.begin()->second.bytes, defaults.values.begin()->second.bytes);

    Lv2Instance second (*module.descriptor, map);
    ASSERT_TRUE (second.loaded());
    ASSERT_EQ (second.restore (saved), LV2_STATE_SUCCESS);
    const auto restored = second.save();
    EXPECT_EQ (restored.values.begin()->second.bytes, saved.values.begin()->second.bytes);

    // And the settings themselves came through, read back by the processor.
    juce::MemoryBlock restoredChunk;
    // Decoded with JUCE's own MemoryBlock encoding, the counterpart of toBase64Encoding above.
    // Reading through c_str() stops at the stored zero.
    restoredChunk.fromBase64Encoding (juce::String::fromUTF8 (restored.values.begin()->second.bytes.c_str()));
    Processor reader;
    reader.setStateInformation (restoredChunk.getData(), (int) restoredChunk.getSize());
    const juce::ScopedLock lock (reader.stateLock);
    EXPECT_EQ (reader.selectedStyle, juce::String ("house"));
    EXPECT_FLOAT_EQ (reader.controls.creativity, 9.999f);
    EXPECT_EQ (reader.engineMode, korvane::drums::EngineMode::Stable);
}
} // namespace
