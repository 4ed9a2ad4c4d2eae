// The window without an audio input: the strip says so (a scan would wait for sound that never
// comes) until a device with an open input plays, and says so again when the input is closed.

#include "StandaloneTestSupport.h"
#include "editor/SnapshotSupport.h"
#include "editor/WindowManagerAtoms.h"

namespace
{
using namespace standalone_test;

struct InputStep
{
    const char* name;
    /** What the user's setup does to the window's device manager. */
    std::function<void (juce::AudioDeviceManager&)> act;
    bool noticeShown;
    const char* snapshot; // null: none taken
};

TEST (StandaloneWindow, SaysWhenThereIsNoAudioInput)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the standalone tests under xvfb-run";
    ScopedTestFolders folders;
    hideSystemSoundCards (folders);
    juce::PropertySet settings;
    StandaloneWindow window ("Groovesmith", settings);
    auto& devices = window.getPluginHolder().deviceManager;
    auto* notice = findComponent<juce::Label> (window, TempoBar::kNoInputId);
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->getText(), juce::String (juce::CharPointer_UTF8 ("NO AUDIO INPUT \xe2\x80\x94 choose one in OPTIONS")));

    const auto closeInputs = [] (juce::AudioDeviceManager& manager)
    {
        auto setup = manager.getAudioDeviceSetup();
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
        ASSERT_TRUE (manager.setAudioDeviceSetup (setup, true).isEmpty());
    };

    // clang-format off
    const InputStep steps[] {
        // name                  act                                                   shown  snapshot
        { "no device",           [] (juce::AudioDeviceManager&) {},                   true,  "standalone-strip-no-input" },
        { "test sound card",     [] (auto& manager) { ASSERT_NE (openTestSoundCard (manager), nullptr); },
                                                                                       false, "standalone-strip-input" },
        { "inputs closed",       closeInputs,                                          true,  nullptr },
    };
    // clang-format on

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        step.act (devices);
        EXPECT_TRUE (runMessageLoopUntil ([&]
                                          { return notice->isVisible() == step.noticeShown; }));

        if (step.noticeShown)
        {
            // The notice is whole, in place of the last scan's line.
            EXPECT_LE (notice->getFont().getStringWidthFloat (notice->getText()), (float) notice->getWidth());
        }

        EXPECT_NE (findComponent<juce::Label> (window, TempoBar::kLastScanId)->isVisible(), step.noticeShown);

        if (step.snapshot != nullptr)
            EXPECT_TRUE (matchesReferenceSnapshot (renderStrip (window), step.snapshot));
    }
}
} // namespace
