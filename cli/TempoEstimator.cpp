#include "TempoEstimator.h"

#include "processor/PluginProcessor.h"

#include <aubio/aubio.h>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::cli
{
namespace
{
    /** Onsets above this carry hats and cymbals, which mark eighths and sixteenths as
        strongly as beats. */
    constexpr double kHighestOnsetHz = 2500.0;
    /** A grid whose half-way points stand out at least this much, relative to its beats,
        is counting every other beat. */
    constexpr double kHalfwayShare = 0.55;
    /** Each relative of the tracker's reading that may be the tempo. */
    constexpr double kTrackerRelatives[] = { 1.0, 2.0, 0.5, 1.5, 2.0 / 3.0 };
    /** Below this the "beat" is noise the grid happened to fit: a pad, a drone, a crowd. */
    constexpr double kLeastConfidence = 0.3;
    /** Onset strength (log magnitude rises, summed over the octaves) that even a quiet beat
        exceeds many times over. */
    constexpr double kOnsetFloor = 0.25;
    /** The first beat needs an onset this strong, relative to the song's typical beat: an
        intro may fade in, a lead-in swell has no onsets at all. */
    constexpr double kFirstBeatShare = 0.25;
    /** Frames either side of a grid point where its onset may peak. */
    constexpr int kOnsetSearchFrames = 2;
    /** A beat this little before the first sound still counts as falling on it. */
    constexpr double kOnsetToleranceSeconds = 0.05;

    /** The envelope's value at a fractional frame, straight between frames. */
    double valueAt (const std::vector<float>& envelope, double frame)
    {
        if (frame < 0.0)
            return 0.0;

        const auto index = (size_t) frame;

        if (index + 1 >= envelope.size())
            return index < envelope.size() ? envelope[index] : 0.0;

        const double fraction = frame - (double) index;
        return envelope[index] * (1.0 - fraction) + envelope[index + 1] * fraction;
    }

    /** The mean over a grid of beats one period apart from `phase`, in frames [from, to). */
    double gridMean (const std::vector<float>& envelope, double phase, double period, double from, double to)
    {
        double sum = 0.0;
        int count = 0;

        for (double frame = from + phase; frame < to; frame += period, ++count)
            sum += valueAt (envelope, frame);

        return count > 0 ? sum / count : 0.0;
    }

    /** The phase in [0, period) whose grid is strongest in [from, to), to a quarter frame. */
    std::pair<double, double> strongestPhase (const std::vector<float>& envelope, double period, double from, double to)
    {
        double best = 0.0, bestMean = -1.0;

        for (double phase = 0.0; phase < period; phase += 0.25)
            if (const auto mean = gridMean (envelope, phase, period, from, to); mean > bestMean)
            {
                best = phase;
                bestMean = mean;
            }

        return { best, bestMean };
    }

    /** The middle value; the upper middle for an even count. */
    double median (std::vector<double> values)
    {
        std::nth_element (values.begin(), values.begin() + (std::ptrdiff_t) (values.size() / 2), values.end());
        return values[values.size() / 2];
    }

    /** Beats per minute from the tracker's beat times: a line through them, each numbered by
        how many typical intervals lie behind it, so a skipped or doubled beat does not tilt it. */
    double trackerBpm (const std::vector<double>& beats)
    {
        std::vector<double> intervals;

        for (size_t i = 1; i < beats.size(); ++i)
            intervals.push_back (beats[i] - beats[i - 1]);

        const double typical = median (intervals);

        if (typical <= 0.0)
            return 0.0;

        double sumN = 0.0, sumT = 0.0, sumNN = 0.0, sumNT = 0.0;

        for (const auto beat : beats)
        {
            const double n = std::round ((beat - beats.front()) / typical);
            sumN += n;
            sumT += beat;
            sumNN += n * n;
            sumNT += n * beat;
        }

        const double count = (double) beats.size();
        const double denominator = count * sumNN - sumN * sumN;
        const double slope = denominator > 0.0 ? (count * sumNT - sumN * sumT) / denominator : typical;
        return slope > 0.0 ? 60.0 / slope : 0.0;
    }
} // namespace

/** One beat grid over the envelope: beats at `phase + k * period` frames. */
struct TempoEstimator::Grid
{
    double bpm = 0.0;
    double period = 0.0;
    double phase = 0.0;
    /** The envelope's mean on the beats and half-way between them. */
    double onBeats = 0.0;
    double halfway = 0.0;
};

struct TempoEstimator::Aubio
{
    Aubio (int window, int hop, double sampleRate)
        : tempo (new_aubio_tempo ("default", (uint_t) window, (uint_t) hop, (uint_t) std::lround (sampleRate))),
          phaseVocoder (new_aubio_pvoc ((uint_t) window, (uint_t) hop)),
          input (new_fvec ((uint_t) hop)),
          beat (new_fvec (1)),
          spectrum (new_cvec ((uint_t) window))
    {
    }

    ~Aubio()
    {
        if (tempo != nullptr)
            del_aubio_tempo (tempo);
        if (phaseVocoder != nullptr)
            del_aubio_pvoc (phaseVocoder);
        del_fvec (input);
        del_fvec (beat);
        del_cvec (spectrum);
    }

    aubio_tempo_t* tempo;
    aubio_pvoc_t* phaseVocoder;
    fvec_t* input;
    fvec_t* beat;
    cvec_t* spectrum;
    std::vector<float> previousLevels;
};

TempoEstimator::TempoEstimator (double rate)
    : sampleRate (rate)
{
    // About 5.8 ms a frame at any rate: 256 samples at 44.1 and 48 kHz.
    hop = 1 << juce::jlimit (4, 12, (int) std::lround (std::log2 (sampleRate / 172.0)));
    const int window = 4 * hop;
    aubio = std::make_unique<Aubio> (window, hop, sampleRate);
    const auto lowBins = (size_t) std::ceil (kHighestOnsetHz * window / sampleRate);
    aubio->previousLevels.assign (juce::jmin (lowBins, (size_t) aubio->spectrum->length), 0.0f);
    pending.reserve ((size_t) hop);
}

TempoEstimator::~TempoEstimator() = default;

void TempoEstimator::push (const float* const* channels, int numChannels, int numSamples)
{
    if (numChannels <= 0)
        return;

    const float gain = 1.0f / (float) numChannels;

    for (int i = 0; i < numSamples; ++i)
    {
        float mono = 0.0f;
        bool audible = false;

        for (int c = 0; c < numChannels; ++c)
        {
            mono += channels[c][i];
            audible = audible || std::abs (channels[c][i]) > KorvaneBeatloomAudioProcessor::kAudibleThreshold;
        }

        if (audible && firstSound < 0)
            firstSound = samplesSeen + i;

        pending.push_back (mono * gain);

        if ((int) pending.size() == hop)
            analyseHop();
    }

    samplesSeen += numSamples;
}

void TempoEstimator::analyseHop()
{
    if (aubio->tempo == nullptr || aubio->phaseVocoder == nullptr)
        return;

    std::copy (pending.begin(), pending.end(), aubio->input->data);
    pending.clear();

    aubio_tempo_do (aubio->tempo, aubio->input, aubio->beat);

    if (aubio->beat->data[0] != 0.0f)
        trackerBeats.push_back ((double) aubio_tempo_get_last_s (aubio->tempo));

    // Spectral flux of the log magnitudes below the hats, each octave weighing the same, so
    // a kick's few low bins count as much as a snare's many higher ones.
    aubio_pvoc_do (aubio->phaseVocoder, aubio->input, aubio->spectrum);
    float flux = 0.0f, octave = 0.0f;
    size_t octaveEnd = 2;

    for (size_t bin = 1; bin < aubio->previousLevels.size(); ++bin)
    {
        const float level = std::log1p (aubio->spectrum->norm[bin]);
        octave += std::max (0.0f, level - aubio->previousLevels[bin]);
        aubio->previousLevels[bin] = level;

        if (bin + 1 == octaveEnd || bin + 1 == aubio->previousLevels.size())
        {
            flux += octave / (float) (octaveEnd / 2);
            octave = 0.0f;
            octaveEnd *= 2;
        }
    }

    envelope.push_back (flux);
}

double TempoEstimator::framesPerBeat (double bpm) const
{
    return 60.0 / bpm * sampleRate / hop;
}

TempoEstimator::Grid TempoEstimator::bestPhase (double period) const
{
    Grid grid;
    grid.period = period;
    grid.bpm = 60.0 * sampleRate / hop / period;
    std::tie (grid.phase, grid.onBeats) = strongestPhase (envelope, period, 0.0, (double) envelope.size());
    grid.halfway = gridMean (envelope, std::fmod (grid.phase + period / 2.0, period), period, 0.0, (double) envelope.size());

    return grid;
}

TempoEstimator::Grid TempoEstimator::fitted (double bpm) const
{
    // The tracker's reading is close, not exact: over a whole song a grid that is a tenth of
    // a frame a beat too long drifts off every beat. So the song is cut into stretches of a
    // few beats, each finds its own best phase, and the line through those phases gives the
    // period and the phase the whole song agrees on. Longer stretches tell finer periods.
    auto period = framesPerBeat (bpm);
    const double total = (double) envelope.size();

    for (const int beatsPerStretch : { 4, 8, 16, 32, 64, 128 })
    {
        const double length = beatsPerStretch * period;

        if (length * 3.0 > total)
            break;

        std::vector<double> starts, phases, weights;
        double previous = 0.0;

        for (double from = 0.0; from + length <= total; from += length)
        {
            auto [phase, strength] = strongestPhase (envelope, period, from, from + length);

            // Phases wrap around the period; keep each stretch's next to the previous one.
            if (! phases.empty())
                phase += period * std::round ((previous - phase) / period);

            previous = phase;
            starts.push_back (from);
            phases.push_back (phase);
            weights.push_back (strength);
        }

        // A line through (stretch start, phase): its slope is the drift per frame.
        double w = 0.0, sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;

        for (size_t i = 0; i < phases.size(); ++i)
        {
            w += weights[i];
            sx += weights[i] * starts[i];
            sy += weights[i] * phases[i];
            sxx += weights[i] * starts[i] * starts[i];
            sxy += weights[i] * starts[i] * phases[i];
        }

        const double denominator = w * sxx - sx * sx;

        if (w <= 0.0 || denominator <= 0.0)
            break;

        // A phase drifting by d frames per frame means each beat is d periods longer.
        const double drift = (w * sxy - sx * sy) / denominator;
        period = period * (1.0 + drift);
    }

    return bestPhase (period);
}

TempoEstimate TempoEstimator::finish()
{
    TempoEstimate estimate;
    estimate.firstSoundSample = firstSound;

    if (! pending.empty())
    {
        pending.resize ((size_t) hop, 0.0f);
        analyseHop();
    }

    if (trackerBeats.size() < 4 || firstSound < 0)
        return estimate;

    // A little smoothing turns each onset into a hill a grid can climb.
    std::vector<float> smoothed (envelope.size());

    for (size_t i = 0; i < envelope.size(); ++i)
        smoothed[i] = 0.5f * envelope[i] + 0.25f * envelope[i > 0 ? i - 1 : i] + 0.25f * envelope[i + 1 < envelope.size() ? i + 1 : i];

    envelope.swap (smoothed);
    const double mean = envelope.empty() ? 0.0 : std::accumulate (envelope.begin(), envelope.end(), 0.0) / (double) envelope.size();
    const double reading = trackerBpm (trackerBeats);

    if (reading <= 0.0)
        return estimate;

    Grid best;

    for (const auto relative : kTrackerRelatives)
        if (const auto bpm = reading * relative; bpm >= kSlowestBpm && bpm <= kFastestBpm)
            if (const auto grid = fitted (bpm); grid.onBeats > best.onBeats)
                best = grid;

    // Every other beat of a steady pulse scores as well as every beat; the half-way points
    // tell them apart.
    while (best.bpm > 0.0 && best.bpm * 2.0 <= kFastestBpm && best.halfway - mean >= kHalfwayShare * (best.onBeats - mean))
        best = fitted (best.bpm * 2.0);

    if (best.bpm <= 0.0 || best.onBeats <= mean)
        return estimate;

    estimate.bpm = std::round (best.bpm * 100.0) / 100.0;
    // What a grid of that period gets by chance: the median over every phase.
    std::vector<double> phaseMeans;

    for (double phase = 0.0; phase < best.period; phase += 1.0)
        phaseMeans.push_back (gridMean (envelope, phase, best.period, 0.0, (double) envelope.size()));

    const double anyPhase = median (phaseMeans);

    // How far the beats stand above where a grid of that period lands by chance; the floor
    // keeps the faint ripples of a sustained tone from counting as a beat.
    estimate.confidence = juce::jlimit (0.0, 1.0, (best.onBeats - anyPhase) / (best.onBeats + kOnsetFloor));
    estimate.found = estimate.confidence >= kLeastConfidence;

    if (! estimate.found)
        return estimate;

    // Frame k holds the spectrum of the window that ends with hop k; an onset's flux peaks
    // about one hop after the onset enters it (measured on clicks and kicks).
    const double latencySamples = hop;
    const double beatSamples = best.period * hop;
    const double firstGridSample = best.phase * hop - latencySamples;
    const double earliest = (double) firstSound - kOnsetToleranceSeconds * sampleRate;

    // The grid runs back through any lead-in; the first beat is the first one at or after
    // the first sound where an onset is heard.
    const double beatLevel = mean + kFirstBeatShare * (best.onBeats - mean);
    const auto onsetNear = [&] (double sample)
    {
        const double frame = (sample + latencySamples) / hop;
        double strongest = 0.0;

        for (int offset = -kOnsetSearchFrames; offset <= kOnsetSearchFrames; ++offset)
            strongest = std::max (strongest, valueAt (envelope, frame + offset));

        return strongest;
    };
    const auto firstAfterSound = firstGridSample + std::ceil ((earliest - firstGridSample) / beatSamples) * beatSamples;
    auto beat = firstAfterSound;

    while (beat < (double) samplesSeen && onsetNear (beat) < beatLevel)
        beat += beatSamples;

    if (beat >= (double) samplesSeen)
        beat = firstAfterSound;

    estimate.firstBeatSample = juce::jmax ((juce::int64) 0, (juce::int64) std::llround (beat));
    return estimate;
}
} // namespace korvane::cli
