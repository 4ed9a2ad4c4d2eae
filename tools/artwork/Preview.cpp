/*
 * Composes a mock-up of the whole editor window from the finished images and hand-drawn widgets. A
 * PreviewContext carries the graphics target, the image list and the two fonts to each helper, and
 * images are looked up by file name. Painting runs from back to front: the background, then titles
 * and views, knobs and chart, buttons, and last the small images. The helpers share one Graphics,
 * so a colour or font set by one stays in force until another is set.
 */
#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

// The preview stands in for the widgets the editor draws in code (knob scales, outline
// buttons, the views), drawn the way the editor draws them, so the artwork can be judged
// in place. It is a picture for review, not a resource.
namespace artwork
{
namespace
{
    using namespace EditorLayout;

    // Holds references to the target and the image list, so it must not outlive either of them.
    struct PreviewContext
    {
        juce::Graphics& g;
        const std::vector<NamedImage>& artwork;
        juce::Font regular, medium;

        juce::Image image (const juce::String& name) const
        {
            // The name must match exactly, and the first match wins. An unknown name gives a null
            // image, for which JUCE draws nothing, so a misspelt name shows up as a gap rather
            // than an error.
            for (const auto& item : artwork)
                if (item.fileName == name)
                    return item.image;
            return {};
        }

        void place (const juce::String& name, Box box) const
        {
            // The image is stretched to fill the box in both directions, so its proportions hold
            // only if the box has the same ones.
            g.drawImage (image (name), toRect (box), juce::RectanglePlacement::stretchToFit);
        }
    };

    void drawOutlineButton (const PreviewContext& c, Box box, const juce::String& text)
    {
        // Insets the box by half a pixel on each side: a 100 by 20 box at (10, 5) becomes 99 by 19
        // at (10.5, 5.5).
        const auto r = juce::Rectangle<float> (0.5f, 0.5f, (float) box.w - 1.0f, (float) box.h - 1.0f).translated ((float) box.x, (float) box.y);
        c.g.setColour (kKorvaneTeal);
        c.g.drawRect (r, 0.55f);
        c.g.setFont (c.medium.withHeight (11.5f));
        c.g.drawText (text, juce::Rectangle<int> (box.x + 6, box.y, box.w - 12, box.h), juce::Justification::centred);
    }

    void drawComboBox (const PreviewContext& c)
    {
        const auto box = toRect (kStyleBox);
        c.g.setColour (kKorvaneTeal);
        c.g.drawRect (box.reduced (0.5f), 0.55f);
        juce::Path arrow;
        arrow.startNewSubPath (box.getRight() - 24.0f, box.getCentreY() - 3.0f);
        arrow.lineTo (box.getRight() - 18.0f, box.getCentreY());
        arrow.lineTo (box.getRight() - 12.0f, box.getCentreY() - 3.0f);
        c.g.strokePath (arrow, juce::PathStrokeType (1.35f));
        c.g.setFont (c.medium.withHeight (11.5f));
        c.g.drawText ("HOUSE FLOW", juce::Rectangle<int> (kStyleBox.x + 8, kStyleBox.y + 1, kStyleBox.w - 30, kStyleBox.h - 2), juce::Justification::centredLeft);
        c.g.setFont (c.medium.withHeight (11.0f));
        c.g.drawText ("DRUM FEEL", juce::Rectangle<int> (kStyleLabel.x + 5, kStyleLabel.y, kStyleLabel.w - 10, kStyleLabel.h), juce::Justification::centredLeft);
    }

