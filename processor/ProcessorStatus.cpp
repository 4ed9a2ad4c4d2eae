/*
 * Turns what the processor knows into the words and values its window shows. setStatus publishes a
 * text and then a job state; getStatusSnapshot reads them back in the opposite order and adds
 * capture length, file paths, tempo and spectrogram presence, giving the caller one copy to draw
 * from. The text, files and generation outcome are read under stateLock and the spectrogram count
 * under spectrogramLock, while the job state and the remembered tempo and metre are loaded without
 * either lock. The small helpers above the methods turn unknown values into placeholders.
 */
#include "PluginProcessor.h"

#include "analysis/EngineMath.h"

#include <cmath>

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;

// Relies on Armed being the lowest and Failed the highest working state. A state added outside
// that range would be read back by loadJobState as Idle.
bool isKnownState (int32_t value) noexcept
{
    return value >= (int32_t) JobState::Armed && value <= (int32_t) JobState::Failed;
}

juce::String tempoPart (bool shown, double bpm)
{
    // A broken host may report a tempo no integer can hold; show it as unknown.
    if (! shown || ! std::isfinite (bpm) || std::abs (bpm) > 1.0e9)
        return "-- BPM";

    // The range check above has to come first, because rounding to an integer is only meaningful
    // for a finite value that fits.
    return juce::String (korvane::drums::roundHalfAway (bpm)) + " BPM";
}

juce::String metrePart (bool known, int32_t numerator, int32_t denominator)
{
    // The metre is shown whole or not at all: 3 and 4 give "3/4", and an unknown metre gives
    // "--/--".
    return known ? juce::String (numerator) + "/" + juce::String (denominator) : juce::String ("--/--");
}

/** The window's word on a tempo the host did not give: the song's own, or the standard one. */
juce::String tempoSourceText (const korvane::drums::GenerationOutcome& outcome)
{
    using korvane::drums::TempoSource;

    // A tempo that came from the host needs no remark, so that case leaves the switch and yields
    // an empty string. A tracked tempo keeps two decimals, so 92.5 reads "92.50 BPM FROM THE AUDIO
    // (NO HOST TEMPO)".
    switch (outcome.tempoSource)
    {
        case TempoSource::tracked:
            return juce::String (outcome.context.bpm, 2) + " BPM FROM THE AUDIO (NO HOST TEMPO)";
        case TempoSource::standard:
            return juce::String (korvane::drums::roundHalfAway (outcome.context.bpm)) + " BPM (NO HOST TEMPO, NO STEADY BEAT)";
        case TempoSource::host:
            break;
    }

    return {};
}
} // namespace

juce::String KorvaneBeatloomAudioProcessor::defaultStatusText (JobState state)
{
    // Idle shares the final return with any value outside the enum, so there is a sentence for
    // every input.
    switch (state)
    {
        case JobState::Armed:
            return "Armed. Press Play in your DAW.";
        case JobState::Listening:
            return "Listening...";
        case JobState::Analyzing:
            return "Analyzing your track...";
        case JobState::Queued:
            return "Generating drums...";
        case JobState::Generating:
            return "Generating drums...";
        case JobState::Ready:
            return "MIDI ready. Hold and drag into your DAW.";
        case JobState::Failed:
            return "Something went wrong. Press Scan Audio to try again.";
        case JobState::Idle:
            break;
    }

    return "Scan audio -> Generate MIDI.";
}

KorvaneBeatloomAudioProcessor::JobState KorvaneBeatloomAudioProcessor::loadJobState() const noexcept
{
    // Loaded once into a local, so the value that is checked is the value that is cast, even if
    // another thread stores a new state in between.
    const auto value = jobState.load();
    return isKnownState (value) ? (JobState) value : JobState::Idle;
}

KorvaneBeatloomAudioProcessor::JobState KorvaneBeatloomAudioProcessor::getJobState() const noexcept
{
    return loadJobState();
}

