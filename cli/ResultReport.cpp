/*
 * Turns one finished song result into the lines printed for a reader and the JSON object meant for
 * scripts. Both are built from the same played song and settings and take their sections from the
 * same choice between arranged and analysed ones, so they describe the same drums. The text rounds
 * for reading, counts bars from 1 and mentions special cases only when they apply; the JSON keeps
 * bar positions as stored and leaves out a few properties that would have no meaning. Nothing here
 * changes the result or keeps state between calls.
 */
#include "ResultReport.h"

#include "Controls.h"
#include "analysis/EngineMath.h"

#include <cmath>

namespace korvane::cli
{
namespace
{
    juce::String tempoText (double bpm)
    {
        // A tempo within 0.005 of a whole number prints without decimals: 119.997 gives "120",
        // while 120.5 gives "120.50".
        return std::abs (bpm - std::round (bpm)) < 0.005 ? juce::String (drums::roundHalfAway (bpm)) : juce::String (bpm, 2);
    }

    juce::String knobsText (const KorvaneBeatloomAudioProcessor::DspControls& controls)
    {
        juce::StringArray changed;

        // The test is on the shown text, not the stored value, so a knob whose setting prints as
        // "0" is left out even if it isn't exactly zero.
        for (const auto& knob : knobs())
            if (const auto shown = knobText (controls.*(knob.field)); shown != "0")
                changed.add (juce::String (knob.name) + " " + shown);

        return changed.isEmpty() ? juce::String ("every knob at 0") : changed.joinIntoString (", ");
    }

    /** Four decimals say all an energy of 0..1 can tell, and keep the JSON free of float noise. */
    double energyValue (float energy)
    {
        // Widened to double before rounding, since a float 0.7 is really about 0.69999999 and
        // would print that way; the rounded double prints as 0.7.
        return std::round ((double) energy * 10000.0) / 10000.0;
    }

    /** Milliseconds are as close as anyone places a clip. */
    juce::String secondsText (double seconds)
    {
        return juce::String (seconds, 3);
    }

    /** One line: the label padded to its column, then the value; an empty label continues the line above. */
    void addLine (juce::String& text, const juce::String& label, const juce::String& value)
    {
        // Two spaces and a 13-character label put each value after 15 characters, as long as
        // labels stay shorter than 13.
        text << "  " << label.paddedRight (' ', 13) << value << "\n";
    }
} // namespace

// Returns a reference into the outcome, so the outcome must outlive its use.
const std::vector<drums::SongSegment>& ResultReport::segments (const drums::GenerationOutcome& outcome)
{
    return outcome.arrangement.segments.empty() ? outcome.segments : outcome.arrangement.segments;
}

std::vector<float> ResultReport::barEnergy (const drums::GenerationOutcome& outcome)
{
    std::vector<float> energy;

    // One value per bar in bar order, held within 0..1; an outcome without bars gives an empty
    // curve.
    for (const auto& bar : outcome.trackModel.bars)
        energy.push_back (drums::clamp01 (bar.loudness));

    return energy;
}

juce::String ResultReport::sectionChain (const std::vector<drums::SongSegment>& segments)
{
    juce::StringArray parts;

    for (const auto& segment : segments)
    {
        // Segments count bars from 0 and their end is the bar after the last one, so start 0 and
        // end 8 read "1-8": only the start needs the 1 added.
        const int first = segment.startBar + 1;
        // Keeps the range from running backwards: start 8 and end 8 give first 9 and last 9, shown
        // as the single bar "9".
        const int last = juce::jmax (segment.endBar, first);
        parts.add (segment.label + " " + (first == last ? juce::String (first) : juce::String (first) + "-" + juce::String (last)));
    }

    return parts.joinIntoString (", ");
}

juce::String ResultReport::displayPath (const juce::File& file, const juce::File& workingFolder)
{
    return file.isAChildOf (workingFolder) ? file.getRelativePathFrom (workingFolder) : file.getFullPathName();
}

namespace
{
    // Says where the tempo came from. A tracked tempo is checked first and shows its confidence;
    // otherwise a remark appears only when no tempo was given, and a given tempo stands alone.
    juce::String tempoLine (const SongResult& result)
    {
        auto tempo = tempoText (result.played.outcome.arrangement.bpm) + " BPM";

        if (result.played.outcome.tempoSource == drums::TempoSource::tracked)
            tempo << " (the song's own beat, tracked from the audio with confidence " << juce::String (result.played.tempo.confidence, 2) << ")";
        else if (! result.settings.hasBpm)
            tempo << " (no --bpm given and no steady beat in the audio: the plug-in's tempo when the host reports none)";

        return tempo;
    }

