#include "BeatTracker.h"

#include "BarLine.h"
#include "BeatPath.h"
#include "GridSearch.h"
#include "OnsetStrength.h"
#include "TempoDrift.h"
#include "TempoInduction.h"
#include "../EngineMath.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace korvane::drums
{
namespace
{
    /** The rate the tracker listens at: enough for a snare's crack, a quarter of the work. */
    constexpr double kTrackingRate = 11025.0;

    constexpr double kFramesPerSecond = OnsetFrames::kFramesPerSecond;

    /** The local mean taken off the onset signal, over this many frames either side, so
        that a loud chorus and a quiet verse both show their beats. */
    constexpr int kLocalMeanFrames = 50;

    /** Sound this far below the song's peak (-36 dB) is not yet heard as the song: a lead-in
        that quiet is left before the bars, at any level the song is played at. */
    constexpr float kHeardBelowPeak = 0.016f;

    /** Sound this far below the song's peak (-60 dB) is where the analysis starts. */
    constexpr float kAnalysedBelowPeak = 0.001f;

    /** A beat or bar line this little after the first sound still counts as on it. */
    constexpr double kOnsetToleranceSeconds = 0.05;

    /** Below this the "beat" is what a grid finds in anything: noise, a pad, free time. */
    constexpr double kLeastConfidence = 0.3;

    /** Onsets on the beats this much stronger than elsewhere (in proportion) make half the
        confidence. */
    constexpr double kHalfClearStandout = 0.5;

    /** A peak in the onsets wider than the first share of the beat starts to count against
        it; one as wide as the second is no beat. */
    constexpr double kBroadPeak = 0.09;
    constexpr double kBroadestPeak = 0.12;

    /** A rise on the beats over this much more of the spectrum (in share of its bins) than
        elsewhere in the beat starts to show hits, not a swell, whatever the width of the folded
        beat; over the second share, it shows them in full. */
    constexpr double kSomeHitsAttack = 0.06;
    constexpr double kHitsAttack = 0.1;

    /** Onsets between the beats this strong, against those on them, leave in doubt which of
        the two are the beats. */
    constexpr double kInDoubt = 0.75;

    /** Onsets a third of the way through the beat this strong, against those on the beat, may
        be the beats, and the grid's beats swung eighths louder than them. */
    constexpr double kSwungBeat = 0.5;

    /** Onsets half-way and two thirds of the way through the beat this weak, against those a
        third of the way, show no eighths but those a third of a beat late. */
    constexpr double kLittleBesideSwing = 0.4;

    /** A rise this much wider (in share of the spectrum) half-way between the beats than on
        them shows the hits there. */
    constexpr double kClearlyWider = 1.2;

    /** A reading at the song's mean tempo must be this much more confident than the reading of
        the song as it is: a drift that a few faint stretches suggest is not one. */
    constexpr double kClearerWhenSteady = 0.05;

    /** Grids at unrelated tempi standing out by the first share of the beat's standout start to
        count against it; by the second, the beat is what chance gives. */
    constexpr double kSomeByChance = 0.25;
    constexpr double kMostByChance = 0.5;

    std::vector<float> withoutLocalMean (const std::vector<float>& strength)
    {
        const auto n = (int) strength.size();
        std::vector<float> result ((size_t) n);
        double sum = 0.0;
        int from = 0, to = 0;

        for (int i = 0; i < n; ++i)
        {
            // A running sum over [i - k, i + k], moved one frame at a time.
            for (; to < n && to <= i + kLocalMeanFrames; ++to)
                sum += strength[(size_t) to];

            for (; from < i - kLocalMeanFrames; ++from)
                sum -= strength[(size_t) from];

            result[(size_t) i] = (float) ((double) strength[(size_t) i] - sum / (double) (to - from));
        }

        return result;
    }

    /** The song's onsets folded onto one beat of the grid: entry `o` is their mean `o` frames
        after the beats, over the beats in [from, to). */
    std::vector<double> foldedBeat (const std::vector<float>& onsets, const ConstantGrid& grid, int from, int to)
    {
        std::vector<double> profile ((size_t) std::max (1, (int) grid.period), 0.0);
        const auto first = grid.nearest (from) + 1;
        const auto last = grid.nearest (to) - 1;

        for (size_t o = 0; o < profile.size(); ++o)
        {
            double sum = 0.0;
            int count = 0;

            for (auto k = first; k < last; ++k)
                if (const auto frame = std::llround (grid.beat (k)) + (long long) o; frame >= from && frame < to)
                {
                    sum += onsets[(size_t) frame];
                    ++count;
                }

            profile[o] = count > 0 ? sum / count : 0.0;
        }

        return profile;
    }

    /** The strongest of the profile's entries within a frame of `share` of the way through
        the beat; the profile wraps round, the frame before the beat being its last entry. */
    double partWay (const std::vector<double>& profile, double share)
    {
        const auto size = profile.size();
        const auto at = std::min (size - 1, (size_t) std::lround ((double) size * share));
        return std::max ({ profile[(at + size - 1) % size], profile[at], profile[(at + 1) % size] });
    }

    /** The strongest of the profile's entries within a frame of the beat. */
    double onTheBeat (const std::vector<double>& profile) { return partWay (profile, 0.0); }

    /** A signal folded onto one beat of the grid: its value on the beat, and its median over the
        beat, for what it is elsewhere. */
    std::pair<double, double> onBeatAndElsewhere (const std::vector<float>& signal, const ConstantGrid& grid, int from, int to)
    {
        auto folded = foldedBeat (signal, grid, from, to);
        const double onBeat = onTheBeat (folded);
        std::nth_element (folded.begin(), folded.begin() + (std::ptrdiff_t) (folded.size() / 2), folded.end());
        return { onBeat, folded[folded.size() / 2] };
    }

    /** How far the onsets on the grid's beats stand above those elsewhere in the beat, in
        proportion; 0 where they do not. */
    double standoutOf (const std::vector<float>& strength, const ConstantGrid& grid, int from, int to)
    {
        const auto [onBeat, elsewhere] = onBeatAndElsewhere (strength, grid, from, to);
        return elsewhere > 0.0 && onBeat > elsewhere ? onBeat / elsewhere - 1.0 : 0.0;
    }

    /** The standout that grids at tempi unrelated to the beat's reach, each at its best phase:
        over a steady beat such a grid drifts and meets little, but over onsets at random
        times (free time) the best of many grids stands out as far by chance as the beat did. */
    double chanceStandout (const std::vector<float>& strength, const std::vector<double>& onsets, const ConstantGrid& grid, int from, int to)
    {
        double best = 0.0;

        for (const double ratio : kUnrelatedPeriods)
        {
            const double period = grid.period * ratio;

            for (const double near : { grid.phase, grid.phase + period / 2.0 })
                best = std::max (best, standoutOf (strength, { period, refinePhase (onsets, period, near, from, to) }, from, to));
        }

        return best;
    }

    /** How surely the grid is the song's beat, from 0 to 1: how far the onsets on its beats
        stand above those elsewhere in the beat (a beat is heard because something starts on
        it), times how sharp that peak is (a hit rises within a frame or two; a pad's swell or a
        drone's slow wobble may recur as regularly, but rises over a good part of the beat),
        times how far that standout is beyond what grids at unrelated tempi reach by chance.
        A beat whose rise spreads over much of the spectrum at once is made of hits, not of a
        swell or a wobble, which move only the few bins they sound in: a fold widened by hits
        between the beats (a figure of sixteenths) is sharp enough. */
    double confidenceOf (const OnsetFrames& frames, const std::vector<float>& novelty, const std::vector<double>& onsets,
                         const ConstantGrid& grid, int from, int to)
    {
        const auto& strength = frames.strength;
        const double standout = standoutOf (strength, grid, from, to);

        if (standout <= 0.0)
            return 0.0;

        const double clarity = standout / (standout + kHalfClearStandout);

        // The share of the beat over which the onsets (their local mean taken off) stay above
        // half-way between their mean and the beat's peak.
        const auto shape = foldedBeat (novelty, grid, from, to);
        const double peak = onTheBeat (shape);
        double mean = 0.0;

        for (const auto v : shape)
            mean += v;

        mean /= (double) shape.size();
        const auto wide = std::count_if (shape.begin(), shape.end(), [&] (double v)
                                         { return v > 0.5 * (peak + mean); });
        const double width = (double) wide / grid.period;
        const double narrowPeak = juce::jlimit (0.0, 1.0, (kBroadestPeak - width) / (kBroadestPeak - kBroadPeak));

        const double byChance = chanceStandout (strength, onsets, grid, from, to) / standout;
        const double beyondChance = juce::jlimit (0.0, 1.0, (kMostByChance - byChance) / (kMostByChance - kSomeByChance));

        // The share of the spectrum that rises on the beats beyond what rises elsewhere.
        const auto [broadOnBeat, broadElsewhere] = onBeatAndElsewhere (frames.breadth, grid, from, to);
        const double attack = broadOnBeat - broadElsewhere;
        const double hits = juce::jlimit (0.0, 1.0, (attack - kSomeHitsAttack) / (kHitsAttack - kSomeHitsAttack));
        const double sharpness = std::max (narrowPeak, hits);

        return clarity * sharpness * beyondChance;
    }

    /** The grid, or the grid moved onto the beats where its own beats are the eighths between
        them. Where the onsets half-way between the beats are nearly as strong as on them (a
        bass on the off-beats, eighths as loud as the beat), their strength cannot tell which
        are the beats; the drums can. A kick or a snare raises much of the spectrum at once, a
        bass note or a chord on the off-beat only the bins it sounds in: the beats are where the
        rise spreads wider. And a swung eighth falls two thirds of the way through the beat,
        never a third: onsets at least half as strong as the grid's a third of a beat after
        them, with little half-way or two thirds of the way, are the beats, and the grid's the
        eighths, played louder than the beats (as a shuffle may). */
    ConstantGrid onTheBeats (const OnsetFrames& frames, const std::vector<float>& novelty, const std::vector<double>& onsets,
                            const ConstantGrid& grid, int from, int to)
    {
        const auto shape = foldedBeat (novelty, grid, from, to);

        if (shape.size() < 6)
            return grid;

        const double onBeat = onTheBeat (shape), third = partWay (shape, 1.0 / 3.0), half = partWay (shape, 0.5);
        const auto movedBy = [&] (double share) -> ConstantGrid
        { return { grid.period, refinePhase (onsets, grid.period, grid.phase + grid.period * share, from, to) }; };

        if (half >= kInDoubt * onBeat)
        {
            const auto breadth = foldedBeat (frames.breadth, grid, from, to);
            return partWay (breadth, 0.5) > kClearlyWider * onTheBeat (breadth) ? movedBy (0.5) : grid;
        }

        if (third >= kSwungBeat * onBeat && std::max (half, partWay (shape, 2.0 / 3.0)) < kLittleBesideSwing * third)
            return movedBy (1.0 / 3.0);

        return grid;
    }

    /** What one reading of the song's frames gives: its grid at one constant tempo, and how
        clearly the beat stands out on it. */
    struct GridReading
    {
        std::vector<double> onsets;
        TrackedBeats beats;
        ConstantGrid grid;
        double bpm = 0.0;
        double confidence = 0.0;
        /** The grid was found, at a tempo in the tracker's range. */
        bool inRange = false;
    };

    /** The constant grid of the frames [from, to) whose beats lie about `period` apart;
        `novelty` is their onset strength without its local mean. */
    GridReading readGrid (const OnsetFrames& frames, const std::vector<float>& novelty, double period, int from, int to)
    {
        GridReading reading;

        // The grid is sought near both the line through the tracked beats and the period their
        // periodicity gave: in a shuffle the tracked beats may lean a percent or two off it.
        reading.beats = followBeats (novelty, period, from, to);
        const auto fitted = fitGrid (reading.beats, period);
        const auto middle = fitted.nearest (0.5 * (from + to));
        const ConstantGrid induced { period, fitted.beat (middle) - (double) middle * period };
        reading.onsets = gridOnsets (novelty);
        const auto& onsets = reading.onsets;
        auto grid = betterGrid (onsets, refineGrid (onsets, fitted, from, to), refineGrid (onsets, induced, from, to), from, to);

        if (grid.period <= 0.0)
            return reading;

        // One constant tempo to a hundredth of a BPM, and the grid at exactly that tempo.
        reading.bpm = std::round (60.0 * kFramesPerSecond / grid.period * 100.0) / 100.0;

        if (reading.bpm < BeatTracker::kSlowestBpm || reading.bpm > BeatTracker::kFastestBpm)
            return reading;

        const auto centre = grid.nearest (0.5 * (from + to));
        const double centreBeat = grid.beat (centre);
        grid.period = 60.0 * kFramesPerSecond / reading.bpm;
        grid.phase = refinePhase (onsets, grid.period, centreBeat - (double) centre * grid.period, from, to);
        reading.grid = onTheBeats (frames, novelty, onsets, grid, from, to);
        reading.confidence = confidenceOf (frames, novelty, onsets, reading.grid, from, to);
        reading.inRange = true;
        return reading;
    }

    /** a + b, sample by sample, into `sums` (which may be `a`). */
    void addChannels (const float* a, const float* b, float* sums, int count)
    {
        for (int i = 0; i < count; ++i)
            sums[i] = a[i] + b[i];
    }

    /** Each group of `factor` samples of one channel, or of the sum of two (added sample by
        sample first), summed in order from zero, times `gain`. A `knownFactor` of 2, 4 or 8
        tells the compiler the group's size, so it sums several groups at once; two channels
        are added as they are read, never written out. */
    template <int knownFactor, bool twoChannels>
    void sumGroupsOf (const float* __restrict a, const float* __restrict b, float* __restrict sums, int groups, int factor, float gain)
    {
        const int size = knownFactor > 0 ? knownFactor : factor;

        for (int g = 0; g < groups; ++g)
        {
            float sum = 0.0f;

            for (int j = 0; j < size; ++j)
            {
                const auto i = g * size + j;
                sum += twoChannels ? a[i] + b[i] : a[i];
            }

            sums[g] = sum * gain;
        }
    }

    /** `b` is null for one channel. */
    void sumGroups (const float* a, const float* b, float* sums, int groups, int factor, float gain)
    {
        const auto sumOf = [&] (auto knownFactor)
        {
            if (b != nullptr)
                return sumGroupsOf<decltype (knownFactor)::value, true> (a, b, sums, groups, factor, gain);

            sumGroupsOf<decltype (knownFactor)::value, false> (a, b, sums, groups, factor, gain);
        };

        switch (factor)
        {
            case 2: return sumOf (std::integral_constant<int, 2>());
            case 4: return sumOf (std::integral_constant<int, 4>());
            case 8: return sumOf (std::integral_constant<int, 8>());
            default: return sumOf (std::integral_constant<int, 0>());
        }
    }
} // namespace

/** Averages groups of samples down to about the tracking rate. */
struct BeatTracker::Downsampler
{
    explicit Downsampler (double sampleRate)
        : factor (std::max (1, (int) std::lround (sampleRate / kTrackingRate))),
          rate (sampleRate / factor)
    {
    }

    const int factor;
    const double rate;
    float sum = 0.0f;
    int count = 0;
};

BeatTracker::BeatTracker (double rate, int barBeats)
    : sampleRate (rate > 0.0 ? rate : 44100.0),
      beatsPerBar (std::max (1, barBeats)),
      downsampler (std::make_unique<Downsampler> (sampleRate))
{
}

BeatTracker::~BeatTracker() = default;

void BeatTracker::push (const float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0 || numSamples <= 0)
        return;

    // Only until the first sound is found is every sample compared with the threshold.
    for (int i = 0; i < numSamples && firstSound < 0; ++i)
        for (int c = 0; c < numChannels; ++c)
            if (std::abs (channels[c][i]) > kAudibleThreshold)
                firstSound = samplesSeen + i;

    // Two channels are added as they are averaged down to the tracking rate; more are mixed
    // first in one pass over each, which the compiler can vectorise. Either way each sample
    // is the same sum of its channels in order.
    const float* first = channels[0];
    const float* second = numChannels == 2 ? channels[1] : nullptr;

    if (numChannels > 2)
    {
        mixed.resize ((size_t) numSamples);
        addChannels (channels[0], channels[1], mixed.data(), numSamples);

        for (int c = 2; c < numChannels; ++c)
            addChannels (mixed.data(), channels[c], mixed.data(), numSamples);

        first = mixed.data();
    }

    const auto mixAt = [&] (int i) { return second != nullptr ? first[i] + second[i] : first[i]; };
    auto& down = *downsampler;
    const float gain = 1.0f / (float) (numChannels * down.factor);
    int i = 0;

    // The group the last block left open, then whole groups, then the start of the next: every
    // group summed in order from zero, so the block size never changes the signal.
    for (; i < numSamples && down.count > 0; ++i)
    {
        down.sum += mixAt (i);

        if (++down.count == down.factor)
        {
            signal.push_back (down.sum * gain);
            down.sum = 0.0f;
            down.count = 0;
        }
    }

    const int groups = (numSamples - i) / down.factor;
    const auto written = signal.size();
    signal.resize (written + (size_t) groups);
    sumGroups (first + i, second != nullptr ? second + i : nullptr, signal.data() + written, groups, down.factor, gain);
    i += groups * down.factor;

    for (; i < numSamples; ++i)
    {
        down.sum += mixAt (i);
        ++down.count;
    }

    samplesSeen += numSamples;
}

