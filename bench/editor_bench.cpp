// One 41 ms tick's worth of window work: a full refresh from the processor and a paint of the
// whole editor, with 240 spectrogram columns held and the arrangement panel shown.
#include "BenchSupport.h"
#include "editor/PluginEditor.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace
{
struct PlayingHead : juce::AudioPlayHead
{
    bool playing = true;

    juce::Optional<PositionInfo> getPosition() const override
    {
        PositionInfo info;
        info.setIsPlaying (playing);
        info.setBpm (124.0);
        info.setTimeSignature (TimeSignature { 4, 4 });
        return info;
    }
};

/** A processor with a finished 20-second capture: its spectrogram full and its MIDI ready. */
bool makeReadyProcessor (KorvaneBeatloomAudioProcessor& processor, PlayingHead& head)
{
    // JUCE keeps this as a bare pointer, so the head has to outlive its use by the processor. The
    // caller declares it before the processor and clears it at the end.
    processor.setPlayHead (&head);
    processor.setRateAndBufferSizeDetails (48000.0, 512);
    processor.prepareToPlay (48000.0, 512);
    processor.beginCapture ("edm", {});

    juce::AudioBuffer<float> block (processor.getTotalNumInputChannels(), 512);
    juce::MidiBuffer midi;
    juce::Random noise (7);

    // 20 * 48000 / 512 is exactly 1875 blocks, so no part of the 20 seconds is lost to the integer
    // division.
    for (int b = 0; b < 20 * 48000 / 512; ++b)
    {
        for (int i = 0; i < 512; ++i)
        {
            const double t = (b * 512 + i) / 48000.0;
            // The first 80 ms of each 484 ms beat carry noise up to 0.3 instead of 0.025, which
            // gives the analysis a clear pulse over the 220 Hz tone.
            const bool kick = std::fmod (t, 60.0 / 124.0) < 0.08;
            const auto value = (float) (0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * t)
                                        + (kick ? 0.6 : 0.05) * (noise.nextFloat() - 0.5f));

            for (int c = 0; c < block.getNumChannels(); ++c)
                block.setSample (c, i, value);
        }

        processor.processBlock (block, midi);
    }

    processor.requestCaptureStop();
    // Delivers a pending asynchronous update at once on this thread instead of waiting for the
    // message loop to reach it.
    processor.handleUpdateNowIfNeeded();

    const auto end = juce::Time::getMillisecondCounter() + 60000;

    // This thread is the message thread, so the wait has to dispatch messages; a plain sleep would
    // hold back those the job posts.
    while (processor.getStatusSnapshot().state != KorvaneBeatloomAudioProcessor::JobState::Ready
           && juce::Time::getMillisecondCounter() < end)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto snapshot = processor.getStatusSnapshot();
    // Ready alone is not enough: with fewer columns or no structure text the paint would have less
    // to draw and the time would flatter.
    return snapshot.state == KorvaneBeatloomAudioProcessor::JobState::Ready
           && processor.copySpectrogram().columnCount == KorvaneBeatloomAudioProcessor::kSpectrogramColumns
           && snapshot.arrangementIntelligence.structure.isNotEmpty();
}

void refreshAndPaint (benchmark::State& state)
{
    PlayingHead head;
    KorvaneBeatloomAudioProcessor processor;

    if (! makeReadyProcessor (processor, head))
    {
        state.SkipWithError ("the processor did not reach Ready with a full spectrogram");
        return;
    }

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    // Allocated once outside the loop, so the timing holds no canvas allocation.
    juce::Image canvas (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);

    for (auto _ : state)
    {
        dynamic_cast<KorvaneBeatloomAudioProcessorEditor&> (*editor).updateFromProcessor();
        juce::Graphics g (canvas);
        editor->paintEntireComponent (g, true);
    }

    // The editor refers to its processor, so it goes first, and the play head is detached after
    // it.
    editor.reset();
    processor.setPlayHead (nullptr);
}

BENCHMARK (refreshAndPaint)->Unit (benchmark::kMillisecond)->MinTime (3.0);
} // namespace

int main (int argc, char** argv)
{
    const bench::ScopedScratchFolders scratch;

    {
        juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        std::printf ("Target: one refresh and paint of the whole window at most 4 ms (the tick is 41 ms).\n");
    }

    return 0;
}
