// How well the drums meet the song's own drummer, on the grooves development set
// (scripts/make_devset.sh): songs rendered without their drums, whose own kick and snare hits
// are known. Each song is played as a host would capture it from its bar line, with its true
// tempo and metre, through the whole engine: the song groove, the text groove in each of the
// seven feels, and two drummers who never heard the song (a kick on every beat with the snare
// on 2 and 4; a kick on 1 and 3 with the snare on 2 and 4; both from the song's first sound to
// its end), all in the same run. The song groove runs again with the tempo tracked from the
// audio (`--bpm auto`). A hit counts when it lies within 35 ms of a true hit, one to one.
//
//   GROOVESMITH_DEVSET=<folder>                 (default build/devset; the songs are in grooves/)
//   GROOVESMITH_DEVSET_GROOVES=<file>           (default bench/devset/grooves.tsv)
#include "DevSetFiles.h"
#include "engine/GenerationPipeline.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace
{
using namespace korvane::drums;

// The same slack also decides which bar a hit belongs to and where a drummer may start.
constexpr double kTolerance = 0.035;
// The least time of these runs is kept, since other load on the machine can lengthen a run but
// hardly shorten it.
constexpr int kTimingRuns = 3;
const char* const kFeels[] = { "edm", "pop", "house", "trap", "acoustic", "techno", "bigroom" };

/** The goals the song groove is held to: kick and snare F this far above the best of the
    drummers and the feels chosen afterwards, and at least these figures. */
constexpr double kMarginOverPeers = 0.10;
constexpr double kKickGoal = 0.65;
constexpr double kSnareGoal = 0.58;
// The extra CPU time of the song groove over the text groove, as a share of the FLAC decode: 10 s
// of decoding would allow 2.5 s.
constexpr double kCostGoal = 0.25;

// One manifest row with the song's true hits. Times are seconds from the start of the song's file,
// so a bar line before the file is negative. The id also names the song's WAV and hit files.
struct Truth
{
    std::string id, style, split;
    double bpm = 0.0;
    int beatsPerBar = 4, beatUnit = 4;
    double barLineSeconds = 0.0, seconds = 0.0, firstSoundSeconds = 0.0;
    std::vector<double> kicks, snares;
};

/** Kick and snare times of one way of drumming the song, in the song's seconds. */
struct Hits
{
    std::vector<double> kicks, snares;
};

// Three F-measures from 0 to 1: kick hits, snare hits, and the bars that hold either.
struct Score
{
    double kick = 0.0, snare = 0.0, bars = 0.0;
};

struct SongResult
{
    Truth truth;
    Score song, songAuto, everyBeat, oneAndThree, bestFeel;
    std::string bestFeelName;
    std::map<std::string, Score> feels;
    double songSeconds = 0.0, textSeconds = 0.0, wavDecodeSeconds = 0.0, flacDecodeSeconds = 0.0;
};

// Counts the calling thread's CPU time, so waiting is left out, and so is work done on other
// threads.
double cpuSeconds()
{
    timespec now {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec + 1.0e-9 * (double) now.tv_nsec;
}

// The first line that is neither blank nor a comment names the columns, and later rows are read
// through those names, so the columns may stand in any order.
std::vector<Truth> readManifest (const juce::File& manifest, const juce::File& folder)
{
    juce::StringArray lines;
    manifest.readLines (lines);
    std::vector<Truth> songs;
    juce::StringArray columns;

    for (const auto& line : lines)
    {
        if (line.startsWith ("#") || line.trim().isEmpty())
            continue;

        const auto fields = juce::StringArray::fromTokens (line, "\t", {});

        if (columns.isEmpty())
        {
            columns = fields;
            continue;
        }

        auto field = [&] (const char* name) { return fields[columns.indexOf (name)]; };
        Truth truth;
        truth.id = field ("id").toStdString();
        truth.style = field ("style").toStdString();
        truth.split = field ("split").toStdString();
        truth.bpm = field ("bpm").getDoubleValue();
        // The clamp to 1 keeps the later divisions by the beat unit and by the beats in a bar away
        // from zero.
        truth.beatsPerBar = std::max (1, field ("beats_per_bar").getIntValue());
        truth.beatUnit = std::max (1, field ("beat_unit").getIntValue());
        truth.barLineSeconds = field ("bar_line_seconds").getDoubleValue();
        truth.seconds = field ("seconds").getDoubleValue();
        truth.firstSoundSeconds = field ("first_sound_seconds").getDoubleValue();

        juce::StringArray hits;
        folder.getChildFile (truth.id + ".drums.tsv").readLines (hits);
        for (const auto& hit : hits)
        {
            // Each hit line is a time in seconds, a tab and a drum name. A line with fewer than
            // two fields is skipped, and a name other than kick goes to the snares.
            const auto parts = juce::StringArray::fromTokens (hit, "\t", {});
            if (parts.size() < 2)
                continue;
            (parts[1].trim() == "kick" ? truth.kicks : truth.snares).push_back (parts[0].getDoubleValue());
        }

        songs.push_back (truth);
    }

    return songs;
}

double quarterSeconds (const Truth& t) { return 60.0 / t.bpm; }
// The tempo counts quarter notes whatever the metre: 6/8 at 120 BPM gives 0.5 * 4 / 8 * 6 = 1.5 s
// a bar.
double barSeconds (const Truth& t) { return quarterSeconds (t) * 4.0 / (double) t.beatUnit * (double) t.beatsPerBar; }

/** The beats a bar is felt in: a compound metre's dotted quarters, else the metre's own unit. */
int feltBeats (const Truth& t) { return t.beatUnit == 8 && t.beatsPerBar > 3 && t.beatsPerBar % 3 == 0 ? t.beatsPerBar / 3 : t.beatsPerBar; }

/** Hits within the stretch the truth covers. */
std::vector<double> within (const std::vector<double>& times, const Truth& t)
{
    // The lower bound lies one tolerance before zero, so a hit placed slightly early can still
    // match a true hit at the very start.
    std::vector<double> kept;
    for (const double time : times)
        if (time >= -kTolerance && time < t.seconds)
            kept.push_back (time);
    // fMeasure walks both lists in ascending order, so they have to be sorted here.
    std::sort (kept.begin(), kept.end());
    return kept;
}

/** F-measure of found against true times, one to one within the tolerance (a greedy match in
    time order is the largest there is on a line). */
double fMeasure (std::vector<double> found, std::vector<double> truth)
{
    // A drum absent from both lists is full agreement, while one absent from a single list scores
    // zero. Both returns also keep the final division from having an empty total.
    if (found.empty() && truth.empty())
        return 1.0;
    if (found.empty() || truth.empty())
        return 0.0;

    // Whichever hit is earlier and unmatched is passed over, as nothing later in the other list
    // can reach it. Found 1.00 and 1.03 against a true 1.02 gives one match and one hit left over,
    // so F is 2 * 1 / 3 = 0.67.
    size_t i = 0, j = 0;
    int matched = 0;
    while (i < found.size() && j < truth.size())
    {
        if (std::abs (found[i] - truth[j]) <= kTolerance)
        {
            ++matched;
            ++i;
            ++j;
        }
        else if (found[i] < truth[j])
            ++i;
        else
            ++j;
    }

    // This equals the harmonic mean of precision and recall, so both extra hits and missed hits
    // lower it.
    return 2.0 * matched / (double) (found.size() + truth.size());
}

/** Which whole bars of the stretch hold a kick or a snare. */
std::vector<bool> barsWithDrums (const Hits& hits, const Truth& t)
{
    const double bar = barSeconds (t);
    // A part bar at the end is dropped: 30 s with the bar line at 0.5 s and 2 s bars gives 14.75,
    // so 14 bars. The clamp keeps a bar line beyond the end from giving a negative count.
    const auto count = (size_t) std::max (0.0, std::floor ((t.seconds - t.barLineSeconds) / bar));
    std::vector<bool> drums (count, false);

    for (const auto* list : { &hits.kicks, &hits.snares })
        for (const double time : *list)
        {
            // The tolerance is added so that a downbeat played slightly early falls in the bar it
            // opens. With 2 s bars from 0.5 s, a hit at 2.48 s gives (1.98 + 0.035) / 2 = 1.0075,
            // which is bar 1, not bar 0.
            const double place = (time - t.barLineSeconds + kTolerance) / bar;
            if (place >= 0.0 && place < (double) count)
                drums[(size_t) place] = true;
        }

    return drums;
}

// Both bar lists come from the same truth, so they have equal length and one index means the same
// bar in each. Bars empty on both sides count for nothing, and a song with no drums on either side
// scores 1.
double barsF (const Hits& found, const Truth& t)
{
    const auto mine = barsWithDrums (found, t);
    const auto theirs = barsWithDrums ({ t.kicks, t.snares }, t);
    int both = 0, a = 0, b = 0;
    for (size_t i = 0; i < mine.size(); ++i)
    {
        both += mine[i] && theirs[i] ? 1 : 0;
        a += mine[i] ? 1 : 0;
        b += theirs[i] ? 1 : 0;
    }
    return a + b == 0 ? 1.0 : 2.0 * both / (double) (a + b);
}

// Found and true hits go through the same trimming, so neither side is charged for hits outside
// the stretch.
Score score (const Hits& found, const Truth& t)
{
    return { fMeasure (within (found.kicks, t), within (t.kicks, t)),
             fMeasure (within (found.snares, t), within (t.snares, t)),
             barsF (found, t) };
}

/** A drummer who never heard the song: kicks on every beat or on 1 and 3 of every bar, the
    snare on beats 2 and 4 (the middle beat of three), from the first sound to the end; the
    beats are those the bar is felt in (four dotted quarters in 12/8). */
Hits drummer (const Truth& t, double lastSoundSeconds, bool everyBeat)
{
    Hits hits;
    const int beats = feltBeats (t);
    const double beat = barSeconds (t) / (double) beats;
    const double first = t.barLineSeconds + std::ceil ((t.firstSoundSeconds - kTolerance - t.barLineSeconds) / beat) * beat;

    // Adding the beat over and over gathers rounding error; the small allowance keeps a beat that
    // falls exactly on the last sound.
    for (double time = first; time <= lastSoundSeconds + 1.0e-9; time += beat)
    {
        // Rounded rather than truncated, because a sum just under a whole beat would otherwise
        // land on the beat before.
        const auto inBar = (int) std::llround ((time - t.barLineSeconds) / beat) % beats;
        // With an even count the snare takes indices 1, 3 and so on, which are beats 2 and 4. With
        // an odd count it takes the middle one: index 1 of three, index 2 of five.
        const bool backbeat = beats % 2 == 0 ? inBar % 2 == 1 : inBar == beats / 2;
        if (everyBeat || (beats % 2 == 0 && inBar % 2 == 0) || inBar == 0)
            hits.kicks.push_back (time);
        if (backbeat)
            hits.snares.push_back (time);
    }

    return hits;
}

/** The song as a host would capture it: mono, 16-bit, from the bar line (silence before the
    file's start where the bar line lies before it). */
juce::File writeCapture (const juce::AudioBuffer<float>& audio, double rate, double fromSeconds, const juce::File& folder, const std::string& id)
{
    // A negative offset lengthens the result: at 48 kHz a bar line at -0.25 s gives -12000, so
    // 12000 silent samples come before the song.
    const auto offset = (int) std::llround (fromSeconds * rate);
    const int length = audio.getNumSamples() - offset;
    // At least one sample, so a start beyond the end of the song still gives a valid buffer.
    juce::AudioBuffer<float> mono (1, std::max (1, length));
    mono.clear();

    for (int i = 0; i < length; ++i)
    {
        const int from = i + offset;
        // Positions outside the song keep the zeros from the clear above.
        if (from < 0 || from >= audio.getNumSamples())
            continue;
        float sum = 0.0f;
        for (int c = 0; c < audio.getNumChannels(); ++c)
            sum += audio.getSample (c, from);
        mono.setSample (0, i, sum / (float) audio.getNumChannels());
    }

    const auto file = folder.getChildFile (id + "-capture.wav");
    // JUCE opens an output stream on an existing file at its end, so a leftover file would be
    // added to instead of replaced.
    file.deleteFile();
    juce::WavAudioFormat wav;
    // The writer takes over the released stream. Its destructor completes the header and closes
    // the file as this function returns, so the caller gets a finished WAV.
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 1, 16, {}, 0));
    writer->writeFromAudioSampleBuffer (mono, 0, mono.getNumSamples());
    return file;
}

