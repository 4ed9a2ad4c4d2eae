#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/** Whole seconds as m:ss (rounded, never negative): 0:07, 4:59, 12:00. */
juce::String timeText (double seconds);

/** A blank, a middle dot and a blank. */
juce::String dotSeparator();

/** How far a line of text `overflow` pixels wider than its area has scrolled `elapsedMs` after
    the scrolling started: it holds 2.5 s, scrolls at 30 px/s, holds 1 s at the end, then shows
    the start again for the rest of the cycle. */
float marqueeOffset (float overflow, int64_t elapsedMs);

/** One line of text in `area` with the context's current font; a line too wide for it
    scrolls back and forth (see marqueeOffset) instead of being cut. */
void drawMarqueeText (juce::Graphics& g,
                      const juce::String& text,
                      juce::Rectangle<int> area,
                      juce::Justification justification,
                      int64_t startMillis,
                      int64_t nowMillis);
