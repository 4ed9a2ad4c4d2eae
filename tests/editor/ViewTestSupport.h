#pragma once

#include "editor/Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>

/** A view on the window's dark background, as the editor shows it; the view stays owned by
    the test and is placed at the backdrop's origin. */
class DarkBackdrop : public juce::Component
{
public:
    explicit DarkBackdrop (juce::Component& view)
    {
        setSize (view.getWidth(), view.getHeight());
        view.setTopLeftPosition (0, 0);
        addAndMakeVisible (view);
    }

    void paint (juce::Graphics& g) override { g.fillAll (kBackground); }
};

/** A clock for the views' scrolling text that only moves when the test moves it. */
struct FixedClock
{
    int64_t now = 1'000'000;

    std::function<int64_t()> source()
    {
        return [this]
        { return now; };
    }
};

/** Whether a pixel reads as the brand teal rather than the grey grid, orange or black. */
inline bool looksTeal (juce::Colour pixel)
{
    return pixel.getGreen() > pixel.getRed() + 60 && pixel.getBlue() > pixel.getRed() + 60;
}

/** Whether two renderings are the same picture, pixel for pixel. */
inline bool samePixels (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}