struct Generated
{
    Hits hits;
    double seconds = 0.0;
};

/** The engine's drums for a capture, as times in the song: `captureStart` is where the capture
    began in the song. With `bpm` 0 the tempo is tracked from the audio. */
Generated generate (const juce::File& capture, const Truth& t, double captureStart, double rate, const char* style, GrooveMethod groove, bool tracked)
{
    GenerationRequest request;
    request.wavFile = capture;
    request.style = style;
    // When the tempo is tracked, the first flag is false and the tempo 0, but the true metre is
    // still passed on.
    request.hostContext = { ! tracked, tracked ? 0.0 : t.bpm, true, t.beatsPerBar, t.beatUnit };
    request.groove = groove;

    // The timed stretch covers analysis, generation and rendering to notes; reading the notes back
    // for the score lies outside it.
    const double start = cpuSeconds();
    auto outcome = GenerationPipeline::analyse (request);
    GenerationPipeline::generate (outcome, request);
    const auto notes = MidiWriter::renderArrangement (outcome.arrangement);

    Generated generated;
    generated.seconds = cpuSeconds() - start;
    // The first bar is counted in samples from the start of the capture, so it is turned into
    // seconds and moved by where the capture began. A capture from 0.5 s with its first bar at
    // sample 24000 of 48 kHz starts at 1.0 s in the song.
    const double origin = captureStart + (double) outcome.firstBarSample / rate;
    // Uses the tempo the engine settled on, not the true one, so a tracking error moves the notes
    // off the true hits and shows in the score.
    const double tickSeconds = 60.0 / outcome.context.bpm / (double) MidiWriter::kTicksPerQuarterNote;
    const int kickKey = MidiWriter::drumToGmNote (voice::kick);
    const int snareKey = MidiWriter::drumToGmNote (voice::snare);

    for (const auto& note : notes)
    {
        const double time = origin + (double) note.startTick * tickSeconds;
        // Notes for other drums are ignored, as the truth holds kicks and snares.
        if (note.noteNumber == kickKey)
            generated.hits.kicks.push_back (time);
        else if (note.noteNumber == snareKey)
            generated.hits.snares.push_back (time);
    }

    return generated;
}

