/*
 * Supplies the small decorative hits that are laid over a bar's main groove: phrase-end details
 * for verses and drops, and a percussion layer for some sections. Each operation picks a row from
 * a fixed table by index and returns it by value, so callers can edit the result without touching
 * the table. The details keep their table velocities, while the percussion is scaled by the
 * creativity control.
 */
#include "../analysis/EngineMath.h"
#include "DrumPatternEngine.h"
#include "StepHelpers.h"

namespace korvane::drums
{
namespace
{
    using namespace detail;
    using namespace voice;

    // Both versions sit under one index, so switching emphasis keeps the row and changes only
    // which of its two sets is played.
    struct VerseDetailRow
    {
        EventRow plain;
        EventRow emphasised;
    };

    // Built on the first call, so it does not depend on the order in which static objects in other
    // source files are constructed.
    const std::vector<VerseDetailRow>& verseDetails()
    {
        // clang-format off
        static const std::vector<VerseDetailRow> table {
            //  emphasis false                                   emphasis true
            { { hit (snare, 13, 31), hit (snare, 15, 38) },    { hit (tom1, 13, 84), hit (tom2, 15, 91) } },
            { { hit (snare, 15, 32) },                         { hit (snare, 15, 84) } },
            { { hit (snare, 7, 29) },                          { hit (snare, 7, 72) } },
            { { hit (perc1, 15, 30) },                         { hit (perc1, 15, 76) } },
        };
        // clang-format on
        return table;
    }

    const EventTable& dropDetails()
    {
        static const EventTable table {
            snareSteps ({ 13, 15 }, 78),
            { hit (tom2, 14, 94) },
            { hit (perc1, 13, 82), hit (tom1, 15, 93) },
            { hit (snare, 14, 89), hit (perc2, 15, 86) },
        };
        return table;
    }

    /** The percussion rows of a section before scaling; null for sections without a layer. */
    const EventTable* percussionTableFor (const juce::String& section)
    {
        // The empty row is a deliberate rest: it holds a place in the rotation, and a bar that
        // lands on it has no percussion.
        static const EventTable verse {
            { hit (perc1, 12, 31) },
            { hit (perc1, 4, 33) },
            { hit (perc2, 15, 30) },
            EventRow {},
        };
        static const EventTable verseVariant {
            { hit (perc1, 4, 74), hit (perc1, 12, 74) },
            { hit (perc2, 3, 76), hit (perc2, 11, 76) },
        };
        static const EventTable drop {
            { hit (perc1, 4, 86), hit (perc1, 12, 86) },
            { hit (perc2, 3, 88), hit (perc2, 7, 88), hit (perc2, 11, 88), hit (perc2, 15, 88) },
        };
        static const EventTable outro {
            { hit (perc1, 12, 31) },
            EventRow {},
            { hit (perc2, 10, 28) },
            EventRow {},
        };

        if (section == "verse")
            return &verse;
        if (section == "verse-variant")
            return &verseVariant;
        if (section == "drop")
            return &drop;
        if (section == "outro")
            return &outro;
        // Intro, build and break end here, as does an unknown name; the caller turns null into an
        // empty result.
        return nullptr;
    }
} // namespace

std::vector<PatternEvent> DrumPatternEngine::verseDetailEvents (int index, bool emphasis)
{
    const auto& row = rowAt (verseDetails(), index);
    return emphasis ? row.emphasised : row.plain;
}

std::vector<PatternEvent> DrumPatternEngine::dropDetailEvents (int index)
{
    return rowAt (dropDetails(), index);
}

std::vector<PatternEvent> DrumPatternEngine::percussionDetailEvents (const juce::String& section,
                                                                     int firstIndex,
                                                                     int secondIndex,
                                                                     const EngineControls& controls)
{
    const auto* table = percussionTableFor (section);
    if (table == nullptr)
        return {};

    // More movement, louder percussion: 0.55 at creativity 0, 0.9 at the neutral 5, 1.25 at 10.
    const float creativity = controlUnit (controls.creativity);
    const float spread = 0.7f * creativity;
    const float scale = 0.55f + spread;

    // auto makes a copy, so the scaling below leaves the shared table as it was.
    auto events = rowAt (*table, firstIndex + secondIndex);
    for (auto& event : events)
    {
        const float scaled = (float) event.velocity * scale;
        // The limits matter most for quiet rows. At creativity 0 a verse hit of 31 becomes 17 and
        // is lifted to 20, while at 10 a drop hit of 88 becomes 110 and stays under the ceiling.
        event.velocity = juce::jlimit (20, 115, roundHalfAway (scaled));
    }
    return events;
}
} // namespace korvane::drums
