#pragma once

/** A bare X server has no window manager, so the window-manager atoms that JUCE looks up
    only if they exist are missing, and it then sets properties named by atom 0. A desktop
    always has them; this creates them as a window manager would. False without a display. */
bool internWindowManagerAtoms();

/** Whether the atoms were created at start-up, before JUCE opened the display. */
bool windowManagerAtomsWereInterned();

/** Why the display could not be opened, with Xlib's display name and the system's reason;
    empty when it was. */
const char* displayOpeningFailure();
