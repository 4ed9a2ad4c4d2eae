#pragma once

// The driver talks to the running host with signals: SIGUSR1 asks for the plug-in's state,
// SIGUSR2 starts the transport from its start position or stops it, SIGTERM or SIGINT ask for a clean exit. The handlers only raise flags; the message thread
// polls them, so nothing unsafe runs inside a handler.
namespace host_signals
{
void install();

/** True once after each SIGUSR1. */
bool takeStateRequest();

/** True once after each SIGUSR2. */
bool takeRollRequest();

/** True once SIGTERM or SIGINT has arrived. */
bool exitRequested();
} // namespace host_signals
