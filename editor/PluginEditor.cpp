/*
 * Builds the plug-in window, lays it out and keeps it in step with the processor. The constructor
 * sets up the child components, copies the stored settings out under processor.stateLock and
 * starts a 41 ms timer. Each tick takes a status snapshot and pushes it into the buttons, the LED,
 * the drag target and the views, which hold no link to the processor here. Changes made in the
 * settings panel go the other way, through callbacks that write to the processor under the same
 * lock. The drag target's blink is a small state machine shared by updateFromProcessor(), which
 * starts it, and advanceDragPulse(), which runs it.
 */
#include "PluginEditor.h"

#include "BinaryData.h"
#include "DrumControls.h"
#include "EditorLayout.h"
#include "Palette.h"
#include "UiFonts.h"

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;

/** A compiled-in picture by its file name; an invalid image when it is missing. */
juce::Image resourceImage (const char* fileName)
{
    int size = 0;
    // BinaryData names its resources after the file with the dot replaced, so "led_red.png" is
    // looked up as "led_red_png".
    const auto resourceName = juce::String (fileName).replaceCharacter ('.', '_');

    if (const auto* data = BinaryData::getNamedResource (resourceName.toRawUTF8(), size))
        return juce::ImageCache::getFromMemory (data, size);

    return {};
}

juce::Rectangle<int> bounds (EditorLayout::Box box)
{
    return { box.x, box.y, box.w, box.h };
}

bool isOneOf (JobState state, std::initializer_list<JobState> states)
{
    return std::find (states.begin(), states.end(), state) != states.end();
}

// Idle, Ready and Failed all fall through to the last text, since a new scan can start from each
// of them. The three busy states share one text, and updateFromProcessor() disables the button
// during them.
juce::String scanButtonText (JobState state)
{
    if (state == JobState::Armed)
        return "CANCEL SCAN";

    if (state == JobState::Listening)
        return "STOP CAPTURE";

    if (isOneOf (state, { JobState::Analyzing, JobState::Queued, JobState::Generating }))
        return "ANALYZING";

    return "SCAN AUDIO";
}

void drawTitle (juce::Graphics& g, const juce::String& text, const juce::Font& font, EditorLayout::Box box)
{
    g.setFont (font);
    g.drawText (text, bounds (box), juce::Justification::centredLeft, false);
}
} // namespace