void KorvaneBeatloomAudioProcessor::setStatus (JobState state, const juce::String& text)
{
    {
        const juce::ScopedLock lock (stateLock);
        statusText = text;
    }

    // Published after the text, so whoever sees the new state also sees its text.
    jobState.store ((int32_t) state);
}

KorvaneBeatloomAudioProcessor::StatusSnapshot KorvaneBeatloomAudioProcessor::getStatusSnapshot() const
{
    StatusSnapshot snapshot;
    // Read before the text, the reverse of setStatus. If a change lands in between, an older state
    // may be paired with newer text, but a new state is not paired with the text it replaced.
    snapshot.state = loadJobState();
    snapshot.statusText = defaultStatusText (snapshot.state);
    // The lower bound of 1.0 keeps the division defined while the sample rate is still zero. At
    // 48000 Hz, 96000 captured samples give 2 seconds.
    snapshot.capturedSeconds = (double) capturedSamples.load() / juce::jmax (currentSampleRate, 1.0);
    snapshot.inputLevel = inputLevel.load();
    snapshot.maxCaptureSeconds = kMaxCaptureSeconds;
    snapshot.tempoText = tempoLine();

    {
        const juce::ScopedLock lock (stateLock);
        snapshot.style = selectedStyle;
        snapshot.engineMode = engineMode;
        snapshot.captureWavPath = lastCaptureWavFile.getFullPathName();
        snapshot.midiPath = lastMidiFile.getFullPathName();

        // Looks at the disk on each snapshot, so a file deleted or emptied after generation
        // withdraws the drag. Both the MIDI and the captured audio must be present.
        const bool filesReady = lastMidiFile.existsAsFile() && lastMidiFile.getSize() > 0
                                && lastCaptureWavFile.existsAsFile() && lastCaptureWavFile.getSize() > 0;
        snapshot.midiReady = snapshot.state == JobState::Ready && filesReady;
        snapshot.midiAvailable = snapshot.midiReady;
        snapshot.arrangementIntelligence = arrangementIntelligence;

        // Without an outcome these fields keep the defaults of StatusSnapshot.
        if (lastGenerationOutcome != nullptr)
        {
            snapshot.tempoSourceText = tempoSourceText (*lastGenerationOutcome);
            snapshot.hasMidiStartBar = lastMidiHasStartBar;
            snapshot.midiStartBar = lastMidiStartBar;
            snapshot.songGroove = lastMidiSongGroove;
        }

        // An empty text leaves the default sentence for the state in place, so a caller of
        // setStatus can pass an empty string to get the standard wording.
        if (statusText.isNotEmpty())
            snapshot.statusText = statusText;
    }

    {
        // Taken after stateLock is released, so this method does not hold both locks at once and
        // imposes no order between them.
        const juce::ScopedLock lock (spectrogramLock);
        snapshot.hasSpectrogram = spectrogramColumnCount > 0;
    }

    return snapshot;
}

// The live host transport wins; the tempo and metre remembered during the last capture
// fill in whatever the host does not report right now.
juce::String KorvaneBeatloomAudioProcessor::tempoLine() const
{
    // Zero or less counts as nothing remembered. With 120 BPM and 3/4 remembered and a host that
    // reports only a tempo of 98, the line becomes "98 BPM - 3/4".
    const double rememberedBpm = hostBpm.load();
    double tempo = rememberedBpm;
    int32_t numerator = hostTimeSigNumerator.load();
    int32_t denominator = hostTimeSigDenominator.load();
    bool metreKnown = numerator > 0 && denominator > 0;
    bool tempoShown = rememberedBpm > 0.0;

    const auto host = getHostTransportState();

    if (host.hasTempo)
    {
        tempo = host.bpm;
        tempoShown = true;
    }

    if (host.hasTimeSignature)
    {
        numerator = host.numerator;
        denominator = host.denominator;
        metreKnown = true;
    }

    return tempoPart (tempoShown, tempo) + " - " + metrePart (metreKnown, numerator, denominator);
}
