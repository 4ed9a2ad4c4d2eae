#include "analysis/beats/BeatTracker.h"
#include "GrooveMaterial.h"
#include "bench/TempoRamp.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace korvane::drums;
using groove_material::Drums;

namespace
{
constexpr double kRate = 44100.0;

BeatTrack trackInBlocks (const juce::AudioBuffer<float>& audio, float gain = 1.0f)
{
    BeatTracker tracker (kRate);
    juce::AudioBuffer<float> block (1, 4096);

    // In blocks, as a file is read.
    for (int start = 0; start < audio.getNumSamples(); start += block.getNumSamples())
    {
        const int n = juce::jmin (block.getNumSamples(), audio.getNumSamples() - start);
        block.copyFrom (0, 0, audio, 0, start, n);
        block.applyGain (0, 0, n, gain);
        tracker.push (block.getArrayOfReadPointers(), 1, n);
    }

    return tracker.finish();
}

double seconds (juce::int64 sample) { return (double) sample / kRate; }

/** Forty seconds of mono audio, each sample the value `valueAt` gives for its time. */
template <typename ValueAt>
juce::AudioBuffer<float> fortySecondsOf (ValueAt valueAt)
{
    juce::AudioBuffer<float> audio (1, (int) (40 * kRate));

    for (int i = 0; i < audio.getNumSamples(); ++i)
        audio.setSample (0, i, (float) valueAt (i / kRate));

    return audio;
}

/** The groove must be found at `bpm`, its first beat on the file's first sample. */
void expectBeatFromTheStart (const BeatTrack& track, double bpm)
{
    ASSERT_TRUE (track.found) << track.confidence;
    EXPECT_NEAR (track.bpm, bpm, bpm * 0.002);
    EXPECT_NEAR (seconds (track.firstBeatSample), 0.0, 0.015);
}
} // namespace

TEST (BeatTracker, FindsTheTempoFirstBeatAndBarLineOfGroovesWithAndWithoutAPickup)
{
    struct Case
    {
        double bpm;
        Drums drums;
        double barLineSeconds;
        int pickupBeats;
    };

    // clang-format off
    const Case cases[] {
        // bpm    drums                   bar line  pickup
        {  72.0,  Drums::backbeat,        0.0,      0 },
        {  88.0,  Drums::backbeat,        1.9,      1 },
        {  97.5,  Drums::backbeat,        2.2,      3 },
        { 110.0,  Drums::fourOnTheFloor,  0.6,      0 },
        { 124.0,  Drums::fourOnTheFloor,  1.37,     2 },
        { 128.0,  Drums::fourOnTheFloor,  0.47,     1 },
        { 140.0,  Drums::backbeat,        1.35,     3 },
        { 160.0,  Drums::fourOnTheFloor,  0.4,      0 },
        { 174.0,  Drums::backbeat,        0.9,      1 },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        const auto audio = groove_material::song (kRate, c.bpm, c.drums, c.barLineSeconds, c.pickupBeats, 40.0);
        const auto track = trackInBlocks (audio);
        const double beat = 60.0 / c.bpm;
        const auto name = juce::String (c.bpm) + " BPM, pickup of " + juce::String (c.pickupBeats);

        ASSERT_TRUE (track.found) << name;
        EXPECT_NEAR (track.bpm, c.bpm, c.bpm * 0.002) << name;
        EXPECT_GT (track.confidence, 0.5) << name;

        // The first beat is the pickup's first hit; bar 1 is the bar line before it, which
        // may lie before the start of the audio.
        EXPECT_NEAR (seconds (track.firstBeatSample), c.barLineSeconds - c.pickupBeats * beat, 0.015) << name;
        const double expectedBarLine = c.barLineSeconds - (c.pickupBeats > 0 ? 4 * beat : 0.0);
        EXPECT_NEAR (seconds (track.barLineSample), expectedBarLine, 0.015) << name;
    }
}

TEST (BeatTracker, GivesTheSameTrackAtAnyLevel)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double bpm = 118.0, barLine = 4.0;
    const auto groove = groove_material::song (kRate, bpm, Drums::backbeat, 0.75, 1, 30.0);

    // The same groove after four seconds of a pad swelling from silence to -50 dBFS: played
    // 20 dB quieter, the pad never rises above the audible threshold at all.
    auto withLeadIn = groove_material::song (kRate, bpm, Drums::backbeat, barLine, 0, 34.0);
    for (int i = 0; i < (int) (barLine * kRate); ++i)
    {
        const double t = i / kRate;
        withLeadIn.setSample (0, i, (float) (0.003 * t / barLine * std::sin (2 * pi * 220.0 * t)));
    }

    for (const juce::AudioBuffer<float>* audio : { &groove, &std::as_const (withLeadIn) })
    {
        const auto loud = trackInBlocks (*audio);
        ASSERT_TRUE (loud.found);

        for (const float gain : { 0.5f, 0.1f })
        {
            const auto quiet = trackInBlocks (*audio, gain);
            EXPECT_EQ (quiet.bpm, loud.bpm) << gain;
            EXPECT_EQ (quiet.firstBeatSample, loud.firstBeatSample) << gain;
            EXPECT_EQ (quiet.barLineSample, loud.barLineSample) << gain;
        }
    }

    // The pad is no part of the song: its first beat is the groove's.
    EXPECT_NEAR (seconds (trackInBlocks (withLeadIn).firstBeatSample), barLine, 0.015);
}

