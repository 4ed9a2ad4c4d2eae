// The tempo bar: what the user sets reaches the play head and the settings, and a new bar
// starts from them; the controls are locked while a scan captures; the last scan's line tells a
// found tempo from the standard one AUTO falls back to.

#include "StandaloneTestSupport.h"
#include "editor/SnapshotSupport.h"
#include "editor/WindowManagerAtoms.h"

namespace
{
using namespace standalone_test;

/** A bar over a processor of its own, as the window holds it. */
struct BarUnderTest
{
    explicit BarUnderTest (juce::PropertySet& settings)
        : bar (processor, playHead, settings),
          tempoBox (*findComponent<juce::TextEditor> (bar, TempoBar::kTempoBoxId)),
          metreMenu (*findComponent<juce::ComboBox> (bar, TempoBar::kMetreMenuId))
    {
    }

    /** The play head's tempo, or 0 when it reports none. */
    double playHeadBpm() const { return playHead.getPosition()->getBpm().orFallback (0.0); }

    Metre playHeadMetre() const
    {
        const auto signature = playHead.getPosition()->getTimeSignature().orFallback (juce::AudioPlayHead::TimeSignature {});
        return { signature.numerator, signature.denominator };
    }

    Processor processor;
    StandalonePlayHead playHead;
    TempoBar bar;
    juce::TextEditor& tempoBox;
    juce::ComboBox& metreMenu;
};

struct Step
{
    const char* typed;
    const char* shown;
    double playHeadBpm; // 0: none, as for AUTO
};

// clang-format off
const Step kSteps[] {
    // typed      shown       play head
    { "96",       "96 BPM",   96.0 },
    { "fast",     "96 BPM",   96.0 },   // no tempo: the one in force stays
    { "133.5",    "133.5 BPM",133.5 },
    { "900",      "133.5 BPM",133.5 },  // too fast
    { "auto",     "AUTO",     0.0 },
    { "",         "AUTO",     0.0 },
    { "120 bpm",  "120 BPM",  120.0 },
};
// clang-format on

TEST (TempoBar, WhatIsSetReachesThePlayHeadAndTheSettingsAndANewBarStartsFromIt)
{
    ScopedTestFolders folders;
    juce::PropertySet settings;
    settings.setValue ("tempo", "110 BPM");
    settings.setValue ("metre", "3/4");

    {
        BarUnderTest first (settings);
        EXPECT_EQ (first.tempoBox.getText(), "110 BPM");
        EXPECT_EQ (first.metreMenu.getText(), "3/4");
        EXPECT_EQ (first.playHeadBpm(), 110.0);
        EXPECT_EQ (first.playHeadMetre(), (Metre { 3, 4 }));

        for (const auto& step : kSteps)
        {
            SCOPED_TRACE (std::string ("typed \"") + step.typed + "\"");
            typeInto (first.tempoBox, step.typed);
            EXPECT_EQ (first.tempoBox.getText(), step.shown);
            EXPECT_EQ (first.playHeadBpm(), step.playHeadBpm);
            EXPECT_EQ (settings.getValue ("tempo"), step.shown);
        }

        ASSERT_TRUE (choose (first.metreMenu, "6/8"));
        EXPECT_EQ (first.playHeadMetre(), (Metre { 6, 8 }));
        EXPECT_EQ (settings.getValue ("metre"), "6/8");
    }

    BarUnderTest second (settings);
    EXPECT_EQ (second.tempoBox.getText(), "120 BPM");
    EXPECT_EQ (second.metreMenu.getText(), "6/8");
    EXPECT_EQ (second.playHeadBpm(), 120.0);
    EXPECT_EQ (second.playHeadMetre(), (Metre { 6, 8 }));
}

TEST (TempoBar, TheControlsAreLockedWhileAScanCaptures)
{
    ScopedTestFolders folders;
    juce::PropertySet settings;
    BarUnderTest app (settings);
    typeInto (app.tempoBox, "100");

    const auto locked = [&app]
    { return ! app.tempoBox.isEnabled() && ! app.metreMenu.isEnabled(); };
    const auto unlocked = [&app]
    { return app.tempoBox.isEnabled() && app.metreMenu.isEnabled(); };

    ASSERT_TRUE (unlocked());
    app.processor.beginCapture ("edm", {});
    ASSERT_EQ (app.processor.getJobState(), JobState::Armed);
    EXPECT_TRUE (runMessageLoopUntil (locked));
    EXPECT_EQ (app.playHeadBpm(), 100.0);

    // SCAN again with nothing heard: the scan fails and the controls are free again.
    app.processor.requestCaptureStop();
    ASSERT_EQ (app.processor.getJobState(), JobState::Failed);
    EXPECT_TRUE (runMessageLoopUntil (unlocked));
}

using korvane::drums::TempoSource;

struct LastScanCase
{
    const char* name;
    bool automatic;
    TempoSource source;
    double bpm;
    Metre metre;
    const char* shown;
};

// clang-format off
const LastScanCase kLastScanCases[] {
    // name            automatic  source                   BPM     metre     shown
    { "Tracked",       true,      TempoSource::tracked,    123.98, { 4, 4 }, "AUTO \xc2\xb7 123.98 BPM \xc2\xb7 4/4" },
    { "NoSteadyBeat",  true,      TempoSource::standard,   128.0,  { 4, 4 }, "AUTO \xc2\xb7 NO STEADY BEAT \xc2\xb7 128 BPM \xc2\xb7 4/4" },
    { "NoBeatIn68",    true,      TempoSource::standard,   128.0,  { 6, 8 }, "AUTO \xc2\xb7 NO STEADY BEAT \xc2\xb7 128 BPM \xc2\xb7 6/8" },
    { "Typed",         false,     TempoSource::host,       96.0,   { 3, 4 }, "96 BPM \xc2\xb7 3/4" },
};
// clang-format on

void PrintTo (const LastScanCase& scan, std::ostream* out)
{
    *out << scan.name;
}

class LastScanLine : public ::testing::TestWithParam<LastScanCase>
{
};

// The bar in the window, as a finished generation leaves it: the line comes from the outcome.
TEST_P (LastScanLine, SaysHowTheTempoWasFound)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the standalone tests under xvfb-run";
    const auto& scan = GetParam();
    RunningStandalone app;
    ASSERT_NE (app.card, nullptr);
    typeInto (app.find<juce::TextEditor> (TempoBar::kTempoBoxId), scan.automatic ? "auto" : "96");
    ASSERT_TRUE (choose (app.find<juce::ComboBox> (TempoBar::kMetreMenuId), metreText (scan.metre)));

