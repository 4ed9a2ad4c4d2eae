#include "PluginProcessor.h"

void KorvaneBeatloomAudioProcessor::cancelEngineJob()
{
    jobCancelRequested.store (true);

    if (engineJobThread.joinable())
        engineJobThread.join();

    jobCancelRequested.store (false);
    resetTransientCaptureSession (false);
}

void KorvaneBeatloomAudioProcessor::handleAsyncUpdate()
{
    if (loadJobState() != JobState::Analyzing)
        return;

    // A block that was still copying when another path ended the capture finishes first.
    waitForAudioThreadToLeaveCapture();

    const auto wav = makeTempFile (".wav");

    if (! writeTempWavFile (wav))
    {
        setStatus (JobState::Failed, {});
        return;
    }

    juce::String style;
    DspControls jobControls;
    HostMusicalContext context;
    auto mode = korvane::drums::EngineMode::Preview;

    {
        const juce::ScopedLock lock (stateLock);
        const auto previous = lastCaptureWavFile;
        lastCaptureWavFile = wav;

        captureMusicalContext.hasTempo = hostBpm.load() > 0.0;
        captureMusicalContext.bpm = hostBpm.load();
        captureMusicalContext.numerator = hostTimeSigNumerator.load();
        captureMusicalContext.denominator = hostTimeSigDenominator.load();
        captureMusicalContext.hasTimeSignature = captureMusicalContext.numerator > 0 && captureMusicalContext.denominator > 0;

        style = selectedStyle;
        jobControls = controls;
        mode = engineMode;
        context = captureMusicalContext;

        if (previous != juce::File() && previous != wav)
            previous.deleteFile();
    }

    setStatus (JobState::Queued, {});
    appendLog ("Local audio analysis engine selected. API engine disabled for this build. Engine="
               + korvane::drums::engineModeText (mode) + ".");

    // startLocalEngineJob (wav, style, jobControls, context, mode, false) takes over from here
    // once the generation engine is in place; until then the capture rests in Queued.
    juce::ignoreUnused (style, jobControls, context);
}
