#include "SongPlayer.h"

#include "AudioFileStream.h"
#include "DecodeCheck.h"

#include "analysis/CaptureFileReader.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <sys/stat.h>

namespace korvane::player
{
namespace
{
    using JobState = KorvaneBeatloomAudioProcessor::JobState;

    /** Quarter notes in a bar of the given metre, 4/4 where none is given, as the plug-in counts them. */
    double quartersPerBar (const PlaySettings& settings)
    {
        return settings.hasMeter ? settings.numerator * 4.0 / settings.denominator : 4.0;
    }

    bool isCapturing (JobState state)
    {
        return state == JobState::Armed || state == JobState::Listening;
    }

    bool isFinished (JobState state)
    {
        return state == JobState::Ready || state == JobState::Failed;
    }

    /** The most memory the samples of a FLAC file are kept in while it is checked: ten
        minutes of 48 kHz stereo. A larger file is decoded again to be played. */
    constexpr juce::int64 kKeptFlacBytes = (juce::int64) 600 * 48000 * 2 * 4;

    juce::String minutesText (double seconds)
    {
        const auto whole = (int) std::floor (seconds + 0.5);
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    /** What the player reads a song from: the file's reader over its counting stream, or the
        samples the FLAC check kept, and how many of its samples are there to play. */
    struct SongSource
    {
        AudioFileStream* stream = nullptr; // owned by fileReader
        std::unique_ptr<juce::AudioFormatReader> fileReader;
        std::unique_ptr<juce::AudioFormatReader> keptReader;
        juce::int64 playable = 0;

        juce::AudioFormatReader& reader() const { return keptReader != nullptr ? *keptReader : *fileReader; }
    };

    juce::String whyNotARegularFile (const juce::File& song)
    {
        if (song.isDirectory())
            return "it is a folder, not an audio file";

        if (! song.existsAsFile())
            return "no such file";

        // A pipe or a device would be read forever, or block before the first byte.
        if (struct stat info; ::stat (song.getFullPathName().toRawUTF8(), &info) != 0 || ! S_ISREG (info.st_mode))
            return "it is not a regular file";

        return {};
    }

    juce::String createReader (const juce::File& song, SongSource& source)
    {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        auto ownedStream = std::make_unique<AudioFileStream> (song);
        source.stream = ownedStream.get();

        if (! source.stream->openedOk())
            return "cannot open it: " + source.stream->getStatus().getErrorMessage();

        // The analysis's guards against chunks JUCE's parsers mishandle (a marker count that sends
        // the AIFF reader through seconds of made-up markers); the samples still come through
        // `stream`, so a cut-off file is still told by the bytes it delivers.
        source.fileReader.reset (formats.createReaderFor (drums::CaptureFileReader::guardedStream (std::move (ownedStream))));

        if (source.fileReader == nullptr)
            return "cannot read it as audio (WAV, AIFF, FLAC or Ogg Vorbis)";

        return {};
    }

    juce::String whyNotPlayable (const juce::AudioFormatReader& reader)
    {
        if (reader.lengthInSamples <= 0 || reader.sampleRate <= 0.0 || reader.numChannels == 0)
            return "it holds no audio";

        // The plug-in sizes its capture buffer by the rate; a rate no host runs at (a broken or
        // hostile header) would ask for more memory than any machine has.
        if (reader.sampleRate > SongPlayer::kHighestSampleRate)
            return "its sample rate of " + juce::String (juce::roundToInt (reader.sampleRate)) + " Hz is above the "
                   + juce::String (juce::roundToInt (SongPlayer::kHighestSampleRate)) + " Hz a host plays at";

        if (reader.sampleRate < SongPlayer::kLowestSampleRate)
            return "its sample rate of " + juce::String (juce::roundToInt (reader.sampleRate)) + " Hz is below the "
                   + juce::String (juce::roundToInt (SongPlayer::kLowestSampleRate)) + " Hz the analysis can measure";

        return {};
    }

    /** The FLAC and Ogg Vorbis readers fill what they cannot decode with silence, so such a
        file is decoded once first: what decodes is played, and the damage is noted. */
    juce::String checkDecoding (const juce::File& song, SongSource& source, PlayedSong& played)
    {
        auto& reader = *source.fileReader;
        const auto format = reader.getFormatName();

        if (! format.startsWith ("FLAC") && ! format.startsWith ("Ogg"))
            return {};

        const bool flac = format.startsWith ("FLAC");
        auto kept = flac ? std::make_unique<DecodedFlac> ((int) reader.numChannels, reader.lengthInSamples, (int) reader.bitsPerSample, kKeptFlacBytes)
                         : nullptr;
        const auto check = flac ? DecodeCheck::ofFlac (song, kept.get()) : DecodeCheck::ofOggVorbis (song);

        // A file that decoded whole is played from what the check decoded: the same samples
        // the reader would give, without decoding the file a second time.
        if (kept != nullptr && check.kept (*kept))
            source.keptReader = DecodedFlac::createReader (std::move (kept), reader);

        if (check.decodableSamples <= 0)
            return juce::String ("it cannot be decoded: no part of it is valid ") + (flac ? "FLAC" : "Ogg Vorbis");

        played.damagedBlocks = check.damagedBlocks;

        if (check.decodableSamples < source.playable)
        {
            played.cutOff = true;
            played.claimedSeconds = played.songSeconds;
            source.playable = check.decodableSamples;
            played.songSeconds = (double) source.playable / reader.sampleRate;
        }

        return {};
    }

    /** Opens the song and learns how much of it there is to play; returns why it cannot be played. */
    juce::String openSong (const juce::File& song, SongSource& source, PlayedSong& played)
    {
        if (auto problem = whyNotARegularFile (song); problem.isNotEmpty())
            return problem;

        if (auto problem = createReader (song, source); problem.isNotEmpty())
            return problem;

        const auto& reader = *source.fileReader;

        if (auto problem = whyNotPlayable (reader); problem.isNotEmpty())
            return problem;

        played.songSeconds = (double) reader.lengthInSamples / reader.sampleRate;
        played.sampleRate = reader.sampleRate;
        source.playable = reader.lengthInSamples;

        if (auto problem = checkDecoding (song, source, played); problem.isNotEmpty())
            return problem;

        played.songSamples = source.playable;
        return {};
    }
} // namespace

juce::String PlayedSong::damageText() const
{
    const auto remaining = juce::String (songSeconds, 1) + " s of the " + juce::String (claimedSeconds, 1) + " s its header claims";

    if (damagedBlocks > 0)
        return "the file is damaged: " + juce::String (damagedBlocks) + (damagedBlocks == 1 ? " stretch of it does" : " stretches of it do")
               + " not decode" + (cutOff ? ", leaving " + remaining : juce::String (" and play as silence"));

    if (cutOff)
        return "the file is cut off: it holds " + remaining;

    return {};
}

juce::Optional<juce::AudioPlayHead::PositionInfo> SongPlayer::Transport::getPosition() const
{
    PositionInfo info;
    info.setIsPlaying (playing);

    if (hasBpm)
    {
        // A host's timeline with the file's first sample on the line of bar 1.
        info.setBpm (bpm);
        info.setTimeInSamples (position);
        info.setPpqPosition ((double) position / sampleRate * bpm / 60.0);
    }

    if (hasMeter)
        info.setTimeSignature (TimeSignature { numerator, denominator });

    return info;
}

SongPlayer::SongPlayer()
{
    processor.setPlayHead (&transport);

    // There is no editor to show the spectrogram in.
    processor.setSpectrogramShown (false);
}

SongPlayer::~SongPlayer()
{
    processor.setPlayHead (nullptr);
}

PlayedSong SongPlayer::play (const juce::File& song, const PlaySettings& settings)
{
    PlayedSong played;
    SongSource source;
    played.error = openSong (song, source, played);

    if (played.error.isEmpty())
        played.error = prepare ((int) source.fileReader->numChannels, source.fileReader->sampleRate);

    if (played.error.isEmpty())
        played.error = arm (settings, source.playable);

    if (played.error.isNotEmpty())
        return played;

    played.error = feed (source.reader(), *source.stream, source.playable, played);

    // The kept samples are played; the job's analysis need not share the memory with them.
    source.keptReader.reset();

    if (played.error.isEmpty())
        played.error = stopTransport (played);

    if (played.error.isEmpty())
        played.error = waitForJob();

    if (played.error.isNotEmpty())
    {
        if (const auto damage = played.damageText(); damage.isNotEmpty())
            played.error = damage + "; " + played.error;

        return played;
    }

    takeResult (settings, played);
    return played;
}

juce::String SongPlayer::arm (const PlaySettings& settings, juce::int64 songLength)
{
    // The player knows how much it will play, so the capture needs room for that much alone.
    processor.setKnownSongLength (songLength);

    // Without a tempo the plug-in follows the song's own beat, as in a host that reports none.
    transport.hasBpm = settings.hasBpm;
    transport.bpm = settings.bpm;
    transport.hasMeter = settings.hasMeter;
    transport.numerator = settings.numerator;
    transport.denominator = settings.denominator;
    transport.position = 0;

    // What the editor's scan button does: the mode first, then arm with the feel and knobs.
    {
        const juce::ScopedLock lock (processor.stateLock);
        processor.engineMode = settings.stable ? drums::EngineMode::Stable : drums::EngineMode::Preview;
        processor.phraseSections = settings.phraseSections;
        processor.songGroove = settings.songGroove;
    }

    processor.beginCapture (settings.style, settings.controls);

    if (processor.getStatusSnapshot().state != JobState::Armed)
        return "the plug-in did not arm: " + processor.getStatusSnapshot().statusText;

    return {};
}

void SongPlayer::takeResult (const PlaySettings& settings, PlayedSong& played)
{
    const auto snapshot = processor.getStatusSnapshot();
    played.capturedSeconds = snapshot.capturedSeconds;
    played.midiFile = juce::File (snapshot.midiPath);
    played.outcome = processor.getLastGenerationOutcome();
    played.generated = snapshot.midiReady;

    // With a tempo the file's start is on the line of bar 1, and the capture began on the bar
    // line at or before the first sound.
    if (snapshot.hasMidiStartBar && settings.hasBpm)
        played.startSeconds = (double) (snapshot.midiStartBar - 1) * quartersPerBar (settings) * 60.0 / settings.bpm;

    if (! played.generated)
        played.error = "the plug-in reported a MIDI file that is not there";
    else
        played.error = placeBars (settings, played);

    played.generated = played.error.isEmpty();
}

juce::String SongPlayer::placeBars (const PlaySettings& settings, PlayedSong& played)
{
    const auto& outcome = played.outcome;
    played.tempo = outcome.beats;

    if (outcome.tempoSource != drums::TempoSource::tracked)
    {
        if (! settings.autoBpm)
            return {};

        return "--bpm auto found no steady beat to take the tempo from"
               + (played.tempo.bpm > 0.0 ? " (the best guess, " + juce::String (played.tempo.bpm, 2) + " BPM, has a confidence of only "
                                               + juce::String (played.tempo.confidence, 2) + ")"
                                         : juce::String())
               + "; give the tempo with --bpm";
    }

    // The capture began with the first audible block; the bars begin on the song's bar line
    // at or before it, and its beats are counted from the same start.
    const double captureStart = played.startSeconds;
    played.startSeconds = captureStart + (double) outcome.firstBarSample / played.sampleRate;
    played.leadInSeconds = captureStart + (double) played.tempo.firstBeatSample / played.sampleRate;
    return {};
}

juce::String SongPlayer::prepare (int fileChannels, double sampleRate)
{
    const auto channelSet = fileChannels == 2 ? juce::AudioChannelSet::stereo() : juce::AudioChannelSet::mono();
    auto layout = processor.getBusesLayout();
    layout.inputBuses.getReference (0) = channelSet;
    layout.outputBuses.getReference (0) = channelSet;

    if (! processor.setBusesLayout (layout) || processor.getMainBusNumInputChannels() != channelSet.size())
        return "the plug-in refused a " + channelSet.getDescription().toLowerCase() + " track";

    transport.sampleRate = sampleRate;
    processor.setRateAndBufferSizeDetails (sampleRate, kBlockSize);
    processor.prepareToPlay (sampleRate, kBlockSize);

    // As a host: one buffer channel for each channel of the widest side, main input first.
    block.setSize (juce::jmax (processor.getTotalNumInputChannels(), processor.getTotalNumOutputChannels()), kBlockSize);
    fileBlock.setSize (fileChannels, kBlockSize);
    return {};
}

juce::String SongPlayer::feed (juce::AudioFormatReader& reader, AudioFileStream& stream, juce::int64 length, PlayedSong& played)
{
    // WAV and AIFF hold their samples as they are, so the bytes the file still had tell how
    // many of a block's samples are really there.
    const auto format = reader.getFormatName();
    const bool plainSamples = format.startsWith ("WAV") || format.startsWith ("AIFF");
    const auto bytesPerFrame = (juce::int64) reader.numChannels * (reader.bitsPerSample / 8);

    transport.playing = true;
    const bool mixDown = fileBlock.getNumChannels() > 2;
    juce::int64 position = 0;

    // A host keeps playing after the capture ended, but the plug-in ignores those blocks.
    for (; position < length && isCapturing (processor.getJobState()); position += kBlockSize)
    {
        int n = (int) juce::jmin ((juce::int64) kBlockSize, length - position);

        // The last block is as long as what is left, so the capture holds the song's samples
        // and no padding.
        block.clear();
        auto& target = mixDown ? fileBlock : block;
        target.clear();

        stream.startCounting();

        if (! reader.read (target.getArrayOfWritePointers(), target.getNumChannels(), position, n))
            return "reading the audio failed at " + minutesText ((double) position / reader.sampleRate);

        const bool ranOut = plainSamples && bytesPerFrame > 0 && stream.fileRanOut();

        if (ranOut)
            n = (int) juce::jmin ((juce::int64) n, stream.bytesDelivered() / bytesPerFrame);

        if (mixDown)
            mixDownFileBlock (n);

        transport.position = position;

        if (n > 0)
            playBlock (n, (double) position / reader.sampleRate, played);

        if (ranOut)
        {
            played.cutOff = true;
            played.claimedSeconds = played.songSeconds;
            played.songSamples = position + n;
            played.songSeconds = (double) played.songSamples / reader.sampleRate;
            return played.songSeconds > 0.0 ? juce::String() : "the file is cut off before its first sample";
        }
    }

    played.captureEndedEarly = position < length;
    return {};
}

void SongPlayer::mixDownFileBlock (int numSamples)
{
    const float gain = 1.0f / (float) fileBlock.getNumChannels();

    for (int c = 0; c < fileBlock.getNumChannels(); ++c)
        block.addFrom (0, 0, fileBlock, c, 0, numSamples, gain);
}

void SongPlayer::playBlock (int numSamples, double blockStartSeconds, PlayedSong& played)
{
    const bool armed = processor.getJobState() == JobState::Armed;
    juce::AudioBuffer<float> samples (block.getArrayOfWritePointers(), block.getNumChannels(), numSamples);
    processor.processBlock (samples, midi);
    midi.clear();

    // The plug-in keeps the whole block that it first heard as audible.
    if (armed && processor.getJobState() != JobState::Armed)
        played.startSeconds = blockStartSeconds;
}

juce::String SongPlayer::stopTransport (PlayedSong& played)
{
    if (! isCapturing (processor.getJobState()))
        return {};

    // The stop is reported in an empty block, as hosts may send one: it ends the capture
    // without adding audio the song does not have.
    transport.playing = false;
    juce::AudioBuffer<float> empty (block.getArrayOfWritePointers(), block.getNumChannels(), 0);
    processor.processBlock (empty, midi);
    midi.clear();

    const auto snapshot = processor.getStatusSnapshot();

    if (! isCapturing (snapshot.state))
        return {};

    // The capture is shorter than the plug-in's quarter-second minimum, so the host stop did
    // not end it; the user would now press the scan button again, which gives up on it.
    played.capturedSeconds = snapshot.capturedSeconds;
    processor.requestCaptureStop();

    if (played.capturedSeconds <= 0.0)
        return "nothing audible in it: every sample stays below the plug-in's threshold of -66 dBFS";

    return "too little audio: " + juce::String (played.capturedSeconds, 2)
           + " s after the leading silence, and the plug-in needs at least 0.25 s";
}

juce::String SongPlayer::waitForJob()
{
    auto* messages = juce::MessageManager::getInstance();
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + kJobTimeoutSeconds * 1000.0;

    while (! isFinished (processor.getJobState()))
    {
        if (juce::Time::getMillisecondCounterHiRes() > deadline)
            return "the generation did not finish within " + juce::String (kJobTimeoutSeconds) + " seconds";

        messages->runDispatchLoopUntil (10);
    }

    const auto snapshot = processor.getStatusSnapshot();

    if (snapshot.state == JobState::Failed)
    {
        // The plug-in's own text blames nothing in particular; a full temporary folder is the
        // usual cause, and the user can do something about it.
        auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);

        if (folder.getFileName().startsWith ("groovesmith-run-"))
            folder = folder.getParentDirectory();

        const auto needed = (juce::int64) (snapshot.capturedSeconds * processor.getSampleRate()) * 2 + 4096;
        const auto free = folder.getBytesFreeOnVolume();

        if (free < needed)
            return "no room for the capture in the temporary folder " + folder.getFullPathName() + ": it needs "
                   + juce::File::descriptionOfSizeInBytes (needed) + " and " + juce::File::descriptionOfSizeInBytes (free)
                   + " are free (set TMPDIR to a folder with more room)";

        return "the generation failed: " + snapshot.statusText;
    }

    return {};
}
} // namespace korvane::player
