// The beat tracker on the development set of real songs (scripts/make_devset.sh), beside
// aubio's own tempo tracker run in the same process: tempo, first beat, first bar line,
// refusals, level invariance and cost, each against the truth the songs' sources give.
//
//   GROOVESMITH_DEVSET=<folder of WAVs>   (default build/devset)
//   GROOVESMITH_DEVSET_MANIFEST=<file>    (default bench/devset/manifest.tsv)
//   GROOVESMITH_DEVSET_SECTIONS=<file>    (default bench/devset/sections.tsv: its other songs
//                                          are measured too, in a table of their own)
#include "DevSetFiles.h"
#include "TempoRamp.h"
#include "analysis/beats/BeatTracker.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <aubio/aubio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace
{
using korvane::drums::BeatTrack;
using korvane::drums::BeatTracker;

constexpr double kTempoTolerance = 0.04;
constexpr double kBeatToleranceSeconds = 0.035;
constexpr int kTrackerBlock = 4096;
/** How much faster than at its start a band without a click plays at the end of a song. */
constexpr double kBandRamp = 0.02;
constexpr int kPeerWindow = 1024;
constexpr int kPeerHop = 512;

/** One row of the manifest: where the true beats and bar lines of a song lie. */
struct Truth
{
    std::string id;
    bool hasBeat = false;
    double bpm = 0.0;
    int beatsPerBar = 4;
    double firstBeat = 0.0;
    double firstDownbeat = 0.0;

    /** The song as played: as it is, or through a tempo ramp. */
    bench::TempoRamp ramp;

    double beatPeriod() const { return 60.0 / bpm; }
    double barPeriod() const { return beatsPerBar * beatPeriod(); }
    /** The mean tempo the song is played at. */
    double heardBpm() const { return ramp.amount == 0.0 ? bpm : bpm * ramp.sourceSeconds / ramp.heardTime (ramp.sourceSeconds); }
};

/** What a tracker said about a song, in the terms the figures compare. */
struct Estimate
{
    bool found = false;
    double bpm = 0.0;
    double firstBeat = 0.0; // seconds
    double barLine = 0.0;   // seconds; may be negative
    double confidence = 0.0;
    juce::int64 firstBeatSample = 0;
    juce::int64 barLineSample = 0;
};

struct SongResult
{
    Truth truth;
    Estimate ours, peer;
    bool oursLevelInvariant = false, peerLevelInvariant = false;
    double decodeSeconds = 0.0, trackerSeconds = 0.0, peerSeconds = 0.0;
    /** The same song decoded from FLAC, as songs are more often kept than as WAV. */
    double flacDecodeSeconds = 0.0;
};

using bench::fileFromEnvironment;
using bench::sourceFolder;

/** The fields of each row of a tab-separated manifest, its first line (the column names) left out. */
std::vector<juce::StringArray> manifestRows (const juce::File& manifest)
{
    juce::StringArray lines;
    manifest.readLines (lines);
    std::vector<juce::StringArray> rows;

    for (int i = 1; i < lines.size(); ++i)
        rows.push_back (juce::StringArray::fromTokens (lines[i], "\t", {}));

    return rows;
}

std::vector<Truth> readManifest (const juce::File& manifest)
{
    std::vector<Truth> songs;

    for (const auto& fields : manifestRows (manifest))
    {
        if (fields.size() < 9)
            continue;

        Truth truth;
        truth.id = fields[0].toStdString();
        truth.bpm = fields[4].getDoubleValue();
        truth.beatsPerBar = std::max (1, fields[5].getIntValue());
        truth.firstBeat = fields[6].getDoubleValue();
        truth.firstDownbeat = fields[7].getDoubleValue();
        truth.hasBeat = fields[8].trim() == "beat";
        songs.push_back (truth);
    }

    return songs;
}

/** The songs of the sections manifest that `known` does not hold: their tempo, metre and first
    bar line are known too (the bar line is a beat of their grid), and each has a beat. */
std::vector<Truth> readSectionsManifest (const juce::File& manifest, const std::vector<Truth>& known)
{
    std::vector<Truth> songs;

    for (const auto& fields : manifestRows (manifest))
    {
        const auto id = fields[0].toStdString();
        if (fields.size() < 7 || std::any_of (known.begin(), known.end(), [&] (const Truth& t) { return t.id == id; }))
            continue;

        Truth truth;
        truth.id = id;
        truth.bpm = fields[4].getDoubleValue();
        truth.beatsPerBar = std::max (1, fields[5].getIntValue());
        truth.firstBeat = truth.firstDownbeat = fields[6].getDoubleValue();
        truth.hasBeat = truth.bpm > 0.0;
        songs.push_back (truth);
    }

    return songs;
}

double secondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
}

