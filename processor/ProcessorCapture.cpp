#include "PluginProcessor.h"

#include "HostBarLine.h"
#include "analysis/EngineMath.h"

#include <cmath>
#include <limits>
#include <new>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
using JobState = KorvaneBeatloomAudioProcessor::JobState;

/** Read pointers to the channels of one input bus inside the host's block; never more than the block holds. */
struct SourceChannels
{
    std::array<const float*, 8> data {};
    int count = 0;
};

SourceChannels inputBusChannels (const juce::AudioProcessor& processor,
                                 const juce::AudioBuffer<float>& buffer,
                                 int busIndex) noexcept
{
    SourceChannels source;
    const int first = processor.getChannelIndexInProcessBlockBuffer (true, busIndex, 0);
    const int count = processor.getChannelCountOfBus (true, busIndex);

    for (int c = 0; c < count && source.count < (int) source.data.size(); ++c)
        if (first + c >= 0 && first + c < buffer.getNumChannels())
            source.data[(size_t) source.count++] = buffer.getReadPointer (first + c);

    return source;
}

// NaN never wins a comparison, so it cannot raise the peak; an infinity does.
float peakMagnitude (const SourceChannels& source, int numSamples) noexcept
{
    float peak = 0.0f;

    if (numSamples <= 0)
        return peak;

    for (int c = 0; c < source.count; ++c)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (source.data[(size_t) c], numSamples);
        peak = juce::jmax (peak, juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())));
    }

    return peak;
}

/** The first sample of the block louder than the capture's threshold in any channel; the
    block's length when none is. */
int firstAudibleSample (const SourceChannels& source, int numSamples, float threshold) noexcept
{
    int first = numSamples;

    for (int c = 0; c < source.count; ++c)
        for (int i = 0; i < first; ++i)
            if (std::abs (source.data[(size_t) c][i]) > threshold)
            {
                first = i;
                break;
            }

    return first;
}

/** Host positions in quarter notes whose distance is within a sample are the same place. */
bool followsOn (double ppq, double expectedPpq, double bpm, double sampleRate) noexcept
{
    return std::abs (ppq - expectedPpq) * (sampleRate * 60.0 / bpm) <= 1.0;
}

bool isCapturing (JobState state) noexcept
{
    return state == JobState::Armed || state == JobState::Listening;
}

/** Asks the kernel to back the untouched pages of a large block with huge pages, so zeroing
    it takes one page fault for every 2 MB instead of one for every 4 KB; on a virtual machine
    those faults cost more than the zeroing. Only advice: the kernel may ignore it. */
void adviseHugePages (float* start, size_t bytes) noexcept
{
#ifdef MADV_HUGEPAGE
    constexpr size_t kWorthIt = (size_t) 4 << 20; // two huge pages
    const auto page = (uintptr_t) ::sysconf (_SC_PAGESIZE);

    if (bytes < kWorthIt || page == 0 || (page & (page - 1)) != 0)
        return;

    // madvise takes whole pages: the partial pages at either end keep ordinary ones.
    const auto first = ((uintptr_t) start + page - 1) & ~(page - 1);
    const auto end = ((uintptr_t) start + bytes) & ~(page - 1);

    if (end > first)
        ::madvise ((void*) first, end - first, MADV_HUGEPAGE);
#else
    juce::ignoreUnused (start, bytes);
#endif
}
} // namespace

//==============================================================================
void KorvaneBeatloomAudioProcessor::rememberHostContext (const HostTransportState& host) noexcept
{
    // Only a usable tempo or metre is remembered; the last one seen survives a host that
    // stops reporting it.
    if (host.hasTempo && std::isfinite (host.bpm) && host.bpm > 0.0)
        hostBpm.store (host.bpm);

    if (host.hasTimeSignature && host.numerator > 0 && host.denominator > 0)
    {
        hostTimeSigNumerator.store (host.numerator);
        hostTimeSigDenominator.store (host.denominator);
    }
}

void KorvaneBeatloomAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    if (isNonRealtime())
        return;

    captureBlocksInFlight.fetch_add (1);
    const juce::ScopeGuard leaveCapture { [this]
                                          { captureBlocksInFlight.fetch_sub (1); } };

    const auto state = loadJobState();

    if (! isCapturing (state))
        return;

    const juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();
    const auto host = getHostTransportState();

    rememberHostContext (host);

    if (host.isPlaying)
        hostHasPlayed.store (true);

    SourceChannels source;

    if (getBusCount (true) >= 2 && getBus (true, 1)->isEnabled())
    {
        const auto sidechain = inputBusChannels (*this, buffer, 1);

        if (peakMagnitude (sidechain, numSamples) > kAudibleThreshold)
            source = sidechain;
    }

    if (source.count == 0 && getBusCount (true) >= 1)
        source = inputBusChannels (*this, buffer, 0);

    const float peak = peakMagnitude (source, numSamples);
    inputLevel.store (juce::jlimit (0.0f, 1.0f, juce::jmax (inputLevel.load() * kLevelDecay, peak)));

    // The first sample of this block the capture takes.
    int blockStart = 0;

    if (state == JobState::Armed)
    {
        const bool audible = peak > kAudibleThreshold;
        const bool onHostBar = captureStartsOnHostBar.load();

        if (! (audible && (! host.hostAvailable || host.isPlaying)))
        {
            if (onHostBar)
                keepLeadIn (source.data.data(), source.count, numSamples, host);

            return;
        }

        // The status text of an armed capture is already empty. Only a capture that is still
        // armed may start: a reset on the message thread must not be overwritten.
        auto expected = (int32_t) JobState::Armed;

        if (! jobState.compare_exchange_strong (expected, (int32_t) JobState::Listening))
            return;

        if (onHostBar)
            blockStart = startCaptureOnHostBar (firstAudibleSample (source, numSamples, kAudibleThreshold), numSamples, host);
    }

    const int64_t captured = capturedSamples.load();

    if (captured < captureCapacitySamples && captureChannels > 0 && source.count > 0 && numSamples > blockStart)
    {
        const int n = (int) juce::jmin ((int64_t) (numSamples - blockStart), captureCapacitySamples - captured);

        for (int j = 0; j < juce::jmin (captureChannels, captureBuffer.getNumChannels()); ++j)
        {
            const float* from = source.data[(size_t) juce::jmin (j, source.count - 1)] + blockStart;
            juce::FloatVectorOperations::copy (captureBuffer.getWritePointer (j, (int) captured), from, n);
        }

        capturedSamples.store (captured + n);
    }

    if (source.count > 0 && numSamples > 0 && spectrogramShown.load (std::memory_order_relaxed))
        addSpectrogramSamples (source.data.data(), source.count, numSamples);

    lastCaptureBlockMs.store (juce::Time::currentTimeMillis());

    if (peak > kAudibleThreshold)
        silentSamples.store (0);
    else
        silentSamples.fetch_add (numSamples);

    const auto shortest = (int64_t) (currentSampleRate * 0.25);
    const auto longestSilence = (int64_t) (currentSampleRate * 6.0);
    const int64_t capturedNow = capturedSamples.load();
    const bool full = capturedNow >= captureCapacitySamples;
    bool ends = full;

    if (capturedNow >= shortest)
        ends = ends || silentSamples.load() >= longestSilence
               || (hostHasPlayed.load() && host.hostAvailable && ! host.isPlaying);

    if (ends)
        endCaptureOnAudioThread();
}

// While armed in a host that plays and says where it is, the audio heard is kept, as long as
// each block follows on from the one before: after a jump (a loop, a relocation) what is kept
// no longer leads up to the next sound.
void KorvaneBeatloomAudioProcessor::keepLeadIn (const float* const* source,
                                                int sourceCount,
                                                int numSamples,
                                                const HostTransportState& host) noexcept
{
    if (! (host.isPlaying && host.hasPpqPosition && host.hasTempo && std::isfinite (host.ppqPosition)
           && std::isfinite (host.bpm) && host.bpm > 0.0))
    {
        leadIn.clear();
        return;
    }

    if (leadIn.held() > 0 && ! followsOn (host.ppqPosition, leadInNextPpq, host.bpm, currentSampleRate))
        leadIn.clear();

    leadIn.append (source, sourceCount, numSamples);
    leadInNextPpq = host.ppqPosition + numSamples / (currentSampleRate * 60.0 / host.bpm);
}

