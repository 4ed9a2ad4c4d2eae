/*
 * Draws a song's sections, energy curve and drum hits into an in-memory image, and encodes such an
 * image as PNG bytes or a file. The render function counts the bars, lets PictureLayout fix the
 * geometry, sizes the image from it and hands both to a Painter that lives for a single paint
 * call. The Painter works back to front, so the order of its calls decides what covers what. Rows
 * and overview share the band and curve code through Span, which maps bar numbers to x positions.
 * File output encodes in memory first and touches the disk afterwards.
 */
#include "ArrangementPicture.h"

#include "PictureLayout.h"
#include "analysis/EngineMath.h"

#include <algorithm>
#include <cmath>

namespace korvane::picture
{
namespace
{
    /** The grid's lanes, top to bottom, named by the General MIDI sound each voice
        becomes in the MIDI file, which is what the producer will hear. */
    struct VoiceLane
    {
        const juce::String& voice;
        const char* name;
    };

    // The index in this table is the lane number: laneOf returns it, drawLaneNames labels by it
    // and PictureLayout::laneArea turns it into a height, so reordering entries moves labels and
    // hits together. Adding a voice also means raising kLaneCount, which makes each row taller.
    const VoiceLane kLanes[PictureLayout::kLaneCount] = {
        { drums::voice::kick, "KICK" },
        { drums::voice::snare, "SNARE" },
        { drums::voice::closedHat, "CL HAT" },
        { drums::voice::openHat, "OP HAT" },
        { drums::voice::crash, "CRASH" },
        { drums::voice::ride, "RIDE" },
        { drums::voice::tom1, "LO TOM" },
        { drums::voice::tom2, "HI TOM" },
        { drums::voice::perc1, "CLAP" },
        { drums::voice::perc2, "TAMB" },
    };

    /** Lane of a voice name, matched as the MIDI renderer matches it; -1 for no voice. */
    int laneOf (const juce::String& drum)
    {
        // Only the incoming name is normalised and the comparison is exact, so a table voice
        // containing capitals or outer spaces would never match.
        const auto name = drum.trim().toLowerCase();
        for (int lane = 0; lane < PictureLayout::kLaneCount; ++lane)
            if (kLanes[lane].voice == name)
                return lane;
        // drawHits drops events that get -1, so an unknown drum leaves no mark and does not stop
        // the other hits.
        return -1;
    }

    // The middle dot is built from its code point because juce::String expects plain ASCII in
    // narrow literals.
    const juce::String kDot = juce::String (" ") + juce::String::charToString ((juce::juce_wchar) 0x00b7) + " ";

    // Both helpers clamp first: a nonsense tempo must not overflow the rounding.
    juce::String clockText (double seconds)
    {
        // Rounding to whole seconds comes before the split, so 59.6 becomes 60 and reads "1:00",
        // not "0:60". There is no hours field: 3725 seconds read "62:05".
        const int whole = drums::roundHalfAway (juce::jlimit (0.0, 1.0e7, seconds));
        return juce::String (whole / 60) + ":" + juce::String (whole % 60).paddedLeft ('0', 2);
    }

    juce::String tempoText (double bpm)
    {
        // A tempo within 0.005 of a whole number would show as ".00" anyway, so it loses its
        // decimals: 120.003 gives "120", while 92.5 gives "92.50".
        bpm = juce::jlimit (0.0, 1.0e6, bpm);
        return std::abs (bpm - std::round (bpm)) < 0.005 ? juce::String (drums::roundHalfAway (bpm)) : juce::String (bpm, 2);
    }

    /** Every 1, 2, 4 ... bars, whichever first leaves room for a bar number. */
    int barNumberSpacing (float barWidth)
    {
        // Doubles until the numbers are at least 30 pixels apart: bars 15.36 pixels wide give a
        // spacing of 2, as 2 * 15.36 = 30.72. The width must be above zero or the loop has no end;
        // PictureLayout::forBars sets a positive one even for zero bars.
        int spacing = 1;
        while ((float) spacing * barWidth < 30.0f)
            spacing *= 2;
        return spacing;
    }