    void drawKnob (const PreviewContext& c, int index, float value)
    {
        const auto box = slider (index);
        const float height = (float) box.h, width = (float) box.w;
        // The bottom 18 pixels are kept for the value row, and the knob takes 88% of the smaller
        // side of what is left. A box 100 wide and 118 high gives h = 100 and s = 88.
        const float h = std::max (0.0f, height - 18.0f);
        const float s = std::round (std::min (h, width) * 0.88f);
        // Centres the square, then grows it outwards to whole pixels. With s = 79 in a width of 90
        // it would span 5.5 to 84.5, and becomes 5 to 85. The centre stays at 45, and the rays
        // below still measure from s.
        const auto k = juce::Rectangle<float> ((float) box.x + (width - s) / 2.0f, (float) box.y + (h - s) / 2.0f, s, s).getSmallestIntegerContainer().toFloat();
        const auto centre = k.getCentre();

        c.g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
        c.g.drawImage (c.image ("knob.png"), k, juce::RectanglePlacement::stretchToFit);

        // A line along one direction from the knob's centre. Zero degrees is straight up and
        // positive is clockwise; from and to are fractions of the knob size s.
        const auto ray = [centre, s] (float angleDegrees, float from, float to)
        {
            const auto direction = juce::Point<float> (std::sin (juce::degreesToRadians (angleDegrees)), -std::cos (juce::degreesToRadians (angleDegrees)));
            return juce::Line<float> (centre + direction * (from * s), centre + direction * (to * s));
        };
        c.g.setColour (kKorvaneTeal);
        // The factor spreads ten ticks over the full sweep: each step is 30 degrees, so they run
        // from -135 at i = 0 to 135 at i = 9.
        for (int i = 0; i < 10; ++i)
            c.g.drawLine (ray ((float) i * 1.1111112f / 10.0f * 270.0f - 135.0f, 0.52f, 0.63f), 1.0f);
        c.g.setColour (kKnobIndicator);
        // Maps 0 to 10 onto the same 270-degree sweep, clamped at both ends. A value of 7.5 points
        // to 0.75 * 270 - 135 = 67.5 degrees.
        c.g.drawLine (ray (juce::jlimit (0.0f, 1.0f, value / 10.0f) * 270.0f - 135.0f, 0.1f, 0.3f), 1.5f);

        c.g.setFont (c.regular.withHeight (9.8f));
        c.g.setColour (kText.withAlpha (0.62f));
        const auto row = juce::Rectangle<int> (box.x, box.y + box.h - 15, box.w, 15);
        // Each removeFromLeft shrinks cells, so the three texts must be drawn in this order: a
        // third of the width, half of the remainder, then what is left.
        auto cells = row;
        c.g.drawText ("-10", cells.removeFromLeft (box.w / 3), juce::Justification::centred);
        // Knob values run from 0 to 10 but are shown as -10 to 10, so 5 reads 0.0 and 7.5 reads
        // 5.0.
        c.g.drawText (juce::String ((value - 5.0f) * 2.0f, 1), cells.removeFromLeft (cells.getWidth() / 2), juce::Justification::centred);
        c.g.drawText ("10", cells, juce::Justification::centred);

        // Indexed directly by the knob number, so index must lie between 0 and 5, and the order
        // must match that of the values in drawPreview.
        static const char* const names[] = { "SPACE", "RISE", "IMPACT", "MOVEMENT", "TIGHTNESS", "FILLS" };
        const auto label = controlLabel (index);
        c.g.setFont (c.medium.withHeight (10.8f));
        c.g.setColour (kKorvaneTeal);
        c.g.drawText (names[index], juce::Rectangle<int> (label.x, label.y, label.w, label.h), juce::Justification::centred);
    }