// The capture begins on the host's bar line at or before the block's first sound: within the
// block, or before it with the kept lead-in (and silence for what the host did not play). A
// host that does not say where its bars are, or a bar line further back than the lead-in can
// reach, leaves the capture starting with the block. Returns where in the block it starts.
int KorvaneBeatloomAudioProcessor::startCaptureOnHostBar (int firstSound, int numSamples, const HostTransportState& host) noexcept
{
    const auto bar = host.isPlaying ? hostBarLineBefore (host, firstSound, currentSampleRate) : std::nullopt;
    const auto longestLeadIn = (int64_t) std::ceil (kMaxLeadInSeconds * currentSampleRate);

    if (! bar.has_value() || -bar->offsetSamples > longestLeadIn)
    {
        leadIn.clear();
        return 0;
    }

    if (leadIn.held() > 0 && ! followsOn (host.ppqPosition, leadInNextPpq, host.bpm, currentSampleRate))
        leadIn.clear();

    captureStartBar.store (bar->barNumber);
    hasCaptureStartBar.store (true);

    // A bar line just after the first sound, beyond this block, starts the capture with the next one.
    if (bar->offsetSamples >= 0)
    {
        leadIn.clear();
        return (int) juce::jmin (bar->offsetSamples, (int64_t) numSamples);
    }

    const auto lead = juce::jmin (-bar->offsetSamples, captureCapacitySamples);

    if (captureChannels > 0 && lead > 0)
    {
        leadIn.copyNewest ((int) lead, captureBuffer, 0, juce::jmin (captureChannels, captureBuffer.getNumChannels()));
        capturedSamples.store (lead);
    }

    leadIn.clear();
    return 0;
}

//==============================================================================
void KorvaneBeatloomAudioProcessor::addSpectrogramSamples (const float* const* source,
                                                           int numSourceChannels,
                                                           int numSamples) noexcept
{
    for (int position = 0; position < numSamples;)
    {
        const int todo = juce::jmin (numSamples - position, kFftSize - fftFifoIndex);
        float* mono = fftFifo.data() + fftFifoIndex;

        if (numSourceChannels == 2)
        {
            // Halving is exact, so this equals the sum divided by two, in one pass.
            const float* left = source[0] + position;
            const float* right = source[1] + position;

            for (int i = 0; i < todo; ++i)
                mono[i] = (left[i] + right[i]) * 0.5f;
        }
        else
        {
            juce::FloatVectorOperations::copy (mono, source[0] + position, todo);

            for (int c = 1; c < numSourceChannels; ++c)
                juce::FloatVectorOperations::add (mono, source[c] + position, todo);

            if (numSourceChannels > 2)
                for (int i = 0; i < todo; ++i)
                    mono[i] = mono[i] / (float) numSourceChannels;
        }

        position += todo;
        fftFifoIndex += todo;

        if (fftFifoIndex == kFftSize)
        {
            writeSpectrogramColumn();
            fftFifoIndex = 0;
        }
    }
}

void KorvaneBeatloomAudioProcessor::setSpectrogramShown (bool shown) noexcept
{
    spectrogramShown.store (shown);
}

void KorvaneBeatloomAudioProcessor::updateSpectrogramBandBins() noexcept
{
    const float sampleRate = (float) juce::jmax (currentSampleRate, 1.0);
    const float top = juce::jmin (0.48f * sampleRate, 16000.0f);
    const float lowest = std::log (20.0f);
    const float span = std::log (top) - lowest;

    for (int band = 0; band < kSpectrogramBands; ++band)
    {
        const float frequency = std::exp (lowest + ((float) band / 71.0f) * span);
        const int bin = korvane::drums::roundHalfAway (frequency * 2048.0f / sampleRate);
        spectrogramBandBins[(size_t) band] = juce::jlimit (1, 1023, bin);
    }
}

void KorvaneBeatloomAudioProcessor::writeSpectrogramColumn() noexcept
{
    // The window is zero at sample 0; the transform reads its input straight from here.
    float* windowed = fft.input();
    windowed[0] = 0.0f;
    juce::FloatVectorOperations::multiply (windowed + 1, spectrogramWindow.data() + 1, fftFifo.data() + 1, kFftSize - 1);

    // Only 72 bins are read, so only their magnitudes are taken instead of all 1025.
    fft.perform();
    const float* bins = fft.bins();

    std::array<float, kSpectrogramBands> column;

    for (int band = 0; band < kSpectrogramBands; ++band)
    {
        const auto bin = (size_t) spectrogramBandBins[(size_t) band];
        const float re = bins[2 * bin];
        const float im = bins[2 * bin + 1];
        const float magnitude = std::sqrt (re * re + im * im);
        column[(size_t) band] = korvane::drums::clamp01 (std::log10 (1.0f + magnitude * (1.0f / 2048.0f) * 80.0f));
    }

    const juce::ScopedLock lock (spectrogramLock);

    // The columns are kept as a ring: once all 240 are in use, the newest overwrites the
    // oldest, which is the same as dropping the oldest and appending, without moving 69 KB.
    if (spectrogramColumnCount >= kSpectrogramColumns)
    {
        spectrogramColumns[(size_t) spectrogramOldestColumn] = column;
        spectrogramOldestColumn = (spectrogramOldestColumn + 1) % kSpectrogramColumns;
    }
    else
    {
        spectrogramColumns[(size_t) spectrogramColumnCount++] = column;
    }
}

