/*
 * Formats times and a separator, and draws single lines that scroll when too wide. No scroll
 * position is stored: drawMarqueeText derives it from the two times on each call, so movement
 * needs repeated repaints with an advancing nowMillis.
 */
#include "TextHelpers.h"

#include <cmath>

juce::String timeText (double seconds)
{
    // Rounding comes before the split into minutes and seconds, so 59.5 gives 1:00, not 0:60.
    const auto whole = juce::jmax ((int64_t) 0, (int64_t) std::llround (seconds));
    return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
}

juce::String dotSeparator()
{
    return juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 "));
}

float marqueeOffset (float overflow, int64_t elapsedMs)
{
    constexpr int64_t holdAtStartMs = 2500;
    constexpr int64_t holdAtEndMs = 1000;
    // Both holds plus 500 ms back at the start: 60 px of overflow scrolls for 2000 ms in a 6000 ms
    // cycle. With no overflow it keeps the modulo's divisor above zero.
    constexpr int64_t cycleExtraMs = 4000;

    const auto scrollMs = (int64_t) std::ceil (overflow / 30.0f * 1000.0f);
    const auto cycle = scrollMs + cycleExtraMs;
    const auto u = juce::jmax ((int64_t) 0, elapsedMs) % cycle;

    if (u < holdAtStartMs)
        return 0.0f;

    const auto intoScroll = u - holdAtStartMs;

    if (intoScroll < scrollMs)
        return overflow * (float) intoScroll / (float) scrollMs;

    if (intoScroll < scrollMs + holdAtEndMs)
        return overflow;

    return 0.0f;
}

void drawMarqueeText (juce::Graphics& g,
                      const juce::String& text,
                      juce::Rectangle<int> area,
                      juce::Justification justification,
                      int64_t startMillis,
                      int64_t nowMillis)
{
    if (area.isEmpty() || text.isEmpty())
        return;

    const auto textWidth = g.getCurrentFont().getStringWidthFloat (text);
    const auto areaWidth = (float) area.getWidth();

    if (textWidth <= areaWidth)
    {
        g.drawText (text, area, justification, false);
        return;
    }

    const auto offset = marqueeOffset (textWidth - areaWidth, nowMillis - startMillis);
    const juce::Graphics::ScopedSaveState saved (g);
    g.reduceClipRegion (area);
    // Left-aligned whatever the justification, so offset 0 shows the line's start; the rectangle
    // is wider than the text so its end isn't dropped.
    g.drawText (text,
                juce::Rectangle<int> (area.getX() - juce::roundToInt (offset),
                                      area.getY(),
                                      (int) std::ceil (textWidth) + 8,
                                      area.getHeight()),
                juce::Justification::centredLeft,
                false);
}
