/*
 * Answers the host's questions about the plug-in and handles its start and end of life.
 * Construction prepares the spectrogram window and a fresh capture session; destruction stops the
 * hand-over and any pending update before it joins the job thread. In between, prepareToPlay
 * records the sample rate, isBusesLayoutSupported filters channel layouts, and
 * getHostTransportState copies the host's position into a plain struct with a flag beside each
 * optional value.
 */
#include "PluginProcessor.h"

#include "editor/PluginEditor.h"

#include <cmath>

#ifndef GROOVESMITH_BUILD_SUFFIX
#define GROOVESMITH_BUILD_SUFFIX ""
#endif

KorvaneBeatloomAudioProcessor::KorvaneBeatloomAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("Sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
{
    // A Hann window: the weight rises from 0 to nearly 1 around k = 1023 and is back at 0 when k /
    // 2047 completes a full turn. The formula gives 0 at k = 0, and the loop leaves that element
    // untouched.
    for (int k = 1; k < kFftSize; ++k)
    {
        const float phase = juce::MathConstants<float>::twoPi * (float) k / 2047.0f;
        spectrogramWindow[(size_t) k] = 0.5f - 0.5f * std::cos (phase);
    }

    updateSpectrogramBandBins();
    setLatencySamples (0);
    resetTransientCaptureSession (true);
}

KorvaneBeatloomAudioProcessor::~KorvaneBeatloomAudioProcessor()
{
    // The order matters: a pending handleAsyncUpdate could start a new job after the join, and a
    // std::thread destroyed while still joinable terminates the process.
    captureHandOver.stop();
    cancelPendingUpdate();

    if (engineJobThread.joinable())
        engineJobThread.join();

    resetTransientCaptureSession (true);
}

const juce::String KorvaneBeatloomAudioProcessor::getName() const
{
    return "Groovesmith";
}

juce::String KorvaneBeatloomAudioProcessor::pluginVersionText()
{
    const juce::String suffix (GROOVESMITH_BUILD_SUFFIX);
    return "Version " + juce::String (kPluginVersion) + (suffix.isNotEmpty() ? " " + suffix : juce::String());
}

void KorvaneBeatloomAudioProcessor::prepareToPlay (double sampleRate, int)
{
    setLatencySamples (0);
    // An infinite rate is no rate either: every duration computed from it would be zero or endless.
    currentSampleRate = std::isfinite (sampleRate) && sampleRate > 0.0 ? sampleRate : 44100.0;
    updateSpectrogramBandBins();
}

void KorvaneBeatloomAudioProcessor::releaseResources() {}

bool KorvaneBeatloomAudioProcessor::supportsDoublePrecisionProcessing() const { return false; }

double KorvaneBeatloomAudioProcessor::getTailLengthSeconds() const { return 0.0; }

bool KorvaneBeatloomAudioProcessor::acceptsMidi() const { return false; }

// The MIDI leaves as a file the user drags into the DAW, not as events in the audio callback.
bool KorvaneBeatloomAudioProcessor::producesMidi() const { return false; }

bool KorvaneBeatloomAudioProcessor::isMidiEffect() const { return false; }

void KorvaneBeatloomAudioProcessor::reset() {}

juce::AudioProcessorEditor* KorvaneBeatloomAudioProcessor::createEditor()
{
    return new KorvaneBeatloomAudioProcessorEditor (*this);
}

bool KorvaneBeatloomAudioProcessor::hasEditor() const { return true; }

int KorvaneBeatloomAudioProcessor::getNumPrograms() { return 1; }

int KorvaneBeatloomAudioProcessor::getCurrentProgram() { return 0; }

void KorvaneBeatloomAudioProcessor::setCurrentProgram (int) {}

// Hosts list the one program as a factory preset (Ardour shows an LV2 plug-in's), and an
// empty name shows as a blank entry.
const juce::String KorvaneBeatloomAudioProcessor::getProgramName (int) { return "Default"; }

void KorvaneBeatloomAudioProcessor::changeProgramName (int, const juce::String&) {}

void KorvaneBeatloomAudioProcessor::numChannelsChanged() {}

void KorvaneBeatloomAudioProcessor::numBusesChanged() {}

void KorvaneBeatloomAudioProcessor::processorLayoutsChanged() {}

bool KorvaneBeatloomAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto mainIn = layouts.getMainInputChannelSet();
    const auto mainOut = layouts.getMainOutputChannelSet();

    if (mainIn.size() < 1 || mainOut.size() < 1)
        return false;

    // Input and output must match exactly: stereo to stereo passes, mono to stereo does not, and
    // the next test also turns away matching surround layouts.
    if (mainIn != mainOut)
        return false;

    if (mainIn != juce::AudioChannelSet::mono() && mainIn != juce::AudioChannelSet::stereo())
        return false;

    if (layouts.inputBuses.size() > 1)
    {
        const auto sidechain = layouts.getChannelSet (true, 1);

        // Size 0 is a disabled sidechain, which is fine. An enabled one need not match the main
        // bus, so a stereo sidechain beside a mono input is accepted.
        if (sidechain.size() > 0
            && sidechain != juce::AudioChannelSet::mono()
            && sidechain != juce::AudioChannelSet::stereo())
            return false;
    }

    return true;
}

KorvaneBeatloomAudioProcessor::HostTransportState KorvaneBeatloomAudioProcessor::getHostTransportState() const
{
    HostTransportState result;
    auto* playHead = getPlayHead();

    if (playHead == nullptr)
        return result;

    const auto position = playHead->getPosition();

    if (! position.hasValue())
        return result;

    result.hostAvailable = true;
    result.isPlaying = position->getIsPlaying();

    // The flag says that the host gave a tempo, not that it is usable; handleAsyncUpdate makes its
    // own test for a BPM above 0.
    if (const auto bpm = position->getBpm())
    {
        result.hasTempo = true;
        result.bpm = *bpm;
    }

    if (const auto signature = position->getTimeSignature())
    {
        result.hasTimeSignature = true;
        result.numerator = signature->numerator;
        result.denominator = signature->denominator;
    }

    if (const auto ppq = position->getPpqPosition())
    {
        result.hasPpqPosition = true;
        result.ppqPosition = *ppq;
    }

    // Both positions count quarter notes, so their difference is the distance into the bar:
    // position 9.5 with a bar start of 8.0 lies 1.5 quarter notes after the bar line.
    if (const auto barStart = position->getPpqPositionOfLastBarStart())
    {
        result.hasBarStart = true;
        result.barStartPpq = *barStart;
    }

    if (const auto bars = position->getBarCount())
    {
        result.hasBarCount = true;
        result.barCount = *bars;
    }

    return result;
}