/** Each cost is the least of this many runs, so that what is timed is the work, not the page
    faults of memory touched for the first time nor the machine's other tasks. */
constexpr int kTimedRuns = 3;

/** The least time of `kTimedRuns` runs of `work`. */
template <typename Work>
double leastSeconds (Work work)
{
    double least = 0.0;

    for (int run = 0; run < kTimedRuns; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const double seconds = secondsSince (start);
        least = run == 0 ? seconds : std::min (least, seconds);
    }

    return least;
}

/** The least time of `kTimedRuns` decodes of a reader's whole stream into one buffer, reader
    made anew each time; 0 where there is no reader. */
template <typename MakeReader>
double leastDecodeSeconds (MakeReader makeReader, juce::AudioBuffer<float>& into, double& sampleRate)
{
    bool read = true;
    const double seconds = leastSeconds ([&]
                                         {
                                             std::unique_ptr<juce::AudioFormatReader> reader (makeReader());
                                             read = read && reader != nullptr;
                                             if (reader == nullptr)
                                                 return;
                                             sampleRate = reader->sampleRate;
                                             into.setSize ((int) reader->numChannels, (int) reader->lengthInSamples, false, false, true);
                                             reader->read (&into, 0, into.getNumSamples(), 0, true, true);
                                         });
    return read ? seconds : 0.0;
}

/** How long decoding `audio` takes when it is kept as 16-bit FLAC (encoded in memory first). */
double flacDecodeSeconds (const juce::AudioBuffer<float>& audio, double sampleRate)
{
    juce::FlacAudioFormat flac;
    juce::MemoryBlock encoded;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), sampleRate,
                                                                               (unsigned int) audio.getNumChannels(), 16, {}, 5));
        if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return 0.0;
    }

    juce::AudioBuffer<float> decoded;
    double rate = 0.0;
    return leastDecodeSeconds ([&] { return flac.createReaderFor (new juce::MemoryInputStream (encoded, false), true); }, decoded, rate);
}

/** Distance from `seconds` to the nearest point of the grid origin + k * period, any k. */
double distanceToGrid (double seconds, double origin, double period)
{
    const double phase = std::fmod (seconds - origin, period);
    const double wrapped = phase < 0.0 ? phase + period : phase;
    return std::min (wrapped, period - wrapped);
}

bool tempoWithin (double bpm, double truthBpm, double tolerance = kTempoTolerance)
{
    return truthBpm > 0.0 && std::abs (bpm / truthBpm - 1.0) <= tolerance;
}

bool tempoWithinOrOctave (double bpm, double truthBpm)
{
    return tempoWithin (bpm, truthBpm) || tempoWithin (bpm, 2.0 * truthBpm) || tempoWithin (bpm, 0.5 * truthBpm);
}

/** The first sample of any channel louder than the plug-in's audible threshold; -1 for none. */
juce::int64 firstSoundSample (const juce::AudioBuffer<float>& audio)
{
    for (int i = 0; i < audio.getNumSamples(); ++i)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > BeatTracker::kAudibleThreshold)
                return i;

    return -1;
}

/** Ours, fed the way the plug-in feeds it: blocks of 4096 samples of every channel. */
Estimate trackOurs (const juce::AudioBuffer<float>& audio, double sampleRate, int beatsPerBar)
{
    // As the command line and the plug-in's job read a song: its length known, in blocks.
    BeatTracker tracker (sampleRate, beatsPerBar);
    tracker.reserve (audio.getNumSamples());
    std::vector<const float*> channels ((size_t) audio.getNumChannels());

    for (int start = 0; start < audio.getNumSamples(); start += kTrackerBlock)
    {
        for (int c = 0; c < audio.getNumChannels(); ++c)
            channels[(size_t) c] = audio.getReadPointer (c, start);
        tracker.push (channels.data(), audio.getNumChannels(), std::min (kTrackerBlock, audio.getNumSamples() - start));
    }

    const BeatTrack track = tracker.finish();
    Estimate estimate;
    estimate.found = track.found;
    estimate.bpm = track.bpm;
    estimate.confidence = track.confidence;
    estimate.firstBeatSample = track.firstBeatSample;
    estimate.barLineSample = track.barLineSample;
    estimate.firstBeat = (double) track.firstBeatSample / sampleRate;
    estimate.barLine = (double) track.barLineSample / sampleRate;
    return estimate;
}

