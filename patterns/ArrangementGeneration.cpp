/*
 * Turns a list of song sections into a bar-by-bar drum arrangement. generate first tidies the
 * sections, then derives three lookups from them (transition bars, section variants, phrase
 * records) and makes one pattern per bar out of these and the feel profile. Passes over the
 * finished bar list follow, and the summary comes last because it reads the bars. The helpers rely
 * on what normaliseSegments leaves behind: a list sorted by start bar, with normalised labels and
 * no section shorter than a bar.
 */
#include "../analysis/EngineMath.h"
#include "DrumPatternEngine.h"

#include <algorithm>

namespace korvane::drums
{
namespace
{
    /** The style texts the editor and older sessions use, and the feel each one plays. */
    struct StyleName
    {
        // Compared with input that is already trimmed and lower-cased, so an entry containing a
        // capital letter would never match.
        const char* text;
        // Looked up among the feel profiles by exact text; a name without a profile ends up with
        // the first profile.
        const char* style;
    };

    // clang-format off
    const StyleName kStyleNames[] {
        // text (trimmed, lower case)              canonical style
        { "hardstyle",                             "bigroom" },
        { "hardstyle / bigroom",                   "bigroom" },
        { "edm / house",                           "edm" },
        { "edm drums",                             "edm" },
        { "pop drums",                             "pop" },
        { "trap drums",                            "trap" },
        { "acoustic drums",                        "acoustic" },
        { "acoustic / singer-songwriter drums",    "acoustic" },
        { "pop",                                   "pop" },
        { "edm",                                   "edm" },
        { "house",                                 "house" },
        { "trap",                                  "trap" },
        { "techno",                                "techno" },
        { "bigroom",                               "bigroom" },
        { "acoustic",                              "acoustic" },
    };
    // clang-format on

    /** Sorted by start bar, labels normalised, every segment at least one bar long. */
    std::vector<SongSegment> normaliseSegments (std::vector<SongSegment> segments)
    {
        // Stable, so sections that share a start bar keep their incoming order; segmentAt takes
        // the first match, which makes that order decide which one plays.
        std::stable_sort (segments.begin(), segments.end(), [] (const SongSegment& a, const SongSegment& b)
                          { return a.startBar < b.startBar; });

        for (auto& segment : segments)
        {
            // Later steps compare labels exactly, such as with "break", so they need the
            // normalised form.
            segment.label = DrumPatternEngine::normalizeSection (segment.label);
            // A section given as bars 8 to 8 becomes 8 to 9. The end bar is exclusive.
            segment.endBar = juce::jmax (segment.endBar, segment.startBar + 1);
            segment.energy = clamp01 (segment.energy);
        }
        return segments;
    }

    /** The bar before every section change, except between two breaks, which flow into each other. */
    std::vector<bool> transitionBarsOf (const std::vector<SongSegment>& segments, int totalBars)
    {
        std::vector<bool> transition ((size_t) totalBars, false);
        for (size_t i = 1; i < segments.size(); ++i)
        {
            // Neighbours in the list are compared, which is why the sections must be sorted and
            // their labels normalised first.
            if (segments[i].label == "break" && segments[i - 1].label == "break")
                continue;
            // A section starting at bar 8 marks bar 7. One starting at bar 0 gives -1, which the
            // range check skips.
            const int bar = segments[i].startBar - 1;
            if (bar >= 0 && bar < totalBars)
                transition[(size_t) bar] = true;
        }
        return transition;
    }

    /** Eight-bar phrases when most long sections sit on an eight-bar grid, else four. */
    int phraseLengthOf (const std::vector<SongSegment>& segments)
    {
        int longSections = 0, onGrid = 0;
        for (const auto& segment : segments)
        {
            const int length = segment.endBar - segment.startBar;
            // Sections of seven bars or fewer have no vote, since they cannot hold an eight-bar
            // phrase.
            if (length <= 7)
                continue;
            ++longSections;
            if (segment.startBar % 8 == 0 && length % 8 == 0)
                ++onGrid;
        }
        // Half is enough: with three long sections, two on the grid give 4 >= 3 and so 8, while
        // one gives 2 >= 3 and so 4. Without the first test, a song with no long section would
        // pass as 0 >= 0.
        return longSections >= 1 && 2 * onGrid >= longSections ? 8 : 4;
    }

    PhraseInfo phraseRecord (int phraseIndex, int barInPhrase, int phraseLength, bool lastBarOfSegment)
    {
        // The last bar of a section closes its phrase even when the phrase is cut short.
        return { phraseIndex, barInPhrase, phraseLength, barInPhrase == 0, barInPhrase == phraseLength - 1 || lastBarOfSegment };
    }

