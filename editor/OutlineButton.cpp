/*
 * Draws a flat text button and turns a press and release into one onClick call. The mouse handlers
 * keep the pressed and hovered flags and ask for a repaint, and paint() derives the look from
 * these flags and the enabled state.
 */
#include "OutlineButton.h"

#include "Palette.h"
#include "UiFonts.h"

void OutlineButton::setButtonText (const juce::String& text)
{
    if (text != buttonText)
    {
        buttonText = text;
        repaint();
    }
}

void OutlineButton::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    // Half a pixel stays free on each side, and a width of 0 gives 0 here rather than -1.
    const juce::Rectangle<float> box (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f), juce::jmax (0.0f, (float) getHeight() - 1.0f));

    if ((pressed || hovered) && enabled)
    {
        g.setColour (kKorvaneTeal.withAlpha (0.10f));
        g.fillRect (box);
    }

    g.setColour (enabled ? kKorvaneTeal : kKorvaneTeal.withAlpha (0.18f));
    g.drawRect (box, 0.55f);

    g.setFont (uiMedium (11.5f));
    g.setColour (enabled ? kKorvaneTeal : kKorvaneTeal.withAlpha (0.24f));
    g.drawText (buttonText, juce::Rectangle<int> (6, 0, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight())), juce::Justification::centred, false);
}

void OutlineButton::mouseDown (const juce::MouseEvent&)
{
    if (! isEnabled())
        return;

    pressed = true;
    repaint();
}

void OutlineButton::mouseUp (const juce::MouseEvent& event)
{
    if (! pressed)
        return;

    pressed = false;
    repaint();

    // JUCE sends the release to the component that took the press, wherever the pointer is by
    // then, so the position decides.
    if (isEnabled() && getLocalBounds().contains (event.getPosition()) && onClick != nullptr)
        onClick();
}

void OutlineButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void OutlineButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    pressed = false;
    repaint();
}

void OutlineButton::enablementChanged()
{
    // Dropping the press means its later release will not click.
    hovered = false;
    pressed = false;
    repaint();
}
