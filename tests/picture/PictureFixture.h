/*
 * Builds a small drum song as plain data, with no audio behind it: a plan of labels and bar counts
 * becomes segments, one energy value per bar and one bar of drum events per bar. The label steers
 * both the energy curve and the drums of a bar, so the two agree. Bars run on without gaps from 0,
 * which lets the energy list and the arrangement's bars share the bar number as index. The mean
 * energy of a segment is known only after its bars are done, so the segments are copied into the
 * arrangement again at the end.
 */
#pragma once

#include "patterns/DrumPatternModel.h"

#include <cmath>
#include <vector>

namespace picture_fixture
{
using namespace korvane::drums;

/** A hand-built song of the given shape: segments, a per-bar energy curve and an
    arrangement with the kind of patterns generation writes for each section. */
struct Song
{
    std::vector<SongSegment> segments;
    std::vector<float> energy;
    DrumArrangement arrangement;
};

// `step` counts sixteenths from the start of the bar, 0 to 15 in a bar of four beats; it is a
// float so that a hit can lie between two of them, as 14.5 does in the fills.
inline void add (GeneratedBar& bar, const juce::String& drum, float step, int velocity)
{
    bar.events.push_back ({ drum, step, 1, velocity });
}

// Each length must be at least 1, because the mean energy divides by it. A label that matches none
// of the names below gets energy 0.5 and the plain groove.
inline Song buildSong (const std::vector<std::pair<juce::String, int>>& plan)
{
    Song song;
    int start = 0;
    for (const auto& [label, length] : plan)
    {
        SongSegment segment;
        segment.label = label;
        segment.startBar = start;
        segment.endBar = start + length;
        segment.index = (int) song.segments.size();
        song.segments.push_back (segment);
        start += length;
    }

    song.arrangement.bpm = 128.0;
    song.arrangement.totalBars = start;
    song.arrangement.segments = song.segments;

    for (const auto& segment : song.segments)
    {
        const int length = segment.endBar - segment.startBar;
        float sum = 0.0f;
        for (int b = segment.startBar; b < segment.endBar; ++b)
        {
            // Runs from 0 up to just under 1: in a build of 8 bars the last bar has 7 / 8 = 0.875,
            // so its energy is 0.35 + 0.55 * 0.875 = 0.83 before the wobble.
            const float progress = (float) (b - segment.startBar) / (float) length;
            const float wobble = 0.03f * std::sin ((float) b * 1.7f);
            float e = 0.5f;
            if (segment.label == "intro")
                e = 0.12f + 0.2f * progress;
            if (segment.label == "verse")
                e = 0.45f;
            if (segment.label == "build")
                e = 0.35f + 0.55f * progress;
            if (segment.label == "drop")
                e = 0.9f;
            if (segment.label == "break")
                e = 0.12f;
            if (segment.label == "outro")
                e = 0.5f - 0.4f * progress;
            song.energy.push_back (juce::jlimit (0.0f, 1.0f, e + wobble));
            sum += song.energy.back();

            GeneratedBar bar;
            bar.barIndex = b;
            bar.section = segment;
            const bool loud = segment.label == "drop";
            const bool last = b == segment.endBar - 1;
            const bool quiet = segment.label == "intro" || segment.label == "break";

            if (b == segment.startBar && ! quiet)
                add (bar, voice::crash, 0.0f, 110);
            // An intro gets its kicks from the halfway bar on: with 8 bars, bars 4 to 7.
            if (! quiet || (segment.label == "intro" && progress >= 0.5f))
                for (int beat = 0; beat < 4; ++beat)
                    add (bar, voice::kick, beat * 4.0f, loud ? 112 : 92);
            // The closing bar of a section longer than two bars leaves the backbeat out, since the
            // tom fill below takes its place.
            if (! quiet && ! (last && length > 2))
            {
                add (bar, voice::snare, 4.0f, loud ? 108 : 88);
                add (bar, voice::snare, 12.0f, loud ? 110 : 90);
                add (bar, voice::snare, 7.0f, 34); // ghost
            }
            const int hatStep = loud || segment.label == "build" ? 1 : 2;
            for (int s = 0; s < 16; s += hatStep)
                add (bar, segment.label == "break" ? voice::ride : voice::closedHat, (float) s, s % 4 == 2 ? 84 : (s % 2 == 0 ? 62 : 40));
            if (loud)
            {
                for (int beat = 0; beat < 4; ++beat)
                    add (bar, voice::openHat, beat * 4.0f + 2.0f, 78);
                add (bar, voice::perc1, 4.0f, 96);
                add (bar, voice::perc1, 12.0f, 96);
                for (int s = 1; s < 16; s += 4)
                    add (bar, voice::perc2, (float) s, 52);
            }
            if (last && length > 2 && ! quiet)
            {
                // A tom fill into the next section.
                for (int s = 8; s < 16; ++s)
                    add (bar, s < 12 ? voice::tom2 : voice::tom1, (float) s, 70 + 5 * (s - 8));
                add (bar, voice::snare, 14.5f, 100);
                add (bar, voice::snare, 15.5f, 115);
            }
            song.arrangement.bars.push_back (bar);
        }
        song.segments[(size_t) segment.index].energy = sum / (float) length;
    }
    song.arrangement.segments = song.segments;
    song.arrangement.intelligence.structure = "Intro, verse, build, drop, break, build, drop, outro";
    song.arrangement.intelligence.transitions = "Tom fills into every section, crash on each downbeat";
    song.arrangement.intelligence.repetition = "Drop repeats with variant B";
    song.arrangement.intelligence.confidenceLevel = "medium";
    return song;
}

inline Song exampleSong()
{
    // 96 bars in eight segments; counted from 0, the drops start at bars 32 and 64.
    return buildSong ({ { "intro", 8 }, { "verse", 16 }, { "build", 8 }, { "drop", 16 }, { "break", 8 }, { "build", 8 }, { "drop", 24 }, { "outro", 8 } });
}
} // namespace picture_fixture
