/*
 * Lays out the application's strip of controls above the plug-in's editor and keeps both in step
 * with the audio device. The constructor registers for device changes, then creates the editor and
 * takes its size from it; later editor resizes and device changes arrive through the two listener
 * callbacks. The monitor switch is held by the holder, and the button's text is read back from
 * there. The holder and its processor must outlive this component, since the destructor still
 * calls both.
 */
#include "StandaloneContent.h"

#include "editor/Palette.h"

namespace korvane::standalone
{
namespace
{
    constexpr int kRightMargin = 23; // where the plug-in window's right-hand buttons end
    constexpr int kButtonHeight = 26;
    constexpr int kMonitorWidth = 112;
    constexpr int kOptionsWidth = 84;
    constexpr int kGap = 8;

    // An open device is not enough: one opened for output alone has no active input channels and
    // counts as no input.
    bool hasInput (juce::AudioDeviceManager& devices)
    {
        auto* device = devices.getCurrentAudioDevice();
        return device != nullptr && ! device->getActiveInputChannels().isZero();
    }
} // namespace

StandaloneContent::StandaloneContent (ListeningPluginHolder& holderToShow, juce::PropertySet& settings)
    : holder (holderToShow),
      tempoBar (holderToShow.getGroovesmithProcessor(), holderToShow.getPlayHead(), settings)
{
    setLookAndFeel (&lookAndFeel);
    setOpaque (true);
    // The window's keyboard focus rests here rather than in the tempo box, which would otherwise
    // take it when the window opens and keep it after a click elsewhere left the box.
    setWantsKeyboardFocus (true);

    addAndMakeVisible (tempoBar);

    monitorButton.setComponentID (kMonitorButtonId);
    monitorButton.onClick = [this]
    {
        holder.setMonitoring (! holder.isMonitoring());
        showMonitoring();
    };
    // Sets the first label from the holder, which may already be monitoring when this content is
    // built again after a reset.
    showMonitoring();
    addAndMakeVisible (monitorButton);

    optionsButton.onClick = [this]
    {
        if (onOptionsClicked != nullptr)
            onOptionsClicked (optionsButton);
    };
    addAndMakeVisible (optionsButton);

    holder.deviceManager.addChangeListener (this);
    // Change messages come only with later changes, so the present device is looked at once here.
    showInput();

    auto& processor = *holder.processor;
    // A plug-in without an editor of its own gets JUCE's generic parameter list. Either way the
    // editor is owned here.
    editor.reset (processor.hasEditor() ? processor.createEditorIfNeeded() : new juce::GenericAudioProcessorEditor (processor));

    if (editor != nullptr)
    {
        editor->addComponentListener (this);
        addAndMakeVisible (*editor);
        setSize (editor->getWidth(), editor->getHeight() + kStripHeight);
    }
    else
    {
        setSize (900, kStripHeight);
    }
}

// Listeners are removed before anything is destroyed, so no callback reaches a half-dismantled
// object. The processor is told about its editor while that editor still exists, and the look and
// feel is detached before the member is destroyed.
StandaloneContent::~StandaloneContent()
{
    holder.deviceManager.removeChangeListener (this);

    if (editor != nullptr)
    {
        editor->removeComponentListener (this);
        holder.processor->editorBeingDeleted (editor.get());
        editor = nullptr;
    }

    setLookAndFeel (nullptr);
}

void StandaloneContent::paint (juce::Graphics& g)
{
    g.fillAll (kBackground);
    g.setColour (kKorvaneTeal.withAlpha (0.35f));
    g.fillRect (0, kStripHeight - 1, getWidth(), 1);
}

void StandaloneContent::resized()
{
    auto area = getLocalBounds();
    auto strip = area.removeFromTop (kStripHeight);

    if (editor != nullptr)
        editor->setTopLeftPosition (area.getTopLeft());

    // Cut from the right edge inwards. At a width of 900 the options button spans x 793 to 877,
    // the monitor button 673 to 785, and the tempo bar gets 0 to 665.
    strip.removeFromRight (kRightMargin);
    optionsButton.setBounds (strip.removeFromRight (kOptionsWidth).withSizeKeepingCentre (kOptionsWidth, kButtonHeight));
    strip.removeFromRight (kGap);
    monitorButton.setBounds (strip.removeFromRight (kMonitorWidth).withSizeKeepingCentre (kMonitorWidth, kButtonHeight));
    strip.removeFromRight (kGap);
    // Leaves the bottom pixel row free for the line paint() draws there.
    tempoBar.setBounds (strip.withTrimmedBottom (1));
}

// The resulting resized() only moves the editor, which is not a resize, so this does not call
// itself in a circle.
void StandaloneContent::componentMovedOrResized (juce::Component& component, bool, bool wasResized)
{
    // The window follows an editor that changes its size.
    if (wasResized && &component == editor.get())
        setSize (editor->getWidth(), editor->getHeight() + kStripHeight);
}

void StandaloneContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    showInput();
}

void StandaloneContent::showInput()
{
    tempoBar.showNoInput (! hasInput (holder.deviceManager));
}

void StandaloneContent::showMonitoring()
{
    monitorButton.setButtonText (holder.isMonitoring() ? "MONITOR ON" : "MONITOR OFF");
}
} // namespace korvane::standalone
