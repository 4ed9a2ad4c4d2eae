/*
 * Checks the four-line status panel at three depths: the texts chosen by linesFor(), the
 * rectangles from lineAreas(), and the painted picture. The first two are static and need no view.
 * The drawing tests fill in the fields of a ViewFixture's view and render it, with time coming
 * from a clock that stands still until a test moves it. Rendering new lines sets the start of
 * their scrolling, so a test has to render once before it advances the clock.
 */
#include "editor/FlowStateView.h"

#include "SnapshotSupport.h"
#include "ViewTestSupport.h"
#include "editor/EditorLayout.h"

#include <gtest/gtest.h>

namespace
{
using JobState = FlowStateView::JobState;

// Already in upper case, so linesFor() shows it unchanged, whereas "128.0 bpm - 4/4" comes out
// with a capital BPM.
const juce::String kNoTempo ("-- BPM - --/--");
const juce::String kTooShort ("Capture was too short. Play a little longer, then scan again.");

struct ViewFixture
{
    ViewFixture()
    {
        // The view has no parent to lay it out, and without a size it would have nothing to draw.
        // The editor's own measures keep line widths, and so the need to scroll, as they are in
        // the plugin.
        view.setSize (EditorLayout::kFlowStateView.w, EditorLayout::kFlowStateView.h);
        view.clock = clock.source();
    }

    // Declared before the view so that it is destroyed after it: the view keeps a time source
    // obtained from this clock.
    FixedClock clock;
    FlowStateView view;
};
} // namespace

TEST (FlowStateView, EachStageTellsWhereTheWorkflowStands)
{
    struct Case
    {
        JobState state;
        juce::String tempo, status;
        double captured;
        FlowStateView::Lines lines;
    };

    // Analyzing, Queued and Generating must read exactly alike. Times are rounded to whole
    // seconds, so 299.6 shows as 5:00 and 61.4 as 1:01. The status text appears only in the Failed
    // rows, in upper case, with TRY AGAIN in its place when it is empty; the Ready row has a
    // status that must not show.
    const Case cases[] {
        { JobState::Idle, "128.0 bpm - 4/4", "", 0.0, { "READY TO SCAN", "PRESS SCAN AUDIO", "PLAY SONG IN YOUR DAW", "AUTO-STOPS ON SILENCE" } },
        { JobState::Armed, "128.0 bpm - 4/4", "", 0.0, { "SCAN ARMED", "WAITING FOR AUDIO", "PLAY DAW TO CAPTURE", "128.0 BPM - 4/4" } },
        { JobState::Armed, kNoTempo, "", 0.0, { "SCAN ARMED", "WAITING FOR AUDIO", "PLAY DAW TO CAPTURE", "-- BPM - --/--" } },
        { JobState::Listening, "128.0 bpm - 4/4", "", 42.0, { "REC 0:42/5:00", "CAPTURING AUDIO", "STOP CAPTURE WHEN DONE", "AUTO-STOPS ON SILENCE" } },
        { JobState::Listening, kNoTempo, "", 299.6, { "REC 5:00/5:00", "CAPTURING AUDIO", "STOP CAPTURE WHEN DONE", "AUTO-STOPS ON SILENCE" } },
        { JobState::Analyzing, "96.0 bpm - 3/4", "", 61.4, { "ANALYZING / GENERATING", "1:01 CAPTURED", "BUILDING MIDI", "96.0 BPM - 3/4" } },
        { JobState::Queued, "96.0 bpm - 3/4", "", 61.4, { "ANALYZING / GENERATING", "1:01 CAPTURED", "BUILDING MIDI", "96.0 BPM - 3/4" } },
        { JobState::Generating, "96.0 bpm - 3/4", "", 61.4, { "ANALYZING / GENERATING", "1:01 CAPTURED", "BUILDING MIDI", "96.0 BPM - 3/4" } },
        { JobState::Ready, "96.0 bpm - 3/4", "MIDI ready.", 7.0, { "MIDI READY", "0:07 CAPTURED", "DRAG OR SAVE MIDI", "TWEAK, REGENERATE" } },
        { JobState::Failed, kNoTempo, kTooShort, 0.4, { "ERROR", "CAPTURE WAS TOO SHORT. PLAY A LITTLE LONGER, THEN SCAN AGAIN.", "CHECK AUDIO", "0:00 CAPTURED" } },
        { JobState::Failed, kNoTempo, "", 12.0, { "ERROR", "TRY AGAIN", "CHECK AUDIO", "0:12 CAPTURED" } },
    };

    for (const auto& c : cases)
    {
        // 300.0 is the capture limit in seconds, the 5:00 after the slash in the REC line.
        const auto lines = FlowStateView::linesFor (c.state, c.tempo, c.status, c.captured, 300.0);
        SCOPED_TRACE (testing::Message() << "state " << (int) c.state << ", " << c.captured << " s");

        for (size_t i = 0; i < lines.size(); ++i)
            EXPECT_EQ (lines[i], c.lines[i]) << "line " << i + 1;
    }
}