TEST (BeatTracker, GivesTheSameTrackWhateverTheBlocksAndChannels)
{
    const auto groove = groove_material::song (kRate, 126.0, Drums::backbeat, 1.1, 2, 30.0);
    const auto reference = trackInBlocks (groove);
    ASSERT_TRUE (reference.found);

    // The groove in either channel of two, or in the third of four, the others silent: the mix
    // is the groove at half or a quarter of the level exactly, which the tracker hears exactly
    // as the groove itself.
    juce::AudioBuffer<float> left (2, groove.getNumSamples()), right (2, groove.getNumSamples()), third (4, groove.getNumSamples());
    left.clear();
    right.clear();
    third.clear();
    left.copyFrom (0, 0, groove, 0, 0, groove.getNumSamples());
    right.copyFrom (1, 0, groove, 0, 0, groove.getNumSamples());
    third.copyFrom (2, 0, groove, 0, 0, groove.getNumSamples());

    for (const auto* audio : { &groove, &std::as_const (left), &std::as_const (right), &std::as_const (third) })
        for (const int blockSize : { 333, 4096, audio->getNumSamples() })
        {
            SCOPED_TRACE (juce::String (audio->getNumChannels()) + " channel(s) in blocks of " + juce::String (blockSize));
            BeatTracker tracker (kRate);

            // Blocks that leave groups of samples open across their ends.
            for (int start = 0; start < audio->getNumSamples(); start += blockSize)
            {
                std::vector<const float*> channels;

                for (int c = 0; c < audio->getNumChannels(); ++c)
                    channels.push_back (audio->getReadPointer (c, start));

                tracker.push (channels.data(), audio->getNumChannels(), juce::jmin (blockSize, audio->getNumSamples() - start));
            }

            const auto track = tracker.finish();
            EXPECT_EQ (track.bpm, reference.bpm);
            EXPECT_EQ (track.confidence, reference.confidence);
            EXPECT_EQ (track.firstBeatSample, reference.firstBeatSample);
            EXPECT_EQ (track.barLineSample, reference.barLineSample);
            EXPECT_EQ (track.beatSamples, reference.beatSamples);
        }

    // The whole buffer at once, with room made for it first.
    const float* mono[] = { groove.getReadPointer (0) };
    const auto whole = BeatTracker::track (mono, 1, groove.getNumSamples(), kRate);
    EXPECT_EQ (whole.beatSamples, reference.beatSamples);
    EXPECT_EQ (whole.barLineSample, reference.barLineSample);
}

TEST (BeatTracker, FindsTheSameGrooveAtEverySampleRate)
{
    // The rates average 2, 3, 4 and 8 samples into each one the tracker hears.
    for (const double rate : { 22050.0, 32000.0, 48000.0, 88200.0 })
    {
        SCOPED_TRACE (rate);
        const auto groove = groove_material::song (rate, 126.0, Drums::backbeat, 1.1, 2, 30.0);
        const float* mono[] = { groove.getReadPointer (0) };
        const auto track = BeatTracker::track (mono, 1, groove.getNumSamples(), rate);

        ASSERT_TRUE (track.found);
        EXPECT_NEAR (track.bpm, 126.0, 126.0 * 0.002);
        EXPECT_NEAR ((double) track.barLineSample / rate, 1.1 - 4 * 60.0 / 126.0, 0.015);
    }
}

TEST (BeatTracker, HearsABeatThroughHitsAsStrongBetweenItsBeats)
{
    // Six broadband hits to the beat, those between the beats nine tenths as strong, each
    // rising over 12 ms, over a bass note on every beat: the beat folds into six peaks, which
    // must not be taken for one broad swell.
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double bpm = 136.0;
    const double hitSeconds = 60.0 / bpm / 6.0;
    juce::Random noise (5);

    const auto audio = fortySecondsOf ([&] (double t)
    {
        const auto hit = (long) std::floor (t / hitSeconds);
        const double sinceHit = t - (double) hit * hitSeconds;
        const double sinceBeat = t - (double) (hit / 6) * 6.0 * hitSeconds;
        const double accent = hit % 6 == 0 ? 1.0 : 0.9;
        double value = 0.3 * accent * juce::jmin (1.0, sinceHit / 0.012) * std::exp (-sinceHit * 40.0) * (noise.nextFloat() * 2.0f - 1.0f);
        value += 0.4 * juce::jmin (1.0, sinceBeat * 200.0) * std::exp (-sinceBeat * 3.0) * std::sin (2 * pi * 82.4 * sinceBeat);
        return value;
    });

    const auto track = trackInBlocks (audio);

    expectBeatFromTheStart (track, bpm);
    EXPECT_GT (track.confidence, 0.5);
}

