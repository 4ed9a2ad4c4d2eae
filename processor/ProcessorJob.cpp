/*
 * Turns a finished capture into a MIDI file on a background thread, and can repeat that from the
 * last recording with other settings. A capture in the Analyzing state is written to a temporary
 * WAV, settings and host context are copied under stateLock, and one thread analyses, generates
 * and writes from those copies. The result is published under the same lock before the state
 * becomes Ready; failures end in Failed. There is one thread object, so a new job first joins the
 * previous one, without holding stateLock, which the job needs.
 */
#include "PluginProcessor.h"

#include "PrivateFiles.h"
#include "analysis/EngineMath.h"

#include <cmath>

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;
using DspControls = KorvaneBeatloomAudioProcessor::DspControls;
using HostMusicalContext = KorvaneBeatloomAudioProcessor::HostMusicalContext;
namespace drums = korvane::drums;

// The six values are passed by position, so their order has to match the fields of EngineControls;
// they go through as stored, without clamping here.
drums::EngineControls engineControlsOf (const DspControls& c)
{
    return { c.breakSensitivity, c.buildSensitivity, c.dropSensitivity, c.creativity, c.stability, c.fillFrequency };
}

drums::MusicalContext engineContextOf (const HostMusicalContext& c)
{
    return { c.hasTempo, c.bpm, c.hasTimeSignature, c.numerator, c.denominator };
}

/** A control as the engine reads it, on its 0..10 scale (a value that is no number reads as 0). */
float clampedControl (float value)
{
    // jlimit alone would turn infinity into 10. The finite test comes first, so infinity and NaN
    // both read as 0, while 12.5 reads as 10 and -3 as 0.
    return std::isfinite (value) ? juce::jlimit (0.0f, 10.0f, value) : 0.0f;
}

juce::String controlsText (const DspControls& c)
{
    juce::StringArray values;

    for (const float value : { c.breakSensitivity, c.buildSensitivity, c.dropSensitivity, c.creativity, c.stability, c.fillFrequency })
        values.add (juce::String (clampedControl (value), 1));

    return values.joinIntoString (",");
}

bool isBusy (JobState state)
{
    return state == JobState::Armed || state == JobState::Listening || state == JobState::Analyzing
           || state == JobState::Generating;
}

juce::String failureText (bool regenerate)
{
    return regenerate ? "Could not regenerate MIDI. Please try again." : "Could not generate MIDI. Please try again.";
}

// The MIDI file lives in the shared temporary folder, so it is written like every other
// temporary file: a new private file under a name nobody else holds, never through a link.
juce::File writeNewMidiFile (const std::vector<drums::MidiWriter::Note>& notes,
                             const drums::DrumArrangement& arrangement,
                             const juce::File& firstChoice)
{
    const auto midi = drums::MidiFileWriter::buildMidiFile (notes, arrangement);
    return korvane::files::writeNewPrivateFile (firstChoice, [&midi] (juce::OutputStream& out)
                                                { return midi.writeTo (out, 1); });
}
} // namespace

