/*
 * Owns the plug-in holder and the content that shows it, and runs the options menu. The content
 * refers to the holder and to the plug-in's editor, so it is built after them and cleared before
 * them, both on closing and on a reset. The settings passed in are shared with the holder and the
 * content, and also keep the window's position.
 */
#include "StandaloneWindow.h"

#include "StandaloneContent.h"
#include "editor/Palette.h"

namespace korvane::standalone
{
namespace
{
    constexpr const char* kWindowXKey = "windowX";
    constexpr const char* kWindowYKey = "windowY";

    // Numbering starts at 1 because JUCE reports 0 when a menu is dismissed without a choice.
    enum MenuItem
    {
        audioSettings = 1,
        saveState,
        loadState,
        resetState
    };
} // namespace

StandaloneWindow::StandaloneWindow (const juce::String& title, juce::PropertySet& settingsToUse)
    : juce::DocumentWindow (title, kBackground, juce::DocumentWindow::minimiseButton | juce::DocumentWindow::closeButton),
      settings (settingsToUse),
      holder (std::make_unique<ListeningPluginHolder> (&settingsToUse))
{
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    showContent();
    placeOnScreen();
}

// The position is stored first, while the window still has its final bounds. Playback then stops
// before the editor and the plug-in are taken apart.
StandaloneWindow::~StandaloneWindow()
{
    settings.setValue (kWindowXKey, getX());
    settings.setValue (kWindowYKey, getY());

    // The editor goes before the plug-in it shows.
    holder->stopPlaying();
    clearContentComponent();
    holder = nullptr;
}

// The state is saved while the plug-in is certainly alive; quit() only asks the message loop to
// end, and the window is destroyed later.
void StandaloneWindow::closeButtonPressed()
{
    holder->savePluginState();
    juce::JUCEApplicationBase::quit();
}

void StandaloneWindow::showContent()
{
    auto content = std::make_unique<StandaloneContent> (*holder, settings);
    content->onOptionsClicked = [this] (juce::Component& button)
    { showOptionsMenu (button); };
    // The window takes ownership, and the true makes it fit the content now and follow its later
    // size changes.
    setContentOwned (content.release(), true);
}

// Needs the content to be in place, since the width and height used here come from it.
void StandaloneWindow::placeOnScreen()
{
    // Where it was last, as far as the screens of now allow; centred the first time.
    if (settings.containsKey (kWindowXKey) && settings.containsKey (kWindowYKey))
        setBoundsConstrained ({ settings.getIntValue (kWindowXKey), settings.getIntValue (kWindowYKey), getWidth(), getHeight() });
    else
        centreWithSize (getWidth(), getHeight());
}

void StandaloneWindow::showOptionsMenu (juce::Component& button)
{
    juce::PopupMenu menu;
    menu.addItem (audioSettings, "Audio/MIDI Settings...");
    menu.addSeparator();
    menu.addItem (saveState, "Save current state...");
    menu.addItem (loadState, "Load a saved state...");
    menu.addSeparator();
    menu.addItem (resetState, "Reset to default state");
    menu.setLookAndFeel (&button.getLookAndFeel());

    // The menu returns at once and reports later, when the window may already be gone; the safe
    // pointer then reads null and the choice is dropped.
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&button),
                        [safeThis = juce::Component::SafePointer<StandaloneWindow> (this)] (int item)
                        {
                            if (safeThis != nullptr)
                                safeThis->menuItemChosen (item);
                        });
}

void StandaloneWindow::menuItemChosen (int item)
{
    // A dismissed menu matches none of the items and does nothing.
    if (item == audioSettings)
        holder->showAudioSettingsDialog();
    else if (item == saveState)
        holder->askUserToSaveState();
    else if (item == loadState)
        holder->askUserToLoadState();
    else if (item == resetState)
        resetToDefaultState();
}

// The order matters: audio stops before the plug-in is deleted, and the content goes first because
// its destructor still uses the plug-in. createPlugin() also gives the new plug-in the
// application's play head, and the content is rebuilt around it before sound resumes.
void StandaloneWindow::resetToDefaultState()
{
    holder->stopPlaying();
    clearContentComponent();
    holder->deletePlugin();
    settings.removeValue ("filterState"); // where JUCE's holder keeps the plug-in's state
    holder->createPlugin();
    showContent();
    holder->startPlaying();
}
} // namespace korvane::standalone
