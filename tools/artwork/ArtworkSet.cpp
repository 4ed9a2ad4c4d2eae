/*
 * Draws every window image and pairs it with its file name. Each call paints the whole set afresh,
 * and only the preset letters need the fonts.
 */
#include "Artwork.h"

namespace artwork
{
// ArtworkTest compares these names and the images' sizes with its own table, and their pixels with
// the committed files, so a new or renamed entry needs both updated. Copying entries into the
// vector is cheap, as juce::Image shares its pixel data.
std::vector<NamedImage> drawAllArtwork (const ArtworkFonts& fonts)
{
    // The names are the editor's (the cog's normal and pressed images are "kog").
    return {
        { "background.png", drawBackground() },
        { "led_yellow.png", drawLamp (Lamp::yellow) },
        { "led_red.png", drawLamp (Lamp::red) },
        { "led_black.png", drawLamp (Lamp::unlit) },
        { "kog_normal.png", drawCog (CogState::normal) },
        { "cog_hover.png", drawCog (CogState::hover) },
        { "kog_click.png", drawCog (CogState::click) },
        { "midi_drop_inactive.png", drawDropTarget (DropTargetState::inactive) },
        { "midi_drop_active.png", drawDropTarget (DropTargetState::active) },
        { "midi_drop_click.png", drawDropTarget (DropTargetState::click) },
        { "Anormal.png", drawPresetLetter (fonts, 'A', false) },
        { "Aactive.png", drawPresetLetter (fonts, 'A', true) },
        { "Bnormal.png", drawPresetLetter (fonts, 'B', false) },
        { "Bactive.png", drawPresetLetter (fonts, 'B', true) },
        { "Cnormal.png", drawPresetLetter (fonts, 'C', false) },
        { "Cactive.png", drawPresetLetter (fonts, 'C', true) },
        { "Savenormal.png", drawSavePreset (false) },
        { "Saveclick.png", drawSavePreset (true) },
        { "knob.png", drawKnob() },
    };
}
} // namespace artwork