// The caller passes a function that opens a new reader, and each run owns and deletes its own.
// Opening is part of the timed work; allocating the buffer is not. A reader that cannot be opened
// gives 0, which meansOf leaves out of the worst share.
double leastDecodeSeconds (const std::function<juce::AudioFormatReader*()>& open, int samples)
{
    double best = 1.0e9;
    juce::AudioBuffer<float> audio (2, samples);

    for (int run = 0; run < kTimingRuns; ++run)
    {
        const double start = cpuSeconds();
        std::unique_ptr<juce::AudioFormatReader> reader (open());
        if (reader == nullptr)
            return 0.0;
        reader->read (&audio, 0, (int) std::min<juce::int64> (samples, reader->lengthInSamples), 0, true, true);
        best = std::min (best, cpuSeconds() - start);
    }

    return best;
}

// Encodes the song to 16-bit FLAC in memory and times the decode from there, so the figure holds
// no file access.
double flacDecodeSeconds (const juce::AudioBuffer<float>& audio, double rate)
{
    juce::MemoryBlock encoded;
    // The inner scope destroys the writer, and with it the stream it owns, before decoding, so the
    // encoded block is complete.
    juce::FlacAudioFormat flac;
    {
        std::unique_ptr<juce::AudioFormatWriter> writer (flac.createWriterFor (new juce::MemoryOutputStream (encoded, false), rate,
                                                                               (unsigned int) audio.getNumChannels(), 16, {}, 0));
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    }
    // The input stream reads the block in place without copying, so the block has to outlive every
    // reader made here. The last argument has the stream deleted if no reader can be made.
    return leastDecodeSeconds ([&] { return flac.createReaderFor (new juce::MemoryInputStream (encoded, false), true); }, audio.getNumSamples());
}

