#pragma once

/** Moves and clicks the X server's real pointer (XTest), as a user's mouse does: the window
    receives genuine X events through the server, not calls made into JUCE. Screen pixels. */
namespace RealPointer
{
bool moveTo (int x, int y);
bool press();
bool release();
} // namespace RealPointer