TEST (FlowStateView, LinesSitTwoAboveAndTwoBelowTheDivider)
{
    using Areas = std::array<juce::Rectangle<int>, 4>;

    struct Case
    {
        juce::Rectangle<int> bounds;
        Areas areas;
    };

    // Lines are inset by 15 pixels on each side, so a width of 216 leaves 186, and a width of 20
    // leaves 0 rather than a negative number. The lower pair starts 15 pixels below half the
    // height: 166 / 2 + 15 = 98, and 80 / 2 + 15 = 55. Bounds that start at (10, 5) move every
    // line by the same amount.
    const Case cases[] {
        // The editor's board: every line 20 pixels high.
        { { 0, 0, 216, 166 }, { { { 15, 14, 186, 20 }, { 15, 34, 186, 20 }, { 15, 98, 186, 20 }, { 15, 118, 186, 20 } } } },
        { { 10, 5, 216, 166 }, { { { 25, 19, 186, 20 }, { 25, 39, 186, 20 }, { 25, 103, 186, 20 }, { 25, 123, 186, 20 } } } },
        // Too short for four full lines: the upper pair shares what is above the divider.
        { { 0, 0, 100, 80 }, { { { 15, 14, 70, 20 }, { 15, 34, 70, 4 }, { 15, 55, 70, 20 }, { 15, 75, 70, 20 } } } },
        { { 0, 0, 20, 30 }, { { { 15, 14, 0, 0 }, { 15, 14, 0, 0 }, { 15, 30, 0, 2 }, { 15, 32, 0, 0 } } } },
    };

    for (const auto& c : cases)
    {
        const auto areas = FlowStateView::lineAreas (c.bounds);

        for (size_t i = 0; i < areas.size(); ++i)
            EXPECT_EQ (areas[i], c.areas[i]) << c.bounds.toString() << ", line " << i + 1 << ": " << areas[i].toString();
    }
}

// The failed stop's long message is wider than its line and scrolls; the other lines stay.
TEST (FlowStateView, LongStatusTextScrollsAcrossRefreshes)
{
    ViewFixture f;
    f.view.jobState = JobState::Failed;
    f.view.statusText = kTooShort;
    f.view.capturedSeconds = 0.4;

    const auto first = renderComponent (f.view);
    const auto start = f.view.marqueeStartMillis;
    EXPECT_EQ (start, f.clock.now);

    // A refresh with the same lines keeps the scrolling going.
    f.clock.now += 4000;
    // 4000 ms is past the 2.5 s for which marqueeOffset() holds a line still, so the text has
    // moved by now although its start time is unchanged.
    const auto later = renderComponent (f.view);
    EXPECT_EQ (f.view.marqueeStartMillis, start);
    EXPECT_FALSE (samePixels (first, later));

    // Index 1 is the second line from the top, where a failure's status text goes.
    const auto lineTwo = FlowStateView::lineAreas (f.view.getLocalBounds())[1];
    const auto differsOnlyOnLineTwo = [&]
    {
        for (int y = 0; y < first.getHeight(); ++y)
            for (int x = 0; x < first.getWidth(); ++x)
                if (first.getPixelAt (x, y) != later.getPixelAt (x, y) && ! lineTwo.contains (x, y))
                    return false;

        return true;
    };
    EXPECT_TRUE (differsOnlyOnLineTwo());

    // New text starts again from the beginning.
    f.view.capturedSeconds = 1.6;
    // The long message is the same; only the last line changes, from 0:00 to 0:02 CAPTURED, and
    // that is enough to restart the scroll. The clock still stands 4000 ms after `start`, so a
    // kept start time would fail the check.
    renderComponent (f.view);
    EXPECT_EQ (f.view.marqueeStartMillis, f.clock.now);
}

TEST (FlowStateView, LooksAsDesignedInEachStage)
{
    struct Case
    {
        const char* name;
        JobState state;
        juce::String tempo, status;
        double captured;
        int64_t elapsedMs; // since the lines appeared
        // Empty by default, so rows without a failed save can leave it out.
        juce::String saveProblem = {};
    };

    const juce::String blocked ("/home/producer/Documents IS A FILE, NOT A FOLDER");

    const Case cases[] {
        { "flow-ready", JobState::Idle, kNoTempo, "", 0.0, 0 },
        { "flow-armed", JobState::Armed, kNoTempo, "", 0.0, 0 },
        { "flow-capturing", JobState::Listening, "124.0 BPM - 4/4", "", 42.0, 0 },
        { "flow-working", JobState::Generating, "124.0 BPM - 4/4", "", 96.3, 0 },
        { "flow-done", JobState::Ready, "124.0 BPM - 4/4", "", 96.3, 0 },
        { "flow-error", JobState::Failed, kNoTempo, "", 3.0, 0 },
        { "flow-error-long", JobState::Failed, kNoTempo, kTooShort, 0.4, 0 },
        { "flow-error-long-scrolled", JobState::Failed, kNoTempo, kTooShort, 0.4, 7000 },
        // A failed save covers the ready lines; its long reason scrolls like a long status.
        { "flow-save-failed", JobState::Ready, "124.0 BPM - 4/4", "", 96.3, 0, blocked },
        { "flow-save-failed-scrolled", JobState::Ready, "124.0 BPM - 4/4", "", 96.3, 7000, blocked },
    };

    for (const auto& c : cases)
    {
        // A new view for each row, so no scroll start or text carries over from the row before.
        ViewFixture f;
        f.view.jobState = c.state;
        f.view.tempoText = c.tempo;
        f.view.statusText = c.status;
        f.view.capturedSeconds = c.captured;
        f.view.saveProblem = c.saveProblem;
        // This picture is thrown away. It fixes the scroll start at the current time, so that the
        // next rendering shows the lines elapsedMs into their scroll; without it, the later time
        // would itself become the start and the text would never appear moved.
        renderComponent (f.view);
        f.clock.now += c.elapsedMs;
        // The name selects the reference picture, so each row needs a name of its own.
        EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (f.view), c.name));
    }
}
