/*
 * Sums up an arrangement in four short texts: the order of its sections, how strongly energy
 * changes between them, whether a section type repeats, and how far the map can be relied on. It
 * makes one pass over the sections for names and counts and another over neighbouring pairs for
 * energy. The arrangement is only read, and the bars matter solely for their phrase length.
 */
#include "DrumPatternEngine.h"

namespace korvane::drums
{
namespace
{
    /** The name a section has in the summary; verse-variant and unknown labels read as a verse. */
    juce::String displayNameOf (const juce::String& label)
    {
        static const std::pair<const char*, const char*> names[] {
            { "intro", "Intro" },
            { "verse", "Verse" },
            { "verse-variant", "Verse" },
            { "build", "Build" },
            { "drop", "Drop" },
            { "break", "Break" },
            { "outro", "Outro" },
            { "bridge", "Bridge" },
        };

        for (const auto& [section, name] : names)
            if (label == section)
                return name;
        return "Verse";
    }

    // Used both for a song without sections and for one that lacks part of the full arc.
    const juce::String lowConfidenceStructure { "Low confidence arrangement map" };
} // namespace

ArrangementIntelligence DrumPatternEngine::buildArrangementIntelligence (const DrumArrangement& arrangement)
{
    const auto& segments = arrangement.segments;
    if (segments.empty())
        return { lowConfidenceStructure, "Transitions held conservative", "No repeat pattern confirmed", "low" };

    // Counted by label, not by display name, so verse and verse-variant have separate counts
    // although both read as "Verse".
    std::map<juce::String, int> counts;
    juce::StringArray chain;
    for (const auto& segment : segments)
    {
        const auto label = normalizeSection (segment.label);
        ++counts[label];

        const auto name = displayNameOf (label);
        // Neighbours with the same name merge: verse, verse-variant, drop reads "Verse -> Drop".
        if (chain.isEmpty() || chain[chain.size() - 1] != name)
            chain.add (name);
    }

    const auto occurrences = [&counts] (const char* label)
    {
        const auto found = counts.find (label);
        return found != counts.end() ? found->second : 0;
    };

    // generate gives all its phrase records the same length, so the first bar speaks for the whole
    // song.
    const int phraseLength = arrangement.bars.empty() ? 4 : arrangement.bars.front().phrase.phraseLength;

    int strong = 0, moderate = 0;
    for (size_t i = 1; i < segments.size(); ++i)
    {
        // Rises and falls count alike. Going from 0.5 to 0.8 is strong, from 0.5 to 0.65 moderate,
        // and from 0.5 to 0.55 is not counted.
        const float change = std::abs (segments[i].energy - segments[i - 1].energy);
        if (change >= 0.28f)
            ++strong;
        else if (change >= 0.12f)
            ++moderate;
    }

    ArrangementIntelligence intelligence;
    intelligence.structure = chain.joinIntoString (" -> ");
    intelligence.transitions = juce::String (strong) + " strong / " + juce::String (moderate) + " moderate";

    // Verses are tested first, so a song that repeats both verses and drops reports the verses.
    if (occurrences ("verse") >= 2 || occurrences ("verse-variant") >= 2)
        intelligence.repetition = "Repeated verse structure detected";
    else if (occurrences ("drop") >= 2)
        intelligence.repetition = "Repeated drop structure detected";
    else
        intelligence.repetition = "No repeat pattern confirmed";

    // The map is only trusted when the song has the whole dance-music arc on a long phrase grid.
    const bool fullArc = occurrences ("intro") > 0 && occurrences ("build") > 0 && occurrences ("drop") > 0 && occurrences ("outro") > 0;
    intelligence.confidenceLevel = fullArc && phraseLength >= 8 ? "medium" : "low";
    // The section chain is shown only for a full arc. A full arc on four-bar phrases keeps its
    // chain but is still rated "low".
    if (! fullArc)
        intelligence.structure = lowConfidenceStructure;

    return intelligence;
}
} // namespace korvane::drums