KorvaneBeatloomAudioProcessorEditor::KorvaneBeatloomAudioProcessorEditor (KorvaneBeatloomAudioProcessor& processorToShow)
    : juce::AudioProcessorEditor (processorToShow), processor (processorToShow)
{
    backgroundImage.setSource (resourceImage ("background.png"));
    ledYellowImage = resourceImage ("led_yellow.png");
    ledRedImage = resourceImage ("led_red.png");
    ledBlackImage = resourceImage ("led_black.png");
    lookAndFeel.setKnobImage (resourceImage ("knob.png"));

    // Without an embedded typeface the look and feel keeps its own default font.
    if (auto typeface = embeddedUiTypeface())
        lookAndFeel.setDefaultSansSerifTypeface (typeface);

    setLookAndFeel (&lookAndFeel);

    styleLabel.setText ("DRUM FEEL", juce::dontSendNotification);
    styleLabel.setColour (juce::Label::textColourId, kKorvaneTeal);
    styleLabel.setFont (uiMedium (11.0f));
    styleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (styleLabel);

    for (const auto& feel : DrumControls::kFeels)
        styleBox.addItem (feel.name, feel.comboId);

    // No notification is sent, so filling the box does not count as a choice by the user.
    styleBox.setSelectedId (DrumControls::kDefaultFeelId, juce::dontSendNotification);
    styleBox.setColour (juce::ComboBox::backgroundColourId, juce::Colours::transparentBlack);
    styleBox.setColour (juce::ComboBox::textColourId, kKorvaneTeal);
    styleBox.setColour (juce::ComboBox::outlineColourId, kKorvaneTeal);
    styleBox.setColour (juce::ComboBox::arrowColourId, kKorvaneTeal);
    addAndMakeVisible (styleBox);

    scanButton.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    scanButton.onClick = [this]
    { scanClicked(); };
    addAndMakeVisible (scanButton);

    settingsButton.setFourStateImages (resourceImage ("kog_normal.png"), resourceImage ("cog_hover.png"), resourceImage ("kog_click.png"));
    settingsButton.onClick = [this]
    {
        {
            // The inner scope releases the lock as soon as the three settings are read, so showing
            // the panel does not hold up other users of stateLock.
            const juce::ScopedLock lock (processor.stateLock);
            settingsPanel.showSettings (processor.startOnHostBar, processor.phraseSections, processor.songGroove);
        }

        settingsPanel.setVisible (true);
        settingsPanel.toFront (false);
    };
    addAndMakeVisible (settingsButton);

    statusLed.setImage (ledYellowImage, juce::RectanglePlacement::centred);
    // Must name the image the LED shows right now, because updateFromProcessor() compares against
    // this pointer to decide whether to swap the picture.
    shownLedImage = &ledYellowImage;
    statusLed.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLed);

    midiDragTarget.setImages (resourceImage ("midi_drop_inactive.png"), resourceImage ("midi_drop_active.png"), resourceImage ("midi_drop_click.png"));
    midiDragTarget.onDragStart = [this]
    { dragStarted(); };
    addAndMakeVisible (midiDragTarget);

    for (auto* button : { &regenerateButton, &saveMidiButton })
    {
        button->setMouseCursor (juce::MouseCursor::PointingHandCursor);
        // Both buttons need finished MIDI, so they stay disabled until a snapshot reports
        // midiReady.
        button->setEnabled (false);
        addAndMakeVisible (*button);
    }

    regenerateButton.onClick = [this]
    { regenerateClicked(); };
    saveMidiButton.onClick = [this]
    { handleMidiSave(); };

    for (int slot = 0; slot < 3; ++slot)
    {
        // Slot 0 gives "A", 1 gives "B" and 2 gives "C"; slot 1 therefore loads "Bnormal.png" and
        // "Bactive.png".
        const auto letter = juce::String::charToString ((juce::juce_wchar) ('A' + slot));
        presetButtons[(size_t) slot].setImages (resourceImage ((letter + "normal.png").toRawUTF8()), resourceImage ((letter + "active.png").toRawUTF8()));
        presetButtons[(size_t) slot].onClick = [this, slot]
        { presetSlotClicked (slot); };
        addAndMakeVisible (presetButtons[(size_t) slot]);
    }

    savePresetButton.setImages (resourceImage ("Savenormal.png"), resourceImage ("Saveclick.png"));
    savePresetButton.onClick = [this]
    { savePresetClicked(); };
    addAndMakeVisible (savePresetButton);

    // Sliders, labels and kControls are parallel arrays: index i must mean the same control in all
    // three, here, in resized() and in the help rows.
    for (size_t i = 0; i < controlSliders.size(); ++i)
        setupSlider (controlSliders[i], controlLabels[i], DrumControls::kControls[i].name);

    juce::String style;
    DspControls controls;
    int32_t presetSlot = 0;

    {
        // All three values are copied under one lock so that they belong together; the widgets are
        // updated from the copies once the lock is released.
        const juce::ScopedLock lock (processor.stateLock);
        style = processor.selectedStyle;
        controls = processor.controls;
        presetSlot = processor.activeControlPresetSlot;
    }

    showStyle (style);
    showControls (controls);
    // Only three preset buttons exist, so a stored slot outside the range is pulled to the nearest
    // one: 7 becomes 2 and -1 becomes 0.
    selectedPresetSlot = juce::jlimit (0, 2, (int) presetSlot);
    showSelectedPresetSlot();

    wireControlPersistence();

    infoLabel.setColour (juce::Label::textColourId, kKorvaneTeal);
    infoLabel.setFont (uiMedium (11.0f));
    infoLabel.setJustificationType (juce::Justification::centredLeft);
    // A scale of 1 stops the label from squeezing long help lines horizontally to make them fit.
    infoLabel.setMinimumHorizontalScale (1.0f);
    infoLabel.setText (kDefaultInfoText, juce::dontSendNotification);
    addAndMakeVisible (infoLabel);

    for (juce::Component* view : { (juce::Component*) &spectrogramView, (juce::Component*) &spiderChartView, (juce::Component*) &flowStateView })
    {
        // The views only display data, so clicks pass through them. Their help lines still work
        // because hoverHelpText() compares positions and does not rely on mouse events.
        view->setInterceptsMouseClicks (false, false);
        addAndMakeVisible (view);
    }

    flowStateView.tempoText = "-- BPM - --/--";
    flowStateView.maxCaptureSeconds = KorvaneBeatloomAudioProcessor::kMaxCaptureSeconds;

    settingsPanel.onClose = [this]
    { settingsPanel.setVisible (false); };
    settingsPanel.onResetSettings = [this]
    { resetSettings(); };
    settingsPanel.onStartOnHostBarChanged = [this] (bool on)
    {
        // The panel's change callbacks each take stateLock for the one write, matching the locked
        // read that fills the panel when it opens.
        const juce::ScopedLock lock (processor.stateLock);
        processor.startOnHostBar = on;
    };
    settingsPanel.onPhraseSectionsChanged = [this] (bool phrase)
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.phraseSections = phrase;
    };
    settingsPanel.onSongGrooveChanged = [this] (bool song)
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.songGroove = song;
    };
    // Added without being made visible; the cog's onClick shows it and onClose hides it again.
    addChildComponent (settingsPanel);

    // An opaque component promises JUCE that paint() covers its whole area, so both branches of
    // paint() have to fill the full bounds.
    setOpaque (true);
    // setSize() calls resized() straight away, so the children must already be set up at this
    // point.
    setSize (EditorLayout::kWidth, EditorLayout::kHeight);
    logDpiScaleOnce();
    startTimer (41);
    // Fills the window at once instead of leaving it without live data until the first tick.
    updateFromProcessor();
}

