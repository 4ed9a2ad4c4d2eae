#include "MidiWriter.h"

#include "../analysis/EngineMath.h"

#include <algorithm>
#include <limits>
#include <map>
#include <tuple>

namespace korvane::drums
{
namespace
{
    struct GmKey
    {
        const char* drum;
        int key;
    };

    // voice          GM key   GM name
    constexpr GmKey kGmKeys[] = {
        { "kick", 36 }, // Bass Drum 1
        { "snare", 38 }, // Acoustic Snare
        { "closed_hat", 42 }, // Closed Hi-Hat
        { "open_hat", 46 }, // Open Hi-Hat
        { "crash", 49 }, // Crash Cymbal 1
        { "ride", 51 }, // Ride Cymbal 1
        { "tom_1", 45 }, // Low Tom
        { "tom_2", 50 }, // High Tom
        { "perc_1", 39 }, // Hand Clap
        { "perc_2", 54 }, // Tambourine
    };

    constexpr int kClosedHatKey = 42;
    constexpr int kMinVelocity = 20;
    constexpr int kMaxVelocity = 115;

    // Host metres and bar counts are not bounded, so tick arithmetic runs in
    // 64 bits and saturates into the note's 32-bit fields instead of wrapping.
    int32_t saturatedTick (int64_t tick) noexcept
    {
        return (int32_t) juce::jlimit<int64_t> (std::numeric_limits<int32_t>::min(),
                                                std::numeric_limits<int32_t>::max(),
                                                tick);
    }

    struct BreakRun
    {
        int64_t startBar = 0;
        int64_t endBar = 0;
        bool hasNext = false;
    };

    bool isBreak (const SongSegment& segment) { return segment.label.toLowerCase() == "break"; }

    std::vector<BreakRun> collectBreakRuns (std::vector<SongSegment> segments)
    {
        std::stable_sort (segments.begin(), segments.end(), [] (const SongSegment& a, const SongSegment& b)
                          { return a.startBar < b.startBar; });

        std::vector<BreakRun> runs;
        size_t i = 0;
        while (i < segments.size())
        {
            if (! isBreak (segments[i]))
            {
                ++i;
                continue;
            }

            BreakRun run;
            run.startBar = segments[i].startBar;
            run.endBar = std::max<int64_t> (run.startBar + 1, segments[i].endBar);
            ++i;

            // Touching or overlapping breaks are one silence, not two.
            while (i < segments.size() && isBreak (segments[i]) && segments[i].startBar <= run.endBar)
            {
                run.endBar = std::max<int64_t> (run.endBar, segments[i].endBar);
                ++i;
            }

            run.hasNext = i < segments.size();
            runs.push_back (run);
        }
        return runs;
    }

