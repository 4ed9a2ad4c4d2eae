#include "preview/DrumPreview.h"
#include "cli/GenerateCommand.h"
#include "cli/ToolFixture.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using korvane::preview::DrumPreview;
using namespace tool_fixture;

namespace
{
const juce::File kSoundfont (DrumPreview::kDefaultSoundfont);
constexpr int kTicksPerQuarter = 960;

/** A drum part on channel 10 at 120 BPM: each note at its tick, sounding for a tenth of a second. */
juce::MemoryBlock drumFile (const std::vector<std::pair<int, int>>& ticksAndNotes)
{
    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (500000), 0.0);

    for (const auto& [tick, note] : ticksAndNotes)
    {
        track.addEvent (juce::MidiMessage::noteOn (10, note, (juce::uint8) 110), tick);
        track.addEvent (juce::MidiMessage::noteOff (10, note), tick + kTicksPerQuarter / 5);
    }

    track.updateMatchedPairs();
    juce::MidiFile file;
    file.setTicksPerQuarterNote (kTicksPerQuarter);
    file.addTrack (track);
    juce::MemoryOutputStream out;
    file.writeTo (out);
    return out.getMemoryBlock();
}

/** Note-on times in seconds, from a MIDI file's bytes. */
std::vector<double> noteTimes (const juce::MemoryBlock& bytes)
{
    juce::MidiFile file;
    juce::MemoryInputStream in (bytes, false);
    EXPECT_TRUE (file.readFrom (in));
    file.convertTimestampTicksToSeconds();
    std::vector<double> times;

    for (int t = 0; t < file.getNumTracks(); ++t)
        for (const auto* event : *file.getTrack (t))
            if (event->message.isNoteOn())
                times.push_back (event->message.getTimeStamp());

    std::sort (times.begin(), times.end());
    return times;
}

/** Where sound starts: the first sample of either channel above a hundred thousandth of full
    scale and ten times (20 dB) above the loudest of the 20 ms that end 3 ms before it (so an
    attack may take 3 ms to rise), that grows to a hundredth of full scale within 20 ms. The
    next onset is looked for 50 ms later. */
std::vector<double> onsets (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    const int n = audio.getNumSamples();
    std::vector<float> level ((size_t) n, 0.0f);

    for (int c = 0; c < audio.getNumChannels(); ++c)
        for (int i = 0; i < n; ++i)
            level[(size_t) i] = juce::jmax (level[(size_t) i], std::abs (audio.getSample (c, i)));

    const auto samples = [&] (double seconds) { return (int) std::lround (seconds * sampleRate); };
    const auto loudestIn = [&] (int from, int to)
    {
        float loudest = 0.0f;
        for (int i = juce::jmax (0, from); i < juce::jmin (n, to); ++i)
            loudest = juce::jmax (loudest, level[(size_t) i]);
        return loudest;
    };

    std::vector<double> found;

    for (int i = 0; i < n; ++i)
    {
        if (level[(size_t) i] < 1.0e-5f || level[(size_t) i] < 10.0f * loudestIn (i - samples (0.023), i - samples (0.003)))
            continue;

        if (loudestIn (i, i + samples (0.020)) > 0.01f)
        {
            found.push_back (i / sampleRate);
            i += samples (0.050);
        }
    }

    return found;
}

juce::String timesText (const std::vector<double>& times)
{
    juce::StringArray parts;
    for (const auto t : times)
        parts.add (juce::String (t, 5));
    return parts.joinIntoString (" ");
}

/** Each time in `expected` has exactly one onset within `tolerance` seconds, and there are no others. */
void expectOnsetsAt (const std::vector<double>& found, const std::vector<double>& expected, double tolerance)
{
    ASSERT_EQ (found.size(), expected.size()) << "onsets " << timesText (found) << "\nnotes  " << timesText (expected);

    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (found[i], expected[i], tolerance) << "note " << i;
}

/** How a mix is made of a song and drums: `mixed` is close to a * song + b * (the drums from
    `offset`), by least squares; `worst` is the largest difference left. A mono song counts on
    both sides. */
struct MixFit
{
    double a = 0.0, b = 0.0, worst = 0.0;
};

