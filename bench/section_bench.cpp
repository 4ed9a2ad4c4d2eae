// The section analyses on the sections development set (scripts/make_devset.sh): each song is
// analysed with its true tempo and bar line, as a host would give them, so this measures the
// sections and not the beat tracking. Beside the phrase analysis run two baselines in the
// same process: a boundary every 8 bars from the first downbeat, and the text sections.
// Boundaries are scored against the bars where the set of playing instruments changes (all
// changes, and the major ones alone) within 1 and 2 bars.
//
//   GROOVESMITH_DEVSET=<folder of WAVs>             (default build/devset)
//   GROOVESMITH_DEVSET_SECTIONS=<file>              (default bench/devset/sections.tsv)
#include "DevSetFiles.h"
#include "analysis/DrumAnalysisEngine.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace
{
using korvane::drums::AnalysisResult;
using korvane::drums::DrumAnalysisEngine;
using korvane::drums::MusicalContext;
using korvane::drums::SectionMethod;
using korvane::drums::SongSegment;

/** Timings are the fastest of this many runs, in the thread's own CPU time: the machine may
    be shared, and time spent waiting for a core is no cost of the analysis. */
constexpr int kTimingRuns = 7;

/** One row of the manifest: a song and the bars where its arrangement changes. */
struct Truth
{
    std::string id;
    double bpm = 0.0;
    int beatsPerBar = 4;
    double barLineSeconds = 0.0;
    int bars = 0;
    std::vector<int> changes, major;
};

/** How one way of cutting the song did. */
struct Cut
{
    std::vector<int> boundaries;
    std::vector<SongSegment> segments; // empty for the baseline
    double seconds = 0.0;
};

struct SongResult
{
    Truth truth;
    Cut phrase, text, everyEight;
    double decodeSeconds = 0.0;
    /** What the phrase analysis adds to the text analysis's run: the median of the runs'
        differences, each pair run back to back. */
    double phraseCost = 0.0;
};

using bench::fileFromEnvironment;
using bench::sourceFolder;

std::vector<int> barList (const juce::String& text)
{
    std::vector<int> bars;
    for (const auto& field : juce::StringArray::fromTokens (text, ",", {}))
        if (field.trim().isNotEmpty())
            bars.push_back (field.getIntValue());
    return bars;
}

std::vector<Truth> readManifest (const juce::File& manifest)
{
    juce::StringArray lines;
    manifest.readLines (lines);
    std::vector<Truth> songs;

    for (int i = 1; i < lines.size(); ++i) // the first line names the columns
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], "\t", {});
        if (fields.size() < 10)
            continue;

        Truth truth;
        truth.id = fields[0].toStdString();
        truth.bpm = fields[4].getDoubleValue();
        truth.beatsPerBar = std::max (1, fields[5].getIntValue());
        truth.barLineSeconds = fields[6].getDoubleValue();
        truth.bars = fields[7].getIntValue();
        truth.changes = barList (fields[8]);
        truth.major = barList (fields[9]);
        songs.push_back (truth);
    }

    return songs;
}

double cpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

/** Reads every sample of the file into float buffers, as a host or the command line would. */
double decodeSeconds (juce::AudioFormatManager& formats, const juce::File& wav)
{
    double best = 1.0e9;

    for (int run = 0; run < kTimingRuns; ++run)
    {
        const double start = cpuSeconds();
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
        if (reader == nullptr)
            return 0.0;
        juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
        best = std::min (best, cpuSeconds() - start);
    }

    return best;
}

std::vector<int> boundariesOf (const std::vector<SongSegment>& segments)
{
    std::vector<int> starts;
    for (const auto& s : segments)
        if (s.startBar > 0)
            starts.push_back (s.startBar);
    return starts;
}

/** One analysis of the song with its true tempo and bar line; `seconds` is its CPU time. */
Cut analyse (const juce::File& wav, const Truth& truth, double sampleRate, SectionMethod method)
{
    const MusicalContext context { true, truth.bpm, true, truth.beatsPerBar, 4 };
    const auto barLine = (juce::int64) std::llround (truth.barLineSeconds * sampleRate);
    const double start = cpuSeconds();
    const AnalysisResult result = DrumAnalysisEngine().analyzeWavFile (wav, context, {}, barLine, method);

    Cut cut;
    cut.seconds = cpuSeconds() - start;
    cut.segments = result.segments;
    cut.boundaries = boundariesOf (cut.segments);
    return cut;
}

