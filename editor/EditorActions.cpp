// The editor's scan, regenerate, drag and save actions.
#include "DrumControls.h"
#include "PluginEditor.h"

void KorvaneBeatloomAudioProcessorEditor::clearOfferedMidi()
{
    currentMidiPath = {};
    midiDragTarget.setMidiFile ({});
    midiDragTarget.setVisualActiveOverride (false, false);
}

void KorvaneBeatloomAudioProcessorEditor::scanClicked()
{
    const auto state = processor.getStatusSnapshot().state;

    if (state == JobState::Armed || state == JobState::Listening)
    {
        processor.requestCaptureStop();
        return;
    }

    dragPulseActive = dragPulseArmed = dragPulseSawNotReady = false;
    clearOfferedMidi();

    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.engineMode = korvane::drums::EngineMode::Preview;
    }

    capturePendingGeneratedSettings();
    processor.beginCapture (DrumControls::styleValueForComboId (styleBox.getSelectedId()), currentControls());

    spectrogramView.columns.clear();
    spectrogramView.columnCount = 0;
    spectrogramView.intelligence = {};
    spectrogramView.hasIntelligence = false;
    spectrogramView.repaint();
    updateFromProcessor();
}

void KorvaneBeatloomAudioProcessorEditor::regenerateClicked()
{
    dragPulseActive = false;
    dragPulseArmed = true;
    dragPulseSawNotReady = false;
    clearOfferedMidi();

    capturePendingGeneratedSettings();
    processor.regenerateFromLastCapture (DrumControls::styleValueForComboId (styleBox.getSelectedId()), currentControls());
    updateFromProcessor();
}

void KorvaneBeatloomAudioProcessorEditor::dragStarted()
{
    juce::File copy;

    if (! processor.prepareMidiFileForDrag (copy))
        return;

    performExternalDragDropOfFiles (juce::StringArray (copy.getFullPathName()), false, &midiDragTarget);
}

void KorvaneBeatloomAudioProcessorEditor::handleMidiSave()
{
    juce::File prepared;

    if (! processor.prepareMidiFileForDrag (prepared))
        return;

    // A file that starts at a host bar says which, as the window does.
    const auto snapshot = processor.getStatusSnapshot();
    const auto name = snapshot.hasMidiStartBar ? "Korvane Groovesmith bar " + juce::String (snapshot.midiStartBar) + ".mid"
                                               : juce::String ("Korvane Groovesmith.mid");
    const auto defaultTarget = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile (name);
    fileChooser = std::make_unique<juce::FileChooser> ("Save MIDI", defaultTarget, "*.mid", true);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (flags, [prepared] (const juce::FileChooser& chooser)
                              {
        const auto results = chooser.getResults();

        if (results.isEmpty())
            return;

        auto target = results.getReference (0);

        if (! target.getFileName().endsWith (".mid"))
            target = target.withFileExtension (".mid");

        if (target != prepared && prepared.existsAsFile() && (! target.exists() || target.deleteFile()))
            prepared.copyFileTo (target); });
}
