// A whole scan in the standalone application: the user sets the tempo bar, presses SCAN and
// plays a drum groove into the sound card; the generation runs at the tempo the bar gave, or
// at the groove's own with AUTO, while nothing of the input reaches the speakers.

#include "StandaloneTestSupport.h"
#include "analysis/beats/GrooveMaterial.h"
#include "editor/WindowManagerAtoms.h"

namespace
{
using namespace standalone_test;

constexpr double kGrooveBpm = 120.0;
constexpr double kGrooveSeconds = 20.0;

struct ScanCase
{
    const char* name;
    const char* typedTempo;
    const char* metre;
    bool automatic;
    /** The tempo the generation must use: the typed one exactly, or the groove's within 1%. */
    double expectedBpm;
    /** What the bar shows after the scan; {bpm} is the tempo the generation found. */
    const char* lastScan;
};

// clang-format off
const ScanCase kScanCases[] {
    // name         typed     metre  automatic  expected BPM  last scan
    { "TypedTempo", "96",     "3/4", false,     96.0,         "96 BPM \xc2\xb7 3/4" },
    { "Auto",       "auto",   "4/4", true,      kGrooveBpm,   "AUTO \xc2\xb7 {bpm} BPM \xc2\xb7 4/4" },
};
// clang-format on

void PrintTo (const ScanCase& scan, std::ostream* out)
{
    *out << scan.name;
}

class StandaloneScan : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P (StandaloneScan, GeneratesAtTheBarsTempoWhileTheOutputStaysSilent)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the standalone tests under xvfb-run";
    const auto& scan = GetParam();
    RunningStandalone app;
    ASSERT_NE (app.card, nullptr);
    auto& processor = app.processor();

    typeInto (app.find<juce::TextEditor> (TempoBar::kTempoBoxId), scan.typedTempo);
    ASSERT_TRUE (choose (app.find<juce::ComboBox> (TempoBar::kMetreMenuId), scan.metre));

    // The plug-in hears what a playing host would tell it.
    const auto host = processor.getHostTransportState();
    EXPECT_TRUE (host.hostAvailable && host.isPlaying);
    EXPECT_EQ (host.hasTempo, ! scan.automatic);
    EXPECT_EQ (host.bpm, scan.automatic ? 0.0 : scan.expectedBpm);
    const auto metre = parseMetre (scan.metre).value();
    EXPECT_TRUE (host.hasTimeSignature && host.numerator == metre.numerator && host.denominator == metre.denominator);

    // SCAN AUDIO, as the editor's button does it; the bar locks its controls for the scan.
    processor.beginCapture ("edm", {});
    ASSERT_EQ (processor.getJobState(), JobState::Armed);
    auto& tempoBox = app.find<juce::TextEditor> (TempoBar::kTempoBoxId);
    EXPECT_TRUE (runMessageLoopUntil ([&]
                                      { return ! tempoBox.isEnabled(); }));

    const auto groove = groove_material::song (TestSoundCard::kSampleRate, kGrooveBpm, groove_material::Drums::backbeat, 0.0, 0, kGrooveSeconds);
    juce::AudioBuffer<float> input (2, TestSoundCard::kBlockSize), output (2, TestSoundCard::kBlockSize);
    float loudestOutput = 0.0f;

    for (int start = 0; start + TestSoundCard::kBlockSize <= groove.getNumSamples(); start += TestSoundCard::kBlockSize)
    {
        for (int c = 0; c < 2; ++c)
            input.copyFrom (c, 0, groove, 0, start, TestSoundCard::kBlockSize);

        app.card->play (input, output);

        for (int c = 0; c < 2; ++c)
            loudestOutput = juce::jmax (loudestOutput, output.getMagnitude (c, 0, TestSoundCard::kBlockSize));
    }

    EXPECT_EQ (loudestOutput, 0.0f);
    ASSERT_EQ (processor.getJobState(), JobState::Listening);
    EXPECT_NEAR (processor.getStatusSnapshot().capturedSeconds, kGrooveSeconds, 0.05);

    // SCAN again ends the capture; the message loop runs the job and the bar's clock.
    processor.requestCaptureStop();
    auto& lastScanLabel = app.find<juce::Label> (TempoBar::kLastScanId);
    const auto shownBefore = lastScanLabel.getText();
    ASSERT_TRUE (runMessageLoopUntil ([&]
                                      { return processor.getJobState() == JobState::Ready && lastScanLabel.getText() != shownBefore; },
                                      180000))
        << "state " << (int) processor.getJobState() << ": " << processor.getStatusSnapshot().statusText;

    const auto used = processor.getLastGenerationOutcome().context;

    if (scan.automatic)
        EXPECT_NEAR (used.bpm, scan.expectedBpm, scan.expectedBpm * 0.01);
    else
        EXPECT_EQ (used.bpm, scan.expectedBpm);

    EXPECT_EQ (used.numerator, metre.numerator);
    EXPECT_EQ (used.denominator, metre.denominator);

    EXPECT_EQ (lastScanLabel.getText(), juce::String (juce::CharPointer_UTF8 (scan.lastScan)).replace ("{bpm}", juce::String (used.bpm, 2)));
}

INSTANTIATE_TEST_SUITE_P (TempoBox, StandaloneScan, ::testing::ValuesIn (kScanCases), [] (const auto& info)
                          { return std::string (info.param.name); });
} // namespace