// Scans back from the end and stops at the first sample above 0.0005, about -66 dB of full scale,
// so faint noise in the tail does not count as sound. A silent song gives 0.
double lastSoundSeconds (const juce::AudioBuffer<float>& audio, double rate)
{
    for (int i = audio.getNumSamples(); --i >= 0;)
        for (int c = 0; c < audio.getNumChannels(); ++c)
            if (std::abs (audio.getSample (c, i)) > 0.0005f)
                return (double) i / rate;
    return 0.0;
}

// Scores the blind drummers first, then the song groove, the seven feels and the tracked run, and
// last times the decoders on the same audio, so all figures for a song come from one file.
SongResult measure (const Truth& t, const juce::File& wav, const juce::File& scratch)
{
    SongResult r;
    r.truth = t;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (wav));
    if (reader == nullptr)
        return r;

    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    // Capped at the length the truth covers, so the drummers do not play on into a stretch without
    // known hits.
    const double lastSound = std::min (lastSoundSeconds (audio, rate), t.seconds);

    // Two captures: one from the true bar line for the runs with known tempo, and one from the
    // start of the file for the tracked run, which gets no hint of the bar line. Each must be
    // passed to generate with its own start time.
    const auto capture = writeCapture (audio, rate, t.barLineSeconds, scratch, t.id);
    const auto whole = writeCapture (audio, rate, 0.0, scratch, t.id + "-whole");

    r.everyBeat = score (drummer (t, lastSound, true), t);
    r.oneAndThree = score (drummer (t, lastSound, false), t);

    // Starts far above any real time so the first run replaces it.
    r.songSeconds = r.textSeconds = 1.0e9;
    for (int run = 0; run < kTimingRuns; ++run)
    {
        // Both grooves run with the same feel on the same capture, so the difference in time is
        // the cost of following the song.
        const auto song = generate (capture, t, t.barLineSeconds, rate, "house", GrooveMethod::song, false);
        const auto text = generate (capture, t, t.barLineSeconds, rate, "house", GrooveMethod::text, false);
        r.song = score (song.hits, t);
        r.songSeconds = std::min (r.songSeconds, song.seconds);
        r.textSeconds = std::min (r.textSeconds, text.seconds);
    }

    // Starts below zero so the first feel is taken even when it scores 0. Kick and snare F are
    // summed, the bar score plays no part, and a tie keeps the feel listed earlier.
    double best = -1.0;
    for (const auto* feel : kFeels)
    {
        const auto s = score (generate (capture, t, t.barLineSeconds, rate, feel, GrooveMethod::text, false).hits, t);
        r.feels[feel] = s;
        if (s.kick + s.snare > best)
        {
            best = s.kick + s.snare;
            r.bestFeel = s;
            r.bestFeelName = feel;
        }
    }

    r.songAuto = score (generate (whole, t, 0.0, rate, "house", GrooveMethod::song, true).hits, t);
    r.wavDecodeSeconds = leastDecodeSeconds ([&] { return formats.createReaderFor (wav); }, audio.getNumSamples());
    r.flacDecodeSeconds = flacDecodeSeconds (audio, rate);
    capture.deleteFile();
    whole.deleteFile();
    return r;
}