/** aubio as its `aubio tempo` command runs it: the "default" method on a mono downmix in
    hops of 512, the tempo being the mean of 60 / the gaps between its beats. It has no bar
    lines, so its bar 1 is its first beat after the first sound. */
Estimate trackPeer (const juce::AudioBuffer<float>& audio, double sampleRate, juce::int64 firstSound)
{
    aubio_tempo_t* tempo = new_aubio_tempo ("default", kPeerWindow, kPeerHop, (uint_t) sampleRate);
    fvec_t* hop = new_fvec (kPeerHop);
    fvec_t* beat = new_fvec (1);
    std::vector<double> beats;
    const float channelWeight = 1.0f / (float) audio.getNumChannels();

    for (int start = 0; start + kPeerHop <= audio.getNumSamples(); start += kPeerHop)
    {
        for (int i = 0; i < kPeerHop; ++i)
        {
            float sum = 0.0f;
            for (int c = 0; c < audio.getNumChannels(); ++c)
                sum += audio.getSample (c, start + i);
            hop->data[i] = sum * channelWeight;
        }

        aubio_tempo_do (tempo, hop, beat);
        if (beat->data[0] != 0.0f)
            beats.push_back ((double) aubio_tempo_get_last (tempo));
    }

    Estimate estimate;
    if (beats.size() >= 2)
    {
        double bpmSum = 0.0;
        for (size_t i = 1; i < beats.size(); ++i)
            bpmSum += 60.0 * sampleRate / (beats[i] - beats[i - 1]);
        estimate.bpm = bpmSum / (double) (beats.size() - 1);

        // A beat a few milliseconds before the first sound still counts as on it.
        const double earliest = (double) firstSound - 0.02 * sampleRate;
        const auto first = std::find_if (beats.begin(), beats.end(), [earliest] (double b) { return b >= earliest; });
        estimate.found = first != beats.end();
        if (estimate.found)
        {
            estimate.firstBeatSample = estimate.barLineSample = (juce::int64) *first;
            estimate.firstBeat = estimate.barLine = *first / sampleRate;
        }
    }
    estimate.confidence = aubio_tempo_get_confidence (tempo);

    del_fvec (beat);
    del_fvec (hop);
    del_aubio_tempo (tempo);
    return estimate;
}

bool sameEstimate (const Estimate& a, const Estimate& b)
{
    return a.found == b.found && std::round (a.bpm * 100.0) == std::round (b.bpm * 100.0)
           && a.firstBeatSample == b.firstBeatSample && a.barLineSample == b.barLineSample;
}

/** Whether each tracker gives the same estimate for the song 6 dB, then 20 dB below its level. */
void checkLevels (SongResult& result, const juce::AudioBuffer<float>& original, double sampleRate)
{
    juce::AudioBuffer<float> audio;
    result.oursLevelInvariant = result.peerLevelInvariant = true;

    for (const float decibels : { -6.0f, -20.0f })
    {
        audio.makeCopyOf (original);
        audio.applyGain (juce::Decibels::decibelsToGain (decibels));
        result.oursLevelInvariant = result.oursLevelInvariant && sameEstimate (result.ours, trackOurs (audio, sampleRate, result.truth.beatsPerBar));
        result.peerLevelInvariant = result.peerLevelInvariant && sameEstimate (result.peer, trackPeer (audio, sampleRate, firstSoundSample (audio)));
    }
}

std::optional<SongResult> measureSong (juce::AudioFormatManager& formats, const juce::File& wav, const Truth& truth)
{
    SongResult result;
    result.truth = truth;

    juce::AudioBuffer<float> audio;
    double sampleRate = 0.0;
    result.decodeSeconds = leastDecodeSeconds ([&] { return formats.createReaderFor (wav); }, audio, sampleRate);
    if (result.decodeSeconds <= 0.0)
        return std::nullopt;
    const juce::int64 firstSound = firstSoundSample (audio);
    result.flacDecodeSeconds = flacDecodeSeconds (audio, sampleRate);

    result.trackerSeconds = leastSeconds ([&] { result.ours = trackOurs (audio, sampleRate, truth.beatsPerBar); });
    result.peerSeconds = leastSeconds ([&] { result.peer = trackPeer (audio, sampleRate, firstSound); });
    checkLevels (result, audio, sampleRate);
    return result;
}

