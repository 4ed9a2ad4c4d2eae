#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A small image button: the A/B/C preset slots and their save button (normal and active
    images), and the settings cog (normal, hover and pressed images). */
class PresetIconButton : public juce::Component
{
public:
    std::function<void()> onClick;

    /** Normal and active images; drops any hover and pressed images and clears every flag. */
    void setImages (const juce::Image& normal, const juce::Image& active);

    /** Normal, hover and pressed images, used instead of the active image. */
    void setFourStateImages (const juce::Image& normal, const juce::Image& hover, const juce::Image& pressedImage);

    void setActive (bool shouldBeActive);
    bool isActive() const noexcept { return active; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    const juce::Image& imageToDraw() const;

    juce::Image normalImage, activeImage, hoverImage, pressedImage;
    bool active = false;
    bool pressed = false;
    bool hovered = false;
    bool fourStateImages = false;
};
