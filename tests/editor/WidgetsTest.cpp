/*
 * Feeds hand-built mouse events straight into the editor's button and drag-target handlers and
 * counts how often their callbacks run. Each test owns its widget, gives it fixed bounds, and
 * points the callback at a local counter. The events carry positions relative to the widget, so
 * hit tests and drag distances follow from the bounds and press points given here. The drag-target
 * test also needs a real file on disk, because its active state depends on one.
 */
#include "editor/MidiDragTarget.h"
#include "editor/OutlineButton.h"
#include "editor/PresetIconButton.h"
#include "editor/ScanButton.h"

#include <gtest/gtest.h>

namespace
{
/** A mouse event at `position` in `component`, pressed at `downAt`. */
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt = {})
{
    // The left button is held in every event, releases included. The press point defaults to the
    // origin, so only tests that measure drag distance have to pass it.
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (source, position, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downAt, now, 1, false);
}
} // namespace

TEST (Widgets, OutlineButtonFiresOnReleaseInsideOnlyAndNeverWhenDisabled)
{
    OutlineButton button ("SAVE MIDI...");
    button.setBounds (0, 0, 104, 24);
    int clicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };

    button.mouseDown (mouseAt (button, { 10, 10 }));
    // x = 120 lies beyond the 104-pixel width, so this release cancels the click.
    button.mouseUp (mouseAt (button, { 120, 10 }));
    EXPECT_EQ (clicks, 0);

    button.mouseDown (mouseAt (button, { 10, 10 }));
    button.mouseUp (mouseAt (button, { 100, 20 }));
    EXPECT_EQ (clicks, 1);

    button.setEnabled (false);
    button.mouseDown (mouseAt (button, { 10, 10 }));
    button.mouseUp (mouseAt (button, { 10, 10 }));
    EXPECT_EQ (clicks, 1);
}

TEST (Widgets, ScanButtonFiresOnThePressOnce)
{
    ScanButton button;
    button.setBounds (0, 0, 104, 30);
    int clicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };

    button.mouseDown (mouseAt (button, { 5, 5 }));
    EXPECT_EQ (clicks, 1);
    button.mouseUp (mouseAt (button, { 5, 5 }));
    EXPECT_EQ (clicks, 1);

    button.setButtonText ({});
    EXPECT_EQ (button.getButtonText(), "SCAN AUDIO");

    // The same press fired above; disabled, it must leave the count at 1.
    button.setEnabled (false);
    button.mouseDown (mouseAt (button, { 5, 5 }));
    EXPECT_EQ (clicks, 1);
}

TEST (Widgets, PresetButtonFiresOnReleaseInsideItsBounds)
{
    PresetIconButton button;
    button.setBounds (0, 0, 13, 13);
    int clicks = 0;
    button.onClick = [&clicks]
    { ++clicks; };

    // The bounds are half-open: a width of 13 covers 0 up to but not including 13, so 12 fires and
    // 13 does not.
    for (const auto& [release, fires] : { std::pair { juce::Point<float> (12.0f, 12.0f), true },
                                          { { 13.0f, 5.0f }, false },
                                          { { -1.0f, 5.0f }, false },
                                          { { 0.0f, 0.0f }, true } })
    {
        // Clicks add up across the cases, so each one is judged by its own difference.
        const int before = clicks;
        button.mouseDown (mouseAt (button, { 6, 6 }));
        button.mouseUp (mouseAt (button, release));
        EXPECT_EQ (clicks - before, fires ? 1 : 0) << release.toString();
    }
}

TEST (Widgets, DropTargetStartsOneDragPastFourPixelsOnlyWhileOfferingAFile)
{
    // createTempFile only picks an unused name; the file exists once text is written to it.
    const auto file = juce::File::createTempFile (".mid");
    ASSERT_TRUE (file.replaceWithText ("MThd"));

    MidiDragTarget target;
    target.setBounds (0, 0, 62, 62);
    int drags = 0;
    target.onDragStart = [&drags]
    { ++drags; };

    auto dragTo = [&] (juce::Point<float> to)
    { target.mouseDrag (mouseAt (target, to, { 20, 20 })); };

    // Nothing offered: inactive, no drag.
    target.mouseDown (mouseAt (target, { 20, 20 }, { 20, 20 }));
    // 20 pixels is far past the threshold, so only the missing file can hold the drag back.
    dragTo ({ 40, 20 });
    EXPECT_EQ (drags, 0);
    EXPECT_FALSE (target.isActive());

    target.setMidiFile (file);
    EXPECT_TRUE (target.isActive());
    target.mouseDown (mouseAt (target, { 20, 20 }, { 20, 20 }));
    // Exactly 4 pixels from the press point is not yet enough; the 5 pixels further down are.
    dragTo ({ 24, 20 });
    dragTo ({ 23, 23 }); // 4.24 pixels rounds to 4
    EXPECT_EQ (drags, 0);
    dragTo ({ 25, 20 });
    EXPECT_EQ (drags, 1);
    // This gesture has already started its drag, so moving on must not start another.
    dragTo ({ 40, 40 });
    EXPECT_EQ (drags, 1);
    target.mouseUp (mouseAt (target, { 40, 40 }, { 20, 20 }));

    // The pulse's override decides while it runs.
    target.setVisualActiveOverride (true, false);
    EXPECT_FALSE (target.isActive());
    target.setVisualActiveOverride (true, true);
    EXPECT_TRUE (target.isActive());
    target.setVisualActiveOverride (false, false);
    EXPECT_TRUE (target.isActive());

    // With the override off, the answer follows the file on disk, even though the target was not
    // told of the deletion.
    file.deleteFile();
    EXPECT_FALSE (target.isActive());
}
