#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace korvane::cli
{
/** The whole `groovesmith` tool on the arguments after the program name: help, `generate`
    or `demo-song`. Output goes to `out`, problems to `err`; returns the exit code. Must run
    on JUCE's message thread. */
int runTool (const juce::StringArray& arguments,
             std::ostream& out,
             std::ostream& err,
             const juce::File& workingFolder = juce::File::getCurrentWorkingDirectory());

/** The program's arguments after its name, read as UTF-8 as the terminal and file names are. */
juce::StringArray argumentsOf (int argc, const char* const argv[]);
} // namespace korvane::cli
