#include "AllocationCounter.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <random>

// Loads the built VST3 bundle through the VST3 interfaces, as a host does, and plays
// audio through it: the module itself must pass every sample through untouched.
namespace
{
juce::File builtBundle()
{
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

// A host calls the module on its audio thread every few milliseconds, so the module's VST3
// wrapper must stay off the heap there as the processor does. (JUCE 7.0.5's wrapper copied
// every input bus's channel map on each block; the plug-in builds it with that fixed.)
TEST (Vst3Host, BlocksThroughTheLoadedModuleTouchNoHeap)
{
    // The module's allocations reach the counter only if the dynamic linker binds its calls
    // to this program's replacements.
    void* (*countedMalloc) (size_t) = &malloc;
    ASSERT_EQ (dlsym (RTLD_DEFAULT, "malloc"), reinterpret_cast<void*> (countedMalloc));

    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    auto plugin = loadBuiltPlugin (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (rate, blockSize);

    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    auto buffer = noise (channels, blockSize, 7);
    juce::MidiBuffer midi;

    // JUCE's hosting side, this program's, sizes its lists of bus channels on the first block.
    plugin->processBlock (buffer, midi);

    allocation_counter::beginOnThisThread();

    for (int block = 0; block < 50; ++block)
        plugin->processBlock (buffer, midi);

    const auto counts = allocation_counter::endOnThisThread();
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.releases, 0);

    plugin->releaseResources();
}
