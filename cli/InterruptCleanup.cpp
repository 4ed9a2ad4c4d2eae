#include "InterruptCleanup.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <sys/prctl.h>
#include <unistd.h>
#include <mutex>
#include <pthread.h>
#include <thread>

namespace korvane::cli
{
namespace
{
    /** The batch's process id, in the environment of the runs it starts. */
    constexpr const char* kBatchParentVariable = "GROOVESMITH_BATCH_PARENT";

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

void InterruptCleanup::followBatchParent()
{
    const char* parent = std::getenv (kBatchParentVariable);

    if (parent == nullptr)
        return;

    const auto expected = (pid_t) std::atol (parent);
    ::unsetenv (kBatchParentVariable);

    // The kernel signals this run when the batch's process is gone; one that went before the
    // request took hold has already handed this run to another parent.
    ::prctl (PR_SET_PDEATHSIG, SIGTERM);

    if (::getppid() != expected)
        ::kill (::getpid(), SIGTERM);
}

void InterruptCleanup::markBatchRuns()
{
    ::setenv (kBatchParentVariable, std::to_string (::getpid()).c_str(), 1);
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
