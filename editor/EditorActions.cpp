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

namespace
{
/** Why `folder` cannot hold a new file, naming it; empty when it is (or now is) a folder. */
juce::String folderProblem (const juce::File& folder)
{
    if (folder.isDirectory())
        return {};

    // mkdir under a regular file fails with "File exists", which would send the user looking
    // for the wrong thing: name the file that stands where a folder should be.
    for (auto f = folder; f.getParentDirectory() != f; f = f.getParentDirectory())
        if (f.existsAsFile())
            return f.getFullPathName() + " IS A FILE, NOT A FOLDER";

    const auto created = folder.createDirectory();
    return created.wasOk() ? juce::String() : "CANNOT CREATE " + folder.getFullPathName() + ": " + created.getErrorMessage().toUpperCase();
}

/** Copies `from` to `to`, replacing what is there; why it failed, naming the folder, or empty. */
juce::String copyMidi (const juce::File& from, const juce::File& to)
{
    const auto folder = to.getParentDirectory();

    if (const auto problem = folderProblem (folder); problem.isNotEmpty())
        return problem;

    juce::FileInputStream in (from);

    if (! in.openedOk())
        return "THE MIDI TO SAVE IS GONE. REGENERATE, THEN SAVE AGAIN";

    if (to.existsAsFile() && ! to.deleteFile())
        return "CANNOT REPLACE " + to.getFullPathName();

    juce::FileOutputStream out (to);

    if (out.failedToOpen())
        return "CANNOT WRITE IN " + folder.getFullPathName() + ": " + out.getStatus().getErrorMessage().toUpperCase();

    const auto copied = out.writeFromInputStream (in, -1) == in.getTotalLength();
    out.flush();

    if (! copied || out.getStatus().failed())
    {
        const auto reason = out.getStatus().failed() ? out.getStatus().getErrorMessage().toUpperCase() : juce::String ("THE COPY STOPPED SHORT");
        // Half a MIDI file would open as a broken drum part; better none.
        to.deleteFile();
        return "CANNOT WRITE IN " + folder.getFullPathName() + ": " + reason;
    }

    return {};
}
} // namespace

void KorvaneBeatloomAudioProcessorEditor::handleMidiSave()
{
    juce::File prepared;

    if (! processor.prepareMidiFileForDrag (prepared))
        return;

    // A file that starts at a host bar says which, as the window does.
    const auto snapshot = processor.getStatusSnapshot();
    const auto name = snapshot.hasMidiStartBar ? "Korvane Groovesmith bar " + juce::String (snapshot.midiStartBar) + ".mid"
                                               : juce::String ("Korvane Groovesmith.mid");

    // A dialog opened on a missing folder shows the user nowhere to save; the documents folder
    // is made when it can be, else the home folder is offered.
    auto folder = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);

    if (folderProblem (folder).isNotEmpty())
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory);

    juce::Component::SafePointer<KorvaneBeatloomAudioProcessorEditor> self (this);
    askForSaveTarget (folder.getChildFile (name), [self, prepared] (const juce::File& chosen)
                      {
        if (self != nullptr && chosen != juce::File())
            self->saveMidiTo (prepared, chosen); });
}

void KorvaneBeatloomAudioProcessorEditor::launchSaveDialog (const juce::File& proposed, std::function<void (const juce::File&)> chosen)
{
    fileChooser = std::make_unique<juce::FileChooser> ("Save MIDI", proposed, "*.mid", true);

    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                       | juce::FileBrowserComponent::warnAboutOverwriting;

    fileChooser->launchAsync (flags, [chosen = std::move (chosen)] (const juce::FileChooser& chooser)
                              {
        const auto results = chooser.getResults();
        chosen (results.isEmpty() ? juce::File() : results.getReference (0)); });
}

void KorvaneBeatloomAudioProcessorEditor::saveMidiTo (const juce::File& prepared, juce::File target)
{
    if (! target.getFileName().endsWith (".mid"))
        target = target.withFileExtension (".mid");

    saveProblem = target == prepared ? juce::String() : copyMidi (prepared, target);

    if (saveProblem.isEmpty())
        KorvaneBeatloomAudioProcessor::appendLog ("MIDI saved: file=" + target.getFullPathName() + ", bytes=" + juce::String (target.getSize()));
    else
        KorvaneBeatloomAudioProcessor::appendLog ("MIDI save failed: file=" + target.getFullPathName() + ", " + saveProblem);

    updateFromProcessor();
}
