/*
 * Lays out and runs the strip that holds the tempo box, the metre menu and the last scan's line.
 * An edit reaches `values` through the box's or the menu's callback, and apply() then hands it to
 * the play head and the settings. In the other direction a timer reads the processor's job state,
 * locks the controls while a job runs and writes the result line when one becomes Ready.
 * `lastState` and `scannedAutomatic` carry what one tick learned to later ones.
 */
#include "TempoBar.h"

#include "editor/Palette.h"
#include "editor/UiFonts.h"

namespace korvane::standalone
{
namespace
{
    using JobState = KorvaneBeatloomAudioProcessor::JobState;

    constexpr int kLeftMargin = 15; // the plug-in window's own margin
    constexpr int kControlHeight = 26;
    constexpr float kCaptionHeight = 11.0f;

    /** Where everything goes in the bar, left to right. */
    struct Places
    {
        // Worked out afresh by both paint() and resized(), so the painted captions stay beside the
        // controls.
        juce::Rectangle<int> tempoCaption, tempoBox, metreCaption, metreMenu, lastScanCaption, lastScan;
    };

    Places placesIn (juce::Rectangle<int> bar)
    {
        auto row = bar.withTrimmedLeft (kLeftMargin);
        // Shortens `row` with each call, so the order of the calls below is the order on screen.
        const auto take = [&row] (int width, int gapAfter)
        {
            const auto place = row.removeFromLeft (width);
            row.removeFromLeft (gapAfter);
            return place;
        };
        const auto control = [] (juce::Rectangle<int> place)
        { return place.withSizeKeepingCentre (place.getWidth(), kControlHeight); };

        Places places;
        places.tempoCaption = take (44, 6);
        places.tempoBox = control (take (92, 24));
        places.metreCaption = take (46, 6);
        places.metreMenu = control (take (76, 28));
        places.lastScanCaption = take (70, 6);
        places.lastScan = row;
        return places;
    }

    // Kept apart from isEditable(): a job that works from an earlier capture locks the controls
    // too, but must not change `scannedAutomatic`.
    bool isCapturing (JobState state)
    {
        return state == JobState::Armed || state == JobState::Listening;
    }

    /** As the plug-in's feel menu: the scan's settings change only while no scan runs. */
    bool isEditable (JobState state)
    {
        return state == JobState::Idle || state == JobState::Ready || state == JobState::Failed;
    }

