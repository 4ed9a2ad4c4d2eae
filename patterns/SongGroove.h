#pragma once

#include "../analysis/groove/SongRhythm.h"
#include "DrumPatternModel.h"

#include <vector>

namespace korvane::drums
{
/** What the song plays in one section, read from its rhythm: the places of the kick, the
    snare and the hats that follow it, as steps of the sixteen-step bar. */
struct SectionGroove
{
    struct Hit
    {
        float step = 0.0f;
        int velocity = 0;
    };

    std::vector<Hit> kicks, snares, hats;
    /** The song sounds in the section at all. */
    bool sounds = false;
    /** The kick drives every beat (the low end does). */
    bool everyBeat = false;
    /** The backbeat falls once a bar, in its middle: the song moves in half time. */
    bool halfTime = false;
    /** The off-beats fall two thirds of the way through the beat. */
    bool swung = false;
    /** The song moves in sixteenths rather than eighths. */
    bool sixteenths = false;
};

/** Reads a section's groove from the bars [startBar, endBar) of the song's rhythm, its hats
    as busy as the feel plays them. */
SectionGroove readSectionGroove (const SongRhythm& rhythm, int startBar, int endBar, const DrumFeelProfile& profile, const EngineControls& controls);

/** The same with the song's sounding bars already known, so that reading every section of a
    song ranks its bar levels once. */
SectionGroove readSectionGroove (const SongRhythm& rhythm, const std::vector<bool>& sounding, int startBar, int endBar, const DrumFeelProfile& profile, const EngineControls& controls);

/** Whether each bar of the rhythm sounds: loud enough against the song's loud bars for a
    drummer to play along. */
std::vector<bool> soundingBars (const SongRhythm& rhythm);
} // namespace korvane::drums