/** The song played through a tempo ramp of `amount`: no costs, only what each tracker hears. */
std::optional<SongResult> measureRampedSong (juce::AudioFormatManager& formats, const juce::File& wav, const Truth& truth, double amount)
{
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr)
        return std::nullopt;

    juce::AudioBuffer<float> source ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&source, 0, source.getNumSamples(), 0, true, true);
    const double sampleRate = reader->sampleRate;

    SongResult result;
    result.truth = truth;
    result.truth.ramp = { amount, source.getNumSamples() / sampleRate };
    const auto audio = result.truth.ramp.apply (source, sampleRate);

    result.ours = trackOurs (audio, sampleRate, truth.beatsPerBar);
    result.peer = trackPeer (audio, sampleRate, firstSoundSample (audio));
    checkLevels (result, audio, sampleRate);
    return result;
}

// --- The figures ----------------------------------------------------------------------------

/** Distance from `seconds` as heard to the nearest true beat or bar line, as heard. */
double distanceToTrueGrid (double seconds, const Truth& t, double origin, double period)
{
    return distanceToGrid (t.ramp.sourceTime (seconds), origin, period) / t.ramp.speedAt (seconds);
}

bool firstBeatOnGrid (const Estimate& e, const Truth& t)
{
    return e.found && distanceToTrueGrid (e.firstBeat, t, t.firstBeat, t.beatPeriod()) <= kBeatToleranceSeconds;
}

bool barLineOnGrid (const Estimate& e, const Truth& t)
{
    return e.found && distanceToTrueGrid (e.barLine, t, t.firstDownbeat, t.barPeriod()) <= kBeatToleranceSeconds;
}

/** The tracker's time against the decode of the songs of one format: over the whole set, and
    the song where it is largest. */
struct DecodeCost
{
    double decodeSeconds = 0.0, worstRatio = 0.0;
    std::string worstSong;

    void add (double trackerSeconds, double songDecodeSeconds, const std::string& song)
    {
        decodeSeconds += songDecodeSeconds;

        if (trackerSeconds / songDecodeSeconds > worstRatio)
        {
            worstRatio = trackerSeconds / songDecodeSeconds;
            worstSong = song;
        }
    }
};

struct Figures
{
    int beatSongs = 0, noBeatSongs = 0;
    int tempoRight = 0, tempoRightOrOctave = 0, firstBeatRight = 0, barLineRight = 0;
    int beatSongsRefused = 0, noBeatRefused = 0, levelInvariant = 0;
    double trackerSeconds = 0.0;
    DecodeCost wav, flac;
};

Figures figuresOf (const std::vector<SongResult>& results, bool ours)
{
    Figures f;
    for (const auto& r : results)
    {
        const Estimate& e = ours ? r.ours : r.peer;
        const double seconds = ours ? r.trackerSeconds : r.peerSeconds;
        f.trackerSeconds += seconds;

        if (r.decodeSeconds > 0.0)
        {
            f.wav.add (seconds, r.decodeSeconds, r.truth.id);
            f.flac.add (seconds, r.flacDecodeSeconds, r.truth.id);
        }

        if (! r.truth.hasBeat)
        {
            ++f.noBeatSongs;
            f.noBeatRefused += e.found ? 0 : 1;
            continue;
        }

        ++f.beatSongs;
        f.tempoRight += e.found && tempoWithin (e.bpm, r.truth.heardBpm()) ? 1 : 0;
        f.tempoRightOrOctave += e.found && tempoWithinOrOctave (e.bpm, r.truth.heardBpm()) ? 1 : 0;
        f.firstBeatRight += firstBeatOnGrid (e, r.truth) ? 1 : 0;
        f.barLineRight += barLineOnGrid (e, r.truth) ? 1 : 0;
        f.beatSongsRefused += e.found ? 0 : 1;
        f.levelInvariant += (ours ? r.oursLevelInvariant : r.peerLevelInvariant) ? 1 : 0;
    }
    return f;
}

double percent (int count, int of) { return of > 0 ? 100.0 * count / of : 0.0; }