MixFit fitMix (const juce::AudioBuffer<float>& mixed, const juce::AudioBuffer<float>& song, const juce::AudioBuffer<float>& drums, int offset)
{
    const auto songAt = [&] (int channel, int i) { return (double) song.getSample (juce::jmin (channel, song.getNumChannels() - 1), i); };
    const auto drumsAt = [&] (int channel, int i)
    { return i >= offset && i - offset < drums.getNumSamples() ? (double) drums.getSample (channel, i - offset) : 0.0; };

    double ss = 0, sd = 0, dd = 0, ms = 0, md = 0;
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < mixed.getNumSamples(); ++i)
        {
            const double x = songAt (c, i), d = drumsAt (c, i), m = mixed.getSample (c, i);
            ss += x * x, sd += x * d, dd += d * d, ms += m * x, md += m * d;
        }

    MixFit fit;
    fit.a = (ms * dd - md * sd) / (ss * dd - sd * sd);
    fit.b = (md * ss - ms * sd) / (ss * dd - sd * sd);

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < mixed.getNumSamples(); ++i)
            fit.worst = juce::jmax (fit.worst, std::abs (mixed.getSample (c, i) - fit.a * songAt (c, i) - fit.b * drumsAt (c, i)));

    return fit;
}

std::unique_ptr<juce::AudioFormatReader> wavReader (const juce::File& file)
{
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}
} // namespace

TEST (DrumPreview, RenderedDrumsSoundAtTheirNotesTimes)
{
    // Closed hats, whose sound rises within half a millisecond, far enough apart for each to
    // fade before the next, at times off the synthesiser's 64-sample steps.
    const std::vector<std::pair<int, int>> notes { { 0, 42 }, { 1171, 42 }, { 2413, 42 }, { 3557, 42 }, { 4801, 42 }, { 6007, 42 } };
    const auto midi = drumFile (notes);
    const auto expected = noteTimes (midi);
    ASSERT_EQ (expected.size(), notes.size());
    EXPECT_DOUBLE_EQ (expected[1], 1171.0 / (2.0 * kTicksPerQuarter));

    // 192 kHz is above what FluidSynth renders at, so it is rendered at 96 kHz and stretched.
    for (const double rate : { 22050.0, 44100.0, 48000.0, 192000.0 })
    {
        SCOPED_TRACE (rate);
        const auto rendering = DrumPreview::render (midi, rate, kSoundfont, (int) (10.0 * rate));
        ASSERT_EQ (rendering.error, "");
        ASSERT_EQ (rendering.audio.getNumChannels(), 2);
        // The last note has faded: the rendering stops after it, not at the limit.
        EXPECT_GT (rendering.audio.getNumSamples(), (int) (expected.back() * rate));
        EXPECT_LT (rendering.audio.getNumSamples(), (int) (10.0 * rate));

        // Notes start on the nearest 64-sample step of the synthesiser's own rate, and the
        // sounds take up to half a millisecond to rise.
        const auto step = 64.0 / juce::jmin (rate, 96000.0);
        expectOnsetsAt (onsets (rendering.audio, rate), expected, step / 2.0 + 0.0005);
    }
}