SongResult measureSong (juce::AudioFormatManager& formats, const juce::File& wav, const Truth& truth)
{
    SongResult r;
    r.truth = truth;
    r.decodeSeconds = decodeSeconds (formats, wav);
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    const double sampleRate = reader != nullptr ? reader->sampleRate : 44100.0;

    // The two analyses take turns, so that a change in the machine's load falls on both.
    std::vector<double> differences;
    for (int run = 0; run < kTimingRuns; ++run)
    {
        auto text = analyse (wav, truth, sampleRate, SectionMethod::text);
        auto phrase = analyse (wav, truth, sampleRate, SectionMethod::phrase);
        differences.push_back (std::max (0.0, phrase.seconds - text.seconds));
        if (run == 0 || text.seconds < r.text.seconds)
            r.text = text;
        if (run == 0 || phrase.seconds < r.phrase.seconds)
            r.phrase = phrase;
    }

    std::sort (differences.begin(), differences.end());
    r.phraseCost = differences[differences.size() / 2];

    for (int bar = 8; bar < truth.bars; bar += 8)
        r.everyEight.boundaries.push_back (bar);

    return r;
}

// --- The figures ----------------------------------------------------------------------------

/** Boundaries that meet a true change within `tolerance` bars, each change met once (the
    greedy match in bar order is the largest there is on a line). */
int hits (const std::vector<int>& found, const std::vector<int>& truth, int tolerance)
{
    std::vector<bool> used (found.size(), false);
    int count = 0;

    for (const int change : truth)
        for (size_t i = 0; i < found.size(); ++i)
            if (! used[i] && std::abs (found[i] - change) <= tolerance)
            {
                used[i] = true;
                ++count;
                break;
            }

    return count;
}

struct Score
{
    double precision = 0.0, recall = 0.0, f = 0.0;
};

Score scoreOf (const std::vector<int>& found, const std::vector<int>& truth, int tolerance)
{
    Score s;
    const int h = hits (found, truth, tolerance);
    s.precision = found.empty() ? (truth.empty() ? 1.0 : 0.0) : (double) h / (double) found.size();
    s.recall = truth.empty() ? 1.0 : (double) h / (double) truth.size();
    s.f = s.precision + s.recall > 0.0 ? 2.0 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
    return s;
}

/** A section under 2 bars, unless it is a build right before a drop. */
bool tooShort (const std::vector<SongSegment>& segments, size_t i)
{
    const auto& s = segments[i];
    const bool buildIntoDrop = s.label == "build" && i + 1 < segments.size() && segments[i + 1].label == "drop";
    return s.endBar - s.startBar < 2 && ! buildIntoDrop;
}

struct Figures
{
    Score all[2], major[2]; // tolerance 1 and 2, means over the songs
    int sections = 0, shortSections = 0;
    double seconds = 0.0, decodeSeconds = 0.0, worstRatio = 0.0;
    std::string worstSong;
};

Figures figuresOf (const std::vector<SongResult>& results, Cut SongResult::*which, bool beyondText = false)
{
    Figures f;
    const auto n = (double) results.size();

    for (const auto& r : results)
    {
        const Cut& cut = r.*which;

        for (int t = 0; t < 2; ++t)
        {
            const auto a = scoreOf (cut.boundaries, r.truth.changes, t + 1);
            const auto m = scoreOf (cut.boundaries, r.truth.major, t + 1);
            f.all[t].precision += a.precision / n;
            f.all[t].recall += a.recall / n;
            f.all[t].f += a.f / n;
            f.major[t].precision += m.precision / n;
            f.major[t].recall += m.recall / n;
            f.major[t].f += m.f / n;
        }

        for (size_t i = 0; i < cut.segments.size(); ++i)
        {
            ++f.sections;
            f.shortSections += tooShort (cut.segments, i) ? 1 : 0;
        }

        const double seconds = beyondText ? r.phraseCost : cut.seconds;
        f.seconds += seconds;
        f.decodeSeconds += r.decodeSeconds;
        if (r.decodeSeconds > 0.0 && seconds / r.decodeSeconds > f.worstRatio)
        {
            f.worstRatio = seconds / r.decodeSeconds;
            f.worstSong = r.truth.id;
        }
    }

    return f;
}

void printSongRow (const SongResult& r)
{
    const auto f1 = [&r] (const Cut& c)
    { return scoreOf (c.boundaries, r.truth.changes, 1).f; };
    const auto m1 = [&r] (const Cut& c)
    { return scoreOf (c.boundaries, r.truth.major, 1).f; };
    int shortOnes = 0;
    for (size_t i = 0; i < r.phrase.segments.size(); ++i)
        shortOnes += tooShort (r.phrase.segments, i) ? 1 : 0;

    std::printf ("%-22s %4d %3zu %3zu | %5.2f %5.2f %3zu %2d | %5.2f %5.2f %3zu | %5.2f %5.2f | %5.2fx\n", r.truth.id.c_str(), r.truth.bars, r.truth.changes.size(), r.truth.major.size(), f1 (r.phrase), m1 (r.phrase), r.phrase.segments.size(), shortOnes, f1 (r.text), m1 (r.text), r.text.segments.size(), f1 (r.everyEight), m1 (r.everyEight), r.decodeSeconds > 0.0 ? r.phraseCost / r.decodeSeconds : 0.0);
}

std::string fixed (double v) { return juce::String (v, 2).toStdString(); }

