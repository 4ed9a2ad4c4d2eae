/*
 * Shows whether a MIDI file is ready and turns a press and move on the tile into one onDragStart
 * call; the drag itself is left to that callback. isActive decides for the picture, the cursor and
 * the mouse handlers alike, so they follow one rule. A press clears dragStarted, and the first
 * move that is long enough sets it until the next press.
 */
#include "MidiDragTarget.h"

#include "Palette.h"
#include "UiFonts.h"

void MidiDragTarget::setImages (const juce::Image& inactive, const juce::Image& active, const juce::Image& pressedImageToUse)
{
    inactiveImage = inactive;
    activeImage = active;
    pressedImage = pressedImageToUse;
    repaint();
}

void MidiDragTarget::setMidiFile (const juce::File& file)
{
    midiFile = file;
    updateCursor();
    repaint();
}

// The override can only hold the tile back: (true, false) makes it inactive despite a file, but
// (true, true) does not activate it without one.
void MidiDragTarget::setVisualActiveOverride (bool overrideOn, bool visuallyActive)
{
    overrideActive = overrideOn;
    overrideVisualActive = visuallyActive;
    updateCursor();
    repaint();
}

// Looks at the disk on each call, so a file deleted meanwhile turns the tile inactive at the next
// paint or mouse event. The cursor changes only when a setter runs.
bool MidiDragTarget::isActive() const
{
    return midiFile.existsAsFile() && (! overrideActive || overrideVisualActive);
}

void MidiDragTarget::updateCursor()
{
    setMouseCursor (isActive() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void MidiDragTarget::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const bool active = isActive();

    auto drawFallbackText = [&] (juce::Colour colour)
    {
        g.setColour (colour);
        g.setFont (uiMedium (11.0f));
        g.drawFittedText ("Drag MIDI to DAW", getLocalBounds(), juce::Justification::centred, 2);
    };

    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);

    if (! active)
    {
        if (inactiveImage.isValid())
            g.drawImage (inactiveImage, bounds);
        else
            drawFallbackText (kMuted);
    }
    else if (pressed && pressedImage.isValid())
    {
        g.drawImage (pressedImage, bounds);
    }
    else if (activeImage.isValid())
    {
        g.drawImage (activeImage, bounds);
    }
    else
    {
        drawFallbackText (kKorvaneTeal);
    }
}

void MidiDragTarget::mouseDown (const juce::MouseEvent&)
{
    if (! isActive())
        return;

    dragStarted = false;
    pressed = true;
    repaint();
}

void MidiDragTarget::mouseDrag (const juce::MouseEvent& event)
{
    if (! isActive() || dragStarted)
        return;

    // The distance is rounded first: 4.4 pixels is still a click, 4.6 starts the drag.
    if (juce::roundToInt (event.position.getDistanceFrom (event.mouseDownPosition)) > 4)
    {
        // Set before the callback, so a drag event that arrives while it runs cannot start a
        // second drag.
        dragStarted = true;

        if (onDragStart != nullptr)
            onDragStart();
    }
}

void MidiDragTarget::mouseUp (const juce::MouseEvent&)
{
    pressed = false;
    repaint();
}

void MidiDragTarget::mouseExit (const juce::MouseEvent&)
{
    // Leaving the tile ends the pressed look even if no mouseUp follows.
    pressed = false;
    repaint();
}
