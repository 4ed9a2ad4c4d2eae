/*
 * Turns a checked set of options into drum files for one or more songs and returns the tool's exit
 * code. The run first plans every output path and refuses conflicts, then checks the soundfont if
 * a preview is wanted, then moves TMPDIR to a private folder, and only then generates. Songs go
 * one after another in this process, or in parallel as child runs of the tool, each with a single
 * song. Either way the failed songs come back as a list, which decides the summary and the exit
 * code.
 */
#include "GenerateCommand.h"

#include "InterruptCleanup.h"
#include "OutputFile.h"
#include "ResultReport.h"
#include "picture/ArrangementPicture.h"
#include "player/SongPlayer.h"
#include "preview/DrumPreview.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>

namespace korvane::cli
{
using picture::ArrangementPicture;
using player::SongPlayer;
using preview::DrumPreview;

namespace
{
    /** This run's own temporary folder, handed to the processor through TMPDIR, so its capture
        and MIDI files are this run's alone and an interrupted run can remove them at once. */
    class PrivateRunFolder
    {
    public:
        // Leaves `problem` set and the environment untouched when it fails, so the caller must
        // check `problem` before generating. An unset or empty TMPDIR falls back to /tmp.
        PrivateRunFolder()
        {
            const char* given = std::getenv ("TMPDIR");
            const std::string base = given != nullptr && *given != 0 ? given : "/tmp";

            if (base.front() != '/')
            {
                problem = "TMPDIR must be an absolute path, but it is " + juce::String (juce::CharPointer_UTF8 (base.c_str()));
                return;
            }

            std::string pattern = base + "/groovesmith-run-XXXXXX";

            // mkdtemp replaces the six X characters in place, so from here on `pattern` holds the
            // real folder name used below.
            if (::mkdtemp (pattern.data()) == nullptr)
            {
                problem = "cannot make a temporary folder in " + juce::String (juce::CharPointer_UTF8 (base.c_str())) + ": "
                          + juce::String (juce::CharPointer_UTF8 (std::strerror (errno)));
                return;
            }

            folder = juce::File (juce::CharPointer_UTF8 (pattern.c_str()));
            InterruptCleanup::add (folder);

            // Kept as an optional so the destructor can tell a TMPDIR that was set but empty from
            // one that was not set, and restore either state.
            if (given != nullptr)
                previous = std::string (given);

            ::setenv ("TMPDIR", pattern.c_str(), 1);
        }

        ~PrivateRunFolder()
        {
            // An empty folder means the constructor gave up before changing TMPDIR, so there is
            // nothing to restore or delete.
            if (folder == juce::File())
                return;

            if (previous.has_value())
                ::setenv ("TMPDIR", previous->c_str(), 1);
            else
                ::unsetenv ("TMPDIR");

            // The folder stays registered for cleanup until it has been deleted, so an
            // interruption in between still finds it listed. Child runs of a batch inherit TMPDIR,
            // so the temporary folders they make lie inside this one.
            folder.deleteRecursively();
            InterruptCleanup::remove (folder);
        }

        /** Why the folder could not be made; empty when it was. */
        juce::String problem;

    private:
        juce::File folder;
        std::optional<std::string> previous;
    };

    /** The song's folder as a path from the working folder; a folder elsewhere as its whole path. */
    juce::String keptFolder (const juce::File& song, const juce::File& workingFolder)
    {
        const auto folder = song.getParentDirectory();

        if (folder == workingFolder)
            return {};

        if (folder.isAChildOf (workingFolder))
            return folder.getRelativePathFrom (workingFolder);

        // The leading slash has to go because getChildFile takes an absolute path as it is and
        // would ignore the output folder. A song in /music/live gives "music/live", which then
        // lands under the output folder.
        return folder.getFullPathName().trimCharactersAtStart ("/");
    }