void printScoreRows (const char* name, const Score (&p)[2], const Score (&t)[2], const Score (&e)[2], double goal)
{
    for (int tol = 0; tol < 2; ++tol)
    {
        const double margin = std::min (p[tol].f - t[tol].f, p[tol].f - e[tol].f);
        std::printf ("%-10s +-%d bar   P %5.2f R %5.2f F %5.2f | P %5.2f R %5.2f F %5.2f | P %5.2f R %5.2f F %5.2f", name, tol + 1, p[tol].precision, p[tol].recall, p[tol].f, t[tol].precision, t[tol].recall, t[tol].f, e[tol].precision, e[tol].recall, e[tol].f);
        if (tol == 0)
            std::printf ("   goal F >= %.2f and 0.10 above both: %s (margin %+.2f)", goal, p[tol].f >= goal && margin >= 0.1 ? "met" : "MISSED", margin);
        std::printf ("\n");
    }
}

void printFigures (const Figures& p, const Figures& t, const Figures& e)
{
    std::printf ("\n%-19s %-33s | %-33s | %-33s\n", "figure (mean of songs)", "phrase", "text", "every 8 bars");
    printScoreRows ("all", p.all, t.all, e.all, 0.6);
    printScoreRows ("major", p.major, t.major, e.major, 0.5);

    const auto share = [] (int count, int of)
    { return of > 0 ? 100.0 * count / of : 0.0; };
    std::printf ("sections under 2 bars (but a build into a drop): phrase %d of %d (%.1f%%), text %d of %d (%.1f%%)   goal none: %s\n",
                 p.shortSections,
                 p.sections,
                 share (p.shortSections, p.sections),
                 t.shortSections,
                 t.sections,
                 share (t.shortSections, t.sections),
                 p.shortSections == 0 ? "met" : "MISSED");
    const double ratio = p.decodeSeconds > 0.0 ? p.seconds / p.decodeSeconds : 0.0;
    std::printf ("phrase analysis cost (its run less the text run's) / decode, whole set: %sx   goal <= 0.5x: %s\n", fixed (ratio).c_str(), ratio <= 0.5 ? "met" : "MISSED");
    std::printf ("phrase analysis cost / decode, worst song: %sx (%s)   goal <= 0.5x: %s\n", fixed (p.worstRatio).c_str(), p.worstSong.c_str(), p.worstRatio <= 0.5 ? "met" : "MISSED");
    std::printf ("(decode %.2f s for the whole set, the fastest of %d runs; text analysis %.2f s; phrase analysis %.2f s beyond it, the median of %d)\n",
                 p.decodeSeconds,
                 kTimingRuns,
                 t.seconds,
                 p.seconds,
                 kTimingRuns);
}

} // namespace

int main()
{
    // Every buffer of a megabyte or more comes fresh from the system, as when a host decodes a
    // song once: otherwise the repeated runs of a short song reuse the pages of the run before
    // (the allocator keeps buffers under 32 MB) and its decode looks cheaper than a long one's.
    mallopt (M_MMAP_THRESHOLD, 1 << 20);
    const juce::File songs = fileFromEnvironment ("GROOVESMITH_DEVSET", sourceFolder().getChildFile ("build/devset"));
    const juce::File manifest = fileFromEnvironment ("GROOVESMITH_DEVSET_SECTIONS", sourceFolder().getChildFile ("bench/devset/sections.tsv"));
    const std::vector<Truth> truths = readManifest (manifest);

    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::vector<SongResult> results;
    std::vector<std::string> missing;

    for (const auto& truth : truths)
    {
        const juce::File wav = songs.getChildFile (truth.id + ".wav");
        if (wav.existsAsFile())
            results.push_back (measureSong (formats, wav, truth));
        else
            missing.push_back (truth.id);
    }

    if (truths.empty() || ! missing.empty())
    {
        std::printf ("The sections development set is not in %s (%zu of %zu songs missing).\n"
                     "Make it with scripts/make_devset.sh, then run this again.\n",
                     songs.getFullPathName().toRawUTF8(),
                     missing.size(),
                     truths.size());
        return 0;
    }

    std::printf ("%-22s %4s %3s %3s | %-5s %-5s %3s %2s | %-5s %-5s %3s | %-5s %-5s | %s\n", "song", "bars", "chg", "maj", "F1", "F1maj", "sec", "<2", "F1", "F1maj", "sec", "F1", "F1maj", "cost");
    std::printf ("%-35s | %-24s | %-17s | %-11s |\n", "", "phrase", "text", "every 8");
    for (const auto& r : results)
        printSongRow (r);
    std::printf ("(F1 = boundary F within 1 bar on all changes, F1maj on major ones; <2 = phrase sections under 2 bars; cost = phrase analysis / decode)\n");

    printFigures (figuresOf (results, &SongResult::phrase, true), figuresOf (results, &SongResult::text), figuresOf (results, &SongResult::everyEight));
    return 0;
}
