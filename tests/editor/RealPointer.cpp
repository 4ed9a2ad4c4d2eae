#include "RealPointer.h"

// Xlib's macros (None, Bool, Status...) collide with other headers, so it stays in here.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace
{
Display* display()
{
    static Display* const connection = XOpenDisplay (nullptr);
    return connection;
}

bool flush (int ok)
{
    XSync (display(), False);
    return ok != 0;
}
} // namespace

namespace RealPointer
{
bool moveTo (int x, int y)
{
    return display() != nullptr && flush (XTestFakeMotionEvent (display(), -1, x, y, CurrentTime));
}

bool press()
{
    return display() != nullptr && flush (XTestFakeButtonEvent (display(), 1, True, CurrentTime));
}

bool release()
{
    return display() != nullptr && flush (XTestFakeButtonEvent (display(), 1, False, CurrentTime));
}
} // namespace RealPointer
