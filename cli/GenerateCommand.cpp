#include "GenerateCommand.h"

#include "ArrangementPicture.h"
#include "ResultReport.h"
#include "SongPlayer.h"

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

namespace korvane::cli
{
namespace
{
    /** This run's own temporary folder, handed to the processor through TMPDIR. The processor
        names its capture and MIDI files by the second, so two runs of the tool at once (a
        script working through songs in parallel) would otherwise write each other's files. */
    class PrivateRunFolder
    {
    public:
        PrivateRunFolder()
        {
            const auto base = juce::File::getSpecialLocation (juce::File::tempDirectory);
            std::string pattern = (base.getFullPathName() + "/groovesmith-run-XXXXXX").toStdString();

            if (::mkdtemp (pattern.data()) == nullptr)
                return;

            folder = juce::File (juce::String (pattern));

            if (const char* old = std::getenv ("TMPDIR"))
                previous = std::string (old);

            ::setenv ("TMPDIR", pattern.c_str(), 1);
        }

        ~PrivateRunFolder()
        {
            if (folder == juce::File())
                return;

            if (previous.has_value())
                ::setenv ("TMPDIR", previous->c_str(), 1);
            else
                ::unsetenv ("TMPDIR");

            folder.deleteRecursively();
        }

    private:
        juce::File folder;
        std::optional<std::string> previous;
    };

    /** The file a song's result goes to under an output option; the default when not given. */
    juce::File targetFor (const OutputPath& option, const juce::File& song, const char* extension, bool severalSongs, const juce::File& fallback)
    {
        if (! option.given())
            return fallback;

        if (severalSongs || option.folder || option.file.isDirectory())
            return option.file.getChildFile (song.getFileNameWithoutExtension() + extension);

        return option.file;
    }

    /** Copies through a temporary file beside the target, so a failed copy leaves no half file. */
    bool replaceWithCopy (const juce::File& source, const juce::File& target)
    {
        if (! target.getParentDirectory().createDirectory())
            return false;

        juce::TemporaryFile temporary (target);
        return source.copyFileTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
    }
} // namespace

juce::String GenerateCommand::planTargets (const GenerateOptions& options, std::vector<SongTargets>& targets)
{
    const bool several = options.songs.size() > 1;

    for (const auto& [name, option] : { std::pair<const char*, const OutputPath&> { "-o", options.output },
                                        { "--png", options.png },
                                        { "--json", options.json } })
        if (several && option.given() && option.file.existsAsFile())
            return juce::String (name) + ": with several songs this names a folder, but " + option.file.getFullPathName() + " is a file";

    targets.clear();
    std::map<juce::String, juce::File> writers;

    for (const auto& song : options.songs)
    {
        SongTargets target;
        target.song = song;
        target.midi = targetFor (options.output, song, ".mid", several, song.withFileExtension (".mid"));
        target.png = targetFor (options.png, song, ".png", several, {});
        target.json = targetFor (options.json, song, ".json", several, {});

        for (const auto& file : { target.midi, target.png, target.json })
        {
            if (file == juce::File())
                continue;

            for (const auto& other : options.songs)
                if (file == other)
                    return "writing " + file.getFullPathName() + " would overwrite a song";

            const auto [existing, added] = writers.emplace (file.getFullPathName(), song);

            if (! added)
                return existing->second.getFullPathName() + " and " + song.getFullPathName() + " would both write "
                       + file.getFullPathName() + "; give the songs different names or their own -o";
        }

        targets.push_back (target);
    }

    return {};
}

int GenerateCommand::run (const GenerateOptions& options, std::ostream& out, std::ostream& err, const juce::File& workingFolder)
{
    std::vector<SongTargets> targets;

    if (auto problem = planTargets (options, targets); problem.isNotEmpty())
    {
        err << "groovesmith: " << problem << "\n";
        return kExitUsage;
    }

    const PrivateRunFolder runFolder;
    const auto& settings = options.play;
    const bool several = targets.size() > 1;
    juce::StringArray failed;

    for (size_t i = 0; i < targets.size(); ++i)
    {
        const auto& target = targets[i];
        const auto songName = ResultReport::displayPath (target.song, workingFolder);

        if (several)
            out << "[" << (i + 1) << "/" << targets.size() << "] ";
        out << songName << std::endl;

        const auto fail = [&] (const juce::String& why)
        {
            err << "groovesmith: " << songName << ": " << why << std::endl;
            failed.add (songName);
        };

        SongPlayer player;
        SongResult result { target.song, target.midi, settings, player.play (target.song, settings), {}, {} };

        if (! result.played.generated)
        {
            fail (result.played.error);
            continue;
        }

        if (! replaceWithCopy (result.played.midiFile, target.midi))
        {
            fail ("cannot write the MIDI file " + target.midi.getFullPathName());
            continue;
        }

        juce::StringArray problems;

        if (target.png != juce::File())
        {
            const auto& outcome = result.played.outcome;
            const auto picture = ArrangementPicture::render (target.song.getFileName(),
                                                             ResultReport::segments (outcome),
                                                             ResultReport::barEnergy (outcome),
                                                             outcome.arrangement);

            if (target.png.getParentDirectory().createDirectory() && ArrangementPicture::writePng (picture, target.png))
                result.pictureFile = target.png;
            else
                problems.add ("cannot write the picture " + target.png.getFullPathName());
        }

        if (target.json != juce::File())
        {
            if (target.json.getParentDirectory().createDirectory() && ResultReport::writeJson (result, target.json))
                result.jsonFile = target.json;
            else
                problems.add ("cannot write the JSON file " + target.json.getFullPathName());
        }

        out << ResultReport::text (result, workingFolder) << std::flush;

        if (! problems.isEmpty())
            fail (problems.joinIntoString ("; "));
    }

    if (several)
    {
        out << "\n"
            << (targets.size() - (size_t) failed.size()) << " of " << targets.size() << " songs have their drums";

        if (! failed.isEmpty())
            out << "; failed: " << failed.joinIntoString (", ");

        out << std::endl;
    }

    return failed.isEmpty() ? kExitOk : kExitFailed;
}
} // namespace korvane::cli
