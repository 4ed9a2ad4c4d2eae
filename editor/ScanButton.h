#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The scan / cancel / stop button. It fires on the press, so a capture starts or stops at
    the moment the user clicks, and the release never fires it again. */
class ScanButton : public juce::Component
{
public:
    ScanButton();

    std::function<void()> onClick;

    /** An empty text shows "SCAN AUDIO". */
    void setButtonText (const juce::String& text);
    const juce::String& getButtonText() const noexcept { return buttonText; }

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseEnter (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    juce::String buttonText { "SCAN AUDIO" };
    bool pressed = false;
    bool hovered = false;
    bool firedOnPress = false;
};
