/*
 * Checks the demo song as a section plan, as rendered audio and as a WAV file. The plan serves as
 * the reference for the audio: the rendering is reduced to one level per bar, the levels are
 * averaged by section label, and the averages must keep fixed loudness ratios. Written files are
 * compared with each other and with the song's own length and format, not with a stored recording.
 */
#include "demo/DemoSong.h"

#include <gtest/gtest.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <map>

using korvane::demo::DemoSong;

namespace
{
/** RMS of the left/right mix over each bar of a rendered song. */
std::vector<double> barLevels (const juce::AudioBuffer<float>& song)
{
    // Indexed by bar number, which is how the audibility test looks levels up. The song must have
    // two channels.
    std::vector<double> levels;
    for (int bar = 0; bar < DemoSong::totalBars(); ++bar)
    {
        // Both edges are rounded from the bar number, so neighbouring bars meet exactly and
        // rounding errors do not add up. A bar of 1.875 s at 44100 Hz is 82687.5 samples: bar 0
        // covers 0 to 82688, bar 1 covers 82688 to 165375.
        const auto start = (int) std::llround (bar * DemoSong::barSeconds() * DemoSong::kSampleRate);
        const auto end = juce::jmin (song.getNumSamples(), (int) std::llround ((bar + 1) * DemoSong::barSeconds() * DemoSong::kSampleRate));
        double sum = 0.0;
        for (int n = start; n < end; ++n)
        {
            // The channels are averaged before squaring, so sound in opposite phase on left and
            // right cancels and adds nothing to the level.
            const double mono = 0.5 * ((double) song.getSample (0, n) + song.getSample (1, n));
            sum += mono * mono;
        }
        // An empty bar gets level 0 instead of a division by zero.
        levels.push_back (std::sqrt (sum / juce::jmax (1, end - start)));
    }
    return levels;
}
} // namespace

TEST (DemoSong, SectionPlanCoversTwoMinutesInSongOrder)
{
    const auto sections = DemoSong::sections();
    const std::vector<juce::String> expectedLabels { "intro", "verse", "build", "drop", "break", "drop", "outro" };

    ASSERT_EQ (sections.size(), expectedLabels.size());
    // endBar is exclusive: each section has to start on the bar where the one before ended, which
    // rules out gaps and overlaps.
    int nextBar = 0;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].label, expectedLabels[i]);
        EXPECT_EQ (sections[i].startBar, nextBar) << sections[i].label;
        EXPECT_GT (sections[i].endBar, sections[i].startBar) << sections[i].label;
        nextBar = sections[i].endBar;
    }
    EXPECT_EQ (nextBar, DemoSong::totalBars());

    EXPECT_DOUBLE_EQ (DemoSong::barSeconds(), 1.875); // 4/4 at 128 BPM
    // At 1.875 s a bar, this admits songs of 59 to 69 bars.
    EXPECT_NEAR (DemoSong::durationSeconds(), 120.0, 10.0);
}

TEST (DemoSong, WritesTheSameStereo16BitWavEveryTime)
{
    juce::TemporaryFile first (".wav"), second (".wav");
    ASSERT_TRUE (first.getFile().replaceWithText ("an older file that must be replaced"));

    ASSERT_TRUE (DemoSong::writeWav (first.getFile()));
    ASSERT_TRUE (DemoSong::writeWav (second.getFile()));
    EXPECT_TRUE (first.getFile().hasIdenticalContentTo (second.getFile()));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (first.getFile().createInputStream().release(), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->sampleRate, 44100.0);
    EXPECT_EQ (reader->numChannels, 2u);
    EXPECT_EQ (reader->bitsPerSample, 16u);
    EXPECT_FALSE (reader->usesFloatingPointData);
    EXPECT_EQ (reader->lengthInSamples, DemoSong::lengthInSamples());
    EXPECT_NEAR ((double) reader->lengthInSamples / reader->sampleRate, DemoSong::durationSeconds(), 1e-9);
}

TEST (DemoSong, ReportsAFolderItCannotWriteTo)
{
    // createTempFile() only picks an unused name and creates nothing, so the folder that `target`
    // lies in does not exist.
    const auto missingFolder = juce::File::createTempFile ("missing-folder");
    const auto target = missingFolder.getChildFile ("demo.wav");

    EXPECT_FALSE (DemoSong::writeWav (target));
    EXPECT_FALSE (target.exists());
}

TEST (DemoSong, SectionPlanIsAudible)
{
    const auto song = DemoSong::render();
    ASSERT_EQ (song.getNumChannels(), 2);
    ASSERT_EQ ((juce::int64) song.getNumSamples(), DemoSong::lengthInSamples());

    // Loud, but clear of the level the analysis treats as clipped and far above "quiet".
    const float peak = juce::jmax (song.getMagnitude (0, 0, song.getNumSamples()), song.getMagnitude (1, 0, song.getNumSamples()));
    EXPECT_GT (peak, 0.5f);
    EXPECT_LT (peak, 0.95f);

    const auto levels = barLevels (song);
    // Keyed by label, so the bars of both drops go into one sum and are divided by their joint
    // count.
    std::map<juce::String, double> sectionLevel;
    std::map<juce::String, int> sectionBars;
    for (const auto& section : DemoSong::sections())
        for (int bar = section.startBar; bar < section.endBar; ++bar)
        {
            sectionLevel[section.label] += levels[(size_t) bar];
            ++sectionBars[section.label];
        }
    for (auto& [label, level] : sectionLevel)
        level /= sectionBars[label];

    // Drops clearly louder than everything else; the intro and the break the quietest.
    EXPECT_GT (sectionLevel["drop"], 2.0 * sectionLevel["intro"]);
    EXPECT_GT (sectionLevel["drop"], 2.0 * sectionLevel["break"]);
    EXPECT_GT (sectionLevel["drop"], 1.3 * sectionLevel["verse"]);
    EXPECT_GT (sectionLevel["verse"], 1.5 * sectionLevel["intro"]);
    EXPECT_GT (sectionLevel["verse"], 1.5 * sectionLevel["break"]);

    for (const auto& section : DemoSong::sections())
    {
        if (section.label != "build")
            continue;

        // Every bar of the build is louder than the one before, ending near the drop.
        for (int bar = section.startBar + 1; bar < section.endBar; ++bar)
            EXPECT_GT (levels[(size_t) bar], levels[(size_t) bar - 1]) << "build bar " << bar;
        // A steady rise could still be too slight to hear, so the last bar must also have more
        // than twice the level of the first.
        EXPECT_GT (levels[(size_t) section.endBar - 1], 2.0 * levels[(size_t) section.startBar]);
        EXPECT_GT (levels[(size_t) section.endBar - 1], 0.7 * sectionLevel["drop"]);
    }
}