    /** Where each written file went. */
    void addFileLines (juce::String& text, const SongResult& result, const juce::File& workingFolder)
    {
        // An empty MIDI path means standard output, so this line is always printed, while the
        // other outputs get a line only when they have a path.
        addLine (text, "midi", result.midiFile == juce::File() ? juce::String ("standard output") : ResultReport::displayPath (result.midiFile, workingFolder));

        if (result.pictureFile != juce::File())
            addLine (text, "picture", ResultReport::displayPath (result.pictureFile, workingFolder));

        if (result.jsonFile != juce::File())
            addLine (text, "json", ResultReport::displayPath (result.jsonFile, workingFolder));

        if (result.previewFile != juce::File())
            addLine (text, "preview", ResultReport::displayPath (result.previewFile, workingFolder));
    }

    juce::Array<juce::var> segmentsJson (const std::vector<drums::SongSegment>& segments)
    {
        juce::Array<juce::var> list;

        for (const auto& segment : segments)
        {
            auto item = std::make_unique<juce::DynamicObject>();
            item->setProperty ("label", segment.label);
            // Bars stay as stored, from 0 with the end excluded: what the text shows as "1-8" is
            // start 0 and end 8 here.
            item->setProperty ("start", segment.startBar);
            item->setProperty ("end", segment.endBar);
            item->setProperty ("energy", energyValue (segment.energy));
            // The var takes over the object through its reference count, so the unique pointer
            // must let go of it; the other objects built here are handed over the same way.
            list.add (juce::var (item.release()));
        }

        return list;
    }

    juce::var summaryJson (const drums::DrumArrangement& arrangement)
    {
        auto summary = std::make_unique<juce::DynamicObject>();
        summary->setProperty ("structure", arrangement.intelligence.structure);
        summary->setProperty ("transitions", arrangement.intelligence.transitions);
        summary->setProperty ("repetition", arrangement.intelligence.repetition);
        summary->setProperty ("confidenceLevel", arrangement.intelligence.confidenceLevel);
        return juce::var (summary.release());
    }

