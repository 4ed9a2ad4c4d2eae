#include "ListeningPluginHolder.h"

#include "processor/PluginProcessor.h"

namespace korvane::standalone
{
ListeningPluginHolder::ListeningPluginHolder (juce::PropertySet* settings)
    : juce::StandalonePluginHolder (settings, false)
{
    // JUCE's constructor has made the plug-in and may already be running the sound card.
    listenToInput();
}

ListeningPluginHolder::~ListeningPluginHolder()
{
    // The sound card's thread calls into this part of the object, so it stops before this part
    // goes; JUCE's holder then saves the device's setup and lets the plug-in go.
    deviceManager.closeAudioDevice();
}

KorvaneBeatloomAudioProcessor& ListeningPluginHolder::getGroovesmithProcessor() const
{
    // The plug-in's factory makes nothing else.
    auto* groovesmith = dynamic_cast<KorvaneBeatloomAudioProcessor*> (processor.get());
    jassert (groovesmith != nullptr);
    return *groovesmith;
}

void ListeningPluginHolder::createPlugin()
{
    juce::StandalonePluginHolder::createPlugin();
    listenToInput();
}

void ListeningPluginHolder::listenToInput()
{
    // The output is silent unless the user monitors, so there is no loop to guard against:
    // the input is never muted, and the settings dialog does not offer to mute it.
    processorHasPotentialFeedbackLoop = false;
    shouldMuteInput = false;

    if (processor == nullptr)
        return;

    // The player lends the plug-in a play head of its own only while the plug-in has none, and
    // takes it back at the end of the block, under the plug-in's callback lock; set under the
    // same lock, this play head cannot be taken back by a block already running.
    const juce::ScopedLock lock (processor->getCallbackLock());
    processor->setPlayHead (&playHead);
}

void ListeningPluginHolder::audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                                              int numInputChannels,
                                                              float* const* outputChannelData,
                                                              int numOutputChannels,
                                                              int numSamples,
                                                              const juce::AudioIODeviceCallbackContext& context)
{
    player.audioDeviceIOCallbackWithContext (inputChannelData, numInputChannels, outputChannelData, numOutputChannels, numSamples, context);
    playHead.advance (numSamples);

    // The plug-in passes its input through; unmonitored, none of it reaches the speakers.
    if (! monitoring.load (std::memory_order_relaxed))
        for (int channel = 0; channel < numOutputChannels; ++channel)
            if (outputChannelData[channel] != nullptr)
                juce::FloatVectorOperations::clear (outputChannelData[channel], numSamples);
}
} // namespace korvane::standalone
