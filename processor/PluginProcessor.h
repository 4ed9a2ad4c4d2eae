#pragma once

#include "LeadInRing.h"
#include "SpectrumTransform.h"
#include "analysis/SongModel.h"
#include "engine/GenerationPipeline.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#ifndef GROOVESMITH_VERSION
#define GROOVESMITH_VERSION "2.0.0"
#endif

class KorvaneBeatloomAudioProcessor : public juce::AudioProcessor,
                                      public juce::AsyncUpdater
{
public:
    //==============================================================================
    /** The six drum behaviour controls, 0..10 with 5 neutral; stored unchanged, clamped where read. */
    struct DspControls
    {
        float breakSensitivity = 5.0f;
        float buildSensitivity = 5.0f;
        float dropSensitivity = 5.0f;
        float creativity = 5.0f;
        float stability = 5.0f;
        float fillFrequency = 5.0f;
    };

    /** Tempo and metre known when a capture finished. */
    struct HostMusicalContext
    {
        bool hasTempo = false;
        double bpm = 0.0;
        bool hasTimeSignature = false;
        int32_t numerator = 0;
        int32_t denominator = 0;
        /** The capture began on the host's bar line: the host's number for that bar, as its
            timeline shows it (bar 1 at its start). */
        bool hasStartBar = false;
        int64_t startBar = 0;
    };

    /** What the host's play head answered; all zero when it gave nothing. */
    struct HostTransportState
    {
        bool hostAvailable = false;
        bool isPlaying = false;
        bool hasTempo = false;
        double bpm = 0.0;
        bool hasTimeSignature = false;
        int32_t numerator = 0;
        int32_t denominator = 0;
        /** Where the block starts on the host's timeline, in quarter notes. */
        bool hasPpqPosition = false;
        double ppqPosition = 0.0;
        /** Where the bar the block starts in began, in quarter notes. */
        bool hasBarStart = false;
        double barStartPpq = 0.0;
        /** How many whole bars lie before the one the block starts in. */
        bool hasBarCount = false;
        int64_t barCount = 0;
    };

    /** One of the control preset slots A, B and C. */
    struct ControlPresetSlot
    {
        bool hasValue = false;
        juce::String style { "edm" };
        DspControls controls;
    };

    /** The job state machine; the numeric values are stored in `jobState`. */
    enum class JobState : int32_t
    {
        Idle = 0,
        Armed = 1,
        Listening = 2,
        Analyzing = 3,
        Queued = 4,
        Generating = 5,
        Ready = 6,
        Failed = 7
    };

    /** A complete copy of everything the editor shows, taken at once. */
    struct StatusSnapshot
    {
        JobState state = JobState::Idle;
        juce::String statusText;
        juce::String style;
        juce::String captureWavPath;
        juce::String midiPath;
        double capturedSeconds = 0.0;
        float inputLevel = 0.0f;
        bool hasSpectrogram = false;
        bool midiAvailable = false;
        bool midiReady = false;
        juce::String tempoText;
        /** Where the last generation's tempo came from when the host gave none; empty when it did. */
        juce::String tempoSourceText;
        /** The host bar the last generation's MIDI starts at; 0 when the capture did not begin on one. */
        int64_t midiStartBar = 0;
        bool hasMidiStartBar = false;
        /** The last generation's kick, snare and hats followed what the song plays. */
        bool songGroove = false;
        double maxCaptureSeconds = 0.0;
        korvane::drums::EngineMode engineMode = korvane::drums::EngineMode::Preview;
        korvane::drums::ArrangementIntelligence arrangementIntelligence;
    };

    /** The kept spectrogram columns, oldest first: column j, band k at j * binCount + k. */
    struct SpectrogramCopy
    {
        std::vector<float> columns;
        int32_t columnCount = 0;
        int32_t binCount = 0;
    };

    static constexpr const char* kPluginVersion = GROOVESMITH_VERSION;
    static constexpr double kMaxCaptureSeconds = 300.0;
    static constexpr int kCaptureChannels = 2;
    static constexpr float kAudibleThreshold = 0.0005f;
    static constexpr float kLevelDecay = 0.82f;
    static constexpr int64_t kStallMilliseconds = 1799;
    static constexpr int kFftOrder = 11;
    static constexpr int kFftSize = 1 << kFftOrder;
    static constexpr int kSpectrogramBands = 72;
    static constexpr int kSpectrogramColumns = 240;
    /** The longest stretch before the first sound a capture keeps to begin on the host's bar
        line: one bar of 4/4 at 30 BPM. Of a longer bar, what came earlier is silence. */
    static constexpr double kMaxLeadInSeconds = 8.0;

    //==============================================================================
    KorvaneBeatloomAudioProcessor();
    ~KorvaneBeatloomAudioProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages) override;
    using juce::AudioProcessor::processBlock;
    bool supportsDoublePrecisionProcessing() const override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    void reset() override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    void numChannelsChanged() override;
    void numBusesChanged() override;
    void processorLayoutsChanged() override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    void handleAsyncUpdate() override;

    //==============================================================================
    /** "Version 2.0.0", with a blank and the build suffix only when one is defined. */
    static juce::String pluginVersionText();
    static juce::String defaultStatusText (JobState state);

    HostTransportState getHostTransportState() const;

    void setStatus (JobState state, const juce::String& text);
    StatusSnapshot getStatusSnapshot() const;
    /** For a player with no editor to show it in, as the command line: the captured audio's
        spectrogram is not computed. Only the editor shows it; nothing the capture or the job
        produces depends on it. A host's processor always computes it. */
    void setSpectrogramShown (bool shown) noexcept;
    /** The state getStatusSnapshot() reports, without building the rest of the snapshot: for
        a caller that asks after every block. */
    JobState getJobState() const noexcept;

    void resetTransientCaptureSession (bool deleteCaptureWav);
    void beginCapture (const juce::String& style, const DspControls& newControls);
    /** For a player that knows how many samples it will play, as the command line does: the
        captures armed from now on hold that song rather than the full five minutes (never
        more), and their memory is asked for in huge pages and comes zeroed from the system,
        so its pages are faulted in by the blocks that first write them rather than at arming.
        Only a player whose blocks are no real-time thread may ask for that; zero, as in a
        host, keeps the five-minute buffer zeroed page by page at arming. Call it on the
        message thread, before arming. */
    void setKnownSongLength (int64_t samples);
    void requestCaptureStop();
    void finishCapture();
    void checkCaptureStall();
    SpectrogramCopy copySpectrogram() const;

    /** The name a new temporary file starts from; the file is not created. */
    juce::File makeTempFile (const juce::String& extension) const;
    /** Writes the capture as a new WAV file named firstChoice, or with a counter when that name
        is taken (see korvane::files::createNewPrivateFile); the file, or an invalid File. */
    juce::File writeTempWavFile (const juce::File& firstChoice);
    static void appendLog (const juce::String& message);

    void startLocalEngineJob (const juce::File& wav,
                              const juce::String& style,
                              const DspControls& jobControls,
                              const HostMusicalContext& context,
                              korvane::drums::EngineMode mode,
                              bool regenerate);
    bool runLocalEngineMidiGeneration (const juce::File& wav,
                                       const juce::String& style,
                                       const DspControls& jobControls,
                                       const HostMusicalContext& context,
                                       korvane::drums::EngineMode mode,
                                       bool regenerate);
    void cancelEngineJob();
    void regenerateFromLastCapture (const juce::String& style, const DspControls& newControls);

    /** A fresh copy of the last MIDI file for the host to take by drag and drop (or the save dialog). */
    bool prepareMidiFileForDrag (juce::File& result);

    /** Everything the last successful job produced; empty before one succeeded and after a reset. */
    korvane::drums::GenerationOutcome getLastGenerationOutcome() const;

