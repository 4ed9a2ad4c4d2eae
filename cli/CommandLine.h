#pragma once

#include "player/SongPlayer.h"

#include <vector>

namespace korvane::cli
{
/** A file or folder named for output; a name typed with a trailing "/" is a folder, and
    "-" is standard output. */
struct OutputPath
{
    juce::File file;
    bool folder = false;
    bool standardOutput = false;

    bool given() const { return standardOutput || file != juce::File(); }
};

/** What `groovesmith generate` was asked to do, checked and in the processor's terms. */
struct GenerateOptions
{
    std::vector<juce::File> songs;
    /** Not given: each MIDI file goes beside its song. */
    OutputPath output;
    /** The transport and the plug-in's settings; controls on the processor's 0..10 scale, as the editor's knobs store them. */
    player::PlaySettings play;
    OutputPath png;
    OutputPath json;
    /** The song with its drums mixed under it, as a WAV file; rendered through `soundfont`. */
    OutputPath preview;
    juce::File soundfont;
    /** With several songs, each output folder keeps the songs' own folders, as paths from
        `workingFolder`, so songs of the same name in different folders do not collide. */
    bool keepFolders = false;
    juce::File workingFolder;
    /** Songs generated at once in a batch; 0 is one for each of the machine's cores. */
    int jobs = 0;
    /** The song settings as typed (tempo, metre, feel, knobs, mode), for a batch that hands
        each song to a run of its own. */
    juce::StringArray playArguments;
};

enum class Command
{
    help,
    generate,
    demoSong,
    usageError
};

/** The parsed command line: the command, its options, and the help or what was wrong. */
struct CommandLine
{
    Command command = Command::help;
    GenerateOptions generate;
    juce::File demoSongFile;
    juce::String text;
};

/** Exit codes of the tool. */
enum ExitCode
{
    kExitOk = 0,
    kExitFailed = 1,
    kExitUsage = 2
};

/** Parses the arguments after the program name; relative paths are taken from `workingFolder`. */
CommandLine parseCommandLine (const juce::StringArray& arguments,
                              const juce::File& workingFolder = juce::File::getCurrentWorkingDirectory());

} // namespace korvane::cli
