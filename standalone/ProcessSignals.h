#pragma once

namespace korvane::standalone
{
/** Makes a write to a closed pipe or socket fail with EPIPE instead of ending the process.
    The application calls it first thing in its start-up; it holds for every thread. */
void ignoreBrokenPipes();
} // namespace korvane::standalone
