#include "WindowManagerAtoms.h"

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays in here.
#include <X11/Xlib.h>

#include <initializer_list>

bool internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);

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
