/*
 * Draws the combo boxes and rotary knobs from plain shapes, text and one optional image. A knob is
 * built outward from its face: the face size sets the lengths of ticks and pointer, and both use
 * the same 270 degree sweep, centred on twelve o'clock. The slider's value stays 0..10 for the
 * geometry and is turned into -10.0..10.0 only for the text under the knob.
 */
#include "FlatPluginLookAndFeel.h"

#include "Palette.h"
#include "UiFonts.h"

#include <cmath>

namespace
{
constexpr int kKnobLabelRowHeight = 18;

// Angles run clockwise from the top: 0 is straight above the centre and a quarter turn is to its
// right. The cosine is subtracted because y grows downwards on screen.
juce::Point<float> onCircle (juce::Point<float> centre, float radius, float angleRadians)
{
    return { centre.x + radius * std::sin (angleRadians), centre.y - radius * std::cos (angleRadians) };
}
} // namespace

void FlatPluginLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int, int, int, int, juce::ComboBox&)
{
    const juce::Rectangle<float> box (0.5f, 0.5f, (float) width - 1.0f, (float) height - 1.0f);

    if (isButtonDown)
    {
        g.setColour (kKorvaneTeal.withAlpha (0.12f));
        g.fillRect (box);
    }

    g.setColour (kKorvaneTeal);
    g.drawRect (box, 0.55f);

    const auto w = (float) width;
    const auto midY = (float) height / 2.0f;
    juce::Path arrow;
    arrow.startNewSubPath (w - 24.0f, midY - 3.0f);
    arrow.lineTo (w - 18.0f, midY);
    arrow.lineTo (w - 12.0f, midY - 3.0f);
    g.strokePath (arrow, juce::PathStrokeType (1.35f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

juce::Font FlatPluginLookAndFeel::getComboBoxFont (juce::ComboBox&)
{
    return uiMedium (11.5f);
}

void FlatPluginLookAndFeel::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    // On a 104 pixel wide box the text spans 8 to 82, while drawComboBox puts the arrow's points
    // at 80, 86 and 92. Move the two together.
    label.setBounds (8, 1, box.getWidth() - 30, box.getHeight() - 2);

    const auto font = uiMedium (11.5f);

    if (label.getFont() != font)
        label.setFont (font);

    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, kKorvaneTeal);
}

// An 88 x 98 slider leaves 80 pixels above the labels; 88 percent of that rounds to 70, giving a
// face at 9, 5 of 70 x 70. When the spare space is odd the square starts on a half pixel, and the
// integer container comes out one pixel larger than the size.
juce::Rectangle<int> FlatPluginLookAndFeel::knobSquare (int x, int y, int width, int height)
{
    const auto knobAreaHeight = juce::jmax (0, height - kKnobLabelRowHeight);
    const auto size = (float) juce::roundToInt ((float) juce::jmin (knobAreaHeight, width) * 0.88f);
    const juce::Rectangle<float> square ((float) x + ((float) width - size) / 2.0f,
                                         (float) y + ((float) knobAreaHeight - size) / 2.0f,
                                         size,
                                         size);
    return square.getSmallestIntegerContainer();
}

// Limits first, then converts: 5 gives 0.0, 3.3 gives -3.4 and 12 gives 10.0.
juce::String FlatPluginLookAndFeel::knobValueText (double value)
{
    return juce::String ((juce::jlimit (0.0, 10.0, value) - 5.0) * 2.0, 1);
}

// The position and angles JUCE passes in are ignored. The pointer comes straight from the slider's
// value, which must therefore run 0..10.
void FlatPluginLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height, float, float, float, juce::Slider& slider)
{
    const auto knobAreaHeight = juce::jmax (0, height - kKnobLabelRowHeight);
    // Worked out again and not taken from the square, which may be a pixel larger. At size 70 the
    // ticks reach from 36.4 to 44.1 pixels from the centre, just outside the face.
    const auto size = (float) juce::roundToInt ((float) juce::jmin (knobAreaHeight, width) * 0.88f);
    const auto square = knobSquare (x, y, width, height);
    const auto centre = square.toFloat().getCentre();

    if (knobImage.isValid())
    {
        knobImage.draw (g, square);
    }
    else
    {
        g.setColour (kMuted);
        g.fillEllipse (square.toFloat().reduced (1.0f));
    }

    g.setColour (kKorvaneTeal);

    for (int i = 0; i < 10; ++i)
    {
        // The factor stretches ten ticks over the full sweep: tick 0 is at -135 degrees, tick 9 at
        // +135, and they lie 30 degrees apart.
        const auto t = (float) i * 1.1111112f / 10.0f;
        const auto angle = juce::degreesToRadians (t * 270.0f - 135.0f);
        g.drawLine ({ onCircle (centre, 0.52f * size, angle), onCircle (centre, 0.63f * size, angle) }, 1.0f);
    }

    const auto value = slider.getValue();
    // A value of 5 gives 0.5 and a pointer straight up; 0 and 10 point at the first and last tick.
    const auto proportion = juce::jlimit (0.0f, 1.0f, (float) value / 10.0f);
    const auto pointerAngle = juce::degreesToRadians (proportion * 270.0f - 135.0f);
    g.setColour (kKnobIndicator);
    g.drawLine ({ onCircle (centre, 0.1f * size, pointerAngle), onCircle (centre, 0.3f * size, pointerAngle) }, 1.5f);

    g.setFont (uiFont (9.8f));
    g.setColour (kText.withAlpha (0.62f));
    const auto rowHeight = juce::jmin (height, 15);
    // The row is cut from the left, so the last cell takes the rounding remainder: 88 pixels
    // become 29, 29 and 30.
    juce::Rectangle<int> row (x, y + height - rowHeight, width, rowHeight);
    auto left = row.removeFromLeft (juce::jmin (width, width / 3));
    auto middle = row.removeFromLeft (juce::jmin (row.getWidth(), row.getWidth() / 2));
    g.drawText ("-10", left, juce::Justification::centred, false);
    g.drawText (knobValueText (value), middle, juce::Justification::centred, false);
    g.drawText ("10", row, juce::Justification::centred, false);
}
