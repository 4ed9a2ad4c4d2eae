#pragma once

#include "editor/FlatPluginLookAndFeel.h"

namespace korvane::standalone
{
/** The plug-in window's flat teal look, carried over to what the application adds around it:
    the tempo box drawn like the plug-in's outlined menus, and dark menus in its typeface. */
class StandaloneLookAndFeel : public FlatPluginLookAndFeel
{
public:
    StandaloneLookAndFeel();

    void fillTextEditorBackground (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    void drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor& editor) override;
    juce::Font getPopupMenuFont() override;
};
} // namespace korvane::standalone