    // The bar notes what the tempo box said while the capture ran.
    app.processor().beginCapture ("edm", {});
    auto& lastScan = app.find<juce::Label> (TempoBar::kLastScanId);
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return ! app.find<juce::TextEditor> (TempoBar::kTempoBoxId).isEnabled(); }));

    korvane::drums::GenerationOutcome outcome;
    outcome.context.bpm = scan.bpm;
    outcome.context.numerator = scan.metre.numerator;
    outcome.context.denominator = scan.metre.denominator;
    outcome.tempoSource = scan.source;
    ProcessorTestAccess::setLastOutcome (app.processor(), outcome);
    ProcessorTestAccess::setRawJobState (app.processor(), (int32_t) JobState::Ready);

    const juce::String expected (juce::CharPointer_UTF8 (scan.shown));
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return lastScan.getText() == expected; }))
        << "shown: " << lastScan.getText();
    EXPECT_EQ (TempoBar::lastScanText (scan.automatic, scan.source, outcome.context), expected);

    // The whole line fits where the bar shows it.
    EXPECT_LE (lastScan.getFont().getStringWidthFloat (expected), (float) lastScan.getWidth());

    if (scan.source == TempoSource::standard && scan.metre == Metre { 4, 4 })
        EXPECT_TRUE (matchesReferenceSnapshot (renderStrip (*app.window), "standalone-strip-no-steady-beat"));
}

INSTANTIATE_TEST_SUITE_P (TempoBar, LastScanLine, ::testing::ValuesIn (kLastScanCases), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