//==============================================================================
void KorvaneBeatloomAudioProcessor::handleAsyncUpdate()
{
    // Held to the end, also while startLocalEngineJob joins an earlier job; code on the job thread
    // that waited for this lock would therefore deadlock.
    const juce::ScopedLock sessionLock (captureSessionLock);

    // The update arrives later, on the message thread, and the session may have moved on by then;
    // only Analyzing means a capture is waiting to be processed.
    if (loadJobState() != JobState::Analyzing)
        return;

    // A block that was still copying when another path ended the capture finishes first.
    waitForAudioThreadToLeaveCapture();

    const auto wav = writeTempWavFile (makeTempFile (".wav"));

    // An empty File means no samples, no channels or a failed write. Returning here leaves
    // lastCaptureWavFile alone, so an earlier capture can still be regenerated.
    if (wav == juce::File())
    {
        setStatus (JobState::Failed, {});
        return;
    }

    juce::String style;
    DspControls jobControls;
    HostMusicalContext context;
    auto mode = drums::EngineMode::Preview;

    {
        const juce::ScopedLock lock (stateLock);
        const auto previous = lastCaptureWavFile;
        lastCaptureWavFile = wav;

        // The host's values are frozen with the capture, so a later regenerate uses this tempo and
        // signature even if the project has changed since. A tempo of 0 counts as unknown, and a
        // signature needs both numbers: 4 over 0 is treated as missing.
        captureMusicalContext.hasTempo = hostBpm.load() > 0.0;
        captureMusicalContext.bpm = hostBpm.load();
        captureMusicalContext.numerator = hostTimeSigNumerator.load();
        captureMusicalContext.denominator = hostTimeSigDenominator.load();
        captureMusicalContext.hasTimeSignature = captureMusicalContext.numerator > 0 && captureMusicalContext.denominator > 0;
        captureMusicalContext.hasStartBar = hasCaptureStartBar.load();
        captureMusicalContext.startBar = captureStartBar.load();

        style = selectedStyle;
        jobControls = controls;
        mode = engineMode;
        context = captureMusicalContext;

        if (previous != juce::File() && previous != wav)
            previous.deleteFile();
    }

    setStatus (JobState::Queued, {});
    appendLog ("Local audio analysis engine selected. API engine disabled for this build. Engine="
               + drums::engineModeText (mode) + ".");

    startLocalEngineJob (wav, style, jobControls, context, mode, false);
}

void KorvaneBeatloomAudioProcessor::startLocalEngineJob (const juce::File& wav,
                                                         const juce::String& style,
                                                         const DspControls& jobControls,
                                                         const HostMusicalContext& context,
                                                         drums::EngineMode mode,
                                                         bool regenerate)
{
    // A finished job's thread stays joinable until the next start; a running one is waited for.
    if (engineJobThread.joinable())
        engineJobThread.join();

    // Cleared before the thread exists, because runEngineJob returns without a result if it finds
    // the flag set.
    jobCancelRequested.store (false);
    // Set before the thread starts: afterwards it could overwrite the Ready or Failed of a job
    // that finished quickly.
    setStatus (JobState::Generating, regenerate ? "Regenerating MIDI..." : "Generating drums...");

    appendLog (juce::String (regenerate ? "Local regenerate job queued: wav=" : "Local generation job queued: wav=")
               + wav.getFileName()
               + ", bytes=" + juce::String (wav.getSize())
               + ", style=" + style
               + ", bpm=" + (context.hasTempo ? juce::String (context.bpm, 2) : juce::String ("unknown"))
               + ", timeSignature=" + (context.hasTimeSignature ? juce::String (context.numerator) + "/" + juce::String (context.denominator) : juce::String ("unknown"))
               + ", controls=" + controlsText (jobControls)
               + ", engine=" + drums::engineModeText (mode));

    try
    {
        // The arguments are captured by value because the caller's locals can be gone while the
        // job still runs. The processor itself is reached through a pointer, which stays valid
        // because the destructor joins the thread.
        engineJobThread = std::thread ([this, wav, style, jobControls, context, mode, regenerate]
                                       { runEngineJob (wav, style, jobControls, context, mode, regenerate); });
    }
    catch (const std::system_error&)
    {
        // Without a thread the job can only fail; left alone it would read as generating forever.
        appendLog ("Local audio analysis engine failed. API fallback is disabled.");
        setStatus (JobState::Failed, failureText (regenerate));
    }
}

