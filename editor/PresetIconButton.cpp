/*
 * Draws an image button in one of two modes and calls onClick on a release inside it. The setters
 * choose the mode, the mouse handlers and setActive() change the flags, and imageToDraw() turns
 * those flags into the picture paint() shows.
 */
#include "PresetIconButton.h"

#include "Palette.h"

void PresetIconButton::setImages (const juce::Image& normal, const juce::Image& activeImageToUse)
{
    normalImage = normal;
    activeImage = activeImageToUse;
    hoverImage = {};
    pressedImage = {};
    active = pressed = hovered = fourStateImages = false;
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    repaint();
}

void PresetIconButton::setFourStateImages (const juce::Image& normal, const juce::Image& hover, const juce::Image& pressedImageToUse)
{
    // Must come first, because setImages() clears the hover and pressed images and the mode flag
    // set below.
    setImages (normal, {});
    hoverImage = hover;
    pressedImage = pressedImageToUse;
    fourStateImages = true;
}

void PresetIconButton::setActive (bool shouldBeActive)
{
    if (active != shouldBeActive)
    {
        active = shouldBeActive;
        repaint();
    }
}

// In four-state mode a press wins over hover and the active flag is ignored. A missing image falls
// back to the normal one.
const juce::Image& PresetIconButton::imageToDraw() const
{
    if (fourStateImages)
    {
        if (pressed && pressedImage.isValid())
            return pressedImage;

        if (hovered && hoverImage.isValid())
            return hoverImage;

        return normalImage;
    }

    if ((active || pressed) && activeImage.isValid())
        return activeImage;

    return normalImage;
}

void PresetIconButton::paint (juce::Graphics& g)
{
    // Without a normal image a plain frame stands in, brighter while active or pressed.
    if (! normalImage.isValid())
    {
        g.setColour (active || pressed ? kText : kText.withAlpha (0.45f));
        g.drawRect (getLocalBounds(), 1);
        return;
    }

    const auto& image = imageToDraw();
    // The smaller ratio keeps the proportions: a 64 x 32 image in a 32 x 32 button gets 0.5 and is
    // drawn 32 x 16, centred.
    const auto scale = juce::jmin ((float) getHeight() / (float) image.getHeight(), (float) getWidth() / (float) image.getWidth());
    const auto drawn = juce::Rectangle<float> ((float) image.getWidth() * scale, (float) image.getHeight() * scale)
                           .withCentre (getLocalBounds().toFloat().getCentre());
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (image, drawn);
}

void PresetIconButton::mouseDown (const juce::MouseEvent&)
{
    pressed = true;
    repaint();
}

void PresetIconButton::mouseUp (const juce::MouseEvent& event)
{
    // mouseExit() may have dropped the press already.
    if (! pressed)
        return;

    pressed = false;
    repaint();

    const auto at = event.getPosition();

    if (at.x >= 0 && at.y >= 0 && at.x < getWidth() && at.y < getHeight() && onClick != nullptr)
        onClick();
}

void PresetIconButton::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;
    repaint();
}

void PresetIconButton::mouseExit (const juce::MouseEvent&)
{
    hovered = false;
    pressed = false;
    repaint();
}