private:
    void runEngineJob (const juce::File& wav,
                       const juce::String& style,
                       const DspControls& jobControls,
                       const HostMusicalContext& context,
                       korvane::drums::EngineMode mode,
                       bool regenerate);

    JobState loadJobState() const noexcept;
    bool latchCaptureEnd();
    void rememberHostContext (const HostTransportState& host) noexcept;
    void keepLeadIn (const float* const* source, int sourceCount, int numSamples, const HostTransportState& host) noexcept;
    int startCaptureOnHostBar (int firstSound, int numSamples, const HostTransportState& host) noexcept;
    void endCaptureOnAudioThread() noexcept;
    void waitForAudioThreadToLeaveCapture() const noexcept;
    void addSpectrogramSamples (const float* const* source, int numSourceChannels, int numSamples) noexcept;
    void writeSpectrogramColumn() noexcept;
    void updateSpectrogramBandBins() noexcept;
    juce::String tempoLine() const;

    /** Hands a capture that ended on the audio thread to the message thread (see ProcessorCapture.cpp). */
    struct CaptureHandOver : private juce::Timer
    {
        explicit CaptureHandOver (KorvaneBeatloomAudioProcessor& ownerToUse) : owner (ownerToUse) {}
        ~CaptureHandOver() override { stopTimer(); }
        void start() { startTimer (20); }
        void stop() { stopTimer(); }
        void timerCallback() override;
        KorvaneBeatloomAudioProcessor& owner;
    };

    friend struct ProcessorTestAccess;

    //==============================================================================
    std::atomic<int32_t> jobState { 0 };
    std::atomic<int32_t> captureStopLatch { 0 };
    std::atomic<int64_t> capturedSamples { 0 };
    int64_t captureCapacitySamples = 0;
    int64_t knownSongSamples = 0;
    std::atomic<int64_t> silentSamples { 0 };
    std::atomic<int64_t> lastCaptureBlockMs { 0 };
    std::atomic<bool> hostHasPlayed { false };
    std::atomic<float> inputLevel { 0.0f };
    std::atomic<double> hostBpm { 0.0 };
    std::atomic<int32_t> hostTimeSigNumerator { 0 };
    std::atomic<int32_t> hostTimeSigDenominator { 0 };
    double currentSampleRate = 44100.0;
    int32_t captureChannels = 0;
    juce::AudioBuffer<float> captureBuffer;
    // While armed, the audio just heard, so a capture can begin on the bar line before its
    // first sound; leadInNextPpq is where the next block must start for it to follow on.
    LeadInRing leadIn;
    double leadInNextPpq = 0.0;
    // The setting, as it was when the capture was armed, and the bar the capture began on.
    std::atomic<bool> captureStartsOnHostBar { false };
    std::atomic<bool> hasCaptureStartBar { false };
    std::atomic<int64_t> captureStartBar { 0 };