KorvaneBeatloomAudioProcessorEditor::~KorvaneBeatloomAudioProcessorEditor()
{
    // The timer stops first, then the components let go of the look and feel. lookAndFeel is the
    // last member declared and so the first destroyed; a component still pointing to it would be
    // left with a dangling pointer.
    stopTimer();

    for (auto& slider : controlSliders)
        slider.setLookAndFeel (nullptr);

    setLookAndFeel (nullptr);
}

void KorvaneBeatloomAudioProcessorEditor::paint (juce::Graphics& g)
{
    // With no artwork the window is a plain fill and the titles are left out as well.
    if (! backgroundImage.isValid())
    {
        g.fillAll (kBackground);
        return;
    }

    backgroundImage.draw (g, getLocalBounds());

    g.setColour (kKorvaneTeal);
    drawTitle (g, "GROOVESMITH", uiMedium (26.0f), EditorLayout::kTitleText);
    drawTitle (g, "SONG-AWARE DRUM MIDI", uiFont (11.0f), EditorLayout::kSubtitleText);
    drawTitle (g, "SPECTROGRAM FLOW / ARRANGEMENT INTELLIGENCE", uiFont (11.0f), EditorLayout::kSpectrogramTitle);
    drawTitle (g, "DRUM BEHAVIOR", uiFont (11.0f), EditorLayout::kBehaviourTitle);
}

void KorvaneBeatloomAudioProcessorEditor::resized()
{
    using namespace EditorLayout;

    styleLabel.setBounds (bounds (kStyleLabel));
    styleBox.setBounds (bounds (kStyleBox));
    scanButton.setBounds (bounds (kScanButton));
    settingsButton.setBounds (bounds (kSettingsButton));
    statusLed.setBounds (bounds (kStatusLed));
    midiDragTarget.setBounds (bounds (kMidiDragTarget));
    regenerateButton.setBounds (bounds (kRegenerateButton));
    saveMidiButton.setBounds (bounds (kSaveMidiButton));

    for (size_t slot = 0; slot < presetButtons.size(); ++slot)
        presetButtons[slot].setBounds (bounds (kPresetButtons[slot]));

    savePresetButton.setBounds (bounds (kSavePresetButton));
    spectrogramView.setBounds (bounds (kSpectrogramView));
    spiderChartView.setBounds (bounds (kSpiderChartView));
    flowStateView.setBounds (bounds (kFlowStateView));

    for (int i = 0; i < (int) controlSliders.size(); ++i)
    {
        controlSliders[(size_t) i].setBounds (bounds (slider (i)));
        controlLabels[(size_t) i].setBounds (bounds (controlLabel (i)));
    }

    infoLabel.setBounds (bounds (kInfoLabel));
    // The settings panel covers the entire editor, on top of the other children once the cog
    // brings it to the front.
    settingsPanel.setBounds (getLocalBounds());
    logDpiScaleOnce();
}

