#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The settings overlay: a veil over the whole window with a card that holds the capture,
    section and groove choices, says what the plug-in does and which version runs, links to the vendor's
    site and offers a two-step reset.

    The editor gives it its full bounds, so while it is shown nothing behind it can be used. */
class SettingsPanel : public juce::Component
{
public:
    SettingsPanel();

    void paint (juce::Graphics& g) override;
    void resized() override;

    /** Called by "CLOSE"; the editor hides the panel. */
    std::function<void()> onClose;

    /** Called by the confirming second click on the reset button. */
    std::function<void()> onResetSettings;

    /** Called when the producer turns starting the MIDI on the host's bar line on or off. */
    std::function<void (bool)> onStartOnHostBarChanged;

    /** Called when the producer picks how the song is cut into sections: true for phrases. */
    std::function<void (bool)> onPhraseSectionsChanged;

    /** Called when the producer picks where the kick, snare and hats come from: true for what
        the song plays, false for the feel's own patterns. */
    std::function<void (bool)> onSongGrooveChanged;

    /** Shows the settings as they stand, without calling back. */
    void showSettings (bool startOnHostBar, bool phraseSections, bool songGroove);

    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::HyperlinkButton& getSiteLink() noexcept { return siteLink; }
    juce::TextButton& getHostBarButton() noexcept { return hostBarButton; }
    juce::TextButton& getEnergySectionsButton() noexcept { return energySectionsButton; }
    juce::TextButton& getPhraseSectionsButton() noexcept { return phraseSectionsButton; }
    juce::TextButton& getFeelGrooveButton() noexcept { return feelGrooveButton; }
    juce::TextButton& getSongGrooveButton() noexcept { return songGrooveButton; }

    static constexpr const char* kSiteAddress = "https://korvane.com";

private:
    void resetClicked();
    void showHostBar (bool on);
    void showPhraseSections (bool phrase);
    void showSongGroove (bool song);

    juce::Label titleLabel;
    juce::Label optionsHeader;
    juce::Label hostBarLabel;
    juce::TextButton hostBarButton;
    juce::Label sectionsLabel;
    juce::TextButton energySectionsButton;
    juce::TextButton phraseSectionsButton;
    juce::Label grooveLabel;
    juce::TextButton feelGrooveButton;
    juce::TextButton songGrooveButton;
    juce::Label aboutHeader;
    juce::Label aboutText;
    juce::Label versionLabel;
    juce::Label linksHeader;
    juce::HyperlinkButton siteLink;
    juce::Label maintenanceHeader;
    juce::TextButton resetButton;
    juce::TextButton closeButton;
    bool resetArmed = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsPanel)
};
