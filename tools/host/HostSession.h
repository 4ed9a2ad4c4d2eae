#pragma once

#include "DropWindow.h"
#include "HostOptions.h"
#include "LoopedSong.h"
#include "PluginWindow.h"
#include "RealtimeAudioThread.h"

#include <juce_audio_processors/juce_audio_processors.h>

/** One run of the host: the loaded plug-in, its window, the drop window and the audio
    thread, and the answers to the driver's signals. Lives on the message thread. */
class HostSession : private juce::Timer
{
public:
    explicit HostSession (const HostOptions& options);
    ~HostSession() override;

    /** Loads the plug-in as a DAW does, opens both windows and starts the audio. */
    bool open (juce::String& error);

    /** Stops everything in a DAW's order; the exit status: 0 when the audio thread never
        touched the heap and the state was written. */
    int close();

private:
    void timerCallback() override;
    bool loadPlugin (juce::String& error);
    bool writeState();
    void report (const juce::String& when) const;

    const HostOptions options;
    LoopedSong song;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<RealtimeAudioThread> audio;
    std::unique_ptr<PluginWindow> pluginWindow;
    std::unique_ptr<DropWindow> dropWindow;
};
