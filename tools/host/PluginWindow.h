#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The top-level window that shows the plug-in's editor, placed exactly where asked: with
    no window manager (as under Xvfb) nothing moves it, so screen positions are known. */
class PluginWindow : public juce::Component,
                     private juce::ComponentListener
{
public:
    static constexpr const char* kTitle = "Groovesmith host: plug-in";

    PluginWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow, juce::Point<int> topLeft);
    ~PluginWindow() override;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
