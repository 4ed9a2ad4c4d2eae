#pragma once

#include "CommandLine.h"

#include <ostream>
#include <vector>

namespace korvane::cli
{
/** The files one song's results go to; a file left empty is not wanted. */
struct SongTargets
{
    juce::File song;
    /** Left empty when the MIDI file goes to standard output. */
    juce::File midi;
    bool midiToStandardOutput = false;
    juce::File png;
    juce::File json;
    juce::File preview;
};

/** `groovesmith generate`: plays every song through the processor in turn and writes the
    MIDI file, and the picture, JSON and preview when asked, for each. */
struct GenerateCommand
{
    /** Where each song's files go. Returns what is wrong when the outputs cannot work: a
        file where several songs need a folder, two songs writing one file, an output that
        is a song (by any path or link), an output that is a folder. */
    static juce::String planTargets (const GenerateOptions& options, std::vector<SongTargets>& targets);

    /** The tool's own program, which a batch runs once per song to generate several songs at
        once. Until it is set (as in tests that run the tool in this process) a batch takes
        one song at a time. */
    static void runBatchesWith (const juce::File& program);

    /** Runs the command: results and progress go to `out`, problems to `err`. A song that
        fails is reported and the others still run. Returns the tool's exit code. */
    static int run (const GenerateOptions& options,
                    std::ostream& out,
                    std::ostream& err,
                    const juce::File& workingFolder = juce::File::getCurrentWorkingDirectory());
};
} // namespace korvane::cli