KorvaneBeatloomAudioProcessor::SpectrogramCopy KorvaneBeatloomAudioProcessor::copySpectrogram() const
{
    SpectrogramCopy copy;
    copy.binCount = kSpectrogramBands;
    copy.columns.reserve ((size_t) (kSpectrogramColumns * kSpectrogramBands));

    const juce::ScopedLock lock (spectrogramLock);
    copy.columnCount = spectrogramColumnCount;

    for (int j = 0; j < spectrogramColumnCount; ++j)
    {
        const auto& column = spectrogramColumns[(size_t) ((spectrogramOldestColumn + j) % kSpectrogramColumns)];
        copy.columns.insert (copy.columns.end(), column.begin(), column.end());
    }

    return copy;
}

//==============================================================================
bool KorvaneBeatloomAudioProcessor::latchCaptureEnd()
{
    auto expected = 0;

    if (! captureStopLatch.compare_exchange_strong (expected, 1))
        return false;

    setStatus (JobState::Analyzing, {});
    return true;
}

void KorvaneBeatloomAudioProcessor::finishCapture()
{
    if (latchCaptureEnd())
        triggerAsyncUpdate();
}

void KorvaneBeatloomAudioProcessor::endCaptureOnAudioThread() noexcept
{
    if (latchCaptureEnd())
        captureEndPending.store (true);
}

// JUCE posts an update message into a growing queue on Linux, which allocates; the audio
// thread therefore only raises a flag and this timer, on the message thread, delivers it.
void KorvaneBeatloomAudioProcessor::CaptureHandOver::timerCallback()
{
    if (owner.captureEndPending.exchange (false))
        owner.handleAsyncUpdate();

    const auto state = owner.loadJobState();

    if (! isCapturing (state) && state != JobState::Analyzing)
        stopTimer();
}

void KorvaneBeatloomAudioProcessor::waitForAudioThreadToLeaveCapture() const noexcept
{
    while (captureBlocksInFlight.load() != 0)
        std::this_thread::yield();
}

void KorvaneBeatloomAudioProcessor::checkCaptureStall()
{
    if (loadJobState() != JobState::Listening)
        return;

    const auto last = lastCaptureBlockMs.load();

    if (capturedSamples.load() >= (int64_t) (currentSampleRate * 0.25) && last > 0
        && juce::Time::currentTimeMillis() - last > kStallMilliseconds)
        finishCapture();
}

void KorvaneBeatloomAudioProcessor::requestCaptureStop()
{
    if (! isCapturing (loadJobState()))
        return;

    const int64_t captured = capturedSamples.load();

    if (captured < (int64_t) (currentSampleRate * 0.25))
    {
        cancelEngineJob();
        setStatus (JobState::Failed,
                   captured == 0 ? "No audio detected. Press Play in your DAW, then scan again."
                                 : "Capture was too short. Play a little longer, then scan again.");
        return;
    }

    finishCapture();
}