    std::vector<MidiWriter::Note> fallbackBeat (int64_t songLength, int64_t stepTicks)
    {
        constexpr int kKeys[] = { 36, 42, 38, 42 };
        constexpr int kSteps[] = { 0, 4, 8, 12 };

        std::vector<MidiWriter::Note> beat;
        for (size_t i = 0; i < std::size (kKeys); ++i)
        {
            const auto start = std::min<int64_t> (kSteps[i] * stepTicks, songLength - 1);
            const auto end = std::min<int64_t> (start + stepTicks, songLength);
            beat.push_back ({ kKeys[i], 90, saturatedTick (start), saturatedTick (end) });
        }
        return beat;
    }
} // namespace

int MidiWriter::drumToGmNote (const juce::String& drum)
{
    const auto name = drum.trim().toLowerCase();
    for (const auto& entry : kGmKeys)
        if (name == entry.drum)
            return entry.key;
    return -1;
}

int MidiWriter::ticksPerBar (const DrumArrangement& arrangement)
{
    const int64_t beats = std::max (arrangement.beatsPerBar, 1);
    const int64_t unit = std::max (arrangement.beatUnit, 1);
    // A bar shorter than a tick (a denominator far beyond any real metre) would
    // give a song of length 0 and notes before its start; one tick is the floor.
    return (int) juce::jlimit<int64_t> (1, std::numeric_limits<int32_t>::max(), beats * 3840 / unit);
}

int MidiWriter::ticksPerStep (const DrumArrangement& arrangement)
{
    return std::max (ticksPerBar (arrangement) / kStepsPerBar, 1);
}

int MidiWriter::songLengthTicks (const DrumArrangement& arrangement)
{
    return saturatedTick ((int64_t) ticksPerBar (arrangement) * std::max (arrangement.totalBars, 1));
}

std::vector<MidiWriter::Note> MidiWriter::renderEvents (const DrumArrangement& arrangement)
{
    const int64_t barTicks = ticksPerBar (arrangement);
    const int stepTicks = ticksPerStep (arrangement);

    std::vector<Note> notes;
    for (const auto& bar : arrangement.bars)
    {
        for (const auto& event : bar.events)
        {
            const int key = drumToGmNote (event.drum);
            if (key < 0)
                continue;

            const float position = std::isfinite (event.step) ? juce::jlimit (0.0f, kLastStepPosition, event.step) : 0.0f;
            const float scaledOffset = (float) stepTicks * position;
            const int64_t start = barTicks * bar.barIndex + roundHalfAway (scaledOffset);
            const int64_t length = (int64_t) stepTicks * juce::jlimit (1, 3, event.lengthSteps);

            notes.push_back ({ key,
                               juce::jlimit (kMinVelocity, kMaxVelocity, event.velocity),
                               saturatedTick (std::max<int64_t> (start, 0)),
                               saturatedTick (start + length) });
        }
    }
    return notes;
}

void MidiWriter::removeNotesFromBreakInteriors (std::vector<Note>& notes, const DrumArrangement& arrangement)
{
    const auto runs = collectBreakRuns (arrangement.segments);
    if (runs.empty())
        return;

    const int64_t barTicks = ticksPerBar (arrangement);
    const int64_t stepTicks = ticksPerStep (arrangement);
    const int snareKey = drumToGmNote (voice::snare);

    const auto keep = [&] (const Note& note)
    {
        for (const auto& run : runs)
        {
            const int64_t runStart = barTicks * run.startBar;
            const int64_t runEnd = barTicks * run.endBar;
            if (note.startTick < runStart || note.startTick >= runEnd)
                continue;

            // The only sound a break keeps is a snare pickup into what follows it.
            const bool lateInLastBar = note.startTick >= runEnd - barTicks + 14 * stepTicks;
            return run.hasNext && lateInLastBar && note.noteNumber == snareKey;
        }
        return true;
    };

    notes.erase (std::remove_if (notes.begin(), notes.end(), [&] (const Note& note)
                                 { return ! keep (note); }),
                 notes.end());
}

void MidiWriter::ensureGmDrumMapping (std::vector<Note>& notes, const DrumArrangement& arrangement)
{
    const int64_t songLength = songLengthTicks (arrangement);
    const int64_t stepTicks = ticksPerStep (arrangement);

    std::vector<Note> valid;
    valid.reserve (notes.size());
    for (auto note : notes)
    {
        if (note.noteNumber <= 0 || note.velocity <= 0 || note.startTick >= songLength)
            continue;

        note.startTick = (int32_t) juce::jlimit<int64_t> (0, songLength - 1, note.startTick);
        note.endTick = (int32_t) std::min<int64_t> (note.endTick, songLength);
        if (note.endTick <= note.startTick)
            note.endTick = note.startTick + 1;
        note.velocity = juce::jlimit (kMinVelocity, kMaxVelocity, note.velocity);
        valid.push_back (note);
    }

    // A file without notes is useless to drag into a host: play one plain bar instead.
    if (valid.empty())
        valid = fallbackBeat (songLength, stepTicks);

    std::sort (valid.begin(), valid.end(), [] (const Note& a, const Note& b)
               { return std::make_tuple (a.startTick, a.noteNumber, -a.velocity, -(int64_t) a.endTick)
                        < std::make_tuple (b.startTick, b.noteNumber, -b.velocity, -(int64_t) b.endTick); });

    std::vector<Note> result;
    result.reserve (valid.size() + 1);
    std::map<int, size_t> lastKeptForKey;

    for (const auto& note : valid)
    {
        if (const auto found = lastKeptForKey.find (note.noteNumber); found != lastKeptForKey.end())
        {
            auto& kept = result[found->second];
            if (note.startTick < kept.endTick)
            {
                // The sort puts the louder of two same-tick hits first, so the new one goes.
                if (note.startTick == kept.startTick)
                    continue;

                // A drum cannot sound twice at once: cut the earlier hit just before the next.
                kept.endTick = std::max (note.startTick - 16, kept.startTick + 1);
            }
        }

        if (note.startTick < songLength && note.startTick < note.endTick)
        {
            lastKeptForKey[note.noteNumber] = result.size();
            result.push_back (note);
        }
    }

    // Hosts size a dragged clip by its last note; a quiet hat on the final step makes it span the song.
    // Where a closed hat already sounds on that step the song already ends on one, and a second
    // hat over it would leave one note-off without its note-on.
    const int64_t finalStep = std::max<int64_t> (songLength - stepTicks, 0);
    const auto lastHat = lastKeptForKey.find (kClosedHatKey);
    const bool hatSoundsOnFinalStep = lastHat != lastKeptForKey.end() && result[lastHat->second].endTick > finalStep;

    if (! result.empty() && result.back().endTick < songLength && ! hatSoundsOnFinalStep)
        result.push_back ({ kClosedHatKey, 42, saturatedTick (finalStep), saturatedTick (songLength) });

    notes = std::move (result);
}

std::vector<MidiWriter::Note> MidiWriter::renderArrangement (const DrumArrangement& arrangement)
{
    auto notes = renderEvents (arrangement);
    // Drums that follow the song already fall silent where it does, and play where it plays.
    if (arrangement.groove != GrooveMethod::song)
        removeNotesFromBreakInteriors (notes, arrangement);
    ensureGmDrumMapping (notes, arrangement);
    return notes;
}
} // namespace korvane::drums
