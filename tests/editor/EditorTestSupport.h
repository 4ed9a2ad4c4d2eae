#pragma once

#include "editor/PluginEditor.h"
#include "processor/ProcessorTestSupport.h"

/** Reaches the editor's widgets the way a user's eyes and hands would. */
struct EditorTestAccess
{
    using Editor = KorvaneBeatloomAudioProcessorEditor;

    static ScanButton& scanButton (Editor& e) { return e.scanButton; }
    static juce::ComboBox& styleBox (Editor& e) { return e.styleBox; }
    static juce::Slider& slider (Editor& e, int i) { return e.controlSliders[(size_t) i]; }
    static juce::Label& controlLabel (Editor& e, int i) { return e.controlLabels[(size_t) i]; }
    static PresetIconButton& presetButton (Editor& e, int slot) { return e.presetButtons[(size_t) slot]; }
    static PresetIconButton& savePresetButton (Editor& e) { return e.savePresetButton; }
    static PresetIconButton& settingsButton (Editor& e) { return e.settingsButton; }
    static MidiDragTarget& midiDragTarget (Editor& e) { return e.midiDragTarget; }
    static OutlineButton& regenerateButton (Editor& e) { return e.regenerateButton; }
    static OutlineButton& saveMidiButton (Editor& e) { return e.saveMidiButton; }
    static juce::Label& infoLabel (Editor& e) { return e.infoLabel; }
    static SpectrogramView& spectrogramView (Editor& e) { return e.spectrogramView; }
    static SpiderChartView& spiderChartView (Editor& e) { return e.spiderChartView; }
    static FlowStateView& flowStateView (Editor& e) { return e.flowStateView; }
    static SettingsPanel& settingsPanel (Editor& e) { return e.settingsPanel; }
    static const juce::Image* shownLed (Editor& e) { return e.shownLedImage; }
    static const juce::Image& led (Editor& e, const char* colour)
    {
        const juce::String c (colour);
        return c == "red" ? e.ledRedImage : c == "black" ? e.ledBlackImage
                                                         : e.ledYellowImage;
    }
    /** Answers the save dialog in place of a person: `choose` gets the proposed file and
        returns the chosen one, or an invalid File to cancel. */
    static void answerSaveDialog (Editor& e, std::function<juce::File (const juce::File&)> choose)
    {
        e.askForSaveTarget = [choose] (const juce::File& proposed, std::function<void (const juce::File&)> chosen)
        { chosen (choose (proposed)); };
    }
    static void tick (Editor& e) { e.timerCallback(); }
    /** Leaves the ticks to the test alone: the window's own timer would also tick while the
        test turns the message loop waiting for a job. */
    static void stopTicking (Editor& e) { e.stopTimer(); }
    static void setTickCount (Editor& e, int32_t ticks) { e.tickCount = ticks; }
    static int32_t selectedPresetSlot (Editor& e) { return e.selectedPresetSlot; }
    static const Editor::GeneratedSettings& lastGenerated (Editor& e) { return e.lastGeneratedSettings; }
    static bool dragPulseActive (Editor& e) { return e.dragPulseActive; }
};

/** The editor a host would create for the processor, owned by the test. */
inline std::unique_ptr<KorvaneBeatloomAudioProcessorEditor> makeEditor (KorvaneBeatloomAudioProcessor& processor)
{
    auto* editor = dynamic_cast<KorvaneBeatloomAudioProcessorEditor*> (processor.createEditor());
    return std::unique_ptr<KorvaneBeatloomAudioProcessorEditor> (editor);
}