// The order matters: the stall check comes before the snapshot, so a state it changes shows in the
// same tick, and the pulse advances last, so one started by this refresh counts this tick already.
void KorvaneBeatloomAudioProcessorEditor::timerCallback()
{
    ++tickCount;
    processor.checkCaptureStall();
    updateFromProcessor();
    advanceDragPulse();
}

// Blinks the drag target once new MIDI is ready. A step lasts 4 ticks, about 164 ms. The pulse
// starts dark at step 0, is lit at steps 1, 3 and 5 and dark at 2 and 4, and step 6 ends it: three
// flashes in 24 ticks, roughly one second.
void KorvaneBeatloomAudioProcessorEditor::advanceDragPulse()
{
    if (! dragPulseActive)
        return;

    if (++dragPulseTicks < 4)
        return;

    dragPulseTicks = 0;
    ++dragPulseStep;

    if (dragPulseStep <= 5)
    {
        midiDragTarget.setVisualActiveOverride (true, dragPulseStep % 2 == 1);
    }
    else
    {
        dragPulseActive = false;
        // Turning the override off gives the target back its own look, which depends on the file
        // it offers.
        midiDragTarget.setVisualActiveOverride (false, false);
    }
}

// Runs on every tick and once from the constructor. Everything shown comes from one snapshot, so
// the parts agree with each other, and lastJobState still holds the previous refresh's state until
// the last line.
void KorvaneBeatloomAudioProcessorEditor::updateFromProcessor()
{
    const auto snapshot = processor.getStatusSnapshot();
    const auto state = snapshot.state;

    // Left out are Analyzing, Queued and Generating, when there is nothing to start or cancel. The
    // feel box is locked during Armed and Listening too.
    scanButton.setEnabled (isOneOf (state, { JobState::Idle, JobState::Armed, JobState::Listening, JobState::Ready, JobState::Failed }));
    styleBox.setEnabled (isOneOf (state, { JobState::Idle, JobState::Ready, JobState::Failed }));
    scanButton.setButtonText (scanButtonText (state));

    const juce::Image* led = &ledYellowImage;

    // The LED blinks while waiting or working: ticks 0 to 2 are red, 3 to 5 black, then it
    // repeats, about 123 ms each. Listening is steady red; the remaining states keep yellow.
    if (isOneOf (state, { JobState::Armed, JobState::Analyzing, JobState::Queued, JobState::Generating }))
        led = (tickCount / 3) % 2 == 0 ? &ledRedImage : &ledBlackImage;
    else if (state == JobState::Listening)
        led = &ledRedImage;

    // Comparing pointers is enough because the three LED images are members that stay in place,
    // and it avoids setting the same picture on each tick.
    if (led != shownLedImage)
    {
        shownLedImage = led;
        statusLed.setImage (*led, juce::RectanglePlacement::centred);
    }

    const bool ready = snapshot.midiReady;
    regenerateButton.setEnabled (ready);
    saveMidiButton.setEnabled (ready);

    // Only the step into Ready promotes the pending settings to the last generated ones. Clearing
    // the pending flag makes each request count once, and a failed job never reaches this, so the
    // summary keeps describing the last success.
    if (state == JobState::Ready && lastJobState != JobState::Ready && pendingGeneratedSettings.valid)
    {
        lastGeneratedSettings = pendingGeneratedSettings;
        lastGeneratedSettings.valid = true;
        pendingGeneratedSettings.valid = false;
    }

    // A path is offered only while the MIDI is ready; otherwise the target is given an empty File.
    currentMidiPath = ready ? snapshot.midiPath : juce::String();
    const juce::File offered = currentMidiPath.isNotEmpty() ? juce::File (currentMidiPath) : juce::File();

    if (offered != midiDragTarget.getMidiFile())
        midiDragTarget.setMidiFile (offered);
    else if (offered.existsAsFile())
        midiDragTarget.repaint();

    if (ready != midiWasReady)
    {
        midiWasReady = ready;
        midiDragTarget.repaint();
        regenerateButton.repaint();
        saveMidiButton.repaint();
        // The editor's own background around the three controls is redrawn too, 4 pixels beyond
        // their joint bounds.
        repaint (midiDragTarget.getBounds().getUnion (regenerateButton.getBounds()).getUnion (saveMidiButton.getBounds()).expanded (4));
    }

    if (! ready && ! dragPulseActive)
        midiDragTarget.setVisualActiveOverride (false, false);

    // An armed pulse must first see the MIDI not ready and then ready again. If old MIDI is still
    // on offer when the pulse is armed, that alone does not set it off.
    if (! ready && dragPulseArmed)
        dragPulseSawNotReady = true;

    if (ready && dragPulseArmed && dragPulseSawNotReady)
    {
        // The arming is used up even when the file is not on disk; in that case there is no blink.
        dragPulseArmed = false;
        dragPulseSawNotReady = false;

        if (offered.existsAsFile())
        {
            dragPulseActive = true;
            dragPulseStep = 0;
            dragPulseTicks = 0;
            midiDragTarget.setVisualActiveOverride (true, false);
        }
    }

    if (state == JobState::Failed)
    {
        // Failure cancels the pulse in whichever phase it is: armed, waiting or blinking.
        dragPulseActive = dragPulseArmed = dragPulseSawNotReady = midiWasReady = false;
        midiDragTarget.setVisualActiveOverride (false, false);
    }

    auto spectrogram = processor.copySpectrogram();
    // The spectrogram is already a local copy, so its columns can be moved into the view without
    // copying them again.
    spectrogramView.columns = std::move (spectrogram.columns);
    spectrogramView.columnCount = spectrogram.columnCount;
    spectrogramView.binCount = spectrogram.binCount;
    spectrogramView.jobState = state;
    spectrogramView.tick = tickCount;
    spectrogramView.capturedSeconds = snapshot.capturedSeconds;
    spectrogramView.repaint();

    const auto& intelligence = snapshot.arrangementIntelligence;
    // The arrangement panel needs a finished job and at least one of the three texts.
    spectrogramView.hasIntelligence = state == JobState::Ready
                                      && (intelligence.structure.isNotEmpty() || intelligence.transitions.isNotEmpty()
                                          || intelligence.repetition.isNotEmpty());
    spectrogramView.intelligence = std::move (snapshot.arrangementIntelligence);
    spectrogramView.tempoSource = snapshot.tempoSourceText;
    spectrogramView.midiStart = snapshot.hasMidiStartBar ? "BAR " + juce::String (snapshot.midiStartBar) : juce::String();
    spectrogramView.groove = snapshot.songGroove ? juce::String (SpectrogramView::kSongGrooveText) : juce::String();

    juce::String settingsSummary;

    // Joins the controls as "NAME value / NAME value", with no separator before the first. values
    // holds six entries, so kControls must not grow beyond that without it.
    if (lastGeneratedSettings.valid)
    {
        for (size_t i = 0; i < DrumControls::kControls.size(); ++i)
            settingsSummary << (i == 0 ? "" : " / ") << DrumControls::kControls[i].name << " "
                            << DrumControls::displayControlValue (lastGeneratedSettings.values[i]);
    }

    spectrogramView.lastFeelName = lastGeneratedSettings.feelName;
    spectrogramView.lastSettingsText = settingsSummary;
    spectrogramView.showLastGenerated = state == JobState::Ready && lastGeneratedSettings.valid
                                        && lastGeneratedSettings.feelName.isNotEmpty() && settingsSummary.isNotEmpty();

    // A failed save is news about the MIDI on offer; a new job offers other MIDI.
    if (state != JobState::Ready)
        saveProblem = {};

    flowStateView.jobState = state;
    flowStateView.saveProblem = saveProblem;
    flowStateView.tempoText = snapshot.tempoText.isNotEmpty() ? snapshot.tempoText : juce::String ("-- BPM - --/--");
    flowStateView.statusText = snapshot.statusText;
    flowStateView.capturedSeconds = snapshot.capturedSeconds;
    // A limit of 0 in the snapshot becomes 1 second, so the view gets a positive length.
    flowStateView.maxCaptureSeconds = juce::jmax (1.0, snapshot.maxCaptureSeconds);
    flowStateView.repaint();

    infoLabel.setText (hoverHelpText(), juce::dontSendNotification);
    // Has to stay last: the check for a step into Ready above needs the old state.
    lastJobState = state;
}

