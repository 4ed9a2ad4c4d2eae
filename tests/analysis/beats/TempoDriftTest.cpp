#include "analysis/beats/TempoDrift.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace korvane::drums;

namespace
{
constexpr double kPeriod = 50.0; // frames: 120 BPM
constexpr int kFrames = 6000; // a minute

/** Where the beats of a song that plays 1 + `amount` times as fast at its end as at its start
    fall, up to a period from its end: source beat k, at 20 + k * kPeriod, is heard at song
    frame t, where source = t + amount t^2 / 2L. */
std::vector<double> beatsSpeedingUp (double amount)
{
    std::vector<double> beats;

    for (double source = 20.0;; source += kPeriod)
    {
        const double heard = 2.0 * source / (1.0 + std::sqrt (1.0 + 2.0 * amount * source / kFrames));

        if (heard >= kFrames - kPeriod)
            return beats;

        beats.push_back (heard);
    }
}

/** Onsets as the grid search reads them: a bump a few frames wide on every hit, the mean taken off. */
std::vector<double> onsetsOn (const std::vector<double>& hits)
{
    std::vector<double> onsets ((size_t) kFrames, 0.0);

    for (const double hit : hits)
        for (int f = (int) hit - 4; f <= (int) hit + 5; ++f)
            if (f >= 0 && f < kFrames)
                onsets[(size_t) f] += std::exp (-0.5 * ((f - hit) / 1.5) * ((f - hit) / 1.5));

    double mean = 0.0;

    for (const double v : onsets)
        mean += v / kFrames;

    for (auto& v : onsets)
        v -= mean;

    return onsets;
}

/** The least-squares grid through the beats: the constant grid a tracker lays over them. */
ConstantGrid gridThrough (const std::vector<double>& beats)
{
    const auto n = (double) beats.size();
    double sk = 0.0, sb = 0.0, skk = 0.0, skb = 0.0;

    for (size_t k = 0; k < beats.size(); ++k)
    {
        sk += (double) k;
        sb += beats[k];
        skk += (double) k * (double) k;
        skb += (double) k * beats[k];
    }

    const double period = (n * skb - sk * sb) / (n * skk - sk * sk);
    return { period, (sb - period * sk) / n };
}

OnsetFrames framesOf (const std::vector<double>& onsets)
{
    OnsetFrames frames;

    for (const double v : onsets)
    {
        frames.strength.push_back ((float) v);
        frames.low.push_back ((float) v);
        frames.body.push_back ((float) v);
        frames.breadth.push_back ((float) v);
    }

    frames.chroma.resize (onsets.size() / OnsetFrames::kFramesPerChromaFrame);
    frames.timbre.resize (frames.chroma.size());
    return frames;
}

/** The frames where the signal peaks above half its largest value. */
std::vector<int> peaksOf (const std::vector<float>& signal)
{
    const float top = *std::max_element (signal.begin(), signal.end());
    std::vector<int> peaks;

    for (size_t f = 1; f + 1 < signal.size(); ++f)
        if (signal[f] > 0.5f * top && signal[f] >= signal[f - 1] && signal[f] > signal[f + 1])
            peaks.push_back ((int) f);

    return peaks;
}
} // namespace

TEST (TempoDrift, SteadiesASongThatSpeedsUpOrSlowsDown)
{
    for (const double amount : { 0.03, -0.03, 0.015 })
    {
        const auto beats = beatsSpeedingUp (amount);
        const auto onsets = onsetsOn (beats);
        const auto drift = TempoDrift::of (onsets, gridThrough (beats), 0, kFrames);
        const auto name = "speed rising by " + juce::String (amount);

        ASSERT_TRUE (drift.any()) << name;

        // In the steady song the beats lie evenly, about the song's mean period apart, and it
        // starts where the song does; the map goes back the way it came.
        std::vector<double> steadyBeats;

        for (const double beat : beats)
        {
            steadyBeats.push_back (drift.toSteady (beat));
            EXPECT_NEAR (drift.toSong (steadyBeats.back()), beat, 1.0e-9) << name;
        }

        const auto even = gridThrough (steadyBeats);
        const double meanPeriod = (beats.back() - beats.front()) / (double) (beats.size() - 1);
        EXPECT_NEAR (even.period, meanPeriod, 0.01 * meanPeriod) << name;
        EXPECT_NEAR (steadyBeats.front(), beats.front(), 1.5) << name;

        for (size_t k = 0; k < beats.size(); ++k)
            EXPECT_NEAR (steadyBeats[k], even.beat ((long long) k), 1.5) << name << ", beat " << k;

        // The steady song's frames peak where the map puts the beats.
        const auto steadied = drift.steadied (framesOf (onsets));
        const auto peaks = peaksOf (steadied.strength);
        ASSERT_EQ (peaks.size(), beats.size()) << name;

        for (size_t k = 0; k < peaks.size(); ++k)
            EXPECT_NEAR (peaks[k], steadyBeats[k], 1.0) << name << ", beat " << k;

        EXPECT_EQ (steadied.chroma.size(), (steadied.strength.size() + 9) / 10) << name;
        EXPECT_EQ (steadied.low.size(), steadied.strength.size()) << name;
    }
}

TEST (TempoDrift, FindsNoneInASteadySongOrInFreeTime)
{
    std::vector<double> steady, freeTime;

    for (double beat = 20.0; beat < kFrames - kPeriod; beat += kPeriod)
        steady.push_back (beat);

    // Hits at random times, as many as the beats: a grid followed through them finds as much at
    // any period as at this one.
    juce::Random random (5);

    for (double at = 20.0; at < kFrames - kPeriod; at += -std::log (1.0 - random.nextDouble()) * kPeriod)
        freeTime.push_back (at);

    EXPECT_FALSE (TempoDrift::of (onsetsOn (steady), gridThrough (steady), 0, kFrames).any());
    EXPECT_FALSE (TempoDrift::of (onsetsOn (freeTime), { kPeriod, 20.0 }, 0, kFrames).any());

    // No drift leaves the song as it is.
    const TempoDrift none;
    EXPECT_EQ (none.toSteady (123.25), 123.25);
    EXPECT_EQ (none.steadied (framesOf (onsetsOn (steady))).strength.size(), (size_t) kFrames);
}