public:
    // The editor edits the settings below, always while holding stateLock.
    juce::CriticalSection stateLock;
    juce::String selectedStyle { "edm" };
    DspControls controls;

private:
    HostMusicalContext captureMusicalContext;

public:
    korvane::drums::EngineMode engineMode = korvane::drums::EngineMode::Preview;
    std::array<ControlPresetSlot, 3> controlPresets;
    int32_t activeControlPresetSlot = 0;
    /** A capture in a host that reports its bar lines begins on the bar line at or before the
        first sound, and the MIDI file's bar 1 is that host bar. */
    bool startOnHostBar = true;
    /** The song is cut into sections by its phrases rather than by its energy alone. */
    bool phraseSections = false;
    /** The kick, snare and hats follow what the song plays rather than the feel's own patterns. */
    bool songGroove = false;

private:
    juce::String statusText;
    juce::File lastCaptureWavFile;
    juce::File lastMidiFile;
    juce::File dragCopyFile;
    korvane::drums::ArrangementIntelligence arrangementIntelligence;
    juce::CriticalSection spectrogramLock;
    std::array<std::array<float, kSpectrogramBands>, kSpectrogramColumns> spectrogramColumns {};
    int32_t spectrogramColumnCount = 0;
    int32_t spectrogramOldestColumn = 0; // ring position of column 0 once all 240 are in use
    SpectrumTransform fft { kFftOrder };
    std::array<float, kFftSize> fftFifo {};
    int32_t fftFifoIndex = 0;
    std::atomic<bool> spectrogramShown { true };
    std::atomic<bool> jobCancelRequested { false };
    std::thread engineJobThread;

    // Precomputed from the spectrogram rules so the audio thread only multiplies and looks up.
    std::array<float, kFftSize> spectrogramWindow {};
    std::array<int32_t, kSpectrogramBands> spectrogramBandBins {};

    // Audio blocks currently inside the capture path; the message thread waits for zero
    // before it releases or reads the capture buffer.
    mutable std::atomic<int32_t> captureBlocksInFlight { 0 };
    // Set by the audio thread when it ended a capture: posting a message from there would
    // allocate, so the hand-over timer delivers it on the message thread instead.
    std::atomic<bool> captureEndPending { false };
    CaptureHandOver captureHandOver { *this };

    // Under stateLock. Shared and immutable, so publishing and copying it holds the lock
    // only for a pointer copy.
    std::shared_ptr<const korvane::drums::GenerationOutcome> lastGenerationOutcome;
    // Under stateLock: the host bar the last MIDI file starts at, when its capture began on one.
    bool lastMidiHasStartBar = false;
    int64_t lastMidiStartBar = 0;
    // Under stateLock: the last MIDI file's drums followed what the song plays.
    bool lastMidiSongGroove = false;

    // Serialises the message-thread side of a capture session (writing the finished capture,
    // arming, resetting) against a host that restores a state from another thread, so the
    // capture buffer is never released while the WAV file is being written from it.
    juce::CriticalSection captureSessionLock;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KorvaneBeatloomAudioProcessor)
};