void KorvaneBeatloomAudioProcessor::runEngineJob (const juce::File& wav,
                                                  const juce::String& style,
                                                  const DspControls& jobControls,
                                                  const HostMusicalContext& context,
                                                  drums::EngineMode mode,
                                                  bool regenerate)
{
    // A cancelled job leaves the status alone, since whoever raised the flag waits in join and
    // decides what comes next.
    if (jobCancelRequested.load())
        return;

    bool ok = false;

    // An exception escaping this thread would terminate the host; running out of memory on a
    // long capture is reported like any other failed job instead.
    try
    {
        ok = runLocalEngineMidiGeneration (wav, style, jobControls, context, mode, regenerate);
    }
    catch (const std::exception&)
    {
        ok = false;
    }

    if (! ok)
    {
        appendLog ("Local audio analysis engine failed. API fallback is disabled.");
        setStatus (JobState::Failed, failureText (regenerate));
    }
}

// Runs on the job thread. Both engine stages work on one outcome, which is moved into shared
// storage only after the MIDI file exists; until then the previous file and result stay published.
bool KorvaneBeatloomAudioProcessor::runLocalEngineMidiGeneration (const juce::File& wav,
                                                                  const juce::String& style,
                                                                  const DspControls& jobControls,
                                                                  const HostMusicalContext& context,
                                                                  drums::EngineMode mode,
                                                                  bool regenerate)
{
    using drums::GenerationPipeline;

    setStatus (JobState::Generating, regenerate ? "REGENERATING FROM LAST CAPTURE" : "ANALYZING AUDIO");

    drums::GenerationRequest request { wav, style, engineControlsOf (jobControls), engineContextOf (context), mode };

    {
        // These two switches are read when the job runs, not with the caller's snapshot, so a
        // change made just before this point still counts.
        const juce::ScopedLock lock (stateLock);
        request.sections = phraseSections ? drums::SectionMethod::phrase : drums::SectionMethod::text;
        request.groove = songGroove ? drums::GrooveMethod::song : drums::GrooveMethod::text;
    }

    auto outcome = GenerationPipeline::analyse (request);
    const auto modeText = drums::engineModeText (mode);

    if (outcome.tempoSource != drums::TempoSource::host)
        appendLog ("Local tempo: " + GenerationPipeline::tempoText (outcome) + ".");

    if (context.hasStartBar)
        appendLog ("MIDI starts at bar " + juce::String (context.startBar)
                   + ": the capture began on the host's bar line at or before the first sound.");

    // Phrase sections and the song's groove are named; the line of the energy sections and
    // the feel's patterns stays as it always was.
    appendLog ("Local audio analysis engine: " + outcome.analysis.summary
               + ", fallback=" + (outcome.analysis.fallbackStructure ? "true" : "false")
               + ", engine=" + modeText
               + (outcome.analysis.sectionMethod == drums::SectionMethod::phrase ? ", sections=phrase" : "")
               + (request.groove == drums::GrooveMethod::song ? ", groove=song" : ""));

    setStatus (JobState::Generating, "GENERATING MIDI");
    GenerationPipeline::generate (outcome, request);

    // On failure nothing has been published yet, so the last MIDI file stays in place; the false
    // return makes runEngineJob set the Failed status.
    if (! GenerationPipeline::writeMidiFile (outcome, makeTempFile (".mid"), writeNewMidiFile))
    {
        appendLog ("Local audio analysis engine failed: MIDI file was not written.");
        return false;
    }

    const auto midi = outcome.midiFile;
    const auto bpm = outcome.context.bpm;
    // Shared and const, so getLastGenerationOutcome can keep this result alive through its own
    // pointer while a newer job replaces it. File and tempo were read above because the move
    // empties outcome.
    const auto published = std::make_shared<const drums::GenerationOutcome> (std::move (outcome));

    {
        // File, outcome and start bar change under one lock, so a reader holding it never pairs
        // the new MIDI file with the bar position of the old one.
        const juce::ScopedLock lock (stateLock);

        if (lastMidiFile.existsAsFile() && lastMidiFile != midi)
            lastMidiFile.deleteFile();

        lastMidiFile = midi;
        arrangementIntelligence = published->arrangement.intelligence;
        lastGenerationOutcome = published;
        lastMidiHasStartBar = context.hasStartBar;
        lastMidiStartBar = context.startBar;
        lastMidiSongGroove = request.groove == drums::GrooveMethod::song;
    }

    appendLog ("Local audio analysis engine succeeded: midi=" + midi.getFileName()
               + ", bytes=" + juce::String (midi.getSize())
               + ", style=" + style
               + ", bpm=" + juce::String (bpm, 2)
               + ", bars=" + juce::String (published->arrangement.totalBars)
               + ", segments=" + juce::String ((int) published->arrangement.segments.size())
               + ", engine=" + modeText);

    // Comes last, so anyone who sees Ready finds the new file already published. The text shows a
    // whole BPM, while the log above keeps two decimals.
    setStatus (JobState::Ready,
               (regenerate ? "MIDI REGENERATED at " : "MIDI GENERATED at ")
                   + juce::String (drums::roundHalfAway (bpm)) + " BPM. Hold and drag into your DAW.");
    return true;
}