    /** The file a song's result goes to under an output option; the default when not given. */
    juce::File targetFor (const OutputPath& option, const GenerateOptions& options, const juce::File& song, const char* extension, const juce::File& fallback)
    {
        const bool several = options.songs.size() > 1;

        // An empty file stands for "no file to write" in the code that uses the targets, so
        // standard output needs its own flag in SongTargets.
        if (option.standardOutput)
            return {};

        if (! option.given())
            return fallback;

        // With several songs the option names a folder even without a trailing "/" and even if it
        // does not exist yet. Given "-o out", one song writes a file called out unless that is
        // already a folder, while two songs write out/a.mid and out/b.mid.
        if (several || option.folder || option.file.isDirectory())
        {
            auto folder = option.file;

            if (several && options.keepFolders)
                if (const auto kept = keptFolder (song, options.workingFolder); kept.isNotEmpty())
                    folder = folder.getChildFile (kept);

            return folder.getChildFile (song.getFileNameWithoutExtension() + extension);
        }

        return option.file;
    }

    juce::String writeResult (const juce::File& target, const juce::MemoryBlock& bytes)
    {
        // Looks up through the parent folders for a plain file standing where a folder is needed,
        // so the message can name that file before createDirectory is tried.
        for (auto folder = target.getParentDirectory(); ! folder.isRoot(); folder = folder.getParentDirectory())
            if (folder.existsAsFile())
                return "cannot write " + target.getFullPathName() + ": " + folder.getFullPathName() + " is not a folder";

        if (auto made = target.getParentDirectory().createDirectory(); made.failed())
            return "cannot make the folder " + target.getParentDirectory().getFullPathName() + ": " + made.getErrorMessage();

        if (auto problem = OutputFile::write (target, bytes); problem.isNotEmpty())
            return "cannot write " + target.getFullPathName() + ": " + problem;

        return {};
    }
    // Holds the program that batches start, one value for the whole process. It is an empty file
    // until runBatchesWith sets it, and run() then keeps to one song after another.
    juce::File& batchProgram()
    {
        static juce::File program;
        return program;
    }

    /** One song of a parallel batch: a run of the tool for it alone. */
    struct SongRun
    {
        size_t index = 0;
        std::unique_ptr<juce::ChildProcess> process;
    };

    /** Starts the tool for one song of a batch, with its own outputs and the batch's settings. */
    SongRun startSongRun (const GenerateOptions& options, const SongTargets& target, size_t index)
    {
        // The paths planned for this song are passed as exact files, so folder rules such as
        // --keep-folders are already applied. The child gets one song only, so it generates it in
        // its own process and starts no further runs.
        juce::StringArray arguments { batchProgram().getFullPathName(), "generate", "-o", target.midi.getFullPathName() };

        if (target.png != juce::File())
            arguments.addArray ({ "--png", target.png.getFullPathName() });

        if (target.json != juce::File())
            arguments.addArray ({ "--json", target.json.getFullPathName() });

        if (target.preview != juce::File())
            arguments.addArray ({ "--preview", target.preview.getFullPathName(), "--soundfont", options.soundfont.getFullPathName() });

        arguments.addArray (options.playArguments);
        arguments.addArray ({ "--", target.song.getFullPathName() });

        SongRun run { index, std::make_unique<juce::ChildProcess>() };

        // A null process marks a run that could not start; the code below treats it as finished
        // and failed, so it still counts towards the total.
        if (! run.process->start (arguments))
            run.process.reset();

        return run;
    }

    /** Prints what a finished run of the tool said about its song, as the `finished`th of
        `total`. Returns whether the song has its drums. */
    bool reportFinishedRun (SongRun& run, const juce::String& songName, size_t finished, size_t total, std::ostream& out, std::ostream& err)
    {
        const auto report = run.process == nullptr ? "groovesmith: " + songName + ": cannot start the tool for it\n"
                                                   : run.process->readAllProcessOutput();
        const bool ok = run.process != nullptr && run.process->getExitCode() == 0;

        // The song's own run names it first; then come its report and its problems,
        // which go where the tool's problems go.
        out << "[" << finished << "/" << total << "] " << songName << "\n";

        // The child's own first line repeats the song name just printed with its counter, so it is
        // cut off when it matches. The child's output and errors arrive as one text, and the
        // "groovesmith: " prefix is what sends a line to `err`.
        auto lines = juce::StringArray::fromLines (report.startsWith (songName + "\n") ? report.fromFirstOccurrenceOf ("\n", false, false) : report);
        lines.removeEmptyStrings (false);

        for (const auto& line : lines)
            (line.startsWith ("groovesmith: ") ? err : out) << line << "\n";

        out << std::flush;
        err << std::flush;
        return ok;
    }