void KorvaneBeatloomAudioProcessor::beginCapture (const juce::String& style, const DspControls& newControls)
{
    if (isNonRealtime())
    {
        setStatus (JobState::Failed, "Capture is disabled during offline export.");
        return;
    }

    const juce::ScopedLock sessionLock (captureSessionLock);
    cancelEngineJob();

    const auto host = getHostTransportState();

    rememberHostContext (host);

    {
        const juce::ScopedLock lock (stateLock);
        selectedStyle = style.isEmpty() ? juce::String ("edm") : style;
        controls = newControls;
        arrangementIntelligence = {};
        captureStartsOnHostBar.store (startOnHostBar);
        hasCaptureStartBar.store (false);
        captureStartBar.store (0);

        if (startOnHostBar)
            leadIn.allocate (kCaptureChannels, (int) std::ceil (kMaxLeadInSeconds * currentSampleRate));
        else
            leadIn.release();

        captureChannels = kCaptureChannels;
        double capacity = std::ceil (kMaxCaptureSeconds * currentSampleRate);
        const bool knownSong = knownSongSamples > 0;

        // One sample more than the song, so a song shorter than the limit never fills the
        // buffer: its capture ends exactly where it would in the five-minute one.
        if (knownSong)
            capacity = std::min (capacity, (double) knownSongSamples + 1.0);

        // Zeroing every page here also keeps first-touch page faults off the audio thread.
        // (Not for a known song: see setKnownSongLength.)
        try
        {
            // A buffer counts its samples in an int: five minutes at a rate above about 7 MHz
            // cannot be held, any more than a buffer the memory cannot hold.
            if (capacity > (double) std::numeric_limits<int>::max())
                throw std::bad_alloc();

            captureCapacitySamples = (int64_t) capacity;

            // A known song's buffer is allocated zeroed (fresh pages from the system, which
            // nothing touches before the blocks write them) and advised into huge pages. It is
            // emptied first: a buffer that keeps its size would keep its samples too.
            if (knownSong)
                captureBuffer.setSize (0, 0);

            captureBuffer.setSize (kCaptureChannels, (int) captureCapacitySamples, false, knownSong, false);

            if (knownSong)
                for (int c = 0; c < captureBuffer.getNumChannels(); ++c)
                    adviseHugePages (captureBuffer.getWritePointer (c), (size_t) captureBuffer.getNumSamples() * sizeof (float));
        }
        catch (const std::bad_alloc&)
        {
            captureBuffer.setSize (0, 0);
            captureChannels = 0;
            captureCapacitySamples = 0;
        }

        if (! knownSong)
            for (int c = 0; c < captureBuffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::clear (captureBuffer.getWritePointer (c), captureBuffer.getNumSamples());
    }

    if (captureChannels == 0)
    {
        // Five minutes at a high sample rate are several hundred megabytes; a host short of
        // memory gets a failed scan rather than an exception in the click handler.
        setStatus (JobState::Failed, {});
        return;
    }

    setStatus (JobState::Armed, {});
    captureHandOver.start();
}

void KorvaneBeatloomAudioProcessor::setKnownSongLength (int64_t samples)
{
    const juce::ScopedLock lock (stateLock);
    knownSongSamples = juce::jmax ((int64_t) 0, samples);
}

void KorvaneBeatloomAudioProcessor::resetTransientCaptureSession (bool deleteCaptureWav)
{
    const juce::ScopedLock sessionLock (captureSessionLock);

    // Stop the capture before anything is torn down: no stop path may end it any more, and
    // once the audio block in flight has left, nothing writes into the buffer released below.
    // That block may still have ended the capture, so the state is set again afterwards.
    captureStopLatch.store (1);
    jobState.store ((int32_t) JobState::Idle);
    waitForAudioThreadToLeaveCapture();
    captureEndPending.store (false);

    setStatus (JobState::Idle, {});
    captureStopLatch.store (0);
    hostHasPlayed.store (false);
    capturedSamples.store (0);
    captureCapacitySamples = 0;
    silentSamples.store (0);
    lastCaptureBlockMs.store (0);
    inputLevel.store (0.0f);
    hostBpm.store (0.0);
    hostTimeSigNumerator.store (0);
    hostTimeSigDenominator.store (0);
    captureStartsOnHostBar.store (false);
    hasCaptureStartBar.store (false);
    captureStartBar.store (0);

    // Released after the lock: the last outcome may be large.
    std::shared_ptr<const korvane::drums::GenerationOutcome> forgottenOutcome;

    {
        const juce::ScopedLock lock (stateLock);
        captureBuffer.setSize (0, 0);
        leadIn.release();
        captureChannels = 0;
        captureMusicalContext = {};
        lastMidiHasStartBar = false;
        lastMidiStartBar = 0;
        lastMidiSongGroove = false;
        arrangementIntelligence = {};
        statusText = {};

        for (auto* file : { &lastMidiFile, &dragCopyFile })
        {
            file->deleteFile();
            *file = juce::File();
        }

        forgottenOutcome = std::move (lastGenerationOutcome);

        if (deleteCaptureWav)
        {
            lastCaptureWavFile.deleteFile();
            lastCaptureWavFile = juce::File();
        }
    }

    {
        const juce::ScopedLock lock (spectrogramLock);

        for (auto& column : spectrogramColumns)
            column.fill (0.0f);

        spectrogramColumnCount = 0;
        spectrogramOldestColumn = 0;
    }

    fftFifo.fill (0.0f);
    fftFifoIndex = 0;
}