TEST (BeatTracker, PutsTheBeatsOnTheDrumsNotOnABassBetweenThem)
{
    // A kick on every beat and a bass note on every off-beat, the bass the stronger onset: the
    // beats are the kicks, whose rise spreads over the spectrum, not the bass notes between.
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double bpm = 125.0;
    const double beat = 60.0 / bpm;
    juce::Random noise (3);

    const auto audio = fortySecondsOf ([&] (double t)
    {
        const double sinceBeat = t - std::floor (t / beat) * beat;
        double value = 0.5 * std::exp (-sinceBeat * 35.0) * ((noise.nextFloat() * 2.0f - 1.0f) + std::sin (2 * pi * 60.0 * sinceBeat));

        if (const double sinceBass = sinceBeat - beat / 2.0; sinceBass >= 0.0)
            value += 0.3 * juce::jmin (1.0, sinceBass * 400.0) * std::exp (-sinceBass * 5.0)
                     * (std::sin (2 * pi * 98.0 * sinceBass) + 0.5 * std::sin (2 * pi * 196.0 * sinceBass));

        return value;
    });

    expectBeatFromTheStart (trackInBlocks (audio), bpm);
}

TEST (BeatTracker, PutsTheBeatsBeforeTheSwungEighthsNotOnThem)
{
    // A shuffle whose swung eighths, two thirds of the way through each beat, are louder than
    // the beats, a little or four times: the beats are the hits a third of a beat after them,
    // not the eighths.
    constexpr double bpm = 120.0;
    const double beat = 60.0 / bpm;

    for (const double beatLevel : { 0.4, 0.12 })
    {
        SCOPED_TRACE (beatLevel);
        juce::Random noise (9);

        const auto audio = fortySecondsOf ([&] (double t)
        {
            const double sinceBeat = t - std::floor (t / beat) * beat;
            const double sinceEighth = sinceBeat - beat * 2.0 / 3.0;
            const double level = sinceEighth >= 0.0 ? 0.5 * std::exp (-sinceEighth * 40.0) : beatLevel * std::exp (-sinceBeat * 40.0);
            return level * (noise.nextFloat() * 2.0f - 1.0f);
        });

        expectBeatFromTheStart (trackInBlocks (audio), bpm);
    }
}

TEST (BeatTracker, StartsTheBarsOnTheKickNotOnTheBackbeat)
{
    // A kick on beats 1 and 3, a snare with a full body (200 Hz) on 2 and 4, and a chord that
    // changes on each bar line; the song starts with the snare on beat 4. The bars start on the
    // kick, not on the snare the song starts with: bar 1 is the bar the pickup ends.
    constexpr double pi = juce::MathConstants<double>::pi;
    constexpr double bpm = 110.0;
    const double beat = 60.0 / bpm;
    constexpr double roots[] = { 110.0, 87.31, 130.81, 98.0 };
    juce::Random noise (4);

    const auto audio = fortySecondsOf ([&] (double t)
    {
        const auto beatIndex = (long) std::floor (t / beat);

        if (beatIndex < 3)
            return 0.0;

        const double sinceBeat = t - (double) beatIndex * beat;
        const double root = roots[(beatIndex / 4) % 4];
        const double snareNoise = noise.nextFloat() * 2.0f - 1.0f;
        double value = 0.04 * (std::sin (2 * pi * root * 2.0 * t) + std::sin (2 * pi * root * 2.5 * t) + std::sin (2 * pi * root * 3.0 * t));

        if (beatIndex % 2 == 0)
            value += 0.6 * std::exp (-sinceBeat * 20.0) * std::sin (2 * pi * 55.0 * sinceBeat);
        else
            value += std::exp (-sinceBeat * 15.0) * (0.6 * std::sin (2 * pi * 200.0 * sinceBeat) + 0.2 * snareNoise);

        return value;
    });

    const auto track = trackInBlocks (audio);

    ASSERT_TRUE (track.found) << track.confidence;
    EXPECT_NEAR (track.bpm, bpm, bpm * 0.002);
    EXPECT_NEAR (seconds (track.firstBeatSample), 3.0 * beat, 0.015);
    EXPECT_NEAR (seconds (track.barLineSample), 0.0, 0.015);
}

