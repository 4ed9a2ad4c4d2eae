#include "editor/PluginEditor.h"

#include "WindowManagerAtoms.h"
#include <gtest/gtest.h>

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;

void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}
} // namespace

// The window a host opens: on screen (a real X11 window under Xvfb) at 900 x 500, it
// follows the processor on its timer and its button arms and stops a capture.
TEST (PluginEditor, OpensOnScreenAndDrivesTheCapture)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the editor tests under xvfb-run";
    KorvaneBeatloomAudioProcessor processor;
    processor.prepareToPlay (48000.0, 512);

    // The processor keeps a pointer to its active editor; the host owns and deletes it.
    auto* editor = processor.createEditorIfNeeded();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 900);
    EXPECT_EQ (editor->getHeight(), 500);

    editor->addToDesktop (0);
    editor->setVisible (true);
    pumpMessages (100);
    ASSERT_NE (editor->getPeer(), nullptr);

    auto& window = dynamic_cast<KorvaneBeatloomAudioProcessorEditor&> (*editor);
    EXPECT_EQ (window.getShownSnapshot().statusText, "Scan audio -> Generate MIDI.");
    EXPECT_EQ (window.getScanButton().getButtonText(), "SCAN AUDIO");

    // The whole window paints without a fault.
    const auto image = editor->createComponentSnapshot (editor->getLocalBounds());
    EXPECT_EQ (image.getWidth(), 900);

    // GROOVESMITH_EDITOR_SNAPSHOT=file.png keeps the picture, to look at the window.
    if (auto target = juce::SystemStats::getEnvironmentVariable ("GROOVESMITH_EDITOR_SNAPSHOT", {}); target.isNotEmpty())
        if (auto stream = juce::File (target).createOutputStream())
            juce::PNGImageFormat().writeImageToStream (image, *stream);

    window.getScanButton().triggerClick();
    pumpMessages (100);
    EXPECT_EQ (processor.getStatusSnapshot().state, JobState::Armed);
    EXPECT_EQ (window.getShownSnapshot().statusText, "Armed. Press Play in your DAW.");
    EXPECT_EQ (window.getScanButton().getButtonText(), "CANCEL SCAN");

    // Pressed again before any audio: the capture is given up with the plug-in's own words.
    window.getScanButton().triggerClick();
    pumpMessages (100);
    EXPECT_EQ (processor.getStatusSnapshot().state, JobState::Failed);
    EXPECT_EQ (window.getShownSnapshot().statusText, "No audio detected. Press Play in your DAW, then scan again.");

    delete editor;
    EXPECT_EQ (processor.getActiveEditor(), nullptr);
}