    /** Runs each song in a tool run of its own, `jobs` at a time, printing each song's report
        when it finishes. Returns the songs that failed. */
    juce::StringArray runInParallel (const GenerateOptions& options,
                                     const std::vector<SongTargets>& targets,
                                     int jobs,
                                     std::ostream& out,
                                     std::ostream& err,
                                     const juce::File& workingFolder)
    {
        juce::StringArray failed;
        std::vector<SongRun> running;
        size_t next = 0, finished = 0;

        // A batch that is interrupted or killed takes its songs' runs with it.
        InterruptCleanup::markBatchRuns();

        // Each pass fills the free places, collects the runs that have ended and then waits 20 ms.
        // With three songs and two jobs, songs 0 and 1 start; if song 1 ends first it is printed
        // as [1/3], and song 2 starts on the next pass.
        while (finished < targets.size())
        {
            for (; next < targets.size() && running.size() < (size_t) jobs; ++next)
                running.push_back (startSongRun (options, targets[next], next));

            for (auto it = running.begin(); it != running.end();)
            {
                if (it->process != nullptr && it->process->isRunning())
                {
                    ++it;
                    continue;
                }

                // Runs end in any order, so the stored index, not the position in `running`, leads
                // back to the song. The list of failed songs is in finishing order for the same
                // reason.
                const auto songName = ResultReport::displayPath (targets[it->index].song, workingFolder);

                if (! reportFinishedRun (*it, songName, ++finished, targets.size(), out, err))
                    failed.add (songName);

                it = running.erase (it);
            }

            juce::Thread::sleep (20);
        }

        return failed;
    }

    /** Writes the MIDI file to its file, or to standard output; returns why it could not. */
    juce::String writeMidi (const SongTargets& target, const juce::MemoryBlock& midi, std::ostream& out)
    {
        if (! target.midiToStandardOutput)
            return writeResult (target.midi, midi);

        out.write (static_cast<const char*> (midi.getData()), (std::streamsize) midi.getSize());
        out.flush();

        // Tested after the flush, because a failed write may show only when buffered bytes are
        // pushed out.
        if (! out)
            return "cannot write the MIDI file to standard output";

        return {};
    }

    // Does nothing when no picture was asked for. `pictureFile` is set only once the write has
    // succeeded, so the result does not name a picture that failed.
    juce::String writePicture (const SongTargets& target, SongResult& result)
    {
        if (target.png == juce::File())
            return {};

        const auto& outcome = result.played.outcome;
        const auto picture = ArrangementPicture::render (target.song.getFileName(),
                                                         ResultReport::segments (outcome),
                                                         ResultReport::barEnergy (outcome),
                                                         outcome.arrangement);

        if (auto problem = writeResult (target.png, ArrangementPicture::pngBytes (picture)); problem.isNotEmpty())
            return problem;

        result.pictureFile = target.png;
        return {};
    }

    // Mixes from the MIDI bytes already in memory, so it works the same when the MIDI file went to
    // standard output. As with the picture, `previewFile` is filled in only after a successful
    // write.
    juce::String writePreview (const GenerateOptions& options, const SongTargets& target, const juce::MemoryBlock& midi, SongResult& result)
    {
        if (target.preview == juce::File())
            return {};

        juce::MemoryBlock wav;

        if (auto problem = DrumPreview::make (target.song, result.played, midi, options.soundfont, wav); problem.isNotEmpty())
            return "no preview: " + problem;

        if (auto problem = writeResult (target.preview, wav); problem.isNotEmpty())
            return problem;

        result.previewFile = target.preview;
        return {};
    }