void BeatTracker::reserve (juce::int64 totalSamples)
{
    if (totalSamples > 0)
        signal.reserve ((size_t) (totalSamples / downsampler->factor + 1));
}

juce::int64 BeatTracker::firstAbove (float threshold, juce::int64 notBefore) const
{
    const auto factor = downsampler->factor;

    for (auto i = (size_t) (notBefore / factor); i < signal.size(); ++i)
        if (std::abs (signal[i]) > threshold)
            return std::max (notBefore, (juce::int64) i * factor);

    return notBefore;
}

BeatTrack BeatTracker::finish()
{
    BeatTrack track;
    track.beatsPerBar = beatsPerBar;
    track.sampleRate = sampleRate;
    track.firstSoundSample = firstSound;

    if (firstSound < 0 || signal.empty())
        return track;

    // What is analysed starts where the sound rises from silence against the song's own
    // peak, not against a fixed level: played quieter, a song's faint first notes must not be
    // left out, or the tempo and grid would move with the level.
    const float peak = largestOf (signal.data(), signal.size(), 0.0f, [] (float v) { return std::abs (v); });

    const auto analysedFrom = firstAbove (peak * kAnalysedBelowPeak, 0);

    // The song at one level whatever its mastering: its RMS from there on.
    const auto soundStart = (size_t) (analysedFrom / downsampler->factor);
    double power = 0.0;

    for (size_t i = soundStart; i < signal.size(); ++i)
        power += (double) signal[i] * signal[i];

    power /= (double) std::max ((size_t) 1, signal.size() - soundStart);

    if (power <= 0.0)
        return track;

    const auto frames = measureOnsets (signal, downsampler->rate, (float) (1.0 / std::sqrt (power)));
    const auto novelty = withoutLocalMean (frames.strength);
    const auto framesPerSample = kFramesPerSecond / sampleRate;
    auto from = (int) std::floor ((double) analysedFrom * framesPerSample);
    auto to = (int) novelty.size();

    const std::vector<float> sounding (novelty.begin() + std::min (from, to), novelty.end());
    const auto bodyNovelty = withoutLocalMean (frames.body);
    const std::vector<float> soundingBody (bodyNovelty.begin() + std::min (from, to), bodyNovelty.end());
    const double period = beatLevel (soundingBody, inducePeriod (sounding, kFramesPerSecond, kSlowestBpm, kFastestBpm), beatsPerBar, kFramesPerSecond, kSlowestBpm, kFastestBpm);

    if (period <= 0.0)
        return track;

    auto reading = readGrid (frames, novelty, period, from, to);

    if (! reading.inRange)
    {
        // Without a grid there is no guess; with one outside the range, the nearest tempo in it.
        if (reading.bpm > 0.0)
            track.bpm = juce::jlimit (kSlowestBpm, kFastestBpm, reading.bpm);

        return track;
    }

    for (const auto beat : reading.beats.frames)
        track.beatSamples.push_back (beat / framesPerSample);

    // A band without a click drifts from one tempo: read the song again as if it kept its mean
    // tempo, and keep that reading where it hears the beat more clearly.
    auto drift = TempoDrift::of (reading.onsets, reading.grid, from, to);
    OnsetFrames steadied;
    const OnsetFrames* heard = &frames;

    if (drift.any())
    {
        steadied = drift.steadied (frames);
        const auto steadyFrom = std::max (0, (int) std::floor (drift.toSteady ((double) from)));
        auto steadyReading = readGrid (steadied, withoutLocalMean (steadied.strength), period, steadyFrom, (int) steadied.strength.size());

        if (steadyReading.inRange && steadyReading.confidence > reading.confidence + kClearerWhenSteady)
        {
            reading = std::move (steadyReading);
            heard = &steadied;
            from = steadyFrom;
            to = (int) steadied.strength.size();
        }
        else
        {
            drift = {};
        }
    }

    const auto& grid = reading.grid;
    track.bpm = reading.bpm;
    track.confidence = reading.confidence;
    track.found = track.confidence >= kLeastConfidence;

    if (! track.found)
        return track;

    // The song begins on the beat at or just after the start of what was analysed.
    const double tolerance = std::min (kOnsetToleranceSeconds * kFramesPerSecond, grid.period / 4.0);
    const auto openingBeat = (long long) std::floor (((double) from + tolerance - grid.phase) / grid.period);
    const int barBeat = barLineBeat (*heard, grid, beatsPerBar, from, to, openingBeat);

    // On the grid extended back from the song's beats: the first beat at the first sound, and
    // the bar line at or before it.
    const double soundFrame = drift.toSteady ((double) firstAbove (peak * kHeardBelowPeak, firstSound) * framesPerSample);
    const auto firstBeat = (long long) std::ceil ((soundFrame - tolerance - grid.phase) / grid.period);
    auto barLine = (long long) std::floor ((soundFrame + tolerance - grid.phase) / grid.period);

    while (((barLine - barBeat) % beatsPerBar + beatsPerBar) % beatsPerBar != 0)
        --barLine;

    const auto toSample = [&] (long long k)
    { return (juce::int64) std::llround (drift.toSong (grid.beat (k)) / framesPerSample); };
    track.firstBeatSample = toSample (firstBeat);
    track.barLineSample = toSample (barLine);
    return track;
}

BeatTrack BeatTracker::track (const float* const* channels, int numChannels, int numSamples, double sampleRate, int beatsPerBar)
{
    BeatTracker tracker (sampleRate, beatsPerBar);
    tracker.reserve (numSamples);

    // In blocks, so that mixing more than two channels needs only a block's room.
    constexpr int kBlock = 1 << 16;
    std::vector<const float*> block ((size_t) std::max (0, numChannels));

    for (int start = 0; start < numSamples; start += kBlock)
    {
        for (int c = 0; c < numChannels; ++c)
            block[(size_t) c] = channels[c] + start;

        tracker.push (block.data(), numChannels, std::min (kBlock, numSamples - start));
    }

    return tracker.finish();
}
} // namespace korvane::drums
