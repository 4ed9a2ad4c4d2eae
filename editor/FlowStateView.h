#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <cstdint>
#include <functional>

/** The four-line status board: where the capture-and-generate workflow stands and what to do
    next. The editor writes the fields on every refresh and repaints. */
class FlowStateView : public juce::Component
{
public:
    using JobState = KorvaneBeatloomAudioProcessor::JobState;
    using Lines = std::array<juce::String, 4>;

    void paint (juce::Graphics& g) override;

    /** The four lines shown for a job state. */
    static Lines linesFor (JobState state,
                           const juce::String& tempoText,
                           const juce::String& statusText,
                           double capturedSeconds,
                           double maxCaptureSeconds);

    /** The four lines shown when saving the MIDI failed, `problem` saying where and why. */
    static Lines saveFailedLines (const juce::String& problem);

    /** Where the four lines go: two above the middle divider, two below. */
    static std::array<juce::Rectangle<int>, 4> lineAreas (juce::Rectangle<int> bounds);

    JobState jobState = JobState::Idle;
    juce::String tempoText { "-- BPM - --/--" };
    juce::String statusText;
    /** Why the last save failed; while set, the board says so instead of the job's lines. */
    juce::String saveProblem;
    double capturedSeconds = 0.0;
    double maxCaptureSeconds = KorvaneBeatloomAudioProcessor::kMaxCaptureSeconds;
    Lines shownLines;
    int64_t marqueeStartMillis = 0;

    /** Milliseconds now, for the scrolling lines (a test fixes it to draw reproducibly). */
    std::function<int64_t()> clock = []
    { return juce::Time::currentTimeMillis(); };
};