    juce::String writeJson (const SongTargets& target, SongResult& result)
    {
        if (target.json == juce::File())
            return {};

        // The JSON names itself among the song's files.
        result.jsonFile = target.json;
        const auto text = juce::JSON::toString (ResultReport::json (result)) + "\n";

        if (auto problem = writeResult (target.json, juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8())); problem.isNotEmpty())
        {
            // The name had to be set before the text was made, so a failed write takes it back;
            // the printed report is built from the same result afterwards.
            result.jsonFile = juce::File();
            return problem;
        }

        return {};
    }

    /** Plays one song and writes its files, then prints its report. Returns why the song
        failed, or empty. */
    juce::String generateSong (const GenerateOptions& options, const SongTargets& target, std::ostream& out, std::ostream& report, const juce::File& workingFolder)
    {
        SongPlayer player;
        // The three empty values are the picture, preview and JSON files, which the write steps
        // fill in as they succeed.
        SongResult result { target.song, target.midi, options.play, player.play (target.song, options.play), {}, {}, {} };

        if (! result.played.generated)
            return result.played.error;

        juce::MemoryBlock midi;

        if (! result.played.midiFile.loadFileAsData (midi))
            return "cannot read the plug-in's MIDI file " + result.played.midiFile.getFullPathName();

        if (auto problem = writeMidi (target, midi, out); problem.isNotEmpty())
            return problem;

        // From here the MIDI file is written, so a failing extra output does not stop the others
        // or the report. Its message is still returned, which makes the song count as failed.
        juce::StringArray problems;
        problems.add (writePicture (target, result));
        problems.add (writePreview (options, target, midi, result));
        // Last: the JSON names the files written before it.
        problems.add (writeJson (target, result));
        problems.removeEmptyStrings (false);

        report << ResultReport::text (result, workingFolder) << std::flush;
        return problems.joinIntoString ("; ");
    }

    /** Generates the songs one after another in this process. Returns the songs that failed. */
    juce::StringArray runOneByOne (const GenerateOptions& options,
                                   const std::vector<SongTargets>& targets,
                                   std::ostream& out,
                                   std::ostream& report,
                                   std::ostream& err,
                                   const juce::File& workingFolder)
    {
        juce::StringArray failed;

        for (size_t i = 0; i < targets.size(); ++i)
        {
            const auto songName = ResultReport::displayPath (targets[i].song, workingFolder);

            if (targets.size() > 1)
                report << "[" << (i + 1) << "/" << targets.size() << "] ";
            // Flushed at once, so the name is visible while the song is being generated.
            report << songName << std::endl;

            if (const auto why = generateSong (options, targets[i], out, report, workingFolder); why.isNotEmpty())
            {
                err << "groovesmith: " << songName << ": " << why << std::endl;
                failed.add (songName);
            }
        }

        return failed;
    }

    // The first number is the songs without a listed failure: five songs with two failures print
    // "3 of 5", followed by the two names.
    void printBatchSummary (std::ostream& report, size_t songs, const juce::StringArray& failed)
    {
        report << "\n"
               << (songs - (size_t) failed.size()) << " of " << songs << " songs have their drums";

        if (! failed.isEmpty())
            report << "; failed: " << failed.joinIntoString (", ");

        report << std::endl;
    }
} // namespace

void GenerateCommand::runBatchesWith (const juce::File& program)
{
    batchProgram() = program;
}