TEST (BeatTracker, FollowsABandThatSpeedsUpOrSlowsDown)
{
    // A minute of a groove played as a band without a click might: 3% faster (or slower) by
    // its end. One grid over the whole song would sit on the beats only in its middle.
    constexpr double bpm = 120.0, length = 60.0, beat = 60.0 / bpm;
    const auto groove = groove_material::song (kRate, bpm, Drums::backbeat, 0.5, 1, length);

    for (const double amount : { 0.03, -0.03 })
    {
        const bench::TempoRamp ramp { amount, length };
        const auto song = ramp.apply (groove, kRate);
        const auto track = trackInBlocks (song);
        const double meanBpm = bpm * length / (song.getNumSamples() / kRate);
        const auto name = "speed rising by " + juce::String (amount);

        ASSERT_TRUE (track.found) << name << ", confidence " << track.confidence;
        EXPECT_NEAR (track.bpm, meanBpm, meanBpm * 0.005) << name;
        // The pickup's beat at the first sound, and bar 1 a bar of the song's opening tempo before.
        EXPECT_NEAR (seconds (track.firstBeatSample), 0.0, 0.02) << name;
        EXPECT_NEAR (seconds (track.barLineSample), ramp.heardTime (0.5) - 4.0 * beat, 0.03) << name;
    }
}

TEST (BeatTracker, RefusesPadsNoiseSilenceAndFreeTime)
{
    constexpr double pi = juce::MathConstants<double>::pi;
    const auto length = (int) (30 * kRate);
    juce::AudioBuffer<float> pad (1, length), noise (1, length), silence (1, length), freeTime (1, length);
    juce::Random random (3);
    silence.clear();
    freeTime.clear();

    // Plucks at random times, four a second on average: sharp onsets, no beat.
    juce::Random plucks (11);

    for (double at = 0.3; at < 29.0; at += -std::log (1.0 - plucks.nextDouble()) / 4.0)
    {
        const auto start = (int) (at * kRate);
        const double hz = 200.0 + 600.0 * plucks.nextDouble();

        for (int i = 0; i < (int) (0.4 * kRate) && start + i < length; ++i)
            freeTime.addSample (0, start + i, (float) (0.3 * std::exp (-i / kRate * 8.0) * std::sin (2 * pi * hz * i / kRate)));
    }

    for (int i = 0; i < length; ++i)
    {
        const double t = i / kRate;
        // A chord that swells and fades over ten seconds, and noise that breathes as slowly.
        const double swell = 0.5 - 0.5 * std::cos (2 * pi * t / 10.0);
        pad.setSample (0, i, (float) (0.2 * swell * (std::sin (2 * pi * 220.0 * t) + std::sin (2 * pi * 277.2 * t) + std::sin (2 * pi * 329.6 * t))));
        noise.setSample (0, i, (float) ((0.2 + 0.1 * swell) * (random.nextFloat() * 2.0f - 1.0f)));
    }

    for (const auto* audio : { &pad, &noise, &silence, &freeTime })
    {
        const auto track = trackInBlocks (*audio);
        EXPECT_FALSE (track.found);
        EXPECT_LT (track.confidence, 0.3);
    }

    EXPECT_EQ (trackInBlocks (silence).firstSoundSample, -1);
}

TEST (BeatTracker, RefusesSteadyTonesAndSwellingChordsAtEitherRate)
{
    // A steady tone or chord leaves a faint ripple in the onsets against the frames, which a
    // grid can meet as regularly as a beat: it must not be heard as one.
    constexpr double pi = juce::MathConstants<double>::pi;

    struct Case
    {
        double rootHz, swellSeconds; // 0: no swell
    };

    const Case cases[] = { { 220.0, 0.0 }, { 440.0, 0.0 }, { 110.0, 5.0 }, { 261.6, 8.0 } };

    for (const double rate : { 44100.0, 48000.0 })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (c.rootHz) + " Hz, swell " + juce::String (c.swellSeconds) + " s, at " + juce::String (rate));
            juce::AudioBuffer<float> audio (1, (int) (40 * rate));

            for (int i = 0; i < audio.getNumSamples(); ++i)
            {
                const double t = i / rate;
                const double swell = c.swellSeconds > 0.0 ? 0.5 - 0.5 * std::cos (2 * pi * t / c.swellSeconds) : 1.0;
                const double chord = c.swellSeconds > 0.0 ? std::sin (2 * pi * c.rootHz * 1.26 * t) + std::sin (2 * pi * c.rootHz * 1.5 * t) : 0.0;
                audio.setSample (0, i, (float) (0.15 * swell * (std::sin (2 * pi * c.rootHz * t) + chord)));
            }

            const auto track = BeatTracker::track (audio.getArrayOfReadPointers(), 1, audio.getNumSamples(), rate);
            EXPECT_FALSE (track.found) << track.bpm << " BPM, confidence " << track.confidence;
        }
}
