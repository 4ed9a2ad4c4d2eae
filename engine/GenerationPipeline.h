#pragma once

#include "../analysis/beats/BeatTracker.h"
#include "../analysis/core/TrackModel.h"
#include "../midi/MidiFileWriter.h"
#include "../patterns/GrooveMethod.h"

#include <functional>
#include <vector>

namespace korvane::drums
{
/** What one generation job works from: copies taken when the job starts. */
struct GenerationRequest
{
    juce::File wavFile;
    juce::String style;
    EngineControls controls;
    /** The tempo and metre frozen at the end of the capture, as the host gave them. */
    MusicalContext hostContext;
    EngineMode mode = EngineMode::Preview;
    /** How the analysis cuts the song into sections. */
    SectionMethod sections = SectionMethod::text;
    /** Where the sections' kick, snare and hats come from. */
    GrooveMethod groove = GrooveMethod::text;
};

/** Where the tempo a generation ran with came from. */
enum class TempoSource
{
    host, ///< the host gave it
    tracked, ///< the host gave none; the capture's own beat
    standard ///< the host gave none and the capture has no steady beat: 128 BPM
};

/** Everything one generation produced, step by step. */
struct GenerationOutcome
{
    /** The context the job ran with: the host's tempo, else the capture's own, else 128 BPM;
        4/4 wherever the host said nothing. */
    MusicalContext context;
    TempoSource tempoSource = TempoSource::host;
    /** The capture's beats, tracked whenever the host gave no tempo. */
    BeatTrack beats;
    /** The capture sample the first bar begins on: with a tracked tempo the bar line at or
        before the first sound (negative when that lies before the capture began), else 0. */
    juce::int64 firstBarSample = 0;
    /** The capture sample the analysis stopped at: the end of the bar that holds the last
        audible sample, so silence after the song is neither analysed nor drummed; the whole
        capture when none of it is audible or it ends sooner; -1 when it could not be read. */
    juce::int64 songEndSample = -1;
    EngineControls controls;
    AnalysisResult analysis;
    /** The analysed segments, or the built-in ones when the analysis handed back none. */
    std::vector<SongSegment> segments;
    /** Built from the analysis and the segments above, with its render plan. */
    core::TrackModel trackModel;
    /** The final arrangement: generated, and in Preview refined and summarised. */
    DrumArrangement arrangement;
    /** The MIDI file the sink wrote; invalid when it wrote none. */
    juce::File midiFile;
    /** The file was written and holds at least one byte. */
    bool midiWritten = false;
};

/** The generation engine end to end: analysis, track model and render plan, drum
    arrangement, refinement and summary, notes and MIDI file. The plug-in's job and
    every other caller go through these steps; they are split where the job reports
    its progress (after the analysis, and before it names the MIDI file). */
class GenerationPipeline
{
public:
    GenerationPipeline() = delete;

    /** Moments this close are one: a bar line this near a capture's start, or a first sound
        this little before a bar line, is on it (hosts and trackers are a few samples out). */
    static constexpr double kSameMomentSeconds = 0.010;

    /** Writes the rendered notes of an arrangement to the file it is given, or to a name of
        its own made from it; returns the file written, or an invalid File when none was. */
    using MidiFileSink = std::function<juce::File (const std::vector<MidiWriter::Note>&, const DrumArrangement&, const juce::File&)>;

    /** The song structure generation falls back on when the analysis finds no segment at all. */
    static std::vector<SongSegment> builtInSegments();

    /** The host's frozen tempo and metre as the engine runs with them. */
    static MusicalContext musicalContextFor (const MusicalContext& hostContext);

    /** One line for the log and the window on where the tempo came from. */
    static juce::String tempoText (const GenerationOutcome& outcome);

    /** Analyses the WAV file and builds the track model with its render plan, in both modes. */
    static GenerationOutcome analyse (const GenerationRequest& request);

    /** Generates the arrangement from the analysed outcome; Preview also prepares the
        segments, refines the bars with the render plan and summarises the result. */
    static void generate (GenerationOutcome& outcome, const GenerationRequest& request);

    /** Renders the arrangement's notes and writes them through the sink, which names the file from target. */
    static bool writeMidiFile (GenerationOutcome& outcome, const juce::File& target, const MidiFileSink& sink);

    /** The three steps above in order. */
    static GenerationOutcome run (const GenerationRequest& request, const juce::File& target, const MidiFileSink& sink);
};
} // namespace korvane::drums
