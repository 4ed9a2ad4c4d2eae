#pragma once

#include "StandalonePlayHead.h"

#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include <atomic>

class KorvaneBeatloomAudioProcessor;

namespace korvane::standalone
{
/** What the sound card's thread reads in ListeningPluginHolder's callback. A base class of its
    own, so it exists before JUCE's holder (the next base) opens the sound card. */
struct ListeningState
{
    StandalonePlayHead playHead;
    std::atomic<bool> monitoring { false };
};

/** JUCE's standalone holder (sound card, player, saved device and plug-in state, settings
    dialog), changed in what the application is for: it listens.

    JUCE's holder mutes the input by default, against a loop from the speakers back into a
    microphone, and its player hands the plug-in a play head that never plays. This one passes
    the input on and silences the output instead, unless the user monitors; and it gives the
    plug-in the application's own play head, which plays at the tempo bar's tempo. */
class ListeningPluginHolder : private ListeningState,
                              public juce::StandalonePluginHolder
{
public:
    /** As JUCE's holder; `settings` (not owned) keeps the device and the plug-in's state. */
    explicit ListeningPluginHolder (juce::PropertySet* settings);
    ~ListeningPluginHolder() override;

    KorvaneBeatloomAudioProcessor& getGroovesmithProcessor() const;
    StandalonePlayHead& getPlayHead() noexcept { return playHead; }

    /** Whether the input is heard from the output: off at every start. */
    void setMonitoring (bool shouldMonitor) noexcept { monitoring.store (shouldMonitor); }
    bool isMonitoring() const noexcept { return monitoring.load(); }

    /** As JUCE's, for a plug-in made again (reset to the default state): it gets the play head. */
    void createPlugin() override;

private:
    void listenToInput();

    // The sound card's callback. JUCE's holder declares it private; overriding it is how its
    // input muting is replaced (it is called through the AudioIODeviceCallback base).
    void audioDeviceIOCallbackWithContext (const float* const* inputChannelData,
                                           int numInputChannels,
                                           float* const* outputChannelData,
                                           int numOutputChannels,
                                           int numSamples,
                                           const juce::AudioIODeviceCallbackContext& context) override;

    JUCE_DECLARE_NON_COPYABLE (ListeningPluginHolder)
};
} // namespace korvane::standalone
