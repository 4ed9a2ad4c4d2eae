#pragma once

#include "processor/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

/** The large panel on the left: the captured audio as frequency over time, a progress overlay
    while a scan or an analysis runs, and the arrangement summary once MIDI is ready.

    It holds no logic of its own: the editor writes the fields on every refresh and repaints. */
class SpectrogramView : public juce::Component
{
public:
    using JobState = KorvaneBeatloomAudioProcessor::JobState;

    /** One line of the arrangement panel: a muted label, an upper-cased value, its row height. */
    struct PanelRow
    {
        juce::String label;
        juce::String value;
        int height = 0;
    };

    void paint (juce::Graphics& g) override;

    /** The rows of the arrangement panel under its header, from the fields; rows whose value
        is empty are left out. */
    std::vector<PanelRow> panelRows() const;

    /** "medium/high", "medium" or "low": the panel never claims a plain "high". */
    static juce::String userFacingConfidence (const juce::String& confidenceLevel);

    /** The colour of one spectrogram cell; transparent for magnitudes the view does not draw. */
    static juce::Colour cellColour (float magnitude);

    /** Where column `column`, bin `bin` goes in `area`: columns left to right, low bins at the bottom. */
    static juce::Rectangle<float> cellBounds (juce::Rectangle<float> area, int columnCount, int binCount, int column, int bin);

    /** The progress banner of a job state; empty when the state shows no progress overlay. */
    static juce::String bannerText (JobState state);

    /** What the panel says when the kick, snare and hats followed what the song plays. */
    static constexpr const char* kSongGrooveText = "DRUMS FOLLOW THE SONG";

    std::vector<float> columns;
    int32_t columnCount = 0;
    int32_t binCount = KorvaneBeatloomAudioProcessor::kSpectrogramBands;
    korvane::drums::ArrangementIntelligence intelligence;
    bool hasIntelligence = false;
    juce::String lastFeelName;
    /** Where the tempo came from when the host gave none; empty (no row) when it did. */
    juce::String tempoSource;
    /** The host bar the MIDI file starts at, as "BAR 17"; empty (no row) when it starts at none. */
    juce::String midiStart;
    /** Where the drums came from when not from the feel's own patterns, as kSongGrooveText,
        shown beside the panel's header; empty (nothing shown) for the feel's patterns. */
    juce::String groove;
    juce::String lastSettingsText;
    bool showLastGenerated = false;
    JobState jobState = JobState::Idle;
    int32_t tick = 0;
    double capturedSeconds = 0.0;
    juce::String panelKey;
    int64_t marqueeStartMillis = 0;

    /** Milliseconds now, for the scrolling rows (a test fixes it to draw reproducibly). */
    std::function<int64_t()> clock = []
    { return juce::Time::currentTimeMillis(); };

private:
    void paintSpectrogram (juce::Graphics& g) const;
    void paintProgressOverlay (juce::Graphics& g) const;
    void paintArrangementPanel (juce::Graphics& g);
};
