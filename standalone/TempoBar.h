#pragma once

#include "StandalonePlayHead.h"
#include "TempoSettings.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace korvane::standalone
{
/** The tempo box (AUTO or a tempo), the metre menu and the tempo the last scan was generated
    at. What the user sets goes straight to the play head and into the application's settings;
    a new bar starts from the saved values. Both controls are locked while a scan captures, as
    the plug-in's feel menu is, so a capture has one tempo from start to end. */
class TempoBar : public juce::Component,
                 private juce::Timer
{
public:
    /** The component IDs of the tempo box, the metre menu and the last scan's tempo. */
    static constexpr const char* kTempoBoxId = "tempoBox";
    static constexpr const char* kMetreMenuId = "metreMenu";
    static constexpr const char* kLastScanId = "lastScanTempo";
    static constexpr const char* kNoInputId = "noAudioInput";

    TempoBar (KorvaneBeatloomAudioProcessor& processorToWatch, StandalonePlayHead& playHeadToSet, juce::PropertySet& settingsToKeep);
    ~TempoBar() override;

    /** The last scan's line: "AUTO · 123.98 BPM · 4/4" when the scan found the tempo itself,
        "AUTO · NO STEADY BEAT · 128 BPM · 4/4" when it found no beat and fell back to the
        standard tempo, "96 BPM · 3/4" when the tempo box gave it. */
    static juce::String lastScanText (bool automatic, korvane::drums::TempoSource source, const korvane::drums::MusicalContext& used);

    /** With no audio input a scan waits for sound that never comes, so the bar says so where
        the last scan's line stands, until an input opens. */
    void showNoInput (bool noInput);

    void paint (juce::Graphics& g) override;
    void resized() override;

private:
    void timerCallback() override;
    void commitTypedTempo();
    void showTempo();
    void sendToPlayHead();
    /** Sends a changed value to the play head and keeps it in the settings. */
    void apply();

    KorvaneBeatloomAudioProcessor& processor;
    StandalonePlayHead& playHead;
    juce::PropertySet& settings;
    TempoSettings values;

    juce::TextEditor tempoBox;
    juce::ComboBox metreMenu;
    juce::Label lastScan;
    juce::Label noInput;

    using JobState = KorvaneBeatloomAudioProcessor::JobState;
    JobState lastState = JobState::Idle;
    /** Whether the last scan the bar saw capture played with no tempo (AUTO). A regeneration
        reuses that capture, so it keeps this while the box may have changed since. */
    bool scannedAutomatic = true;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TempoBar)
};
} // namespace korvane::standalone
