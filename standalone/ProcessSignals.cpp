#include "ProcessSignals.h"

#include <csignal>

namespace korvane::standalone
{
// When the JACK server stops or the sound card goes away, the audio library's own thread
// writes to a socket nobody reads any more. SIGPIPE's default action would end the whole
// application there, and with it the capture in progress; ignored, the write just fails and
// the device manager sees the device gone.
void ignoreBrokenPipes()
{
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset (&ignore.sa_mask);
    sigaction (SIGPIPE, &ignore, nullptr);
}
} // namespace korvane::standalone
