#pragma once

#include <juce_core/juce_core.h>

namespace korvane::cli
{
/** Leaves nothing behind when the tool is interrupted: on SIGINT, SIGTERM or SIGHUP every
    file and folder registered here is removed, then the process ends by that signal, so the
    caller sees the usual status. */
struct InterruptCleanup
{
    /** Blocks the three signals in this thread and every thread started after it, and starts
        the thread that waits for them. Call first thing in main. */
    static void install();

    /** In a run that a batch started for one of its songs: ends this run, cleaning up as for
        SIGTERM, when the batch's process ends, however it ends. */
    static void followBatchParent();

    /** Marks the runs started after this call as this process's batch runs. */
    static void markBatchRuns();

    static void add (const juce::File& path);
    static void remove (const juce::File& path);

    /** Registers a path for its own lifetime. */
    struct Scoped
    {
        explicit Scoped (const juce::File& p) : path (p) { add (path); }
        ~Scoped() { remove (path); }

        const juce::File path;
        JUCE_DECLARE_NON_COPYABLE (Scoped)
    };
};
} // namespace korvane::cli