// Finds the help line by testing the mouse position against component bounds, so disabled buttons
// and views that ignore clicks are covered as well.
juce::String KorvaneBeatloomAudioProcessorEditor::hoverHelpText() const
{
    struct HelpRow
    {
        const juce::Component* component;
        // A second component that shows the same text, used for a slider's label; null when there
        // is none.
        const juce::Component* alsoOver;
        juce::String text;
    };

    // Walked top to bottom: the first row under the mouse gives the help line.
    // clang-format off
    std::vector<HelpRow> rows {
        { &scanButton,       nullptr, "CAPTURE YOUR SONG ONCE. RE-SCAN ONLY WHEN THE AUDIO CHANGES." },
        { &settingsButton,   nullptr, "OPEN GROOVESMITH SETTINGS." },
        { &midiDragTarget,   nullptr, "DRAG MIDI INTO A DAW TRACK WITH A DRUM INSTRUMENT." },
        { &saveMidiButton,   nullptr, "SAVE MIDI TO A FILE IF DRAG-AND-DROP DOES NOT WORK IN YOUR DAW." },
        { &regenerateButton, nullptr, "RE-CREATES MIDI FROM YOUR LAST CAPTURE USING CURRENT SETTINGS." },
        { &presetButtons[0], nullptr, "RECALL DRUM BEHAVIOR PRESET A." },
        { &presetButtons[1], nullptr, "RECALL DRUM BEHAVIOR PRESET B." },
        { &presetButtons[2], nullptr, "RECALL DRUM BEHAVIOR PRESET C." },
        { &savePresetButton, nullptr, "SAVE CURRENT DRUM BEHAVIOR TO THE SELECTED PRESET." },
        { &styleBox,         nullptr, "CHOOSE THE DRUM FEEL. THE MIDI STILL FOLLOWS YOUR SONG." },
        { &spectrogramView,  nullptr, "CAPTURED AUDIO APPEARS HERE AS FREQUENCY OVER TIME." },
        { &spiderChartView,  nullptr, "LIVE VIEW OF HOW THE DRUM BEHAVIOR SETTINGS ARE BALANCED." },
        { &flowStateView,    nullptr, "SHOWS CAPTURE STATUS, ANALYSIS PROGRESS AND MIDI-READY INSTRUCTIONS." },
    };
    // clang-format on

    for (size_t i = 0; i < controlSliders.size(); ++i)
        rows.push_back ({ &controlSliders[i], &controlLabels[i], DrumControls::kControls[i].helpText });

    // Converts from screen to editor coordinates, the space in which the children's getBounds() is
    // expressed.
    const auto mouse = getLocalPoint (nullptr, juce::Desktop::getMousePosition().toFloat()).roundToInt();
    const auto over = [&mouse] (const juce::Component* component)
    { return component != nullptr && component->getBounds().contains (mouse); };

    for (const auto& row : rows)
        if (over (row.component) || over (row.alsoOver))
            return row.text;

    return kDefaultInfoText;
}

void KorvaneBeatloomAudioProcessorEditor::logDpiScaleOnce()
{
    if (dpiLogged)
        return;

    // Set before the work, so whichever of the constructor and resized() comes first logs and
    // later calls return at once.
    dpiLogged = true;

    const auto screenBounds = getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds);
    // With no display found, the scale is reported as 1.
    const auto displayScale = display != nullptr ? display->scale : 1.0;
    const auto desktopScale = (double) juce::Desktop::getInstance().getGlobalScaleFactor();

    juce::Logger::outputDebugString ("Korvane UI DPI: displayScale=" + juce::String (displayScale, 3)
                                     + ", desktopScale=" + juce::String (desktopScale, 3)
                                     + ", editor=" + juce::String (screenBounds.getWidth()) + "x" + juce::String (screenBounds.getHeight()));
}