void printSongRow (const SongResult& r)
{
    const auto mark = [] (bool right) { return right ? ' ' : '*'; };
    const Truth& t = r.truth;
    if (! t.hasBeat)
    {
        std::printf ("%-24s %-18s | %7.2f %8s %8s %4.2f %-5s | %7.2f %8s\n", t.id.c_str(), "no beat", r.ours.bpm, "", "", r.ours.confidence,
                     r.ours.found ? "FOUND" : "no", r.peer.bpm, r.peer.found ? "found" : "no");
        return;
    }

    std::printf ("%-24s %7.2f %8.3f%3s | %7.2f%c %7.3f%c %7.3f%c %4.2f %-5s | %7.2f%c %7.3f%c\n", t.id.c_str(), t.heardBpm(),
                 t.ramp.heardTime (t.firstDownbeat), "", r.ours.bpm, mark (tempoWithin (r.ours.bpm, t.heardBpm())), r.ours.firstBeat, mark (firstBeatOnGrid (r.ours, t)), r.ours.barLine,
                 mark (barLineOnGrid (r.ours, t)), r.ours.confidence, r.ours.found ? "yes" : "NO", r.peer.bpm, mark (tempoWithin (r.peer.bpm, t.heardBpm())),
                 r.peer.firstBeat, mark (firstBeatOnGrid (r.peer, t)));
}

void printFigure (const char* name, const std::string& ours, const std::string& peer, const char* goal, bool met, bool ahead)
{
    std::printf ("%-44s %14s %14s   %-34s %s%s\n", name, ours.c_str(), peer.c_str(), goal, met ? "met" : "MISSED", ahead ? "" : ", not ahead of the peer");
}

std::string share (int count, int of) { return juce::String::formatted ("%d/%d %3.0f%%", count, of, percent (count, of)).toStdString(); }

std::string times (double ratio) { return juce::String (ratio, 3).toStdString() + "x"; }

void printCosts (const char* decode, double ours, const DecodeCost& oursCost, double peer, const DecodeCost& peerCost)
{
    const auto label = [&] (const char* of) { return "tracker time / " + std::string (decode) + " time, " + of; };
    const double ratio = ours / oursCost.decodeSeconds, peerRatio = peer / peerCost.decodeSeconds;
    printFigure (label ("whole set").c_str(), times (ratio), times (peerRatio), "<= 0.5x", ratio <= 0.5, ratio <= peerRatio);
    printFigure (label ("worst song").c_str(), times (oursCost.worstRatio), times (peerCost.worstRatio), "<= 0.5x", oursCost.worstRatio <= 0.5,
                 oursCost.worstRatio <= peerCost.worstRatio);
    std::printf ("%-44s %14s %14s\n", "  worst song", oursCost.worstSong.c_str(), peerCost.worstSong.c_str());
}

void printFigures (const Figures& o, const Figures& p)
{
    const int n = o.beatSongs;
    std::printf ("\n%-44s %14s %14s   %-34s\n", "figure (over beat songs unless said)", "ours", "aubio", "goal");
    printFigure ("tempo within 4%", share (o.tempoRight, n), share (p.tempoRight, n), ">= 90%, ahead of the peer",
                 percent (o.tempoRight, n) >= 90.0, o.tempoRight > p.tempoRight);
    printFigure ("tempo within 4% of truth, double or half", share (o.tempoRightOrOctave, n), share (p.tempoRightOrOctave, n), "all",
                 o.tempoRightOrOctave == n, o.tempoRightOrOctave >= p.tempoRightOrOctave);
    printFigure ("first beat within 35 ms of a true beat", share (o.firstBeatRight, n), share (p.firstBeatRight, n), ">= 85%, ahead of the peer",
                 percent (o.firstBeatRight, n) >= 85.0, o.firstBeatRight > p.firstBeatRight);
    printFigure ("bar 1 within 35 ms of a true bar line", share (o.barLineRight, n), share (p.barLineRight, n), ">= 75%, ahead of the peer",
                 percent (o.barLineRight, n) >= 75.0, o.barLineRight > p.barLineRight);
    printFigure ("beat songs refused", std::to_string (o.beatSongsRefused), std::to_string (p.beatSongsRefused), "none",
                 o.beatSongsRefused == 0, o.beatSongsRefused <= p.beatSongsRefused);
    printFigure ("no-beat files refused", share (o.noBeatRefused, o.noBeatSongs), share (p.noBeatRefused, p.noBeatSongs), "all",
                 o.noBeatRefused == o.noBeatSongs, o.noBeatRefused >= p.noBeatRefused);
    printFigure ("same track at -20, -6 and 0 dB", share (o.levelInvariant, n), share (p.levelInvariant, n), "all",
                 o.levelInvariant == n, o.levelInvariant >= p.levelInvariant);
    if (o.wav.decodeSeconds <= 0.0)
        return;

    // 16-bit WAV is little more than a copy; the same songs as FLAC show the tracker against the
    // decode of a compressed file.
    printCosts ("WAV decode", o.trackerSeconds, o.wav, p.trackerSeconds, p.wav);
    printCosts ("FLAC decode", o.trackerSeconds, o.flac, p.trackerSeconds, p.flac);
    std::printf ("(decode: %.2f s for the whole set as WAV, %.2f s as FLAC; ours %.2f s, aubio %.2f s)\n", o.wav.decodeSeconds,
                 o.flac.decodeSeconds, o.trackerSeconds, p.trackerSeconds);
}
} // namespace

