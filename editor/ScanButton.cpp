/*
 * Draws an outlined text button by hand and passes mouse presses on to onClick. The mouse handlers
 * record the pointer's state and ask for a repaint, and paint() turns that state into a light fill
 * behind the text.
 */
#include "ScanButton.h"

#include "Palette.h"
#include "UiFonts.h"

ScanButton::ScanButton()
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

void ScanButton::setButtonText (const juce::String& text)
{
    const auto shown = text.isEmpty() ? juce::String ("SCAN AUDIO") : text;

    if (shown != buttonText)
        buttonText = shown;

    repaint();
}

void ScanButton::paint (juce::Graphics& g)
{
    // At a width of 120 the box runs from 0.5 to 119.5; the clamp keeps a button without size from
    // getting a negative box.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f), juce::jmax (0.0f, (float) getHeight() - 1.0f));

    if (pressed || hovered)
    {
        g.setColour (kKorvaneTeal.withAlpha (0.10f));
        g.fillRect (box);
    }

    g.setColour (kKorvaneTeal);
    g.drawRect (box, 0.55f);

    g.setFont (uiMedium (11.5f));
    g.drawText (buttonText,
                juce::Rectangle<int> (0, 0, juce::roundToInt ((float) getWidth() - 1.0f), juce::roundToInt ((float) getHeight() - 1.0f)),
                juce::Justification::centred,
                false);
}

void ScanButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    pressed = true;
    firedOnPress = true;
    repaint();

    // Called last, when the pressed state is already set, so a callback that changes the text
    // works on a finished state.
    if (onClick != nullptr)
        onClick();
}

void ScanButton::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    firedOnPress = false;
    repaint();
}

void ScanButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void ScanButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    // Leaving ends the press too, otherwise the fill would stay lit.
    pressed = false;
    firedOnPress = false;
    repaint();
}