TEST (DrumPreview, MixKeepsTheSongAndPutsTheDrumsAtTheOffset)
{
    constexpr int length = 12000;
    const auto songOf = [] (float peak)
    {
        juce::AudioBuffer<float> song (2, length);
        for (int i = 0; i < length; ++i)
        {
            song.setSample (0, i, peak * std::sin ((float) i * 0.05f));
            song.setSample (1, i, peak * 0.5f * std::cos ((float) i * 0.011f));
        }
        return song;
    };

    // Clicks a hundred samples apart, of three sizes, louder on the left.
    juce::AudioBuffer<float> drums (2, 3000);
    drums.clear();
    for (int i = 0; i < drums.getNumSamples(); i += 100)
    {
        drums.setSample (0, i, 0.1f * (float) (1 + i % 300) / 300.0f);
        drums.setSample (1, i, -0.02f);
    }

    struct Case
    {
        const char* what;
        float songPeak;
        int offset;
    };

    const Case cases[] = {
        { "drums from the start", 0.1f, 0 },
        { "drums some way in", 0.1f, 5000 },
        { "drums running past the song's end", 0.1f, 10500 },
        { "a loud song: the mix is turned down", 0.95f, 4000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto song = songOf (c.songPeak);
        const auto mixed = DrumPreview::mix (song, drums, c.offset);
        ASSERT_EQ (mixed.getNumChannels(), 2);
        ASSERT_EQ (mixed.getNumSamples(), length);

        // The song and the drums from the offset, each at one gain throughout.
        const auto [a, b, worst] = fitMix (mixed, song, drums, c.offset);
        EXPECT_LT (worst, 1.0e-6);

        // Before the offset that is the song alone, untouched unless the mix would clip.
        for (int i = 0; i < c.offset; ++i)
            ASSERT_NEAR (mixed.getSample (0, i), a * song.getSample (0, i), 1.0e-6);

        const bool loud = c.songPeak > 0.5f;
        EXPECT_LE (mixed.getMagnitude (0, length), DrumPreview::kCeiling + 1.0e-6f);

        if (loud)
            EXPECT_NEAR (mixed.getMagnitude (0, length), DrumPreview::kCeiling, 1.0e-6f);
        else
            EXPECT_NEAR (a, 1.0, 1.0e-6);

        // The drums 6 dB below the song, the louder channels' RMS where both play.
        const int overlap = juce::jmin (drums.getNumSamples(), length - c.offset);
        const auto songLevel = a * juce::jmax (song.getRMSLevel (0, c.offset, overlap), song.getRMSLevel (1, c.offset, overlap));
        const auto drumsLevel = b * juce::jmax (drums.getRMSLevel (0, 0, overlap), drums.getRMSLevel (1, 0, overlap));
        EXPECT_NEAR (juce::Decibels::gainToDecibels (drumsLevel / songLevel), -6.0, 0.01);
    }
}

TEST (DrumPreview, SongIsReadAsThePlayerHearsIt)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 16000.0;
    const auto n = 5000;

    // Channels that differ, so a mix-down or a swap shows.
    juce::AudioBuffer<float> quad (4, n);
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < n; ++i)
            quad.setSample (c, i, (float) std::round (2000.0 * (c + 1) * std::sin (i * 0.01 * (c + 1))) / 32768.0f);

    const auto channels = [&] (int count)
    {
        juce::AudioBuffer<float> audio (count, n);
        for (int c = 0; c < count; ++c)
            audio.copyFrom (c, 0, quad, c, 0, n);
        return audio;
    };

    struct Case
    {
        int channels;
        std::function<float (int channel, int i)> expected;
    };

    const Case cases[] = {
        { 1, [&] (int, int i) { return quad.getSample (0, i); } },
        { 2, [&] (int c, int i) { return quad.getSample (c, i); } },
        { 4, [&] (int, int i) { return (quad.getSample (0, i) + quad.getSample (1, i) + quad.getSample (2, i) + quad.getSample (3, i)) / 4.0f; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.channels);
        const auto file = root.getChildFile (juce::String (c.channels) + ".wav");
        ASSERT_TRUE (writeWav (file, channels (c.channels), rate));

        // Only the samples the player played: here all but the last thousand.
        juce::AudioBuffer<float> audio;
        ASSERT_EQ (DrumPreview::readSong (file, n - 1000, audio), "");
        ASSERT_EQ (audio.getNumChannels(), 2);
        ASSERT_EQ (audio.getNumSamples(), n - 1000);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < audio.getNumSamples(); ++i)
                ASSERT_NEAR (audio.getSample (ch, i), c.expected (ch, i), 1.0e-6f) << "channel " << ch << " sample " << i;
    }
}

