/*
 * Turns the state of the job, or a failed save, into four short lines and paints them in two
 * halves split by a divider. paint reads the fields the editor has filled in, picks the lines,
 * compares them with those shown last and draws each in its own area. The choice of text and the
 * layout are static and depend only on their arguments; shownLines and marqueeStartMillis are the
 * only members paint changes.
 */
#include "FlowStateView.h"

#include "Palette.h"
#include "TextHelpers.h"

FlowStateView::Lines FlowStateView::linesFor (JobState state,
                                              const juce::String& tempoText,
                                              const juce::String& statusText,
                                              double capturedSeconds,
                                              double maxCaptureSeconds)
{
    const auto captured = timeText (capturedSeconds) + " CAPTURED";
    const auto tempo = tempoText.toUpperCase();

    // There is no default case: Failed leaves the switch for the error lines below, and so would a
    // state that is not listed.
    switch (state)
    {
        case JobState::Idle:
            return { "READY TO SCAN", "PRESS SCAN AUDIO", "PLAY SONG IN YOUR DAW", "AUTO-STOPS ON SILENCE" };
        case JobState::Armed:
            return { "SCAN ARMED", "WAITING FOR AUDIO", "PLAY DAW TO CAPTURE", tempo };
        case JobState::Listening:
            // Whenever this time text changes, the lines differ from shownLines, so paint restarts
            // the scrolling of all four.
            return { "REC " + timeText (capturedSeconds) + "/" + timeText (maxCaptureSeconds),
                     "CAPTURING AUDIO",
                     "STOP CAPTURE WHEN DONE",
                     "AUTO-STOPS ON SILENCE" };
        case JobState::Analyzing:
        case JobState::Queued:
        case JobState::Generating:
            return { "ANALYZING / GENERATING", captured, "BUILDING MIDI", tempo };
        case JobState::Ready:
            return { "MIDI READY", captured, "DRAG OR SAVE MIDI", "TWEAK, REGENERATE" };
        case JobState::Failed:
            break;
    }

    return { "ERROR", statusText.isEmpty() ? juce::String ("TRY AGAIN") : statusText.toUpperCase(), "CHECK AUDIO", captured };
}

FlowStateView::Lines FlowStateView::saveFailedLines (const juce::String& problem)
{
    // The problem is shown as it comes, not upper-cased, because it may hold a path whose letter
    // case matters.
    return { "COULD NOT SAVE MIDI", problem, "CHOOSE ANOTHER FOLDER", "OR DRAG MIDI" };
}

// For the 216 x 166 board the lines are 186 wide and 20 high, at y 14, 34, 98 and 118, with the
// divider at 83. In a shorter board the first line of each half takes its height first and the
// second gets what is left, down to zero; the limits at 0 keep sizes from going negative.
std::array<juce::Rectangle<int>, 4> FlowStateView::lineAreas (juce::Rectangle<int> bounds)
{
    const auto x = bounds.getX() + 15;
    const auto width = juce::jmax (0, bounds.getWidth() - 30);
    const auto half = bounds.getHeight() / 2;
    const auto upperHeight = juce::jmax (0, half - 16);
    const auto lowerHeight = juce::jmax (0, bounds.getHeight() - 28);
    const auto first = juce::jmin (20, upperHeight);
    const auto third = juce::jmin (20, lowerHeight);
    const auto top = bounds.getY() + 14;
    const auto middle = bounds.getY() + half + 15;

    return { { { x, top, width, first },
               { x, top + first, width, juce::jmin (20, upperHeight - first) },
               { x, middle, width, third },
               { x, middle + third, width, juce::jmin (20, lowerHeight - third) } } };
}

void FlowStateView::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();

    g.reduceClipRegion (bounds);
    g.setColour (juce::Colour (0xff111111));
    g.fillRect (bounds);
    g.setColour (juce::Colours::white.withAlpha (0.30f));
    g.fillRect (bounds.getX(), bounds.getY() + bounds.getHeight() / 2, bounds.getWidth(), 1);

    g.setFont (juce::Font ("Consolas", "Bold", 13.2f));
    g.setColour (kText);

    // A long status text keeps scrolling across refreshes; only new text starts it over.
    const auto lines = saveProblem.isNotEmpty() ? saveFailedLines (saveProblem)
                                                : linesFor (jobState, tempoText, statusText, capturedSeconds, maxCaptureSeconds);
    // Read once per paint, so the four lines scroll in step and new text starts with no time
    // elapsed.
    const auto now = clock();

    if (lines != shownLines)
    {
        shownLines = lines;
        marqueeStartMillis = now;
    }

    const auto areas = lineAreas (bounds);

    for (size_t i = 0; i < lines.size(); ++i)
        drawMarqueeText (g, lines[i], areas[i], juce::Justification::centredLeft, marqueeStartMillis, now);
}
