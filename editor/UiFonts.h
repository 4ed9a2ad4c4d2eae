#pragma once

#include <juce_graphics/juce_graphics.h>

/** Inter Regular, compiled into the plug-in and shared by every window of the process;
    null when the font data cannot be turned into a typeface. */
juce::Typeface::Ptr embeddedUiTypeface();

/** The weight every "medium" text uses (see uiMedium); null when unavailable. */
juce::Typeface::Ptr embeddedUiMediumTypeface();

/** Inter Regular at the given height, or the system's "Inter" when the embedded one is missing. */
juce::Font uiFont (float height);

/** The heavier Inter the window uses for titles, buttons and labels. */
juce::Font uiMedium (float height);