// The scores hold sums while meansOf collects and means once it returns; the times stay totals.
struct Means
{
    Score song, songAuto, everyBeat, oneAndThree, bestFeel, house;
    int count = 0;
    double extraSeconds = 0.0, wavSeconds = 0.0, flacSeconds = 0.0, worstFlacShare = 0.0;
    std::string worstSong;
};

void add (Score& total, const Score& s)
{
    total.kick += s.kick;
    total.snare += s.snare;
    total.bars += s.bars;
}

// A count of zero gives a zero score rather than a division by zero.
Score divided (const Score& s, int n)
{
    return n > 0 ? Score { s.kick / n, s.snare / n, s.bars / n } : Score {};
}

// An empty split name takes in every song.
Means meansOf (const std::vector<SongResult>& results, const std::string& split)
{
    Means m;
    for (const auto& r : results)
    {
        if (! split.empty() && r.truth.split != split)
            continue;
        add (m.song, r.song);
        add (m.songAuto, r.songAuto);
        add (m.everyBeat, r.everyBeat);
        add (m.oneAndThree, r.oneAndThree);
        add (m.bestFeel, r.bestFeel);
        // Throws if the feel is absent, so "house" has to stay in kFeels; main looks it up the
        // same way.
        add (m.house, r.feels.at ("house"));
        // Clamped for each song, so one where timing noise made the song groove look cheaper
        // cannot offset another's cost: 1.0 s against 1.1 s counts as 0, not -0.1.
        const double extra = std::max (0.0, r.songSeconds - r.textSeconds);
        m.extraSeconds += extra;
        m.wavSeconds += r.wavDecodeSeconds;
        m.flacSeconds += r.flacDecodeSeconds;
        if (r.flacDecodeSeconds > 0.0 && extra / r.flacDecodeSeconds > m.worstFlacShare)
        {
            m.worstFlacShare = extra / r.flacDecodeSeconds;
            m.worstSong = r.truth.id;
        }
        ++m.count;
    }

    // The times are left undivided on purpose: the printed cost is total over total, so long songs
    // weigh more than short ones.
    for (auto* s : { &m.song, &m.songAuto, &m.everyBeat, &m.oneAndThree, &m.bestFeel, &m.house })
        *s = divided (*s, m.count);
    return m;
}

