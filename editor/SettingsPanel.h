#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The settings overlay: a veil over the whole window with a card that says what the plug-in
    does and which version runs, links to the vendor's site and offers a two-step reset.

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

    juce::TextButton& getResetButton() noexcept { return resetButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }
    juce::HyperlinkButton& getSiteLink() noexcept { return siteLink; }

    static constexpr const char* kSiteAddress = "https://korvane.com";

private:
    void resetClicked();

    juce::Label titleLabel;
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
