#pragma once

#include "ListeningPluginHolder.h"
#include "StandaloneLookAndFeel.h"
#include "TempoBar.h"
#include "editor/OutlineButton.h"

#include <functional>
#include <memory>

namespace korvane::standalone
{
/** The application window's inside: a strip holding the tempo bar, the monitor switch and the
    options button, above the plug-in's own editor at the editor's own size. The bar is told
    whenever an audio input opens or closes. */
class StandaloneContent : public juce::Component,
                          private juce::ComponentListener,
                          private juce::ChangeListener
{
public:
    static constexpr int kStripHeight = 40;
    static constexpr const char* kMonitorButtonId = "monitorButton";

    StandaloneContent (ListeningPluginHolder& holderToShow, juce::PropertySet& settings);
    ~StandaloneContent() override;

    /** The options button was clicked; the menu opens from it. */
    std::function<void (juce::Component& button)> onOptionsClicked;

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void componentMovedOrResized (juce::Component& component, bool wasMoved, bool wasResized) override;
    void showMonitoring();
    void changeListenerCallback (juce::ChangeBroadcaster*) override;
    void showInput();

    ListeningPluginHolder& holder;
    StandaloneLookAndFeel lookAndFeel;
    TempoBar tempoBar;
    OutlineButton monitorButton;
    OutlineButton optionsButton { "OPTIONS" };
    std::unique_ptr<juce::AudioProcessorEditor> editor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneContent)
};
} // namespace korvane::standalone
