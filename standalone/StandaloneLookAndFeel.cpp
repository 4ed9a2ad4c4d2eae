/*
 * Sets the colours, typeface and text box drawing for the controls the application adds. Colours
 * are set once in the constructor and looked up by JUCE when a component draws, while the
 * overrides are called during painting.
 */
#include "StandaloneLookAndFeel.h"

#include "editor/Palette.h"
#include "editor/UiFonts.h"

namespace korvane::standalone
{
StandaloneLookAndFeel::StandaloneLookAndFeel()
{
    // If the embedded typeface cannot be had, the default one stays in use.
    if (auto typeface = embeddedUiTypeface())
        setDefaultSansSerifTypeface (typeface);

    setColour (juce::ResizableWindow::backgroundColourId, kBackground);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::ComboBox::textColourId, kKorvaneTeal);
    setColour (juce::PopupMenu::backgroundColourId, kBackground);
    setColour (juce::PopupMenu::textColourId, kText);
    setColour (juce::PopupMenu::headerTextColourId, kKorvaneTeal);
    setColour (juce::PopupMenu::highlightedBackgroundColourId, kKorvaneTeal.withAlpha (0.25f));
    setColour (juce::PopupMenu::highlightedTextColourId, kText);
}

// An unfocused or read-only box gets no fill, so whatever lies behind it shows through.
void StandaloneLookAndFeel::fillTextEditorBackground (juce::Graphics& g, int, int, juce::TextEditor& editor)
{
    // A box being typed into lights as a pressed menu does.
    if (editor.hasKeyboardFocus (true) && ! editor.isReadOnly())
        g.fillAll (kKorvaneTeal.withAlpha (0.12f));
}

void StandaloneLookAndFeel::drawTextEditorOutline (juce::Graphics& g, int width, int height, juce::TextEditor&)
{
    g.setColour (kKorvaneTeal);
    // Inset by half a pixel on each side, so a box 100 wide is outlined from 0.5 to 99.5 and the
    // line is not clipped at the edge.
    g.drawRect (juce::Rectangle<float> (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f), 0.55f);
}

juce::Font StandaloneLookAndFeel::getPopupMenuFont()
{
    return uiMedium (13.0f);
}
} // namespace korvane::standalone
