#include "editor/SettingsPanel.h"

#include "SnapshotSupport.h"
#include "ViewTestSupport.h"
#include "WindowManagerAtoms.h"
#include "editor/EditorLayout.h"
#include "editor/UiFonts.h"

#include <gtest/gtest.h>

namespace
{
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** Stands in for the editor: the window's look with Inter as its default typeface, the panel
    over the whole window, closed by hiding it and counting resets. */
struct EditorStandIn
{
    // The embedded typeface is set on the window and passed down to the panel, so the pictures do
    // not depend on the fonts installed on the machine. Closing only hides the panel, so its state
    // is still there when it is shown again.
    EditorStandIn()
    {
        lookAndFeel.setDefaultSansSerifTypeface (embeddedUiTypeface());
        window.setLookAndFeel (&lookAndFeel);
        window.setSize (EditorLayout::kWidth, EditorLayout::kHeight);
        panel.setSize (EditorLayout::kWidth, EditorLayout::kHeight);
        panel.onClose = [this]
        {
            ++closes;
            panel.setVisible (false);
        };
        panel.onResetSettings = [this]
        { ++resets; };
    }

    // JUCE requires that no component still uses a look-and-feel when that object is destroyed, so
    // the window lets go of it first.
    ~EditorStandIn() { window.setLookAndFeel (nullptr); }

    juce::LookAndFeel_V4 lookAndFeel;
    SettingsPanel panel;
    // Declared after the panel because it is built around it, and so destroyed before it.
    DarkBackdrop window { panel };
    int closes = 0;
    int resets = 0;
};

// Posts the click as the message queue would carry it and runs the loop long enough for the
// button's handler to finish.
void click (juce::Button& button)
{
    button.triggerClick();
    pumpMessages (50);
}

// Collects the text of the direct children that are labels, in child order, and passes over the
// buttons. The result therefore fixes the order and number of the labels as well as their wording.
std::vector<juce::String> labelTexts (SettingsPanel& panel)
{
    std::vector<juce::String> texts;

    for (auto* child : panel.getChildren())
        if (auto* label = dynamic_cast<juce::Label*> (child))
            texts.push_back (label->getText());

    return texts;
}
} // namespace

TEST (SettingsPanel, SaysWhatThePlugInDoesAndWhichVersionRuns)
{
    SettingsPanel panel;

    const std::vector<juce::String> expected {
        "GROOVESMITH SETTINGS",
        "CAPTURE, SECTIONS AND GROOVE",
        "START THE MIDI ON THE DAW'S BAR LINE BEFORE THE FIRST SOUND",
        "FIND SECTIONS FROM THE SONG'S ENERGY OR FROM ITS PHRASES",
        "DRUMS FROM THE FEEL'S OWN PATTERNS OR FROM WHAT THE SONG PLAYS",
        "ABOUT",
        "GROOVESMITH ANALYZES YOUR SONG AND GENERATES EDITABLE GM DRUM MIDI\nTHAT FOLLOWS ITS STRUCTURE, ENERGY AND TRANSITIONS.",
        "VERSION 2.0.0 | VST3",
        "LINKS",
        "MAINTENANCE",
    };
    EXPECT_EQ (labelTexts (panel), expected);

    EXPECT_EQ (panel.getSiteLink().getButtonText(), "KORVANE.COM");
    EXPECT_EQ (panel.getSiteLink().getURL().toString (false), "https://korvane.com");
    EXPECT_EQ (panel.getCloseButton().getButtonText(), "CLOSE");
    EXPECT_EQ (panel.getResetButton().getButtonText(), "RESET SETTINGS");
    EXPECT_EQ (panel.getHostBarButton().getButtonText(), "ON");
    EXPECT_EQ (panel.getEnergySectionsButton().getButtonText(), "ENERGY");
    EXPECT_EQ (panel.getPhraseSectionsButton().getButtonText(), "PHRASE");
    EXPECT_EQ (panel.getFeelGrooveButton().getButtonText(), "FEEL");
    EXPECT_EQ (panel.getSongGrooveButton().getButtonText(), "SONG");
}

