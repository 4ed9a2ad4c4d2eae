#include "WindowManagerAtoms.h"

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays in here.
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

namespace
{
std::string displayFailure;

/** A display that has only just started may refuse its first clients for a moment on a
    loaded machine: it is tried again for a few seconds before giving up. */
Display* openDisplayPatiently()
{
    constexpr int kTries = 50;
    constexpr auto kPause = std::chrono::milliseconds (100);
    int lastError = 0;

    for (int attempt = 0; attempt < kTries; ++attempt)
    {
        errno = 0;

        if (auto* display = XOpenDisplay (nullptr))
            return display;

        lastError = errno;
        std::this_thread::sleep_for (kPause);
    }

    const char* name = XDisplayName (nullptr);
    displayFailure = std::string ("cannot open the X display \"") + (name != nullptr ? name : "") + "\" after " + std::to_string (kTries)
                     + " tries over 5 s" + (lastError != 0 ? std::string (": ") + std::strerror (lastError) : std::string());
    return nullptr;
}
} // namespace

bool internWindowManagerAtoms()
{
    auto* display = openDisplayPatiently();

    if (display == nullptr)
        return false;

    for (auto* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS", "_NET_WM_ALLOWED_ACTIONS", "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_CLOSE" })
        XInternAtom (display, name, False);

    // The connection stays open: a bare X server forgets its atoms when its last client leaves.
    XSync (display, False);
    return true;
}

// JUCE looks the atoms up once, when it opens the display at start-up, so they must exist
// before main() initialises it.
static const bool atomsInternedAtStartUp = internWindowManagerAtoms();

bool windowManagerAtomsWereInterned()
{
    return atomsInternedAtStartUp;
}

const char* displayOpeningFailure()
{
    return displayFailure.c_str();
}
