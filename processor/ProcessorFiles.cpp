#include "PluginProcessor.h"

#include "PrivateFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace
{
constexpr juce::int64 kLogSizeLimit = 1048576;
constexpr int kWavSliceSamples = 1 << 16;

/** A 16-bit PCM WAV writer that owns `stream` on success; on failure the stream stays with the caller. */
std::unique_ptr<juce::AudioFormatWriter> createWavWriter (std::unique_ptr<juce::OutputStream>& stream,
                                                          double sampleRate,
                                                          int numChannels)
{
    // JUCE 7 takes the stream as a raw pointer and only adopts it when a writer is returned.
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        wav.createWriterFor (stream.get(), sampleRate, (unsigned int) numChannels, 16, {}, 0));

    if (writer != nullptr)
        stream.release();

    return writer;
}

// Lines from the message thread and the job thread must not interleave, and the size limit
// must not empty the file under another writer.
juce::CriticalSection& logLock()
{
    static juce::CriticalSection lock;
    return lock;
}
} // namespace

juce::File KorvaneBeatloomAudioProcessor::makeTempFile (const juce::String& extension) const
{
    const auto folder = korvane::files::privateTemporaryFolder();

    if (folder == juce::File())
        return {};

    const auto shared = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("KorvaneBeatloom");

    if (folder != shared)
        appendLog ("Temporary folder " + shared.getFullPathName() + " is not private to this user; using "
                   + folder.getFullPathName() + ".");

    const auto suffix = extension.isEmpty() || extension.startsWithChar ('.') ? extension : "." + extension;
    return folder.getChildFile ("korvane_capture_" + juce::Time::getCurrentTime().formatted ("%Y%m%d_%H%M%S") + suffix);
}

juce::File KorvaneBeatloomAudioProcessor::writeTempWavFile (const juce::File& firstChoice)
{
    const auto numSamples = (int32_t) capturedSamples.load();

    if (numSamples <= 0 || captureChannels <= 0)
        return {};

    auto created = korvane::files::createNewPrivateFile (firstChoice);

    if (created.stream == nullptr)
        return {};

    auto* fileStream = created.stream.get();
    std::unique_ptr<juce::OutputStream> stream (std::move (created.stream));
    auto writer = createWavWriter (stream, currentSampleRate, 1);

    // A capture that was not written completely leaves no file behind to be analysed.
    const auto fail = [&]
    {
        writer.reset();
        stream.reset();
        created.file.deleteFile();
        return juce::File();
    };

    if (writer == nullptr)
        return fail();

    // The mono mix is made and written a slice at a time: the same samples as one buffer of
    // the whole capture, without allocating and touching another five minutes of floats.
    const int sliceLength = juce::jmin (numSamples, kWavSliceSamples);
    juce::AudioBuffer<float> mono (1, sliceLength);
    const float gain = 1.0f / (float) captureChannels;

    for (int start = 0; start < numSamples; start += sliceLength)
    {
        const int n = juce::jmin (sliceLength, numSamples - start);
        mono.clear();

        for (int c = 0; c < captureChannels; ++c)
            mono.addFrom (0, 0, captureBuffer, c, start, n, gain);

        if (! writer->writeFromAudioSampleBuffer (mono, 0, n))
            return fail();
    }

    fileStream->flush();

    if (fileStream->hasFailed())
        return fail();

    appendLog ("Temp WAV written: mono, 16-bit, sampleRate=" + juce::String (currentSampleRate)
               + ", seconds=" + juce::String ((double) numSamples / currentSampleRate, 1)
               + ", bytes=" + juce::String (created.file.getSize()));
    writer.reset();
    return created.file;
}

void KorvaneBeatloomAudioProcessor::appendLog (const juce::String& message)
{
    const juce::ScopedLock lock (logLock());

    const auto folder = korvane::files::userConfigFolder().getChildFile ("Korvane").getChildFile ("Groovesmith");
    folder.createDirectory();
    const auto file = folder.getChildFile ("korvane-groovesmith-vst.log");

    if (file.existsAsFile() && file.getSize() > kLogSizeLimit)
        file.replaceWithText ({});

    const auto line = juce::Time::getCurrentTime().formatted ("%Y-%m-%d %H:%M:%S") + " | v" + kPluginVersion
                      + " | " + message + "\n";

    juce::FileOutputStream out (file, 16384);

    if (out.openedOk())
        out.writeText (line, false, false, "\n");
}