    /** One record per bar of each segment in turn; a new phrase at every segment start and every
        phraseLength bars inside a segment. Bars no segment covers get records appended at the end. */
    std::vector<PhraseInfo> phraseRecordsOf (const std::vector<SongSegment>& segments, int totalBars, int phraseLength)
    {
        std::vector<PhraseInfo> records;
        records.reserve ((size_t) totalBars);
        int counter = 0;

        for (const auto& segment : segments)
        {
            // The first bar is clamped into the song, so a negative start bar counts its phrases
            // from bar 0.
            const int first = juce::jlimit (0, totalBars, segment.startBar);
            const int end = juce::jmin (segment.endBar, totalBars);
            for (int bar = first; bar < end; ++bar)
            {
                const int barInPhrase = (bar - first) % phraseLength;
                // With phrases of 8, a ten-bar section at bar 0 gives bars 0 to 7 index 0 and bars
                // 8 and 9 index 1; bar 9 also ends its phrase. The first bar is excluded here
                // because the increment after the loop has already opened its phrase.
                if (barInPhrase == 0 && bar != first)
                    ++counter;
                records.push_back (phraseRecord (counter, barInPhrase, phraseLength, bar == end - 1));
            }
            ++counter;
        }

        while ((int) records.size() < totalBars)
        {
            // The position follows from the number of records so far, not from a section start.
            // This loop also guarantees at least totalBars records, so generate can index the list
            // by bar.
            const int barInPhrase = (int) records.size() % phraseLength;
            records.push_back (phraseRecord (counter, barInPhrase, phraseLength, false));
        }
        return records;
    }

    /** The first segment that contains the bar; bars outside every segment use the last one. */
    const SongSegment& segmentAt (const std::vector<SongSegment>& segments, int bar)
    {
        for (const auto& segment : segments)
            if (segment.startBar <= bar && bar < segment.endBar)
                return segment;
        // Needs a non-empty list; generate returns early when there are no sections.
        return segments.back();
    }
} // namespace

// Resolves in two steps: the text is mapped to a canonical style, then that style to its profile.
// Text that matches no entry gets the first profile.
DrumFeelProfile DrumPatternEngine::feelProfileForStyle (const juce::String& styleText)
{
    const auto text = styleText.trim().toLowerCase();

    // Starting from the first profile's style means unknown text needs no separate branch.
    juce::String style = kFeelProfiles.front().style;
    for (const auto& name : kStyleNames)
        if (text == name.text)
            style = name.style;

    for (const auto& profile : kFeelProfiles)
        if (profile.style == style)
            return profile;
    // Reached when kStyleNames leads to a style that no profile carries.
    return kFeelProfiles.front();
}

// Takes the sections by value because they are moved into the result, where they stay in their
// normalised form.
DrumArrangement DrumPatternEngine::generate (std::vector<SongSegment> segments,
                                             const juce::String& style,
                                             const EngineControls& controls,
                                             const MusicalContext& context)
{
    DrumArrangement arrangement;
    // Without a positive tempo the arrangement keeps its default one.
    if (context.hasTempo && context.bpm > 0.0)
        arrangement.bpm = context.bpm;
    if (context.hasTimeSignature)
    {
        // A numerator or denominator below 1 is replaced by 4 on its own, so 3/0 becomes 3/4.
        arrangement.beatsPerBar = context.numerator >= 1 ? context.numerator : 4;
        arrangement.beatUnit = context.denominator >= 1 ? context.denominator : 4;
    }

    // The result still carries tempo and metre but has no bars. Everything below needs at least
    // one section.
    if (segments.empty())
        return arrangement;

    arrangement.segments = normaliseSegments (std::move (segments));
    // Refers to the arrangement's own list, so that list must not be replaced or resized while the
    // bars are being built.
    const auto& song = arrangement.segments;
    for (const auto& segment : song)
        arrangement.totalBars = juce::jmax (arrangement.totalBars, segment.endBar);
    const int totalBars = arrangement.totalBars;

    const auto profile = feelProfileForStyle (style);
    const auto transitionBars = transitionBarsOf (song, totalBars);
    const auto variants = resolveSectionVariants (song);
    const auto phrases = phraseRecordsOf (song, totalBars, phraseLengthOf (song));

    arrangement.bars.reserve ((size_t) totalBars);
    for (int bar = 0; bar < totalBars; ++bar)
    {
        const auto& segment = segmentAt (song, bar);
        const bool transitionBar = transitionBars[(size_t) bar];
        // Looks one bar ahead for the section being led into; on other bars the name stays empty.
        const juce::String nextSection = transitionBar ? segmentAt (song, bar + 1).label : juce::String();

        const auto found = variants.find (segment.startBar);
        // Variants are keyed by the section's start bar; a section without an entry plays the
        // first variant.
        const juce::String variant = found != variants.end() ? found->second : kVariants.front();

        const auto& phrase = phrases[(size_t) bar];
        auto pattern = generatePattern (segment, bar, transitionBar, profile, variant, nextSection, controls, phrase);

        arrangement.bars.push_back ({ bar,
                                      segment,
                                      std::move (pattern.patternLabel),
                                      std::move (pattern.variationCode),
                                      std::move (pattern.variant),
                                      phrase,
                                      std::move (pattern.events) });
    }

    // The passes need the complete list, and each one sees the edits of those before it, so
    // changing their order can change the result.
    auto& bars = arrangement.bars;
    applySectionMemory (bars);
    applyTransitionCleanup (bars);
    applyFillBudget (bars);
    applyBuildDropOut (bars);
    applyDropReEntry (bars);
    applyCrashSpacing (bars);

    // Must come after the bars are in place, because the summary takes its phrase length from the
    // first bar.
    arrangement.intelligence = buildArrangementIntelligence (arrangement);
    return arrangement;
}
} // namespace korvane::drums
