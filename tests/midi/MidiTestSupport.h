#pragma once

#include "patterns/DrumPatternModel.h"

namespace korvane::drums::miditest
{
/** An arrangement of empty bars with the given metre and tempo. */
inline DrumArrangement arrangementOf (int totalBars, int beatsPerBar = 4, int beatUnit = 4, double bpm = 120.0)
{
    DrumArrangement arrangement;
    arrangement.bpm = bpm;
    arrangement.beatsPerBar = beatsPerBar;
    arrangement.beatUnit = beatUnit;
    arrangement.totalBars = totalBars;

    for (int i = 0; i < totalBars; ++i)
    {
        GeneratedBar bar;
        bar.barIndex = i;
        arrangement.bars.push_back (bar);
    }

    return arrangement;
}
} // namespace korvane::drums::miditest
