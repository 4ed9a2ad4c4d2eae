/*
 * Wraps the editor in a desktop window of the same size and keeps that size in step when the
 * editor resizes itself, by listening to it until just before it is destroyed.
 */
#include "PluginWindow.h"

PluginWindow::PluginWindow (std::unique_ptr<juce::AudioProcessorEditor> editorToShow, juce::Point<int> topLeft)
    : juce::Component (kTitle), editor (std::move (editorToShow))
{
    setOpaque (true);
    addAndMakeVisible (*editor);
    setBounds (editor->getLocalBounds() + topLeft);
    editor->addComponentListener (this);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

PluginWindow::~PluginWindow()
{
    editor->removeComponentListener (this);
    // The editor goes before the window it is embedded in.
    editor.reset();
}

void PluginWindow::componentMovedOrResized (juce::Component&, bool, bool wasResized)
{
    // A move alone leaves the window's size as it is.
    if (wasResized)
        setSize (editor->getWidth(), editor->getHeight());
}