    class Painter
    {
    public:
        Painter (juce::Graphics& graphics,
                 const PictureLayout& pictureLayout,
                 const PictureFonts& pictureFonts,
                 const std::vector<drums::SongSegment>& songSegments,
                 const std::vector<float>& barEnergy,
                 const drums::DrumArrangement& drumArrangement)
            : g (graphics), layout (pictureLayout), fonts (pictureFonts), segments (songSegments), energy (barEnergy), arrangement (drumArrangement)
        {
        }

        void paint (const juce::String& title)
        {
            // The background must come first, since it fills the whole image and would wipe out
            // anything drawn earlier.
            g.fillAll (kBackground);
            drawHeader (title);
            if (layout.hasOverview())
                drawOverview();

            for (int row = 0; row < layout.rows; ++row)
            {
                // Lane names are drawn even for a row without bars, so an empty picture still
                // shows its labels. Besides the zero-bar case, rounding up the bars per row can
                // leave the last row empty: 961 bars give 40 rows of 25, and row 39 would start at
                // bar 975.
                drawLaneNames (row);
                if (layout.barsIn (row) > 0)
                {
                    // The sections go first because they fill the panel behind the curve and the
                    // grid; drawn later, they would paint over both.
                    drawSections (row);
                    drawRuler (row);
                    drawEnergy (rowSpan (row), layout.energyArea (row));
                    drawGrid (row);
                }
            }

            // With no bars the layout still has one row, and the message is centred in the space
            // that row's strips would take, from the grid's left edge to the right margin.
            if (layout.bars == 0)
            {
                g.setColour (kMuted);
                g.setFont (fonts.strong (13.0f));
                g.drawText ("NO BARS TO DRAW", juce::Rectangle<float> (layout.gridLeft(), (float) layout.rowTop (0), (float) layout.width - PictureLayout::kMargin - layout.gridLeft(), (float) PictureLayout::kRowHeight - PictureLayout::kRowGap), juce::Justification::centred);
            }

            drawFooter();
        }

    private:
        void drawHeader (const juce::String& title)
        {
            // The calls below cut strips off this rectangle, so their order is the layout. The
            // legend is cut after the brand line, which therefore keeps the full width, and before
            // the title, which is then shortened before it can run into the legend.
            auto area = layout.headerArea().toFloat();

            g.setColour (kKorvaneTeal);
            g.setFont (fonts.strong (12.5f));
            g.drawText ("GROOVESMITH" + kDot + "DRUM ARRANGEMENT", area.removeFromTop (16.0f), juce::Justification::centredLeft);

            auto legend = area.removeFromRight (250.0f);

            g.setColour (kText);
            g.setFont (fonts.strong (24.0f));
            g.drawText (title.isNotEmpty() ? title : juce::String ("Untitled"), area.removeFromTop (32.0f), juce::Justification::centredLeft, true);

            g.setColour (kText.withAlpha (0.72f));
            g.setFont (fonts.regular (13.5f));
            g.drawText (factsText(), area.removeFromTop (20.0f), juce::Justification::centredLeft, true);

            drawLegend (legend.withTrimmedTop (6.0f));
        }

        juce::String factsText() const
        {
            // Facts that cannot be worked out are left out of the list rather than shown as zero,
            // and joining at the end keeps separators from dangling.
            juce::StringArray facts;
            if (arrangement.bpm > 0.0)
                facts.add (tempoText (arrangement.bpm) + " BPM");
            facts.add (juce::String (arrangement.beatsPerBar) + "/" + juce::String (arrangement.beatUnit));
            facts.add (juce::String (layout.bars) + (layout.bars == 1 ? " BAR" : " BARS"));
            // The tempo counts quarter notes, so the 4 / beatUnit factor scales beats of another
            // length. At 120 BPM, 32 bars of 4/4 take 32 * 4 * 60 / 120 = 64 seconds, "1:04"; 16
            // bars of 6/8 take 48 * 4 / 8 = 24 seconds, "0:24". A beat unit of zero would divide
            // by zero, hence the check.
            if (arrangement.bpm > 0.0 && arrangement.beatUnit > 0)
                facts.add (clockText (layout.bars * arrangement.beatsPerBar * 60.0 / arrangement.bpm * 4.0 / arrangement.beatUnit));
            if (! segments.empty())
                facts.add (juce::String ((int) segments.size()) + (segments.size() == 1 ? " SECTION" : " SECTIONS"));
            return facts.joinIntoString (kDot);
        }

