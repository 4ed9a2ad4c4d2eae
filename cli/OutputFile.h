#pragma once

#include <juce_core/juce_core.h>

namespace korvane::cli
{
/** How the tool writes its results: a regular file is replaced only once the new one is
    complete, and never through anything but its own path; a device or a pipe the user named
    is written into as it is, never deleted or renamed over. */
struct OutputFile
{
    /** True when both paths lead to one file on disk (device and inode, links followed), or
        neither exists yet and both name the same place once links are resolved. */
    static bool sameFile (const juce::File& a, const juce::File& b);

    /** What makes `target` unusable as an output (a folder, a socket), or empty. Nothing
        there yet is fine. */
    static juce::String problemWith (const juce::File& target);

    /** Writes the bytes to `target`, whose folder must exist. Returns why it failed, in the
        system's words ("Read-only file system", "No space left on device"), or empty. An
        interrupted run leaves no half-written file behind. */
    static juce::String write (const juce::File& target, const void* data, size_t size);

    static juce::String write (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        return write (target, bytes.getData(), bytes.getSize());
    }
};
} // namespace korvane::cli