TEST (DrumPreview, PreviewIsTheSongWithItsDrumsFromWhereTheMidiBegins)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    constexpr double rate = 22050.0;

    // 2.3 s of silence, then eight bars of beat.
    const auto beat = synthesiseSong (rate, 1, 120.0, 4, 8);
    const int leadIn = (int) (2.3 * rate);
    juce::AudioBuffer<float> audio (1, leadIn + beat.getNumSamples());
    audio.clear();
    audio.addFrom (0, leadIn, beat, 0, 0, beat.getNumSamples());
    const auto song = root.getChildFile ("song.wav");
    ASSERT_TRUE (writeWav (song, audio, rate));

    const auto run = runTool ({ "generate", "song.wav", "--bpm", "120", "--json", "song.json", "--preview", "mixes/song-preview.wav" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;
    EXPECT_TRUE (run.out.contains ("preview      mixes/song-preview.wav\n")) << run.out;
    const auto preview = root.getChildFile ("mixes/song-preview.wav");
    const auto json = juce::JSON::parse (root.getChildFile ("song.json"));
    EXPECT_EQ (json["preview"].toString(), preview.getFullPathName());

    // The MIDI file begins on the line of bar 2 (bars of 2 s from the file's start), the bar
    // line before the first sound.
    const double start = json["startSeconds"];
    EXPECT_EQ (start, 2.0);
    const auto offset = (int) std::llround (start * rate);

    const auto reader = wavReader (preview);
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, rate);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    ASSERT_EQ (reader->lengthInSamples, audio.getNumSamples());

    juce::AudioBuffer<float> mixed (2, audio.getNumSamples());
    reader->read (&mixed, 0, mixed.getNumSamples(), 0, true, true);
    // The song as its file holds it, in 16 bits.
    wavReader (song)->read (&audio, 0, audio.getNumSamples(), 0, true, false);

    // It is the song and the MIDI file rendered, placed at the offset to the sample.
    const auto midi = bytesOf (root.getChildFile ("song.mid"));
    const auto rendering = DrumPreview::render (midi, rate, kSoundfont, audio.getNumSamples() - offset);
    ASSERT_EQ (rendering.error, "");
    const auto fit = fitMix (mixed, audio, rendering.audio, offset);
    EXPECT_GT (fit.a, 0.5);
    EXPECT_GT (fit.b, 0.0);
    EXPECT_LT (fit.worst, 1.0e-5);

    juce::AudioBuffer<float> drums (2, mixed.getNumSamples());
    for (int c = 0; c < 2; ++c)
    {
        drums.copyFrom (c, 0, mixed, c, 0, mixed.getNumSamples());
        drums.addFrom (c, 0, audio, 0, 0, audio.getNumSamples(), (float) -fit.a);
    }

    // And the first drum sounds at the start plus the first note's time (a kick's sound takes
    // up to 2 ms to rise).
    const auto notes = noteTimes (midi);
    ASSERT_FALSE (notes.empty());
    const auto heard = onsets (drums, rate);
    ASSERT_FALSE (heard.empty());
    EXPECT_NEAR (heard.front(), start + notes.front(), 32.0 / rate + 0.002);
}

TEST (DrumPreview, PreviewsThatCannotWorkAreRefusedBeforeAnySongRuns)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto song = root.getChildFile ("song.wav");
    ASSERT_TRUE (writeWav (song, synthesiseSong (16000.0, 1, 120.0, 4, 4), 16000.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("other.wav"), synthesiseSong (16000.0, 1, 120.0, 4, 4), 16000.0));
    ASSERT_TRUE (root.getChildFile ("fake.sf2").replaceWithText ("RIFF but not a soundfont"));
    ASSERT_TRUE (root.getChildFile ("taken.wav").replaceWithText ("x"));
    {
        juce::MemoryBlock soundfont;
        ASSERT_TRUE (kSoundfont.loadFileAsData (soundfont));
        ASSERT_TRUE (root.getChildFile ("cut.sf2").replaceWithData (soundfont.getData(), 4096));
    }
    const auto original = bytesOf (song);

    struct Case
    {
        juce::StringArray arguments;
        juce::String expected;
    };

    const Case cases[] = {
        { { "song.wav", "--preview", "p.wav", "--soundfont", "gone.sf2" }, "no soundfont at " + root.getChildFile ("gone.sf2").getFullPathName() + ": install fluid-soundfont-gm or give --soundfont FILE" },
        { { "song.wav", "--preview", "p.wav", "--soundfont", "fake.sf2" }, "FluidSynth cannot load the soundfont " + root.getChildFile ("fake.sf2").getFullPathName() },
        // A soundfont's header on a file that is cut off inside its data.
        { { "song.wav", "--preview", "p.wav", "--soundfont", "cut.sf2" }, "FluidSynth cannot load the soundfont " + root.getChildFile ("cut.sf2").getFullPathName() },
        { { "song.wav", "--preview", "song.wav" }, "writing " + song.getFullPathName() + " would overwrite a song" },
        // Several songs: the folder named holds song.wav's preview as song.wav.
        { { "song.wav", "other.wav", "--preview", "." }, "writing " + song.getFullPathName() + " would overwrite a song" },
        { { "song.wav", "other.wav", "--preview", "taken.wav" }, "--preview: with several songs this names a folder" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.arguments.joinIntoString (" ").toStdString());
        auto arguments = juce::StringArray { "generate" };
        arguments.addArray (c.arguments);
        const auto run = runTool (arguments, root);
        EXPECT_EQ (run.exitCode, kExitUsage);
        EXPECT_TRUE (run.err.contains ("groovesmith: " + c.expected)) << run.err;
        EXPECT_EQ (run.out, "");
        EXPECT_TRUE (bytesOf (song) == original);
        EXPECT_FALSE (root.getChildFile ("song.mid").exists());
        EXPECT_FALSE (root.getChildFile ("p.wav").exists());
    }
}
