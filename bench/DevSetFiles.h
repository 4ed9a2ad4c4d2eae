#pragma once

// Where the real-music benchmarks find the development set and its manifests: the build's
// own copy, or a folder and a file named in the environment.
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace bench
{
inline juce::File sourceFolder() { return juce::File (GROOVESMITH_SOURCE_DIR); }

/** The file the environment variable names (relative to the working folder), else `fallback`. */
inline juce::File fileFromEnvironment (const char* name, const juce::File& fallback)
{
    const char* value = std::getenv (name);
    return value != nullptr && *value != 0 ? juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (value)) : fallback;
}
} // namespace bench