    // Both strings hold UTF-8 beyond ASCII, which juce::String has to be told; a plain char
    // pointer is taken as ASCII.
    const juce::String kSeparator { juce::CharPointer_UTF8 (" \xc2\xb7 ") };
    const juce::String kNothingYet { juce::CharPointer_UTF8 ("\xe2\x80\x94") };
} // namespace

// `values` is loaded before the body runs, so the box, the menu and the play head all start from
// the saved settings.
TempoBar::TempoBar (KorvaneBeatloomAudioProcessor& processorToWatch, StandalonePlayHead& playHeadToSet, juce::PropertySet& settingsToKeep)
    : processor (processorToWatch), playHead (playHeadToSet), settings (settingsToKeep), values (loadTempoSettings (settingsToKeep))
{
    tempoBox.setComponentID (kTempoBoxId);
    // Text takes its colour as it is written, before the window's look reaches the box.
    tempoBox.setColour (juce::TextEditor::textColourId, kKorvaneTeal);
    tempoBox.setColour (juce::TextEditor::highlightColourId, kKorvaneTeal.withAlpha (0.3f));
    tempoBox.setColour (juce::TextEditor::highlightedTextColourId, kText);
    tempoBox.setColour (juce::CaretComponent::caretColourId, kKorvaneTeal);
    tempoBox.setFont (uiMedium (11.5f));
    tempoBox.setJustification (juce::Justification::centredLeft);
    tempoBox.setIndents (8, 0);
    // Ten characters fit the longest tempo the bar writes itself, "299.99 BPM". The filter still
    // lets through text such as "1.2.3", which parseTempo() refuses.
    tempoBox.setInputRestrictions (10, "0123456789. AaUuTtOoBbPpMm");
    // An emptied box is read as AUTO, so the hint shows what Return would set.
    tempoBox.setTextToShowWhenEmpty ("AUTO", kKorvaneTeal.withAlpha (0.5f));
    tempoBox.setSelectAllWhenFocused (true);
    tempoBox.onReturnKey = [this]
    { commitTypedTempo(); };
    tempoBox.onEscapeKey = [this]
    { showTempo(); };
    // Locking the box takes its focus: what was half typed then is dropped, not applied.
    tempoBox.onFocusLost = [this]
    {
        if (tempoBox.isEnabled())
            commitTypedTempo();
        else
            showTempo();
    };
    addAndMakeVisible (tempoBox);

    metreMenu.setComponentID (kMetreMenuId);

    // Item IDs are the index plus one, because a ComboBox keeps 0 for "nothing selected": 4/4, at
    // index 2, has ID 3. A loaded metre is one of kMetres, so some item is always selected here.
    for (size_t i = 0; i < kMetres.size(); ++i)
    {
        metreMenu.addItem (metreText (kMetres[i]), (int) i + 1);

        if (kMetres[i] == values.metre)
            metreMenu.setSelectedId ((int) i + 1, juce::dontSendNotification);
    }

    metreMenu.onChange = [this]
    {
        if (const auto index = metreMenu.getSelectedId() - 1; index >= 0 && index < (int) kMetres.size())
        {
            values.metre = kMetres[(size_t) index];
            apply();
        }
    };
    addAndMakeVisible (metreMenu);

    lastScan.setComponentID (kLastScanId);
    lastScan.setFont (uiMedium (12.0f));
    lastScan.setColour (juce::Label::textColourId, kText);
    lastScan.setJustificationType (juce::Justification::centredLeft);
    lastScan.setText (kNothingYet, juce::dontSendNotification);
    lastScan.setBorderSize ({});
    addAndMakeVisible (lastScan);

    noInput.setComponentID (kNoInputId);
    noInput.setFont (uiMedium (12.0f));
    noInput.setColour (juce::Label::textColourId, kAmber);
    noInput.setJustificationType (juce::Justification::centredLeft);
    noInput.setText (juce::CharPointer_UTF8 ("NO AUDIO INPUT \xe2\x80\x94 choose one in OPTIONS"), juce::dontSendNotification);
    noInput.setBorderSize ({});
    // Starts hidden; it shares its place with the last scan's line, and showNoInput() swaps the
    // two.
    addChildComponent (noInput);

    showTempo();
    // Sends without apply(), as the saved values need no saving again.
    sendToPlayHead();
    // Stands in until a capture is seen, should a result turn up first.
    scannedAutomatic = values.tempo.automatic;
    startTimer (100);
}

// The timer has to stop before the labels and controls that its callback uses are destroyed.
TempoBar::~TempoBar()
{
    stopTimer();
}

juce::String TempoBar::lastScanText (bool automatic, korvane::drums::TempoSource source, const korvane::drums::MusicalContext& used)
{
    // A fallback tempo written as a measured one would pass for what the capture plays at.
    const auto foundNoBeat = automatic && source == korvane::drums::TempoSource::standard;
    // A measured tempo keeps both decimals ("124.00 BPM"), while tempoText() trims them ("124
    // BPM"). The Tempo is built as not automatic because tempoText() would otherwise write only
    // "AUTO" and lose the number.
    const auto tempo = foundNoBeat ? "AUTO" + kSeparator + "NO STEADY BEAT" + kSeparator + tempoText (Tempo { false, used.bpm })
                       : automatic ? "AUTO" + kSeparator + juce::String (used.bpm, 2) + " BPM"
                                   : tempoText (Tempo { false, used.bpm });
    return tempo + kSeparator + metreText ({ used.numerator, used.denominator });
}

// The hidden line keeps its text and returns unchanged. The repaint is for the "LAST SCAN"
// caption, which paint() draws itself and leaves out while the notice shows.
void TempoBar::showNoInput (bool shouldShow)
{
    noInput.setVisible (shouldShow);
    lastScan.setVisible (! shouldShow);
    repaint();
}

void TempoBar::paint (juce::Graphics& g)
{
    const auto places = placesIn (getLocalBounds());
    g.setFont (uiMedium (kCaptionHeight));
    g.setColour (kKorvaneTeal);
    g.drawText ("TEMPO", places.tempoCaption, juce::Justification::centredLeft, false);
    g.drawText ("METRE", places.metreCaption, juce::Justification::centredLeft, false);

    if (! noInput.isVisible())
    {
        g.setColour (kMuted);
        g.drawText ("LAST SCAN", places.lastScanCaption, juce::Justification::centredLeft, false);
    }
}

void TempoBar::resized()
{
    const auto places = placesIn (getLocalBounds());
    tempoBox.setBounds (places.tempoBox);
    metreMenu.setBounds (places.metreMenu);
    lastScan.setBounds (places.lastScan);
    // The notice also covers the caption's place, which is blank while it is visible.
    noInput.setBounds (places.lastScanCaption.getUnion (places.lastScan));
}

void TempoBar::timerCallback()
{
    const auto state = processor.getJobState();
    const bool editable = isEditable (state);

    if (tempoBox.isEnabled() != editable)
    {
        for (auto* control : { (juce::Component*) &tempoBox, (juce::Component*) &metreMenu })
        {
            control->setEnabled (editable);
            control->setAlpha (editable ? 1.0f : 0.4f);
        }
    }

    // The controls are locked while a scan captures: what they say then is what it plays at.
    if (isCapturing (state))
        scannedAutomatic = values.tempo.automatic;

    // A generation, or a regeneration from the same capture, has finished.
    if (state == JobState::Ready && lastState != JobState::Ready)
    {
        // Read only on the change to Ready, not on each tick. As `lastState` begins as Idle, a
        // processor that is already Ready when the bar is built has its result shown on the first
        // tick.
        const auto outcome = processor.getLastGenerationOutcome();
        lastScan.setText (lastScanText (scannedAutomatic, outcome.tempoSource, outcome.context), juce::dontSendNotification);
    }

    lastState = state;
}

// Parsing rounds to two decimals before the comparison, so "97.504" with 97.5 in force changes
// nothing and saves nothing. "500" is out of range, so the old tempo is put back.
void TempoBar::commitTypedTempo()
{
    if (const auto typed = parseTempo (tempoBox.getText()); typed.has_value() && *typed != values.tempo)
    {
        values.tempo = *typed;
        apply();
    }

    // A tempo is shown as the box writes it; what is no tempo gives way to the one in force.
    showTempo();
}

void TempoBar::showTempo()
{
    tempoBox.setText (tempoText (values.tempo), juce::dontSendNotification);
}

// AUTO goes out as no tempo at all, since the bpm stored beside it is only a placeholder.
void TempoBar::sendToPlayHead()
{
    playHead.setTempo (values.tempo.automatic ? std::nullopt : std::optional<double> (values.tempo.bpm));
    playHead.setTimeSignature (values.metre.numerator, values.metre.denominator);
}

// Expects `values` to hold the change already.
void TempoBar::apply()
{
    sendToPlayHead();
    saveTempoSettings (settings, values);
}
} // namespace korvane::standalone
