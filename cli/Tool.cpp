/*
 * Turns the program's arguments into one parsed command and carries it out, printing help, writing
 * the demo song or handing over to GenerateCommand. argumentsOf makes the list that runTool
 * expects. The result is an exit code that separates bad usage from a failed write.
 */
#include "Tool.h"

#include "CommandLine.h"
#include "GenerateCommand.h"
#include "ResultReport.h"
#include "demo/DemoSong.h"

namespace korvane::cli
{
using demo::DemoSong;

namespace
{
    int writeDemoSong (const juce::File& file, std::ostream& out, std::ostream& err, const juce::File& workingFolder)
    {
        const auto shown = ResultReport::displayPath (file, workingFolder);

        if (file.isDirectory())
        {
            err << "groovesmith: " << shown << " is a folder; name the WAV file to write" << std::endl;
            return kExitFailed;
        }

        // The order matters: if the parent folder cannot be made, the song is never rendered. A
        // parent that already exists counts as success.
        if (! file.getParentDirectory().createDirectory() || ! DemoSong::writeWav (file))
        {
            err << "groovesmith: cannot write the demo song to " << shown << std::endl;
            return kExitFailed;
        }

        out << "Wrote the demo song to " << shown << ": " << juce::roundToInt (DemoSong::durationSeconds()) << " seconds, "
            << juce::roundToInt (DemoSong::kBpm) << " BPM, " << DemoSong::kBeatsPerBar << "/" << DemoSong::kBeatUnit << ", "
            << DemoSong::totalBars() << " bars." << std::endl;
        return kExitOk;
    }
} // namespace

juce::StringArray argumentsOf (int argc, const char* const argv[])
{
    juce::StringArray arguments;

    // Starts at 1 to skip the program name, so an argc of 0 or 1 gives an empty list.
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String (juce::CharPointer_UTF8 (argv[i])));

    return arguments;
}

int runTool (const juce::StringArray& arguments, std::ostream& out, std::ostream& err, const juce::File& workingFolder)
{
    const auto commandLine = parseCommandLine (arguments, workingFolder);

    switch (commandLine.command)
    {
        case Command::help:
            out << commandLine.text << std::flush;
            return kExitOk;

        case Command::usageError:
            err << "groovesmith: " << commandLine.text << std::endl;
            return kExitUsage;

        case Command::demoSong:
            return writeDemoSong (commandLine.demoSongFile, out, err, workingFolder);

        case Command::generate:
            return GenerateCommand::run (commandLine.generate, out, err, workingFolder);
    }

    // Reached only if the command matches none of the cases above.
    return kExitUsage;
}
} // namespace korvane::cli
