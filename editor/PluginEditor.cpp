#include "PluginEditor.h"

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;

juce::String scanButtonText (JobState state)
{
    if (state == JobState::Armed)
        return "CANCEL SCAN";

    if (state == JobState::Listening)
        return "STOP CAPTURE";

    return "SCAN AUDIO";
}

bool scanButtonEnabled (JobState state)
{
    return state == JobState::Idle || state == JobState::Armed || state == JobState::Listening
           || state == JobState::Ready || state == JobState::Failed;
}
} // namespace

KorvaneBeatloomAudioProcessorEditor::KorvaneBeatloomAudioProcessorEditor (KorvaneBeatloomAudioProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow), processor (processorToShow)
{
    scanButton.onClick = [this]
    { scanClicked(); };
    addAndMakeVisible (scanButton);

    setOpaque (true);
    setSize (900, 500);
    startTimer (41);
    updateFromProcessor();
}

KorvaneBeatloomAudioProcessorEditor::~KorvaneBeatloomAudioProcessorEditor()
{
    stopTimer();
}

void KorvaneBeatloomAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff101418));

    g.setColour (juce::Colours::white);
    g.setFont (18.0f);
    g.drawText (snapshot.statusText, 24, 110, getWidth() - 48, 28, juce::Justification::centredLeft);

    g.setColour (juce::Colours::white.withAlpha (0.6f));
    g.setFont (14.0f);
    g.drawText (snapshot.tempoText, 24, 144, getWidth() - 48, 22, juce::Justification::centredLeft);
}

void KorvaneBeatloomAudioProcessorEditor::resized()
{
    scanButton.setBounds (24, 48, 160, 40);
}

void KorvaneBeatloomAudioProcessorEditor::timerCallback()
{
    updateFromProcessor();
}

void KorvaneBeatloomAudioProcessorEditor::updateFromProcessor()
{
    processor.checkCaptureStall();
    snapshot = processor.getStatusSnapshot();

    scanButton.setButtonText (scanButtonText (snapshot.state));
    scanButton.setEnabled (scanButtonEnabled (snapshot.state));
    repaint();
}

void KorvaneBeatloomAudioProcessorEditor::scanClicked()
{
    const auto state = processor.getStatusSnapshot().state;

    if (state == JobState::Armed || state == JobState::Listening)
    {
        processor.requestCaptureStop();
    }
    else
    {
        juce::String style;
        KorvaneBeatloomAudioProcessor::DspControls controls;

        {
            const juce::ScopedLock lock (processor.stateLock);
            processor.engineMode = korvane::drums::EngineMode::Preview;
            style = processor.selectedStyle;
            controls = processor.controls;
        }

        processor.beginCapture (style, controls);
    }

    updateFromProcessor();
}
