#pragma once

#include <cstdint>

// Counts heap allocations and releases made on one thread while counting is switched on
// there. The test program replaces the global operator new/delete and, because JUCE's
// containers allocate through malloc, the C allocation functions as well.
namespace allocation_counter
{
struct Counts
{
    int64_t allocations = 0;
    int64_t releases = 0;
};

/** Starts counting on the calling thread only. */
void beginOnThisThread() noexcept;

/** Stops counting on the calling thread and returns what it saw since beginOnThisThread. */
Counts endOnThisThread() noexcept;
} // namespace allocation_counter