    juce::var knobsJson (const KorvaneBeatloomAudioProcessor::DspControls& controls)
    {
        auto values = std::make_unique<juce::DynamicObject>();

        // Values go through the displayed text and back to a number, so scripts get the same
        // rounding the printed report shows. Keys are the knob names in lower case.
        for (const auto& knob : knobs())
            values->setProperty (juce::String (knob.name).toLowerCase(), knobText (controls.*(knob.field)).getDoubleValue());

        return juce::var (values.release());
    }
} // namespace

juce::String ResultReport::text (const SongResult& result, const juce::File& workingFolder)
{
    const auto& outcome = result.played.outcome;
    const auto& arrangement = outcome.arrangement;
    const auto& summary = arrangement.intelligence;

    juce::String text;

    const bool tracked = outcome.tempoSource == drums::TempoSource::tracked;
    addLine (text, "tempo", tempoLine (result));

    auto metre = juce::String (arrangement.beatsPerBar) + "/" + juce::String (arrangement.beatUnit);
    if (! result.settings.hasMeter)
        metre << " (no --meter given)";
    addLine (text, "metre", metre);

    addLine (text, "bars", juce::String (arrangement.totalBars));
    const auto start = result.played.startSeconds;
    // The sign becomes words: -0.25 reads "0.250 s before the file starts" and 1.5 reads "1.500 s
    // into the file". A start before the file happens when bar 1 falls ahead of the first sample.
    addLine (text, "start", "bar 1 begins " + secondsText (std::abs (start)) + (start < 0.0 ? " s before the file starts" : " s into the file") + ": place the MIDI there");

    // The empty label sets this under the start line, which it explains; it applies only when the
    // tempo was tracked, as a first beat is spoken of only then.
    if (tracked)
        addLine (text, "", "on the song's bar line at or before its first sound; its first beat is " + secondsText (std::max (0.0, result.played.leadInSeconds)) + " s into the file");
    addLine (text, "sections", sectionChain (segments (outcome)));
    addLine (text, "feel", feelDisplayName (result.settings.style) + ", " + knobsText (result.settings.controls));

    if (result.settings.songGroove)
        addLine (text, "groove", "the kick, snare and hats follow what the song plays (--groove song)");

    // An empty structure text stands for a missing summary, so the other summary fields are not
    // printed either.
    if (summary.structure.isEmpty())
    {
        addLine (text, "arrangement", "no summary (--stable skips it)");
    }
    else
    {
        addLine (text, "arrangement", summary.structure);
        addLine (text, "", "transitions " + summary.transitions + "; " + summary.repetition + "; confidence " + summary.confidenceLevel);
    }

    if (outcome.analysis.fallbackStructure)
        addLine (text, "analysis", outcome.analysis.summary);

    if (outcome.analysis.warning.isNotEmpty())
        addLine (text, "warning", outcome.analysis.warning);

    if (const auto damage = result.played.damageText(); damage.isNotEmpty())
        addLine (text, "damaged", damage + (result.played.cutOff ? "; only the audio there was played" : ""));

    if (result.played.captureEndedEarly)
    {
        // The reason is worked out from the length: a capture within 0.01 s of the maximum counts
        // as having reached the limit, and a shorter one is put down to silence.
        const bool limit = result.played.capturedSeconds >= KorvaneBeatloomAudioProcessor::kMaxCaptureSeconds - 0.01;
        addLine (text, "note", "the capture ended after " + juce::String (result.played.capturedSeconds, 1) + " s of the song's " + juce::String (result.played.songSeconds, 1) + " s" + (limit ? ": the plug-in captures at most 300 seconds" : ": six seconds of silence end a capture"));
    }

    addFileLines (text, result, workingFolder);
    return text;
}

juce::var ResultReport::json (const SongResult& result)
{
    const auto& outcome = result.played.outcome;
    const auto& arrangement = outcome.arrangement;

    auto metre = std::make_unique<juce::DynamicObject>();
    metre->setProperty ("numerator", arrangement.beatsPerBar);
    metre->setProperty ("denominator", arrangement.beatUnit);

    auto analysis = std::make_unique<juce::DynamicObject>();
    analysis->setProperty ("summary", outcome.analysis.summary);
    analysis->setProperty ("warning", outcome.analysis.warning);

    auto root = std::make_unique<juce::DynamicObject>();
    root->setProperty ("song", result.song.getFullPathName());
    // A single dash marks standard output, so the property is present in either case; the preview,
    // by contrast, is left out when there is none.
    root->setProperty ("midi", result.midiFile == juce::File() ? juce::String ("-") : result.midiFile.getFullPathName());
    if (result.previewFile != juce::File())
        root->setProperty ("preview", result.previewFile.getFullPathName());

    root->setProperty ("tempo", arrangement.bpm);
    root->setProperty ("tempoGiven", result.settings.hasBpm);
    root->setProperty ("tempoEstimated", outcome.tempoSource == drums::TempoSource::tracked);

    // These two exist only for a tracked tempo, so a reader of the JSON should look at
    // tempoEstimated first. Confidence keeps two decimals (0.876 becomes 0.88) and the lead-in
    // keeps microseconds.
    if (outcome.tempoSource == drums::TempoSource::tracked)
    {
        root->setProperty ("tempoConfidence", std::round (result.played.tempo.confidence * 100.0) / 100.0);
        root->setProperty ("leadInSeconds", std::round (result.played.leadInSeconds * 1.0e6) / 1.0e6);
    }

    root->setProperty ("metre", juce::var (metre.release()));
    root->setProperty ("barCount", arrangement.totalBars);
    root->setProperty ("feel", result.settings.style);
    root->setProperty ("knobs", knobsJson (result.settings.controls));
    root->setProperty ("mode", drums::engineModeText (result.settings.stable ? drums::EngineMode::Stable : drums::EngineMode::Preview));
    root->setProperty ("sections", result.settings.phraseSections ? "phrase" : "text");
    root->setProperty ("groove", drums::grooveMethodText (result.settings.songGroove ? drums::GrooveMethod::song : drums::GrooveMethod::text));
    root->setProperty ("audioSeconds", result.played.songSeconds);
    root->setProperty ("startSeconds", std::round (result.played.startSeconds * 1.0e6) / 1.0e6);
    root->setProperty ("cutOff", result.played.cutOff);
    root->setProperty ("damagedStretches", result.played.damagedBlocks);

    // The claimed length is given only for a cut-off file, where it differs from audioSeconds, the
    // part that could be played.
    if (result.played.cutOff)
        root->setProperty ("claimedSeconds", result.played.claimedSeconds);

    root->setProperty ("segments", segmentsJson (segments (outcome)));
    root->setProperty ("analysis", juce::var (analysis.release()));
    root->setProperty ("arrangement", summaryJson (arrangement));
    return juce::var (root.release());
}
} // namespace korvane::cli
