#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A flat text button: a thin teal outline that lights on hover and fires on release inside. */
class OutlineButton : public juce::Component
{
public:
    OutlineButton() = default;
    explicit OutlineButton (const juce::String& text) : buttonText (text) {}

    std::function<void()> onClick;

    void setButtonText (const juce::String& text);
    const juce::String& getButtonText() const noexcept { return buttonText; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;
    void enablementChanged() override;

private:
    juce::String buttonText;
    bool pressed = false;
    bool hovered = false;
};
