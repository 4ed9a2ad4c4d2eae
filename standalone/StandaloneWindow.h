#pragma once

#include "ListeningPluginHolder.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace korvane::standalone
{
/** The application's window: the plug-in with the strip above it (StandaloneContent), its
    options menu (audio settings, saving and loading the plug-in's state, resetting it), and
    its place on the screen kept between runs. */
class StandaloneWindow : public juce::DocumentWindow
{
public:
    /** `settings` (not owned) keeps the device, the plug-in's state, the tempo bar and the place. */
    StandaloneWindow (const juce::String& title, juce::PropertySet& settings);
    ~StandaloneWindow() override;

    ListeningPluginHolder& getPluginHolder() noexcept { return *holder; }

    void closeButtonPressed() override;

private:
    void showContent();
    void placeOnScreen();
    void showOptionsMenu (juce::Component& button);
    void menuItemChosen (int item);
    void resetToDefaultState();

    juce::PropertySet& settings;
    std::unique_ptr<ListeningPluginHolder> holder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StandaloneWindow)
};
} // namespace korvane::standalone
