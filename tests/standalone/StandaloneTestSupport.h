#pragma once

#include "TestSoundCard.h"
#include "processor/ProcessorTestSupport.h"
#include "standalone/StandaloneContent.h"
#include "standalone/StandaloneWindow.h"
#include "standalone/TempoBar.h"

#include <memory>

namespace standalone_test
{
using namespace korvane::standalone;

/** The child of `parent`, at any depth, with the given component ID, as a T; null when none. */
template <typename T>
T* findComponent (juce::Component& parent, const juce::String& id)
{
    for (auto* child : parent.getChildren())
    {
        if (child->getComponentID() == id)
            if (auto* found = dynamic_cast<T*> (child))
                return found;

        if (auto* found = findComponent<T> (*child, id))
            return found;
    }

    return nullptr;
}

/** Types over a text box's text and presses return, as the user does (keys the box refuses
    are dropped as they would be). The box answers return in a message it posts to itself. */
inline void typeInto (juce::TextEditor& box, const juce::String& text)
{
    box.selectAll();
    box.insertTextAtCaret (text);
    box.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
}

/** Chooses an entry of a menu by its text, as the user does. */
inline bool choose (juce::ComboBox& menu, const juce::String& text)
{
    for (int i = 0; i < menu.getNumItems(); ++i)
    {
        if (menu.getItemText (i) == text)
        {
            menu.setSelectedId (menu.getItemId (i), juce::sendNotificationSync);
            return true;
        }
    }

    return false;
}

/** The window's strip, where the tempo bar and the no-input notice sit. */
inline juce::Image renderStrip (StandaloneWindow& window)
{
    auto& content = *window.getContentComponent();
    return content.createComponentSnapshot ({ 0, 0, content.getWidth(), StandaloneContent::kStripHeight }, true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

/** Hides the machine's sound cards from ALSA, so a holder opens none before the test's own. */
inline void hideSystemSoundCards (const ScopedTestFolders& folders)
{
    const auto emptyConfig = folders.scratch().getChildFile ("asound.conf");
    emptyConfig.create();
    ::setenv ("ALSA_CONFIG_PATH", emptyConfig.getFullPathName().toRawUTF8(), 1);
}

/** The application's window as the application makes it, playing the test sound card, with
    its settings in memory and its files in folders of the test's own. */
class RunningStandalone
{
public:
    RunningStandalone()
    {
        hideSystemSoundCards (folders);
        window = std::make_unique<StandaloneWindow> ("Groovesmith", settings);
        card = openTestSoundCard (window->getPluginHolder().deviceManager);
    }

    Processor& processor() { return window->getPluginHolder().getGroovesmithProcessor(); }

    template <typename T>
    T& find (const char* id)
    {
        auto* found = findComponent<T> (*window, id);
        jassert (found != nullptr);
        return *found;
    }

    ScopedTestFolders folders;
    juce::PropertySet settings;
    std::unique_ptr<StandaloneWindow> window;
    TestSoundCard* card = nullptr;
};
} // namespace standalone_test
