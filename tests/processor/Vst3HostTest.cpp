#include "AllocationCounter.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// The VST3 interfaces alone; the SDK's definitions are compiled into the JUCE library.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <cstdlib>
#include <random>
#include <thread>

// Loads the built VST3 bundle through the VST3 interfaces, as a host does, and plays
// audio through it: the module itself must pass every sample through untouched.
namespace
{
/** The bundle in the build folder, or the one GROOVESMITH_VST3_BUNDLE names (the release
    archive's check runs these tests on the bundle unpacked from it). */
juce::File builtBundle()
{
    if (const auto* bundle = std::getenv ("GROOVESMITH_VST3_BUNDLE"))
        return juce::File (bundle);

    return juce::File (GROOVESMITH_VST3_MODULE_DIR).getParentDirectory().getParentDirectory();
}

std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (double sampleRate, int blockSize)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());

    if (found.size() != 1)
        return {};

    juce::String error;
    auto instance = format.createInstanceFromDescription (*found[0], sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

juce::AudioBuffer<float> noise (int channels, int samples, unsigned seed)
{
    std::mt19937 random (seed);
    std::uniform_real_distribution<float> sample (-1.0f, 1.0f);
    juce::AudioBuffer<float> buffer (channels, samples);

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, sample (random));

    return buffer;
}

/** Calls the loaded module's IAudioProcessor::process directly, as a host's audio thread does,
    on buffers made beforehand: nothing of JUCE's own hosting code runs on the calling thread,
    so every allocation there is the module's. The main input is channels 0-1 of `input`, the
    side-chain channels 2-3; the output starts silent. */
class DirectProcessCall
{
public:
    DirectProcessCall (juce::AudioPluginInstance& plugin, const juce::AudioBuffer<float>& sourceToUse, bool sidechain)
        : input (sourceToUse), output (2, sourceToUse.getNumSamples())
    {
        using namespace Steinberg::Vst;

        struct ComponentOf : juce::ExtensionsVisitor
        {
            void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr(); }
            IComponent* component = nullptr;
        } visitor;

        plugin.getExtensions (visitor);

        if (visitor.component == nullptr || visitor.component->queryInterface (IAudioProcessor::iid, (void**) &processor) != Steinberg::kResultOk)
            processor = nullptr;

        output.clear();
        inputs[0].numChannels = 2;
        inputs[0].channelBuffers32 = channelsOf (input);
        inputs[1].numChannels = sidechain ? 2 : 0;
        inputs[1].channelBuffers32 = sidechain ? channelsOf (input) + 2 : nullptr;
        outputs[0].numChannels = 2;
        outputs[0].channelBuffers32 = channelsOf (output);

        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = input.getNumSamples();
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = inputs;
        data.outputs = outputs;
    }

    ~DirectProcessCall()
    {
        if (processor != nullptr)
            processor->release();
    }

    bool isValid() const { return processor != nullptr; }
    bool process() { return processor->process (data) == Steinberg::kResultOk; }
    const juce::AudioBuffer<float>& getOutput() const { return output; }

private:
    // The VST3 interface takes writable channel arrays even for inputs.
    static float** channelsOf (juce::AudioBuffer<float>& buffer) { return const_cast<float**> (buffer.getArrayOfWritePointers()); }

    juce::AudioBuffer<float> input, output;
    Steinberg::Vst::AudioBusBuffers inputs[2] {}, outputs[1] {};
    Steinberg::Vst::ProcessData data;
    Steinberg::Vst::IAudioProcessor* processor = nullptr;
};
} // namespace

TEST (Vst3Host, TheModuleDescribesItselfAsTheHostShowsIt)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, builtBundle().getFullPathName());

    ASSERT_EQ (found.size(), 1);
    EXPECT_EQ (found[0]->name, "Groovesmith");
    EXPECT_EQ (found[0]->manufacturerName, "Korvane");
    EXPECT_EQ (found[0]->version, "2.0.0");
    EXPECT_FALSE (found[0]->isInstrument);
    EXPECT_EQ (found[0]->numInputChannels, 2);
    EXPECT_EQ (found[0]->numOutputChannels, 2);
}

TEST (Vst3Host, AudioPassesThroughTheLoadedModuleUnchanged)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = loadBuiltPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (plugin->getBusCount (true), 2);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (plugin->getBus (true, 1)->getName(), "Sidechain");
    EXPECT_EQ (plugin->getBus (false, 0)->getName(), "Output");
    EXPECT_FALSE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    plugin->prepareToPlay (rate, blockSize);

    for (unsigned block = 0; block < 50; ++block)
    {
        const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
        auto buffer = noise (channels, blockSize, block);

        // What the host hands in on the main input comes back on the main output.
        const auto input = buffer;
        juce::MidiBuffer midi;
        plugin->processBlock (buffer, midi);

        for (int c = 0; c < plugin->getMainBusNumOutputChannels(); ++c)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i)) << "block " << block << ", channel " << c << ", sample " << i;

        EXPECT_TRUE (midi.isEmpty());
    }

    plugin->releaseResources();
}

// A host calls the module's process, never processBlock itself: the VST3 wrapper's work on every
// block (mapping the host's buses into one JUCE buffer) runs on the audio thread too.
TEST (Vst3Host, TheAudioThreadAllocatesNothingThroughTheWrapper)
{
    struct Case
    {
        bool sidechain;
        int blockSize;
    };
    const Case cases[] = { { false, 32 }, { false, 512 }, { false, 2048 }, { true, 32 }, { true, 512 }, { true, 2048 } };
    constexpr double rate = 48000.0;
    constexpr int blocks = 300;

    for (const auto& c : cases)
    {
        const auto name = juce::String (c.sidechain ? "side-chain on" : "side-chain off") + ", blocks of " + juce::String (c.blockSize);
        auto plugin = loadBuiltPlugin (rate, c.blockSize);
        ASSERT_NE (plugin, nullptr);

        auto layout = plugin->getBusesLayout();
        layout.inputBuses.getReference (1) = c.sidechain ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::disabled();
        ASSERT_TRUE (plugin->setBusesLayout (layout)) << name;
        plugin->prepareToPlay (rate, c.blockSize);
        ASSERT_EQ (plugin->getTotalNumInputChannels(), c.sidechain ? 4 : 2) << name;

        const auto source = noise (4, c.blockSize, (unsigned) c.blockSize);
        DirectProcessCall call (*plugin, source, c.sidechain);
        ASSERT_TRUE (call.isValid()) << name;

        allocation_counter::Counts counts;
        int processed = 0;

        std::thread audio ([&]
                           {
            allocation_counter::beginOnThisThread();

            for (int block = 0; block < blocks; ++block)
                processed += call.process() ? 1 : 0;

            counts = allocation_counter::endOnThisThread(); });
        audio.join();

        EXPECT_EQ (processed, blocks) << name;
        EXPECT_EQ (counts.allocations, 0) << name;
        EXPECT_EQ (counts.releases, 0) << name;

        // The module did process: the silent output now carries the main input, never the side-chain.
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (call.getOutput().getReadPointer (ch), source.getReadPointer (ch), sizeof (float) * (size_t) c.blockSize), 0) << name;

        plugin->releaseResources();
    }
}
