/*
 * Turns signals into flags that the message thread polls. The state and roll flags are cleared by
 * the call that reads them, while the exit flag stays set once raised.
 */
#include "HostSignals.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> stateRequested { false };
std::atomic<bool> exitWanted { false };
std::atomic<bool> rollRequested { false };

static_assert (std::atomic<bool>::is_always_lock_free, "the flags are set inside signal handlers");

void onStateSignal (int) { stateRequested.store (true); }
void onExitSignal (int) { exitWanted.store (true); }
void onRollSignal (int) { rollRequested.store (true); }
} // namespace

namespace host_signals
{
void install()
{
    std::signal (SIGUSR1, onStateSignal);
    std::signal (SIGUSR2, onRollSignal);
    std::signal (SIGTERM, onExitSignal);
    std::signal (SIGINT, onExitSignal);
}

bool takeStateRequest()
{
    // Reading and clearing in one step means a signal that arrives in between cannot be lost.
    return stateRequested.exchange (false);
}

bool takeRollRequest()
{
    return rollRequested.exchange (false);
}

bool exitRequested()
{
    return exitWanted.load();
}
} // namespace host_signals