const char* verdict (bool met) { return met ? "met" : "MISSED"; }

void printTable (const std::vector<SongResult>& results, const std::string& split, const char* title)
{
    const auto m = meansOf (results, split);
    if (m.count == 0)
        return;

    std::printf ("\n%s: mean over %d songs           kick F  snare F  bars-with-drums F\n", title, m.count);
    auto row = [] (const char* name, const Score& s) { std::printf ("  %-42s %5.2f   %5.2f    %5.2f\n", name, s.kick, s.snare, s.bars); };
    row ("song groove (true tempo and bar line)", m.song);
    row ("song groove, --bpm auto", m.songAuto);
    row ("text groove, default feel (HOUSE FLOW)", m.house);
    row ("text groove, best of seven feels per song", m.bestFeel);
    row ("drummer: kick every beat, snare 2 and 4", m.everyBeat);
    row ("drummer: kick 1 and 3, snare 2 and 4", m.oneAndThree);

    // The best kick and the best snare may come from different peers, so the song groove has to
    // beat the strongest at each drum.
    const double peerKick = std::max ({ m.everyBeat.kick, m.oneAndThree.kick, m.bestFeel.kick });
    const double peerSnare = std::max ({ m.everyBeat.snare, m.oneAndThree.snare, m.bestFeel.snare });
    const double drummerBars = std::max (m.everyBeat.bars, m.oneAndThree.bars);
    // The stricter of the two goals decides: a best peer of 0.50 asks for 0.60, so the fixed 0.65
    // holds, while a peer of 0.60 raises the goal to 0.70. The tiny allowance keeps rounding from
    // failing an exact tie.
    std::printf ("  kick F %.2f: goal >= %.2f and >= %.2f (best peer + %.2f): %s\n", m.song.kick, kKickGoal, peerKick + kMarginOverPeers,
                 kMarginOverPeers, verdict (m.song.kick >= kKickGoal && m.song.kick >= peerKick + kMarginOverPeers - 1.0e-9));
    std::printf ("  snare F %.2f: goal >= %.2f and >= %.2f (best peer + %.2f): %s\n", m.song.snare, kSnareGoal, peerSnare + kMarginOverPeers,
                 kMarginOverPeers, verdict (m.song.snare >= kSnareGoal && m.song.snare >= peerSnare + kMarginOverPeers - 1.0e-9));
    std::printf ("  bars-with-drums F %.2f: goal >= %.2f (the better drummer): %s\n", m.song.bars, drummerBars, verdict (m.song.bars >= drummerBars - 1.0e-9));
    // The lower limits on the decode times protect the printed ratios from division by zero; the
    // verdict multiplies instead and needs none.
    std::printf ("  cost of the song groove over the text groove: %.2f s for %.2f s of WAV decode (%.2fx), %.2f s of FLAC decode (%.2fx; worst song %s %.2fx); goal <= %.2fx of the decode: %s\n",
                 m.extraSeconds, m.wavSeconds, m.extraSeconds / std::max (m.wavSeconds, 1.0e-9), m.flacSeconds,
                 m.extraSeconds / std::max (m.flacSeconds, 1.0e-9), m.worstSong.c_str(), m.worstFlacShare, kCostGoal,
                 verdict (m.extraSeconds <= kCostGoal * m.flacSeconds));
}
} // namespace

