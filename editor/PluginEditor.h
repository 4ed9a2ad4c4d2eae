#pragma once

#include "FlatPluginLookAndFeel.h"
#include "FlowStateView.h"
#include "MidiDragTarget.h"
#include "OutlineButton.h"
#include "PresetIconButton.h"
#include "ScaledImage.h"
#include "ScanButton.h"
#include "SettingsPanel.h"
#include "SpectrogramView.h"
#include "SpiderChartView.h"
#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

/** The plug-in window: a fixed 900 x 500 canvas over the background artwork. It follows the
    processor by polling it every 41 ms and writes the user's changes straight into it. */
class KorvaneBeatloomAudioProcessorEditor : public juce::AudioProcessorEditor,
                                            private juce::Timer,
                                            public juce::DragAndDropContainer
{
public:
    using JobState = KorvaneBeatloomAudioProcessor::JobState;
    using DspControls = KorvaneBeatloomAudioProcessor::DspControls;

    /** The feel and knobs a generation was asked for, remembered to tell the user later. */
    struct GeneratedSettings
    {
        bool valid = false;
        juce::String feelName;
        std::array<float, 6> values {};
    };

    explicit KorvaneBeatloomAudioProcessorEditor (KorvaneBeatloomAudioProcessor& processorToShow);
    ~KorvaneBeatloomAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** One full refresh from a fresh status snapshot. */
    void updateFromProcessor();

    void logDpiScaleOnce();

    DspControls currentControls() const;
    void capturePendingGeneratedSettings();
    void handleMidiSave();

private:
    friend struct EditorTestAccess;

    void timerCallback() override;
    void advanceDragPulse();
    juce::String hoverHelpText() const;

    // Drum behaviour controls and presets.
    void setupSlider (juce::Slider& slider, juce::Label& label, const juce::String& name);
    void wireControlPersistence();
    void showControls (const DspControls& values);
    void showStyle (const juce::String& style);
    void showSelectedPresetSlot();
    void presetSlotClicked (int slot);
    void savePresetClicked();
    void resetSettings();
    juce::String selectedStyleValue() const;

    // Scan, regenerate, save and drag.
    void scanClicked();
    void regenerateClicked();
    void dragStarted();
    void clearOfferedMidi();
    void launchSaveDialog (const juce::File& proposed, std::function<void (const juce::File&)> chosen);
    void saveMidiTo (const juce::File& prepared, juce::File target);

    /** Asks where to save the MIDI, starting at `proposed`; calls back with the chosen file, or
        an invalid File when the user cancels. The save dialog, unless a test answers instead. */
    std::function<void (const juce::File& proposed, std::function<void (const juce::File&)> chosen)> askForSaveTarget =
        [this] (const juce::File& proposed, std::function<void (const juce::File&)> chosen)
    { launchSaveDialog (proposed, std::move (chosen)); };

    KorvaneBeatloomAudioProcessor& processor;

    ScaledImage backgroundImage;
    juce::Image ledYellowImage, ledRedImage, ledBlackImage;
    juce::ComboBox styleBox;
    ScanButton scanButton;
    PresetIconButton settingsButton;
    juce::ImageComponent statusLed;
    MidiDragTarget midiDragTarget;
    OutlineButton regenerateButton { "REGENERATE MIDI" };
    OutlineButton saveMidiButton { "SAVE MIDI..." };
    SettingsPanel settingsPanel;
    std::array<PresetIconButton, 3> presetButtons;
    PresetIconButton savePresetButton;
    juce::Label styleLabel;
    juce::Label infoLabel;
    SpectrogramView spectrogramView;
    SpiderChartView spiderChartView;
    FlowStateView flowStateView;
    std::array<juce::Slider, 6> controlSliders;
    std::array<juce::Label, 6> controlLabels;
    juce::String currentMidiPath;
    std::unique_ptr<juce::FileChooser> fileChooser;
    /** Why the last save failed, shown on the board until the next save or job. */
    juce::String saveProblem;
    GeneratedSettings pendingGeneratedSettings;
    GeneratedSettings lastGeneratedSettings;
    int32_t tickCount = 0;
    JobState lastJobState = JobState::Idle;
    int32_t selectedPresetSlot = 0;
    bool dragPulseArmed = false, dragPulseSawNotReady = false, dragPulseActive = false;
    int32_t dragPulseStep = 0, dragPulseTicks = 0;
    bool midiWasReady = false;
    bool dpiLogged = false;
    const juce::Image* shownLedImage = nullptr;
    FlatPluginLookAndFeel lookAndFeel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneBeatloomAudioProcessorEditor)
};
