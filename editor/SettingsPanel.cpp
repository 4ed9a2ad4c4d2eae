/*
 * Builds the settings card from labels and buttons, paints the veil and card behind them, and
 * reports clicks through callbacks. The panel stores no settings apart from the buttons' toggle
 * states: a click first updates the buttons through the show functions and then tells the owner,
 * while showSettings() takes the same path without telling anyone. The reset is the one action
 * with a state of its own, resetArmed. paint() and resized() each work out the card's corner from
 * the same constants, so the drawn card and its children stay together.
 */
#include "SettingsPanel.h"

#include "Palette.h"
#include "UiFonts.h"
#include "processor/PluginProcessor.h"

namespace
{
// The card has a fixed size and doesn't scale with the panel; the offsets in resized() are written
// for exactly these numbers.
constexpr int kCardWidth = 690;
constexpr int kCardHeight = 510;
constexpr float kCardCorner = 9.0f;
const juce::Colour kCardFill { 0xff373737 };

// Used both when the button is built and when it goes back to its resting state after a confirmed
// reset, so the two texts can't drift apart.
const juce::String kResetText { "RESET SETTINGS" };
const juce::String kConfirmResetText { "CONFIRM RESET" };

void styleLabel (juce::Label& label, const juce::String& text, juce::Colour colour, juce::Font font, juce::Justification justification)
{
    label.setText (text, juce::dontSendNotification);
    label.setColour (juce::Label::textColourId, colour);
    label.setFont (font);
    label.setJustificationType (justification);
    // The card is laid out for these texts; squeezing them would only hide a layout fault.
    label.setMinimumHorizontalScale (1.0f);
    // Text starts on the card's left margin, in line with the link and the reset button.
    label.setBorderSize ({ 1, 0, 1, 0 });
}

void styleHeader (juce::Label& label, const juce::String& text, float height)
{
    styleLabel (label, text, kText, uiMedium (height), juce::Justification::centredLeft);
}

void styleButton (juce::TextButton& button)
{
    // The on and off colours are the same here, so the toggle state makes no visible difference
    // unless styleChoice() replaces the on colours.
    button.setColour (juce::TextButton::buttonColourId, kKorvaneTeal.withAlpha (0.08f));
    button.setColour (juce::TextButton::buttonOnColourId, kKorvaneTeal.withAlpha (0.08f));
    button.setColour (juce::TextButton::textColourOffId, kKorvaneTeal);
    button.setColour (juce::TextButton::textColourOnId, kKorvaneTeal);
    // The look and feel outlines text buttons in the combo box outline colour.
    button.setColour (juce::ComboBox::outlineColourId, kKorvaneTeal.withAlpha (0.7f));
    button.setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

/** A button that shows a choice: lit while it is the one chosen. */
void styleChoice (juce::TextButton& button)
{
    // Must come first: styleButton() writes the on colours too and would undo the two set below.
    styleButton (button);
    button.setColour (juce::TextButton::buttonOnColourId, kKorvaneTeal.withAlpha (0.85f));
    button.setColour (juce::TextButton::textColourOnId, kCardFill);
}
} // namespace

SettingsPanel::SettingsPanel()
    : siteLink ("KORVANE.COM", juce::URL (kSiteAddress))
{
    styleHeader (titleLabel, "GROOVESMITH SETTINGS", 24.0f);
    styleHeader (aboutHeader, "ABOUT", 15.0f);
    styleLabel (aboutText,
                "GROOVESMITH ANALYZES YOUR SONG AND GENERATES EDITABLE GM DRUM MIDI\n"
                "THAT FOLLOWS ITS STRUCTURE, ENERGY AND TRANSITIONS.",
                kText.withAlpha (0.98f),
                uiFont (13.2f),
                juce::Justification::topLeft);
    styleLabel (versionLabel,
                KorvaneBeatloomAudioProcessor::pluginVersionText().toUpperCase() + " | VST3",
                kText.withAlpha (0.96f),
                uiFont (13.0f),
                juce::Justification::centredLeft);
    styleHeader (optionsHeader, "CAPTURE, SECTIONS AND GROOVE", 15.0f);
    styleLabel (hostBarLabel, "START THE MIDI ON THE DAW'S BAR LINE BEFORE THE FIRST SOUND", kText.withAlpha (0.98f), uiFont (13.2f), juce::Justification::centredLeft);
    styleLabel (sectionsLabel, "FIND SECTIONS FROM THE SONG'S ENERGY OR FROM ITS PHRASES", kText.withAlpha (0.98f), uiFont (13.2f), juce::Justification::centredLeft);
    styleLabel (grooveLabel, "DRUMS FROM THE FEEL'S OWN PATTERNS OR FROM WHAT THE SONG PLAYS", kText.withAlpha (0.98f), uiFont (13.2f), juce::Justification::centredLeft);
    styleHeader (linksHeader, "LINKS", 15.0f);
    styleHeader (maintenanceHeader, "MAINTENANCE", 15.0f);

    siteLink.setColour (juce::HyperlinkButton::textColourId, kKorvaneTeal);
    siteLink.setFont (uiMedium (13.8f), false, juce::Justification::centredLeft);
    siteLink.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    siteLink.setTooltip (kSiteAddress);

    // Only the look is shared. No radio group is set up, so the panel itself has to keep each pair
    // exclusive in its show functions.
    for (auto* choice : { &hostBarButton, &energySectionsButton, &phraseSectionsButton, &feelGrooveButton, &songGrooveButton })
        styleChoice (*choice);

    energySectionsButton.setButtonText ("ENERGY");
    phraseSectionsButton.setButtonText ("PHRASE");
    feelGrooveButton.setButtonText ("FEEL");
    songGrooveButton.setButtonText ("SONG");
    // Gives the buttons a valid state until the owner calls showSettings(): host bar on, sections
    // by energy, groove from the feel. This also gives hostBarButton its first text, which is set
    // nowhere else in the constructor.
    showSettings (true, false, false);

    hostBarButton.onClick = [this]
    {
        // The button isn't set to toggle on clicks, so its state is still the old one here and has
        // to be inverted by hand. If click toggling were turned on, the state would flip twice and
        // end where it began.
        showHostBar (! hostBarButton.getToggleState());

        // Reads the state after the flip, so the owner gets the new value: a click on a button
        // that shows ON reports false.
        if (onStartOnHostBarChanged)
            onStartOnHostBarChanged (hostBarButton.getToggleState());
    };

    // The lambda copies the pointer, not a reference to the loop variable, which is gone once the
    // loop ends. The pointer refers to a member and so lives as long as the button that holds the
    // lambda.
    for (auto* choice : { &energySectionsButton, &phraseSectionsButton })
        choice->onClick = [this, choice]
        {
            const bool phrase = choice == &phraseSectionsButton;
            showPhraseSections (phrase);

            // Also called when the chosen button is clicked again, with the same value as before,
            // so the owner must cope with a repeat.
            if (onPhraseSectionsChanged)
                onPhraseSectionsChanged (phrase);
        };

    for (auto* choice : { &feelGrooveButton, &songGrooveButton })
        choice->onClick = [this, choice]
        {
            // Comparing addresses tells which of the pair was clicked: feelGrooveButton gives
            // false, songGrooveButton gives true.
            const bool song = choice == &songGrooveButton;
            showSongGroove (song);

            if (onSongGrooveChanged)
                onSongGrooveChanged (song);
        };

    resetButton.setButtonText (kResetText);
    closeButton.setButtonText ("CLOSE");
    styleButton (resetButton);
    styleButton (closeButton);
    resetButton.onClick = [this]
    { resetClicked(); };
    closeButton.onClick = [this]
    {
        // The owner may leave a callback unset; calling an empty std::function would throw.
        if (onClose)
            onClose();
    };

    // The list type is spelled out because labels, text buttons and the link have different
    // pointer types and no common one could be deduced. A new child has to be added here and given
    // bounds in resized(), or it won't show.
    for (auto* child : std::initializer_list<juce::Component*> { &titleLabel, &optionsHeader, &hostBarLabel, &hostBarButton, &sectionsLabel, &energySectionsButton, &phraseSectionsButton, &grooveLabel, &feelGrooveButton, &songGrooveButton, &aboutHeader, &aboutText, &versionLabel, &linksHeader, &siteLink, &maintenanceHeader, &resetButton, &closeButton })
        addAndMakeVisible (child);
}

// Leaves resetArmed alone, so refreshing the settings neither arms nor cancels a reset.
void SettingsPanel::showSettings (bool startOnHostBar, bool phraseSections, bool songGroove)
{
    showHostBar (startOnHostBar);
    showPhraseSections (phraseSections);
    showSongGroove (songGroove);
}

// Sets state and text together, since the click handler reads the state while the user reads the
// text.
void SettingsPanel::showHostBar (bool on)
{
    hostBarButton.setToggleState (on, juce::dontSendNotification);
    hostBarButton.setButtonText (on ? "ON" : "OFF");
}

// Writes both buttons from one value, so exactly one is lit whichever was lit before. Nothing is
// notified, which keeps showSettings() silent.
void SettingsPanel::showPhraseSections (bool phrase)
{
    energySectionsButton.setToggleState (! phrase, juce::dontSendNotification);
    phraseSectionsButton.setToggleState (phrase, juce::dontSendNotification);
}

void SettingsPanel::showSongGroove (bool song)
{
    feelGrooveButton.setToggleState (! song, juce::dontSendNotification);
    songGrooveButton.setToggleState (song, juce::dontSendNotification);
}

// Works as a two-state switch: unarmed to armed without a callback, then armed to unarmed with
// one. The choice buttons aren't touched here; they follow a reset only when showSettings() is
// called.
void SettingsPanel::resetClicked()
{
    // The first click only asks for confirmation; an armed reset stays armed while the panel
    // is closed, so the next click after reopening resets at once.
    if (! resetArmed)
    {
        resetArmed = true;
        resetButton.setButtonText (kConfirmResetText);
        return;
    }

    // Disarmed before the callback runs, so whatever the owner does in it finds the button at
    // rest, and a further click asks for confirmation again.
    resetArmed = false;
    resetButton.setButtonText (kResetText);

    if (onResetSettings)
        onResetSettings();
}

void SettingsPanel::paint (juce::Graphics& g)
{
    // Centres the card: a panel of 1000 by 700 puts its corner at 155, 95. resized() repeats this
    // sum, so a change to one needs the same change in the other.
    const auto cardX = (getWidth() - kCardWidth) / 2;
    const auto cardY = (getHeight() - kCardHeight) / 2;

    g.fillAll (juce::Colours::black.withAlpha (0.42f));
    g.setColour (kCardFill);
    g.fillRoundedRectangle (juce::Rectangle<int> (cardX, cardY, kCardWidth, kCardHeight).toFloat(), kCardCorner);
    g.setColour (kText.withAlpha (0.62f));
    // Inset by half a pixel, so the one-pixel stroke lies inside the card's edge rather than
    // straddling it.
    g.drawRoundedRectangle ((float) cardX + 0.5f, (float) cardY + 0.5f, (float) kCardWidth - 1.0f, (float) kCardHeight - 1.0f, kCardCorner, 1.0f);
}

void SettingsPanel::resized()
{
    const auto cardX = (getWidth() - kCardWidth) / 2;
    const auto cardY = (getHeight() - kCardHeight) / 2;
    // The margin is 30 on both sides: the widest rows end at 30 + 630 = 660, as do the right-hand
    // buttons at 580 + 80 and CLOSE at 564 + 96, which leaves 30 of the card's 690.
    const auto left = cardX + 30;

    titleLabel.setBounds (left, cardY + 24, 440, 40);
    closeButton.setBounds (cardX + 564, cardY + 24, 96, 40);
    optionsHeader.setBounds (left, cardY + 84, 630, 24);
    hostBarLabel.setBounds (left, cardY + 112, 500, 28);
    hostBarButton.setBounds (cardX + 580, cardY + 112, 80, 28);
    sectionsLabel.setBounds (left, cardY + 148, 460, 28);
    // The paired buttons sit 4 pixels apart, since 496 + 80 = 576 and the second starts at 580.
    // The label before them ends at 30 + 460 = 490, so a longer text would need room taken from
    // the buttons. The three option rows are 36 apart and 28 high, which leaves gaps of 8.
    energySectionsButton.setBounds (cardX + 496, cardY + 148, 80, 28);
    phraseSectionsButton.setBounds (cardX + 580, cardY + 148, 80, 28);
    grooveLabel.setBounds (left, cardY + 184, 460, 28);
    feelGrooveButton.setBounds (cardX + 496, cardY + 184, 80, 28);
    songGrooveButton.setBounds (cardX + 580, cardY + 184, 80, 28);
    // ABOUT's two lines close up on the version line to make room for the groove row.
    aboutHeader.setBounds (left, cardY + 240, 630, 24);
    // Ends at 264 + 42 = 306, exactly where the version line starts, so a third line of text would
    // mean moving everything below.
    aboutText.setBounds (left, cardY + 264, 630, 42);
    versionLabel.setBounds (left, cardY + 306, 630, 24);
    linksHeader.setBounds (left, cardY + 344, 630, 24);
    siteLink.setBounds (left, cardY + 368, 630, 24);
    maintenanceHeader.setBounds (left, cardY + 406, 630, 24);
    resetButton.setBounds (left, cardY + 430, 190, 32);
}
