/*
 * Translates between what a user types or reads and what the processor stores: knob values from
 * -10 to +10 against controls from 0 to 10, and feel names against style ids. The knob table ties
 * each option to a member pointer into DspControls, so code that walks the table can set a control
 * without a branch for each knob. Feel lookup and the list of choices both go through the editor's
 * table first and the drum engine's profiles second.
 */
#include "Controls.h"

#include "analysis/EngineMath.h"
#include "patterns/DrumPatternModel.h"

#include <cmath>

namespace korvane::cli
{
namespace
{
    using DspControls = KorvaneBeatloomAudioProcessor::DspControls;

    /** The editor's drum feels and the style each one plays ("HOUSE FLOW" is edm, "CLUB DRIVE" house). */
    struct EditorFeel
    {
        const char* name;
        const char* style;
    };

    const EditorFeel kEditorFeels[] = {
        { "CLEAN POP", "pop" },
        { "HOUSE FLOW", "edm" },
        { "CLUB DRIVE", "house" },
        { "TRAP BOUNCE", "trap" },
        { "ORGANIC KIT", "acoustic" },
    };

    // clang-format off
    const std::array<Knob, 6> kKnobs { {
        // name         option          control                            help
        { "SPACE",     "--space",     &DspControls::breakSensitivity, "more space means simpler drums in quiet parts and breaks" },
        { "RISE",      "--rise",      &DspControls::buildSensitivity, "more rise adds stronger build-up movement" },
        { "IMPACT",    "--impact",    &DspControls::dropSensitivity,  "more impact adds fuller drums in high-energy sections" },
        { "MOVEMENT",  "--movement",  &DspControls::creativity,       "more movement adds rhythmic detail and variation" },
        { "TIGHTNESS", "--tightness", &DspControls::stability,        "more tightness makes kick and snare more locked-in" },
        { "FILLS",     "--fills",     &DspControls::fillFrequency,    "more fills adds more transitions between sections" },
    } };
    // clang-format on
} // namespace

const std::array<Knob, 6>& knobs()
{
    return kKnobs;
}

float controlFromKnob (double knobValue)
{
    // Typing -10, 0 or +10 gives 0, 5 or 10, and 4 gives 7; a value outside the range is clamped,
    // so 14 also gives 10.
    return (float) juce::jlimit (0.0, 10.0, knobValue * 0.5 + 5.0);
}

juce::String knobText (float control)
{
    const float shown = (control - 5.0f) * 2.0f;

    if (shown < -10.0f)
        return "-10";

    const float value = juce::jmin (shown, 10.0f);
    const int whole = drums::roundHalfAway (value);

    // A value within 0.05 of a whole number loses its decimal: a control of 6.51 reads "+3", while
    // 3.3 reads "-3.4". Zero gets no sign.
    if (std::abs (value - (float) whole) < 0.05f)
        return (whole > 0 ? "+" : "") + juce::String (whole);

    return (value > 0.0f ? "+" : "") + juce::String (value, 1);
}

juce::String styleForFeel (const juce::String& feel)
{
    const auto wanted = feel.trim();

    for (const auto& editorFeel : kEditorFeels)
        if (wanted.equalsIgnoreCase (editorFeel.name))
            return editorFeel.style;

    for (const auto& profile : drums::kFeelProfiles)
        if (wanted.equalsIgnoreCase (profile.style))
            return profile.style;

    return {};
}

juce::String feelDisplayName (const juce::String& style)
{
    for (const auto& editorFeel : kEditorFeels)
        if (style == editorFeel.style)
            return juce::String (editorFeel.name) + " (" + editorFeel.style + ")";

    return style;
}

juce::StringArray feelChoices()
{
    juce::StringArray choices;

    for (const auto& editorFeel : kEditorFeels)
        choices.add (feelDisplayName (editorFeel.style));

    // A style already added above yields the same text here and is skipped, which leaves the
    // profiles without an editor name to be appended.
    for (const auto& profile : drums::kFeelProfiles)
        choices.addIfNotAlreadyThere (feelDisplayName (profile.style));

    return choices;
}
} // namespace korvane::cli