// Works out and checks the outputs of all songs before any is generated, and returns the first
// problem found. After a problem `targets` may be partly filled and should not be used.
juce::String GenerateCommand::planTargets (const GenerateOptions& options, std::vector<SongTargets>& targets)
{
    const bool several = options.songs.size() > 1;

    for (const auto& [name, option] : { std::pair<const char*, const OutputPath&> { "-o", options.output },
                                        { "--png", options.png },
                                        { "--json", options.json },
                                        { "--preview", options.preview } })
        if (several && option.given() && option.file.existsAsFile())
            return juce::String (name) + ": with several songs this names a folder, but " + option.file.getFullPathName() + " is a file";

    if (several && options.output.standardOutput)
        return "-o -: standard output takes the MIDI file of one song only";

    targets.clear();
    // Maps each output path to the song that claimed it. With "-o out", a/intro.wav and
    // b/intro.wav both claim out/intro.mid and are refused; with --keep-folders, run from the
    // folder above them, they become out/a/intro.mid and out/b/intro.mid.
    std::map<juce::String, juce::File> writers;
    juce::Array<juce::File> outputs;

    for (const auto& song : options.songs)
    {
        SongTargets target;
        target.song = song;
        target.midi = targetFor (options.output, options, song, ".mid", song.withFileExtension (".mid"));
        target.midiToStandardOutput = options.output.standardOutput;
        target.png = targetFor (options.png, options, song, ".png", {});
        target.json = targetFor (options.json, options, song, ".json", {});
        target.preview = targetFor (options.preview, options, song, ".wav", {});

        for (const auto& file : { target.midi, target.png, target.json, target.preview })
        {
            if (file == juce::File())
                continue;

            // Compared with every song and not just its own, since the output of one song could be
            // the input of another that is still to be read.
            for (const auto& other : options.songs)
                if (file == other || OutputFile::sameFile (file, other))
                    return "writing " + file.getFullPathName() + " would overwrite a song";

            if (auto problem = OutputFile::problemWith (file); problem.isNotEmpty())
                return "cannot write " + file.getFullPathName() + ": " + problem;

            const auto [existing, added] = writers.emplace (file.getFullPathName(), song);

            if (! added)
                return existing->second.getFullPathName() + " and " + song.getFullPathName() + " would both write "
                       + file.getFullPathName() + "; give the songs different names, their own -o, or --keep-folders to keep each song's folder under the output folder";

            // Paths that differ as text can still lead to one file, which the map above cannot
            // see, so each output is also compared with all the earlier ones.
            for (const auto& earlier : outputs)
                if (OutputFile::sameFile (file, earlier))
                    return file.getFullPathName() + " and " + earlier.getFullPathName() + " are one file; give each output its own";

            outputs.add (file);
        }

        targets.push_back (target);
    }

    return {};
}

// Returns kExitUsage when the outputs or the soundfont are refused, kExitFailed when the private
// folder cannot be made or a song fails, and kExitOk otherwise. One failed song does not stop the
// rest.
int GenerateCommand::run (const GenerateOptions& options, std::ostream& out, std::ostream& err, const juce::File& workingFolder)
{
    std::vector<SongTargets> targets;

    if (auto problem = planTargets (options, targets); problem.isNotEmpty())
    {
        err << "groovesmith: " << problem << "\n";
        return kExitUsage;
    }

    // A soundfont FluidSynth will not load would fail every song alike.
    if (options.preview.given())
    {
        if (auto problem = DrumPreview::checkSoundfont (options.soundfont); problem.isNotEmpty())
        {
            err << "groovesmith: " << problem << "\n";
            return kExitUsage;
        }
    }

    // Must exist before the first song is played or child run is started, and lives until the
    // return so that TMPDIR stays redirected throughout. Coming after the checks, it is not
    // created for a usage error.
    const PrivateRunFolder runFolder;

    if (runFolder.problem.isNotEmpty())
    {
        err << "groovesmith: " << runFolder.problem << std::endl;
        return kExitFailed;
    }

    // With the MIDI file on standard output, what would be printed goes beside the errors.
    auto& report = options.output.standardOutput ? err : out;
    const bool several = targets.size() > 1;
    const int jobs = options.jobs > 0 ? options.jobs : juce::SystemStats::getNumCpus();
    // A single song, one job or no program to start means working in this process. The parallel
    // path never carries MIDI on standard output, because planTargets refuses that for several
    // songs, so `report` is `out` there.
    const bool parallel = several && jobs > 1 && batchProgram().existsAsFile();

    const auto failed = parallel ? runInParallel (options, targets, jobs, report, err, workingFolder)
                                 : runOneByOne (options, targets, out, report, err, workingFolder);

    if (several)
        printBatchSummary (report, targets.size(), failed);

    return failed.isEmpty() ? kExitOk : kExitFailed;
}
} // namespace korvane::cli
