#include "InterruptCleanup.h"

#include <csignal>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace korvane::cli
{
namespace
{
    std::mutex pathsLock;
    juce::Array<juce::File> paths;

    sigset_t interruptSignals()
    {
        sigset_t set;
        sigemptyset (&set);
        sigaddset (&set, SIGINT);
        sigaddset (&set, SIGTERM);
        sigaddset (&set, SIGHUP);
        return set;
    }

    /** Waits on its own thread, so the clean-up is ordinary code rather than a signal handler. */
    [[noreturn]] void waitForInterrupt (sigset_t set)
    {
        int signal = 0;

        while (sigwait (&set, &signal) != 0)
        {
        }

        {
            // Held to the end: nothing registers or finishes a file while the process goes.
            pathsLock.lock();

            for (const auto& path : paths)
                path.deleteRecursively();
        }

        std::signal (signal, SIG_DFL);
        sigset_t just;
        sigemptyset (&just);
        sigaddset (&just, signal);
        pthread_sigmask (SIG_UNBLOCK, &just, nullptr);
        ::raise (signal);
        std::_Exit (128 + signal);
    }
} // namespace

void InterruptCleanup::install()
{
    const auto set = interruptSignals();
    pthread_sigmask (SIG_BLOCK, &set, nullptr);
    std::thread (waitForInterrupt, set).detach();
}

void InterruptCleanup::add (const juce::File& path)
{
    const std::lock_guard<std::mutex> lock (pathsLock);
    paths.add (path);
}

void InterruptCleanup::remove (const juce::File& path)
{
    const std::lock_guard<std::mutex> lock (pathsLock);
    paths.removeFirstMatchingValue (path);
}
} // namespace korvane::cli
