#pragma once

#include "player/SongPlayer.h"

#include <vector>

namespace korvane::cli
{
/** One song the tool generated drums for: where it came from, how it was played, what the
    processor made of it and where its MIDI file went. */
struct SongResult
{
    juce::File song;
    /** Empty when the MIDI file went to standard output. */
    juce::File midiFile;
    player::PlaySettings settings;
    player::PlayedSong played;
    /** The picture, the JSON file and the preview, when they were asked for and written. */
    juce::File pictureFile;
    juce::File jsonFile;
    juce::File previewFile;
};

/** What the tool tells about a generated song: the lines it prints and the JSON it writes. */
struct ResultReport
{
    /** The printed lines under the song's name: tempo, metre, bars, the section chain, the
        feel, the arrangement summary, any warning, and where the files went. Paths below
        `workingFolder` are shown relative to it. */
    static juce::String text (const SongResult& result, const juce::File& workingFolder);

    /** Tempo, metre, bar count, segments, the analysis summary and warning, and the
        arrangement summary, for scripts. */
    static juce::var json (const SongResult& result);

    /** The sections the drums follow: the arrangement's, else the analysed ones. */
    static const std::vector<drums::SongSegment>& segments (const drums::GenerationOutcome& outcome);

    /** The energy curve for the picture: each bar's measured loudness (0..1). */
    static std::vector<float> barEnergy (const drums::GenerationOutcome& outcome);

    /** "intro 1-8, verse 9-16, ...": the sections with their bars counted from 1. */
    static juce::String sectionChain (const std::vector<drums::SongSegment>& segments);

    /** A path as the user would type it: relative when it lies below the working folder. */
    static juce::String displayPath (const juce::File& file, const juce::File& workingFolder);
};
} // namespace korvane::cli