    // Draws six values as a filled hexagon over a grid. A value of 10 reaches the outer ring and
    // 3.5 reaches 35% of the way; nothing is clamped here, so larger values would spill outside
    // the grid.
    void drawSpiderChart (const PreviewContext& c, const float (&values)[6])
    {
        const auto bounds = toRect (kSpiderChartView);
        const auto centre = bounds.getCentre();
        const float radius = 0.3f * bounds.getWidth();
        const auto point = [centre] (int axis, float r)
        {
            // Axis 0 points up and the others follow clockwise, 60 degrees apart.
            const float a = juce::degreesToRadians (60.0f * (float) axis - 90.0f);
            return centre + juce::Point<float> (std::cos (a), std::sin (a)) * r;
        };
        // Takes a function from axis number to radius, so the same code builds the regular grid
        // rings, with a constant radius, and the uneven value shape.
        const auto hexagon = [&] (auto radiusOf)
        {
            juce::Path p;
            for (int j = 0; j < 6; ++j)
                j == 0 ? p.startNewSubPath (point (j, radiusOf (j))) : p.lineTo (point (j, radiusOf (j)));
            p.closeSubPath();
            return p;
        };

        c.g.setColour (kText.withAlpha (0.16f));
        for (float f : { 0.25f, 0.5f, 0.75f, 1.0f })
            c.g.strokePath (hexagon ([&] (int)
                                     { return radius * f; }),
                            juce::PathStrokeType (0.9f));
        for (int j = 0; j < 6; ++j)
            c.g.drawLine ({ centre, point (j, radius) }, 0.8f);

        const auto shape = hexagon ([&] (int j)
                                    { return values[j] / 10.0f * radius; });
        // The fill is mostly transparent, which keeps the grid lines visible beneath it; the
        // outline and corner dots go on top.
        c.g.setColour (kKorvaneTeal.withAlpha (0.15f));
        c.g.fillPath (shape);
        c.g.setColour (kKorvaneTeal);
        c.g.strokePath (shape, juce::PathStrokeType (2.0f));
        for (int j = 0; j < 6; ++j)
            c.g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (point (j, values[j] / 10.0f * radius)));
    }

    void drawViews (const PreviewContext& c)
    {
        // The spectrogram with a made-up song in it.
        const auto spectrogram = toRect (kSpectrogramView);
        c.g.setColour (kSpectrogramOrange);
        c.g.fillRect (spectrogram);
        c.g.setColour (juce::Colours::black.withAlpha (0.18f));
        c.g.fillRect (spectrogram.withTrimmedTop (0.58f * spectrogram.getHeight()));
        const int columns = 240, bins = 72;
        const float cw = spectrogram.getWidth() / columns, ch = spectrogram.getHeight() / bins;
        for (int j = 0; j < columns; ++j)
            for (int k = 0; k < bins; ++k)
            {
                // Three loudness levels along the time axis make the song appear to build, with
                // steps at columns 60 and 150.
                const float section = j < 60 ? 0.45f : (j < 150 ? 0.75f : 1.0f);
                // Strength falls off with height, ripples between half and full, and stays at full
                // for two columns in every eight, like a beat. The lowest cell of column 0 gets
                // 0.45 * 1 * 0.75 * 1 = 0.3375.
                const float m = section * std::exp (-(float) k / 26.0f) * (0.75f + 0.25f * std::sin ((float) (j * 7 + k * 3) * 0.37f)) * ((j % 8) < 2 ? 1.0f : 0.8f);
                if (m <= 0.005f)
                    continue;
                // Two colour ramps that meet at 0.35, so there is no visible jump between them. A
                // strength of 0.675 lands halfway along the second, and 1 gives the full orange.
                const auto colour = m < 0.35f ? juce::Colour (0xff291216).interpolatedWith (juce::Colour (0xff76324c), m / 0.35f)
                                              : juce::Colour (0xff76324c).interpolatedWith (kSpectrogramOrange, (std::min (m, 1.0f) - 0.35f) / 0.65f);
                c.g.setColour (colour.withAlpha (0.9f));
                // Bin 0 sits at the bottom, and k + 1 gives the cell's top edge. The extra quarter
                // pixel makes neighbours overlap, hiding seams where cell edges fall between
                // pixels.
                c.g.fillRect (spectrogram.getX() + (float) j * cw, spectrogram.getBottom() - (float) (k + 1) * ch, std::max (1.0f, cw + 0.25f), std::max (1.0f, ch + 0.25f));
            }

        const auto flow = toRect (kFlowStateView);
        c.g.setColour (juce::Colour (0xff111111));
        c.g.fillRect (flow);
        c.g.setColour (juce::Colours::white.withAlpha (0.3f));
        c.g.fillRect (flow.getX(), flow.getY() + (float) (kFlowStateView.h / 2), flow.getWidth(), 1.0f);
        c.g.setColour (kText);
        c.g.setFont (c.medium.withHeight (13.2f));
        const char* const lines[] = { "MIDI READY", "3:12 CAPTURED", "DRAG OR SAVE MIDI", "TWEAK, REGENERATE" };
        const int x = kFlowStateView.x + 15, w = kFlowStateView.w - 30, y = kFlowStateView.y, h = kFlowStateView.h;
        // Two lines of text in each half, 20 pixels apart to match their height; the lower pair is
        // measured from the dividing line.
        const int tops[] = { y + 14, y + 34, y + h / 2 + 15, y + h / 2 + 35 };
        for (int i = 0; i < 4; ++i)
            c.g.drawText (lines[i], x, tops[i], w, 20, juce::Justification::centredLeft);
    }

