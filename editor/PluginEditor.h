#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The plug-in window: follows the processor on a 41 ms timer and offers the scan button. */
class KorvaneBeatloomAudioProcessorEditor : public juce::AudioProcessorEditor,
                                            private juce::Timer
{
public:
    explicit KorvaneBeatloomAudioProcessorEditor (KorvaneBeatloomAudioProcessor& processorToShow);
    ~KorvaneBeatloomAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One refresh: the stall watchdog, then a fresh snapshot pushed into the window. */
    void updateFromProcessor();

    juce::TextButton& getScanButton() noexcept { return scanButton; }
    const KorvaneBeatloomAudioProcessor::StatusSnapshot& getShownSnapshot() const noexcept { return snapshot; }

private:
    void timerCallback() override;
    void scanClicked();

    KorvaneBeatloomAudioProcessor& processor;
    KorvaneBeatloomAudioProcessor::StatusSnapshot snapshot;
    juce::TextButton scanButton { "SCAN AUDIO" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneBeatloomAudioProcessorEditor)
};