// The exit code reports whether the set was found, not whether the goals were met: a MISSED line
// still ends with 0.
int main()
{
    const auto devset = bench::fileFromEnvironment ("GROOVESMITH_DEVSET", bench::sourceFolder().getChildFile ("build/devset"));
    const auto folder = devset.getChildFile ("grooves");
    const auto manifest = bench::fileFromEnvironment ("GROOVESMITH_DEVSET_GROOVES", bench::sourceFolder().getChildFile ("bench/devset/grooves.tsv"));
    const auto songs = readManifest (manifest, folder);

    if (songs.empty() || ! folder.isDirectory())
    {
        std::printf ("No grooves development set in %s (scripts/make_devset.sh makes it).\n", folder.getFullPathName().toRawUTF8());
        return 1;
    }

    // This call picks an unused name without creating anything, so the folder is made in the next
    // step.
    const auto scratch = juce::File::createTempFile ("groove-bench");
    scratch.createDirectory();

    std::vector<SongResult> results;
    std::printf ("%-26s %-9s %-7s | song: kick snare bars | auto: kick snare | house: kick snare | best feel        kick snare | every beat: kick snare bars | 1 and 3: kick snare\n",
                 "song", "style", "split");

    for (const auto& truth : songs)
    {
        const auto wav = folder.getChildFile (truth.id + ".wav");
        // A song without its WAV is reported and left out of the results, so the means cover the
        // songs that were measured.
        if (! wav.existsAsFile())
        {
            std::printf ("%-26s missing: %s\n", truth.id.c_str(), wav.getFullPathName().toRawUTF8());
            continue;
        }

        const auto r = measure (truth, wav, scratch);
        const auto& house = r.feels.at ("house");
        std::printf ("%-26s %-9s %-7s |       %4.2f  %4.2f %4.2f |       %4.2f  %4.2f |        %4.2f  %4.2f | %-9s       %4.2f  %4.2f |             %4.2f  %4.2f %4.2f |          %4.2f  %4.2f\n",
                     truth.id.c_str(), truth.style.c_str(), truth.split.c_str(), r.song.kick, r.song.snare, r.song.bars, r.songAuto.kick,
                     r.songAuto.snare, house.kick, house.snare, r.bestFeelName.c_str(), r.bestFeel.kick, r.bestFeel.snare, r.everyBeat.kick,
                     r.everyBeat.snare, r.everyBeat.bars, r.oneAndThree.kick, r.oneAndThree.snare);
        // Each song takes many engine runs, so its row is flushed at once to show progress even
        // through a pipe.
        std::fflush (stdout);
        results.push_back (r);
    }

    printTable (results, "tuning", "Tuning half");
    printTable (results, "testing", "Testing half");
    printTable (results, "", "All songs");
    scratch.deleteRecursively();
    return 0;
}