    void drawTitles (const PreviewContext& c)
    {
        const auto text = [&c] (const char* words, const juce::Font& font, Box box)
        {
            c.g.setFont (font);
            c.g.drawText (words, juce::Rectangle<int> (box.x, box.y, box.w, box.h), juce::Justification::centredLeft);
        };
        // Set once for all the titles and the info text, as the lambda changes only the font.
        c.g.setColour (kKorvaneTeal);
        text ("GROOVESMITH", c.medium.withHeight (26.0f), kTitleText);
        text ("SONG-AWARE DRUM MIDI", c.regular.withHeight (11.0f), kSubtitleText);
        text ("SPECTROGRAM FLOW / ARRANGEMENT INTELLIGENCE", c.regular.withHeight (11.0f), kSpectrogramTitle);
        text ("DRUM BEHAVIOR", c.regular.withHeight (11.0f), kBehaviourTitle);
        c.g.setFont (c.medium.withHeight (11.0f));
        c.g.drawText (kDefaultInfoText, juce::Rectangle<int> (kInfoLabel.x + 5, kInfoLabel.y, kInfoLabel.w - 10, kInfoLabel.h), juce::Justification::centredLeft);
    }
} // namespace

juce::Image drawPreview (const std::vector<NamedImage>& artwork, const ArtworkFonts& fonts)
{
    // One pixel per editor unit, so the layout boxes are used here without scaling.
    auto preview = blankImage (kWidth, kHeight);
    juce::Graphics g (preview);
    const PreviewContext c { g, artwork, juce::Font (fonts.regular), juce::Font (fonts.medium) };

    // Needed because the artwork is stored larger than it is shown and gets reduced as it is
    // placed.
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    c.place ("background.png", { 0, 0, kWidth, kHeight });
    drawTitles (c);
    drawViews (c);

    // The knobs and the chart read the same array, so the two always agree in the picture.
    const float values[6] = { 5.0f, 7.5f, 6.0f, 3.5f, 8.0f, 4.0f };
    for (int i = 0; i < 6; ++i)
        drawKnob (c, i, values[i]);
    drawSpiderChart (c, values);

    drawOutlineButton (c, kScanButton, "SCAN AUDIO");
    drawOutlineButton (c, kRegenerateButton, "REGENERATE MIDI");
    drawOutlineButton (c, kSaveMidiButton, "SAVE MIDI...");
    drawComboBox (c);

    // These names must equal the fileName entries in the artwork list, including upper and lower
    // case. Preset A is shown lit and the others unlit, so both looks can be compared side by
    // side.
    c.place ("led_yellow.png", kStatusLed);
    c.place ("kog_normal.png", kSettingsButton);
    c.place ("midi_drop_active.png", kMidiDragTarget);
    c.place ("Aactive.png", kPresetButtons[0]);
    c.place ("Bnormal.png", kPresetButtons[1]);
    c.place ("Cnormal.png", kPresetButtons[2]);
    c.place ("Savenormal.png", kSavePresetButton);
    return preview;
}
} // namespace artwork