int main()
{
    const juce::File songs = fileFromEnvironment ("GROOVESMITH_DEVSET", sourceFolder().getChildFile ("build/devset"));
    const juce::File manifest = fileFromEnvironment ("GROOVESMITH_DEVSET_MANIFEST", sourceFolder().getChildFile ("bench/devset/manifest.tsv"));
    const juce::File sectionsManifest = fileFromEnvironment ("GROOVESMITH_DEVSET_SECTIONS", sourceFolder().getChildFile ("bench/devset/sections.tsv"));
    const std::vector<Truth> truths = readManifest (manifest);
    const std::vector<Truth> moreSongs = readSectionsManifest (sectionsManifest, truths);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<SongResult> results;
    std::vector<std::string> missing;

    for (const auto& truth : truths)
    {
        const juce::File wav = songs.getChildFile (truth.id + ".wav");
        const auto result = wav.existsAsFile() ? measureSong (formats, wav, truth) : std::nullopt;
        if (result)
            results.push_back (*result);
        else
            missing.push_back (truth.id);
    }

    if (truths.empty() || ! missing.empty())
    {
        std::printf ("The development set is not in %s (%zu of %zu songs missing).\n"
                     "Make it with scripts/make_devset.sh (about six minutes once its packages are installed), then run this again.\n",
                     songs.getFullPathName().toRawUTF8(), missing.size(), truths.size());
        return 0;
    }

    std::printf ("%-24s %7s %8s%3s | %8s %8s %8s %4s %-5s | %8s %8s\n", "song", "truth", "bar 1 s", "", "ours bpm", "1st beat", "bar 1",
                 "conf", "found", "aubio", "1st beat");
    for (const auto& r : results)
        printSongRow (r);
    std::printf ("(* = off: tempo more than 4%% from the truth, beat or bar line more than 35 ms from the true grid)\n");

    printFigures (figuresOf (results, true), figuresOf (results, false));

    // The sections set's other songs, whose tempo and bar lines their sources give as well: more
    // real music to check the figures on (a song missing there is left out, not waited for).
    std::vector<SongResult> moreResults;
    for (const auto& truth : moreSongs)
        if (const juce::File wav = songs.getChildFile (truth.id + ".wav"); wav.existsAsFile())
            if (const auto result = measureSong (formats, wav, truth))
                moreResults.push_back (*result);

    if (! moreResults.empty())
    {
        std::printf ("\nThe sections set's other songs (%zu):\n", moreResults.size());
        for (const auto& r : moreResults)
            printSongRow (r);
        printFigures (figuresOf (moreResults, true), figuresOf (moreResults, false));
    }

    // A band without a click drifts from one tempo: the development set's songs with a beat,
    // played faster and faster to 2% faster at their end, the truth moved with them.
    std::vector<SongResult> rampedResults;
    for (const auto& truth : truths)
        if (truth.hasBeat)
            if (const auto result = measureRampedSong (formats, songs.getChildFile (truth.id + ".wav"), truth, kBandRamp))
                rampedResults.push_back (*result);

    std::printf ("\nThe development set's songs with a beat, played as a band without a click might: faster and faster, "
                 "%.0f%% faster at their end than at their start (%zu; truth = mean tempo, true bar 1 as heard):\n",
                 100.0 * kBandRamp, rampedResults.size());
    for (const auto& r : rampedResults)
        printSongRow (r);
    printFigures (figuresOf (rampedResults, true), figuresOf (rampedResults, false));

    return 0;
}
