#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <utility>

/** A sound card the test plays by hand. It is opened through an AudioDeviceManager like any
    other, and calls the manager's callback, on the test's thread, only with the blocks the test
    hands it: the audio callback runs exactly as a sound card's thread would run it. */
class TestSoundCard : public juce::AudioIODevice
{
public:
    static constexpr const char* kTypeName = "Test sound card";
    static constexpr double kSampleRate = 48000.0;
    static constexpr int kBlockSize = 512;

    TestSoundCard() : juce::AudioIODevice (kTypeName, kTypeName) {}
    ~TestSoundCard() override { close(); }

    juce::StringArray getOutputChannelNames() override { return { "Left", "Right" }; }
    juce::StringArray getInputChannelNames() override { return { "Left", "Right" }; }
    juce::Array<double> getAvailableSampleRates() override { return { kSampleRate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { kBlockSize }; }
    int getDefaultBufferSize() override { return kBlockSize; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int) override
    {
        activeInputs = inputs;
        activeOutputs = outputs;
        opened = true;
        return {};
    }

    void close() override
    {
        stop();
        opened = false;
    }

    bool isOpen() override { return opened; }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        if (newCallback != nullptr)
        {
            newCallback->audioDeviceAboutToStart (this);
            callback = newCallback;
        }
    }

    void stop() override
    {
        if (auto* stopped = std::exchange (callback, nullptr))
            stopped->audioDeviceStopped();
    }

    bool isPlaying() override { return callback != nullptr; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return kBlockSize; }
    double getCurrentSampleRate() override { return kSampleRate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

    /** One block: the input's channels go in, the output's come back as the callback left them
        (filled with a marker first, so an output nobody wrote is not mistaken for silence). */
    void play (const juce::AudioBuffer<float>& input, juce::AudioBuffer<float>& output)
    {
        jassert (callback != nullptr && input.getNumSamples() == output.getNumSamples());

        for (int c = 0; c < output.getNumChannels(); ++c)
            juce::FloatVectorOperations::fill (output.getWritePointer (c), 0.25f, output.getNumSamples());

        callback->audioDeviceIOCallbackWithContext (input.getArrayOfReadPointers(),
                                                    input.getNumChannels(),
                                                    output.getArrayOfWritePointers(),
                                                    output.getNumChannels(),
                                                    input.getNumSamples(),
                                                    {});
    }

private:
    juce::AudioIODeviceCallback* callback = nullptr;
    juce::BigInteger activeInputs, activeOutputs;
    bool opened = false;
};

/** The device type that offers the test sound card. */
class TestSoundCardType : public juce::AudioIODeviceType
{
public:
    TestSoundCardType() : juce::AudioIODeviceType (TestSoundCard::kTypeName) {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { TestSoundCard::kTypeName }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String&, const juce::String&) override { return new TestSoundCard(); }
};

/** Puts the test sound card in place of whatever device the manager opened, and returns it
    (null when it did not open). */
inline TestSoundCard* openTestSoundCard (juce::AudioDeviceManager& devices)
{
    devices.closeAudioDevice();
    devices.addAudioDeviceType (std::make_unique<TestSoundCardType>());
    devices.setCurrentAudioDeviceType (TestSoundCard::kTypeName, true);
    return dynamic_cast<TestSoundCard*> (devices.getCurrentAudioDevice());
}