// Each click on a choice shows it and reports it; showing the stored settings reports nothing.
TEST (SettingsPanel, TheChoicesShowAndReportWhatWasPicked)
{
    SettingsPanel panel;
    std::vector<juce::String> reported;
    panel.onStartOnHostBarChanged = [&] (bool on)
    { reported.push_back (on ? "bar on" : "bar off"); };
    panel.onPhraseSectionsChanged = [&] (bool phrase)
    { reported.push_back (phrase ? "phrase" : "energy"); };
    panel.onSongGrooveChanged = [&] (bool song)
    { reported.push_back (song ? "song" : "feel"); };

    // Sums up the panel in one string: the bar switch's state and its caption, then each choice
    // that is on. "ON/ON energy feel" is the starting state; if both buttons of a pair were on,
    // both names would appear.
    const auto shown = [&]
    {
        return juce::String (panel.getHostBarButton().getToggleState() ? "ON" : "OFF") + "/" + panel.getHostBarButton().getButtonText()
               + (panel.getEnergySectionsButton().getToggleState() ? " energy" : "")
               + (panel.getPhraseSectionsButton().getToggleState() ? " phrase" : "")
               + (panel.getFeelGrooveButton().getToggleState() ? " feel" : "")
               + (panel.getSongGrooveButton().getToggleState() ? " song" : "");
    };

    EXPECT_EQ (shown(), "ON/ON energy feel");
    panel.getHostBarButton().triggerClick();
    panel.getPhraseSectionsButton().triggerClick();
    panel.getSongGrooveButton().triggerClick();
    // One run of the loop delivers all three posted clicks in the order they were made, which is
    // also the order of the reports.
    pumpMessages (50);
    EXPECT_EQ (shown(), "OFF/OFF phrase song");
    // Phrase is already chosen here, and so is song two lines down. Clicking them again is still
    // reported, which is why both names occur twice in the list below.
    panel.getPhraseSectionsButton().triggerClick();
    panel.getEnergySectionsButton().triggerClick();
    panel.getSongGrooveButton().triggerClick();
    panel.getFeelGrooveButton().triggerClick();
    panel.getHostBarButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (shown(), "ON/ON energy feel");
    EXPECT_EQ (reported, (std::vector<juce::String> { "bar off", "phrase", "song", "phrase", "energy", "song", "feel", "bar on" }));

    // Each setting is shown on its own row: none takes another's value.
    panel.showSettings (false, true, false);
    EXPECT_EQ (shown(), "OFF/OFF phrase feel");
    panel.showSettings (true, false, true);
    EXPECT_EQ (shown(), "ON/ON energy song");
    // Still the eight reports of the clicks above, so showing stored settings has called none of
    // the callbacks.
    EXPECT_EQ (reported.size(), 8u);
}

// Every control sits on the card, inside the window, clear of every other control, and every
// line of a label fits its width (the labels never squeeze their text, so a long one is cut).
TEST (SettingsPanel, CardHoldsEveryControlWithoutOverlap)
{
    SettingsPanel panel;
    panel.setSize (EditorLayout::kWidth, EditorLayout::kHeight);

    // Centred in a 900 by 500 window: (900 - 690) / 2 is 105 and (500 - 510) / 2 is -5. The card
    // is taller than the window, so lying on the card does not prove that a control is visible,
    // and the window is checked separately.
    const auto card = juce::Rectangle<int> (105, -5, 690, 510);
    const auto window = panel.getLocalBounds();
    const auto& children = panel.getChildren();

    for (auto* child : children)
    {
        EXPECT_TRUE (card.contains (child->getBounds())) << child->getBounds().toString();
        EXPECT_TRUE (window.contains (child->getBounds())) << child->getBounds().toString();

        // Rectangles that merely share an edge do not intersect, so controls may touch but not
        // cover each other.
        for (auto* other : children)
            if (other != child)
                EXPECT_FALSE (child->getBounds().intersects (other->getBounds())) << child->getBounds().toString() << " and " << other->getBounds().toString();

        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            // A label may hold several lines. Their heights are added up against the label's
            // height, while each line is measured against the width on its own.
            const auto lines = juce::StringArray::fromLines (label->getText());
            EXPECT_LE ((float) lines.size() * label->getFont().getHeight(), (float) label->getHeight()) << label->getText();

            for (const auto& line : lines)
                EXPECT_LE (label->getFont().getStringWidthFloat (line), (float) label->getWidth()) << line;
        }
    }
}

TEST (SettingsPanel, ResetNeedsASecondClickEvenAfterClosingAndReopening)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the editor tests under xvfb-run";
    EditorStandIn editor;
    editor.window.addToDesktop (0);
    editor.window.setVisible (true);
    pumpMessages (50);

    auto& reset = editor.panel.getResetButton();

    // One action and what must hold after it. The two counters are running totals, so the steps
    // work only in the order listed.
    struct Step
    {
        const char* action;
        std::function<void()> run;
        const char* resetText;
        int resets, closes;
        bool panelVisible;
    };

    // The first click arms the reset, and hiding and showing the panel keeps it armed, so the next
    // click is the one that resets. After that the button starts over and needs two more clicks to
    // reach a total of 2.
    const Step steps[] {
        { "first click", [&]
          { click (reset); },
          "CONFIRM RESET",
          0,
          0,
          true },
        { "close", [&]
          { click (editor.panel.getCloseButton()); },
          "CONFIRM RESET",
          0,
          1,
          false },
        { "reopen", [&]
          { editor.panel.setVisible (true); },
          "CONFIRM RESET",
          0,
          1,
          true },
        { "confirming click", [&]
          { click (reset); },
          "RESET SETTINGS",
          1,
          1,
          true },
        { "a new first click", [&]
          { click (reset); },
          "CONFIRM RESET",
          1,
          1,
          true },
        { "its confirmation", [&]
          { click (reset); },
          "RESET SETTINGS",
          2,
          1,
          true },
    };

    for (const auto& step : steps)
    {
        step.run();
        SCOPED_TRACE (step.action);
        EXPECT_EQ (reset.getButtonText(), step.resetText);
        EXPECT_EQ (editor.resets, step.resets);
        EXPECT_EQ (editor.closes, step.closes);
        EXPECT_EQ (editor.panel.isVisible(), step.panelVisible);
    }

    editor.window.removeFromDesktop();
}

TEST (SettingsPanel, LooksAsDesignedOverTheWindow)
{
    EditorStandIn editor;
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (editor.window), "settings-panel"));

    // Armed: the reset button asks for confirmation.
    editor.panel.getResetButton().onClick();
    // The handler was called directly, so it took effect at once without the message loop, and the
    // button is not drawn as pressed in the picture.
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (editor.window), "settings-panel-reset-armed"));
}