        void drawLegend (juce::Rectangle<float> area)
        {
            const float labelWidth = 64.0f;
            auto velocityRow = area.removeFromTop (18.0f);
            area.removeFromTop (8.0f);
            auto energyRow = area.removeFromTop (18.0f);

            g.setFont (fonts.regular (10.5f));
            g.setColour (kMuted);
            g.drawText ("VELOCITY", velocityRow.removeFromLeft (labelWidth), juce::Justification::centredLeft);
            g.drawText ("SOFT", velocityRow.removeFromLeft (34.0f), juce::Justification::centredLeft);
            g.drawText ("HARD", velocityRow.removeFromRight (36.0f), juce::Justification::centredRight);
            const int swatches = 8;
            const float swatchWidth = (velocityRow.getWidth() - 8.0f) / swatches;
            for (int i = 0; i < swatches; ++i)
            {
                // Samples velocities from 20 to 115 in integer steps (20, 33, 47 and so on)
                // through the same velocityColour that drawHits uses, so the legend follows any
                // change to the shading.
                g.setColour (velocityColour (20 + i * 95 / (swatches - 1)));
                g.fillRect (velocityRow.getX() + 4.0f + i * swatchWidth, velocityRow.getCentreY() - 4.0f, swatchWidth - 2.0f, 8.0f);
            }

            g.setColour (kMuted);
            g.drawText ("ENERGY", energyRow.removeFromLeft (labelWidth), juce::Justification::centredLeft);
            // The widths removed here match SOFT and HARD in the row above, which puts the sample
            // curve directly under the swatches.
            energyRow.removeFromLeft (34.0f);
            energyRow.removeFromRight (36.0f);
            // A fixed shape, not song data. It is stroked with the colour and thickness that
            // drawEnergy uses, and the two should be changed together.
            juce::Path wave;
            const float baseline = energyRow.getCentreY() + 4.0f;
            wave.startNewSubPath (energyRow.getX() + 4.0f, baseline);
            wave.cubicTo (energyRow.getCentreX() - 10.0f, baseline, energyRow.getCentreX() - 6.0f, baseline - 9.0f, energyRow.getRight() - 4.0f, baseline - 8.0f);
            g.setColour (kKorvaneTeal);
            g.strokePath (wave, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        void drawLaneNames (int row)
        {
            g.setFont (fonts.regular (9.5f));
            g.setColour (kMuted);
            for (int lane = 0; lane < PictureLayout::kLaneCount; ++lane)
            {
                // Only the vertical position and height of the lane are used, so this also works
                // in a row without bars, where the lane has no width. The text box is one pixel
                // taller on both sides than the 11-pixel lane, to give the letters room.
                const auto laneBox = layout.laneArea (row, lane);
                g.drawText (kLanes[lane].name, juce::Rectangle<float> ((float) PictureLayout::kMargin, laneBox.getY() - 1.0f, PictureLayout::kLabelColumn - 8.0f, laneBox.getHeight() + 2.0f), juce::Justification::centredLeft);
            }

            const auto energyBox = layout.energyArea (row);
            g.drawText ("ENERGY", juce::Rectangle<float> ((float) PictureLayout::kMargin, energyBox.getY(), PictureLayout::kLabelColumn - 8.0f, 14.0f), juce::Justification::centredLeft);
        }

        /** A run of bars drawn side by side: one row, or the whole song in the overview. */
        struct Span
        {
            int first;
            // One past the last bar, so xOf (end) is the right edge of the run. The second row of
            // a 30-bar song is bars 24 to 30 at 64 pixels each: xOf (30) = 92 + 6 * 64 = 476.
            int end;
            float left;
            float barWidth;

            float xOf (int bar) const { return left + (float) (bar - first) * barWidth; }
        };

        Span rowSpan (int row) const
        {
            const int first = layout.firstBarOf (row);
            return { first, first + layout.barsIn (row), layout.gridLeft(), layout.barWidth };
        }

        void drawOverview()
        {
            // Squeezes the whole song into the width of one full row: 48 bars in 1536 pixels get
            // 32 each. The division needs at least one bar, which holds because paint calls this
            // only when there is more than one row.
            const Span song { 0, layout.bars, layout.gridLeft(), layout.gridWidth() / (float) layout.bars };
            const auto band = layout.overviewBandArea();
            const auto energyBox = layout.overviewEnergyArea();

            g.setColour (kMuted);
            g.setFont (fonts.regular (10.0f));
            g.drawText ("SONG", juce::Rectangle<float> ((float) PictureLayout::kMargin, band.getY(), PictureLayout::kLabelColumn - 8.0f, band.getHeight()), juce::Justification::centredLeft);

            g.setColour (kPanel);
            g.fillRect (energyBox.withWidth (song.xOf (song.end) - energyBox.getX()));
            drawBands (song, band, energyBox, 10.0f);
            drawEnergy (song, energyBox);

            // Where each row below begins, so a spot in the overview is easy to find there.
            g.setFont (fonts.regular (9.5f));
            for (int row = 0; row < layout.rows; ++row)
            {
                // The position uses the overview's scale but the bar number comes from the row
                // layout: in a 48-bar song the second row starts at bar index 24, so its tick
                // stands at 92 + 24 * 32 = 860 and reads 25.
                const float x = song.xOf (layout.firstBarOf (row));
                g.setColour (kMuted.withAlpha (0.7f));
                g.fillRect (juce::Rectangle<float> (x, energyBox.getBottom(), 1.0f, 4.0f));
                g.drawText (juce::String (layout.firstBarOf (row) + 1), juce::Rectangle<float> (x + 3.0f, energyBox.getBottom() + 1.0f, 40.0f, 12.0f), juce::Justification::centredLeft, false);
            }
        }

        void drawSections (int row)
        {
            const auto energyBox = layout.energyArea (row);
            const auto grid = layout.gridArea (row);
            const auto span = rowSpan (row);

            g.setColour (kPanel);
            // The union also covers the gap between curve and grid, giving one unbroken panel. Its
            // width stops at the last bar, so a partly filled row does not look as if it had more
            // bars.
            g.fillRect (energyBox.getUnion (grid).withWidth (span.xOf (span.end) - energyBox.getX()));
            drawBands (span, layout.bandArea (row), energyBox.getUnion (grid), 11.5f);
        }

        /** Each segment's band with its name, and a faint wash of its colour over the
            area below, which ties the curve and the drums to the band above them. */
        void drawBands (const Span& span, juce::Rectangle<float> band, juce::Rectangle<float> below, float fontHeight)
        {
            for (const auto& segment : segments)
            {
                // Clips the segment to this run, with endBar exclusive. A segment over bars 20 to
                // 28 is drawn as 20 to 24 in the first row and 24 to 28 in the second. Segments
                // that lie outside the run, or whose end is not after their start, leave nothing
                // and are skipped.
                const int from = juce::jmax (span.first, segment.startBar);
                const int to = juce::jmin (span.end, segment.endBar);
                if (from >= to)
                    continue;

                const float left = span.xOf (from);
                const float right = span.xOf (to);
                const auto colour = sectionColour (segment.label);

                g.setColour (colour.withAlpha (0.07f));
                g.fillRect (juce::Rectangle<float> (left, below.getY(), right - left, below.getHeight()));
                // The start line appears only where the segment really begins, so a segment
                // carried over from the row above gets none at its left edge.
                if (from == segment.startBar)
                {
                    g.setColour (colour.withAlpha (0.55f));
                    g.fillRect (juce::Rectangle<float> (left, below.getY(), 1.0f, below.getHeight()));
                }

                // The gap between neighbouring bands shrinks with the band, so that a tiny one
                // does not vanish: a band 1.6 pixels wide gets an inset of 0.4 on each side and
                // keeps 0.8. The corner radius is capped at half the body's width for the same
                // reason.
                const float inset = juce::jmin (1.0f, (right - left) * 0.25f);
                const auto body = juce::Rectangle<float> (left + inset, band.getY() + 2.0f, right - left - 2.0f * inset, band.getHeight() - 4.0f);
                g.setColour (colour.withAlpha (0.92f));
                g.fillRoundedRectangle (body, juce::jmin (3.0f, body.getWidth() * 0.5f));
                drawSectionName (segment, body, fontHeight);
            }
        }

        void drawSectionName (const drums::SongSegment& segment, juce::Rectangle<float> body, float fontHeight)
        {
            const auto textArea = body.reduced (juce::jmin (6.0f, fontHeight * 0.5f), 0.0f);
            const auto font = fonts.strong (fontHeight);
            auto name = drums::normalizeSectionLabel (segment.label).toUpperCase();
            // Falls back in two steps: the full name, then its first letter, then no text at all.
            // A name is never squeezed or given an ellipsis, and the coloured band stays in place
            // without it.
            if (font.getStringWidthFloat (name) > textArea.getWidth())
                name = name.substring (0, 1);
            if (font.getStringWidthFloat (name) > textArea.getWidth())
                return;

            g.setFont (font);
            g.setColour (kBackground.withAlpha (0.88f));
            g.drawText (name, textArea, juce::Justification::centredLeft, false);
        }

        void drawRuler (int row)
        {
            const auto ruler = layout.rulerArea (row);
            const auto span = rowSpan (row);
            const int spacing = barNumberSpacing (layout.barWidth);

            g.setFont (fonts.regular (10.0f));
            for (int bar = span.first; bar < span.end; ++bar)
            {
                const float x = span.xOf (bar);
                // Tested on the bar's index in the song, not in the row, so the numbering keeps
                // its rhythm across rows. With a spacing of 2, indices 0, 2 and 4 read 1, 3 and 5.
                const bool numbered = bar % spacing == 0;
                // Below 4 pixels per bar the ticks would run together, so only numbered bars keep
                // theirs.
                if (layout.barWidth >= 4.0f || numbered)
                {
                    g.setColour (kMuted.withAlpha (numbered ? 0.7f : 0.3f));
                    g.fillRect (juce::Rectangle<float> (x, ruler.getBottom() - (numbered ? 5.0f : 3.0f), 1.0f, numbered ? 5.0f : 3.0f));
                }
                if (numbered)
                {
                    // Bars are numbered from 1, as a host's timeline counts them; the
                    // first bar of every four stands out, as phrases start there.
                    g.setColour (kText.withAlpha (bar % 4 == 0 ? 0.78f : 0.42f));
                    g.drawText (juce::String (bar + 1), juce::Rectangle<float> (x + 3.0f, ruler.getY() - 2.0f, 40.0f, ruler.getHeight()), juce::Justification::centredLeft, false);
                }
            }
        }

        void drawEnergy (const Span& span, juce::Rectangle<float> box)
        {
            // The energy list may be shorter than the song. The curve then ends at its last value,
            // while the level lines still run the full length of the span; with no values for this
            // run the lines are all that is drawn.
            const int end = juce::jmin (span.end, (int) energy.size());

            g.setColour (kText.withAlpha (0.06f));
            for (float level : { 0.25f, 0.5f, 0.75f })
                g.fillRect (juce::Rectangle<float> (box.getX(), yOfEnergy (box, level), span.xOf (span.end) - box.getX(), 1.0f));

            if (end <= span.first)
                return;

            // A point in the middle of every bar, held flat to the outer edges of the run.
            juce::Path curve;
            // With bars 64 pixels wide and a left edge at 92, the points fall at 92, 124, 188 and
            // so on. The first and last values are repeated at the edges so that the curve fills
            // its run.
            curve.startNewSubPath (span.xOf (span.first), yOfEnergy (box, energy[(size_t) span.first]));
            for (int bar = span.first; bar < end; ++bar)
                curve.lineTo (span.xOf (bar) + span.barWidth * 0.5f, yOfEnergy (box, energy[(size_t) bar]));
            // The early return above ensures that end is greater than span.first, so end - 1 is a
            // valid index.
            curve.lineTo (span.xOf (end), yOfEnergy (box, energy[(size_t) end - 1]));

            // A copy is closed along the bottom for the fill. The open curve is kept for the
            // stroke, which would otherwise outline the sides and the floor as well.
            juce::Path area (curve);
            area.lineTo (span.xOf (end), box.getBottom());
            area.lineTo (span.xOf (span.first), box.getBottom());
            area.closeSubPath();
            g.setGradientFill (juce::ColourGradient::vertical (kKorvaneTeal.withAlpha (0.38f), box.getY(), kKorvaneTeal.withAlpha (0.03f), box.getBottom()));
            g.fillPath (area);

            g.setColour (kKorvaneTeal);
            g.strokePath (curve, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }

        static float yOfEnergy (juce::Rectangle<float> box, float value)
        {
            // Leaves two pixels free at top and bottom so the 1.6-pixel stroke stays inside the
            // box. In a 40-pixel strip, 0 lies 2 pixels above the bottom, 0.5 lies 20 above and 1
            // lies 38 above; values outside 0 to 1 are held at those ends.
            return box.getBottom() - 2.0f - drums::clamp01 (value) * (box.getHeight() - 4.0f);
        }

        void drawGrid (int row)
        {
            const auto grid = layout.gridArea (row);
            const auto span = rowSpan (row);
            const float width = span.xOf (span.end) - grid.getX();

            g.setColour (kText.withAlpha (0.025f));
            for (int lane = 1; lane < PictureLayout::kLaneCount; lane += 2)
                g.fillRect (layout.laneArea (row, lane).withWidth (width));

            const float beatWidth = layout.stepWidth() * 4.0f;
            for (int bar = span.first; bar < span.end; ++bar)
            {
                const float x = span.xOf (bar);
                // Beat lines come every four steps and disappear once they would be closer than 6
                // pixels, that is for bars narrower than 24. Bar lines last down to 4 pixels, so
                // detail drops out gradually as rows get denser.
                if (beatWidth >= 6.0f)
                {
                    g.setColour (kText.withAlpha (0.05f));
                    for (int beat = 1; beat < 4; ++beat)
                        g.fillRect (juce::Rectangle<float> (x + beat * beatWidth - 0.5f, grid.getY(), 1.0f, grid.getHeight()));
                }
                if (layout.barWidth >= 4.0f)
                {
                    g.setColour (kText.withAlpha (bar % 4 == 0 ? 0.16f : 0.09f));
                    g.fillRect (juce::Rectangle<float> (x, grid.getY(), 1.0f, grid.getHeight()));
                }
            }

            // Bars are chosen by barIndex, not by their place in the vector, so their stored order
            // does not matter and an absent bar just leaves its columns empty. Hits come last, to
            // lie on top of the stripes and lines.
            for (const auto& bar : arrangement.bars)
                if (bar.barIndex >= span.first && bar.barIndex < span.end)
                    drawHits (bar);
        }

        void drawHits (const drums::GeneratedBar& bar)
        {
            struct Hit
            {
                int lane;
                float step;
                int velocity;
            };

            std::vector<Hit> hits;
            for (const auto& event : bar.events)
            {
                const int lane = laneOf (event.drum);
                // The finite check must come before the clamp, because a NaN compares false with
                // both limits and would pass through it into the cell's position.
                if (lane >= 0 && std::isfinite (event.step))
                    hits.push_back ({ lane, juce::jlimit (0.0f, drums::kLastStepPosition, event.step), event.velocity });
            }

            // Softer hits first, so a hard hit on the same step is the one that shows.
            std::stable_sort (hits.begin(), hits.end(), [] (const Hit& a, const Hit& b)
                              { return a.velocity < b.velocity; });

            // The sort is stable, so hits of equal velocity keep their event order and the same
            // input gives the same picture.
            for (const auto& hit : hits)
            {
                g.setColour (velocityColour (hit.velocity));
                g.fillRect (layout.cellArea (bar.barIndex, hit.lane, hit.step));
            }
        }

        void drawFooter()
        {
            auto area = layout.footerArea().toFloat();
            const auto& summary = arrangement.intelligence;
            const std::pair<const char*, juce::String> rows[] = {
                { "STRUCTURE", summary.structure },
                { "TRANSITIONS", summary.transitions },
                { "REPETITION", summary.repetition },
            };

            // Taken off the right side first, so a long summary is cut short before it reaches the
            // brand text.
            auto brand = area.removeFromRight (200.0f);
            g.setColour (kMuted.withAlpha (0.8f));
            g.setFont (fonts.regular (10.5f));
            g.drawText ("KORVANE GROOVESMITH", brand.removeFromBottom (16.0f), juce::Justification::centredRight);

            for (const auto& [label, value] : rows)
            {
                // Skipped before a strip is taken from the area, so the lines after a blank
                // summary move up instead of leaving a gap. All three need 3 * 17 = 51 of the
                // footer's 58 pixels.
                if (value.trim().isEmpty())
                    continue;

                auto line = area.removeFromTop (17.0f);
                g.setColour (kMuted);
                g.setFont (fonts.strong (10.5f));
                g.drawText (label, line.removeFromLeft (96.0f), juce::Justification::centredLeft);
                g.setColour (kText);
                g.setFont (fonts.regular (11.5f));
                g.drawText (value.trim().toUpperCase(), line, juce::Justification::centredLeft, true);
            }
        }

        // The members are references, so the layout, fonts and song data must outlive the Painter.
        // The render function meets this by using it as a temporary within one statement.
        juce::Graphics& g;
        const PictureLayout& layout;
        const PictureFonts& fonts;
        const std::vector<drums::SongSegment>& segments;
        const std::vector<float>& energy;
        const drums::DrumArrangement& arrangement;
    };
} // namespace

int ArrangementPicture::barCount (const std::vector<drums::SongSegment>& segments,
                                  const std::vector<float>& barEnergy,
                                  const drums::DrumArrangement& arrangement)
{
    int bars = juce::jmax (0, arrangement.totalBars);
    // Sizes are limited before the cast, since a size_t too large for an int would not survive it.
    // A segment's exclusive endBar is already a count: 32 total bars, 34 energy values and a last
    // segment ending at 36 give 36.
    bars = juce::jmax (bars, (int) juce::jmin (arrangement.bars.size(), (size_t) PictureLayout::kMaxBars));
    bars = juce::jmax (bars, (int) juce::jmin (barEnergy.size(), (size_t) PictureLayout::kMaxBars));
    for (const auto& segment : segments)
        bars = juce::jmax (bars, segment.endBar);
    // Needed although the sizes were limited above, because totalBars and endBar come in uncapped.
    return juce::jmin (bars, PictureLayout::kMaxBars);
}

juce::Image ArrangementPicture::render (const juce::String& title,
                                        const std::vector<drums::SongSegment>& segments,
                                        const std::vector<float>& barEnergy,
                                        const drums::DrumArrangement& arrangement,
                                        const PictureFonts& fonts)
{
    const auto layout = PictureLayout::forBars (barCount (segments, barEnergy, arrangement));
    // The software image type keeps the pixels in plain memory, so drawing does not depend on the
    // platform's native image support.
    juce::Image image (juce::Image::RGB, layout.width, layout.height, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    Painter (g, layout, fonts, segments, barEnergy, arrangement).paint (title);
    return image;
}

juce::MemoryBlock ArrangementPicture::pngBytes (const juce::Image& image)
{
    juce::MemoryOutputStream stream;
    juce::PNGImageFormat png;

    // Validity is tested first, so an invalid image never reaches the encoder. Empty bytes are the
    // failure signal that writePng looks for.
    if (! image.isValid() || ! png.writeImageToStream (image, stream))
        return {};

    return stream.getMemoryBlock();
}

bool ArrangementPicture::writePng (const juce::Image& image, const juce::File& file)
{
    // Encoding before the temporary file exists means that a failed encode returns false with the
    // target untouched.
    const auto bytes = pngBytes (image);

    if (bytes.getSize() == 0)
        return false;

    // Written beside the file and moved over it at the end, so a failed write never leaves
    // half a picture behind.
    juce::TemporaryFile temporary (file);
    // The target is replaced only if every byte was appended. On either failure the TemporaryFile
    // destructor deletes what is left of the temporary file.
    return temporary.getFile().appendData (bytes.getData(), bytes.getSize()) && temporary.overwriteTargetFileWithTemporary();
}
} // namespace korvane::picture
