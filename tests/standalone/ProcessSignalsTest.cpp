// A lost audio device must not end the application: the audio library's thread meets a broken
// pipe (a raised SIGPIPE, or a write to a socket whose reader is gone) and the process lives on.

#include "standalone/ProcessSignals.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace
{
/** What the audio library's thread does when the server it writes to goes away: SIGPIPE raised
    in that thread, then a write into a pipe whose reading end is closed. Exits 0 when the
    process is still there after both, and the write failed with EPIPE as it should. */
[[noreturn]] void meetBrokenPipesOnAnotherThread()
{
    bool writeFailedWithEpipe = false;

    std::thread audioThread ([&writeFailedWithEpipe]
                             {
        std::raise (SIGPIPE);

        int ends[2];
        if (::pipe (ends) != 0)
            return;

        ::close (ends[0]);
        const char byte = 0;
        writeFailedWithEpipe = ::write (ends[1], &byte, 1) == -1 && errno == EPIPE;
        ::close (ends[1]); });
    audioThread.join();

    std::_Exit (writeFailedWithEpipe ? 0 : 3);
}
} // namespace

TEST (ProcessSignals, ABrokenPipeOnTheAudioThreadLeavesTheApplicationRunning)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    // Without the start-up's call the signal ends the process, as it did the application.
    EXPECT_EXIT (meetBrokenPipesOnAnotherThread(), testing::KilledBySignal (SIGPIPE), "");

    EXPECT_EXIT (
        {
            korvane::standalone::ignoreBrokenPipes();
            meetBrokenPipesOnAnotherThread();
        },
        testing::ExitedWithCode (0),
        "");
}