void KorvaneBeatloomAudioProcessor::cancelEngineJob()
{
    // Raised before the join so that a thread which has not begun its work returns at once; one
    // already past its check is waited for, which blocks the caller until that run ends.
    jobCancelRequested.store (true);

    if (engineJobThread.joinable())
        engineJobThread.join();

    jobCancelRequested.store (false);
    resetTransientCaptureSession (false);
}

// Stores the new settings first, even if no job can start, then reruns the engine on the last
// capture's WAV with the musical context frozen at that capture.
void KorvaneBeatloomAudioProcessor::regenerateFromLastCapture (const juce::String& style, const DspControls& newControls)
{
    {
        const juce::ScopedLock lock (stateLock);
        const auto lowerStyle = style.toLowerCase();
        selectedStyle = lowerStyle.isEmpty() ? juce::String ("edm") : lowerStyle;
        controls = { clampedControl (newControls.breakSensitivity),
                     clampedControl (newControls.buildSensitivity),
                     clampedControl (newControls.dropSensitivity),
                     clampedControl (newControls.creativity),
                     clampedControl (newControls.stability),
                     clampedControl (newControls.fillFrequency) };
        engineMode = drums::EngineMode::Preview;
    }

    if (isBusy (loadJobState()))
        return;

    {
        const juce::ScopedLock lock (stateLock);

        if (! korvane::files::holdsData (lastCaptureWavFile))
            return;
    }

    // Never joined under stateLock: the job takes it to report and to publish its result.
    jobCancelRequested.store (true);

    // A job that has just set Ready may still be returning, so the thread can be joinable although
    // the state is no longer busy.
    if (engineJobThread.joinable())
        engineJobThread.join();

    jobCancelRequested.store (false);

    juce::File wav;
    juce::String jobStyle;
    DspControls jobControls;
    HostMusicalContext context;
    auto mode = drums::EngineMode::Preview;

    {
        const juce::ScopedLock lock (stateLock);

        // The lock was free during the join and another path may have replaced or removed the
        // capture, so it is tested again and copied under the same lock.
        if (! korvane::files::holdsData (lastCaptureWavFile))
            return;

        wav = lastCaptureWavFile;
        jobStyle = selectedStyle;
        jobControls = controls;
        context = captureMusicalContext;
        mode = engineMode;
    }

    appendLog ("Local regenerate selected. Using last capture WAV and capture-time musical context. Engine="
               + drums::engineModeText (mode) + ".");
    startLocalEngineJob (wav, jobStyle, jobControls, context, mode, true);
}

drums::GenerationOutcome KorvaneBeatloomAudioProcessor::getLastGenerationOutcome() const
{
    std::shared_ptr<const drums::GenerationOutcome> outcome;

    {
        const juce::ScopedLock lock (stateLock);
        // Just the pointer is copied under the lock; the outcome itself is copied after the
        // release, so a job about to publish is not held up. Before the first result the caller
        // gets a default-constructed outcome.
        outcome = lastGenerationOutcome;
    }

    return outcome != nullptr ? *outcome : drums::GenerationOutcome {};
}
