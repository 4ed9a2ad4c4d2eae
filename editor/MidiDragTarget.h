#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The tile the user drags the generated MIDI file from. It lights up while it offers an
    existing file; the editor's MIDI-ready pulse blinks it through the override. */
class MidiDragTarget : public juce::Component
{
public:
    /** Called once per press, when the pointer has moved more than 4 pixels. */
    std::function<void()> onDragStart;

    void setImages (const juce::Image& inactive, const juce::Image& active, const juce::Image& pressedImage);
    void setMidiFile (const juce::File& file);
    const juce::File& getMidiFile() const noexcept { return midiFile; }

    /** With the override on, the target looks active only while `visuallyActive` holds. */
    void setVisualActiveOverride (bool overrideOn, bool visuallyActive);

    bool isActive() const;

    void paint (juce::Graphics& g) override;
    void mouseDown (const juce::MouseEvent& event) override;
    void mouseDrag (const juce::MouseEvent& event) override;
    void mouseUp (const juce::MouseEvent& event) override;
    void mouseExit (const juce::MouseEvent& event) override;

private:
    void updateCursor();

    juce::File midiFile;
    juce::Image inactiveImage, activeImage, pressedImage;
    bool dragStarted = false;
    bool pressed = false;
    bool overrideActive = false;
    bool overrideVisualActive = false;
};
