/*
 * Turns the typed arguments into a CommandLine: a command, plus either its options or the text to
 * print. The work has two stages. CLI11 first stores the values as plain strings in a
 * RawArguments, then small read functions check those strings and write the results into
 * GenerateOptions. Each check returns an empty string when it is content and a message otherwise,
 * and the first message ends the checking and becomes a usage error. Some checks build on earlier
 * ones, so their order matters: the bar length needs the tempo and the metre already read.
 */
#include "CommandLine.h"

#include "Controls.h"
#include "analysis/beats/BeatTracker.h"
#include "preview/DrumPreview.h"

#include <CLI/CLI.hpp>

#include <algorithm>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <tuple>

namespace korvane::cli
{
using preview::DrumPreview;

namespace
{
    // These limits are also written out as words in the help texts and in the messages of
    // readTempo and readMeter, so a change here has to be made there too.
    constexpr double kLowestBpm = 20.0;
    constexpr double kHighestBpm = 999.0;
    constexpr int kHighestNumerator = 32;
    constexpr int kHighestDenominator = 32;
    /** The plug-in's tempo when the host reports none. */
    constexpr double kDefaultBpm = 128.0;
    /** The analysis cannot tell bars apart below this. */
    constexpr double kShortestBarSeconds = 0.25;

    /** Everything as typed, before it is checked. */
    struct RawArguments
    {
        // An optional without a value means the option was not typed, which is different from an
        // empty text: readOutputs skips the first and refuses the second.
        std::vector<std::string> songs;
        std::optional<std::string> output, bpm, meter, feel, sections, groove, png, json, preview, soundfont, jobs;
        // One slot for each entry of knobs(), under the same index. The loops run to
        // knobs().size(), so that list must not grow past six without this array growing with it.
        std::array<std::optional<std::string>, 6> knobs;
        bool stable = false;
        bool keepFolders = false;
        std::string demoSongFile;
    };

    // Serves both the --feel help and the message for an unknown feel, so the two name the same
    // choices.
    juce::String feelList()
    {
        return feelChoices().joinIntoString (", ");
    }

    // Shown twice, under the help of generate and, with a prefix, under the tool's own help. The
    // line breaks are set by hand.
    const char* const kGenerateFooter =
        "Each song is played through the plug-in's own processor, as a host would play it\n"
        "(blocks of 512 samples at the file's sample rate, the transport playing at --bpm\n"
        "and --meter from bar 1 at the file's start, then stopping), so the plug-in's capture\n"
        "rules apply: the capture starts at the first audible sound (with --bpm N on the bar\n"
        "line at or before it), ends after six seconds of silence and lasts at most 300\n"
        "seconds. Files with more than two channels are mixed down to mono.\n"
        "\n"
        "Knob values are given as the plug-in shows them: -10 to +10, 0 is neutral.\n"
        "Without -o each MIDI file is written beside its song (song.wav -> song.mid).\n"
        "With -o - the MIDI file goes to standard output and the report to standard error.\n"
        "A device or a pipe named as an output is written into; nothing replaces it.\n"
        "With several songs, OUT, --png, --json and --preview name folders that receive one\n"
        "file per song, named after it. In the JSON file bars count from 0 and a segment's\n"
        "end bar is the first bar after it.\n"
        "\n"
        "--preview plays the drums through a General MIDI soundfont with FluidSynth (the\n"
        "system's libfluidsynth3; by default the soundfont of fluid-soundfont-gm) and mixes\n"
        "them under the song from where the MIDI file begins: a 24-bit stereo WAV file at\n"
        "the song's rate and as long as the song, the drums 6 dB below the song's level,\n"
        "the whole turned down only if it would clip.\n"
        "\n"
        "Like the plug-in, the tool notes every step in the plug-in's diagnostics log:\n"
        "Korvane/Groovesmith/korvane-groovesmith-vst.log in $XDG_CONFIG_HOME (~/.config).\n"
        "\n"
        "Exit status: 0 when every song got its MIDI file, 1 when a song failed (the others\n"
        "still run), 2 for a bad command line.";

    // The options write into raw by reference while the parser runs, so raw has to outlive the
    // parse and stay where it is in memory. No range is checked here; a tempo of "abc" passes this
    // stage and is refused by readTempo.
    std::unique_ptr<CLI::App> buildApp (RawArguments& raw)
    {
        auto app = std::make_unique<CLI::App> ("Groovesmith turns a song into an editable General MIDI drum part.", "groovesmith");
        // Zero commands are allowed, so a bare call gets through the parser and receives the
        // message at the end of parseCommandLine.
        app->require_subcommand (0, 1);
        app->set_version_flag ("--version", std::string ("groovesmith ") + GROOVESMITH_VERSION, "Print the version and stop");

        auto* generate = app->add_subcommand ("generate", "Write a MIDI drum part for each song.");
        generate->add_option ("SONG", raw.songs, "Audio files: WAV, AIFF, FLAC or Ogg Vorbis")->required()->type_name ("FILE");
        // Values are kept as typed and checked afterwards, so every message reads alike.
        const auto text = [generate] (const std::string& name, std::optional<std::string>& target, const std::string& help)
        { return generate->add_option_function<std::string> (
              name, [&target] (const std::string& value)
              { target = value; },
              help); };

        // The helper's inner lambda refers to the field of raw itself, not to the helper's
        // parameter, so it still works when the parser calls it after this function has set
        // everything up.
        text ("-o,--output", raw.output, "MIDI file for one song (- for standard output), folder for several")->type_name ("OUT");
        text ("--bpm", raw.bpm, "Tempo of the song, 20 to 999, or auto to take the song's own beat and start the bars on its bar line, refusing a song without a steady beat (default: as the plug-in in a host without a tempo, the song's own beat where it has a steady one, else 128)")->type_name ("N");
        text ("--meter", raw.meter, "Metre as N/D, e.g. 3/4 or 6/8 (default: 4/4)")->type_name ("N/D");
        text ("--feel", raw.feel, ("Drum feel, in any case: " + feelList() + " (default: HOUSE FLOW)").toStdString())->type_name ("NAME");

        // The index ties an option to its slot: knobs()[i] fills raw.knobs[i], and
        // readFeelAndKnobs and playArguments read it back by the same index.
        for (size_t i = 0; i < knobs().size(); ++i)
        {
            const auto& knob = knobs()[i];
            const auto help = juce::String (knob.name) + ": " + knob.help + " (-10 to +10, default 0)";
            text (knob.option, raw.knobs[i], help.toStdString())->type_name ("D");
        }

        text ("--sections", raw.sections, "How the song is cut into sections: text, from the energy of each bar (the default), or phrase, from its phrases and the blocks that come back")->type_name ("HOW");
        text ("--groove", raw.groove, "Where the kick, snare and hats come from: text, the feel's own patterns for each section (the default), or song, what the song itself plays in it")->type_name ("HOW");
        generate->add_flag ("--stable", raw.stable, "The plug-in's Stable mode: drums straight from the analysed sections, without preparing them, the refinement passes or the arrangement summary");
        text ("--jobs", raw.jobs, "With several songs, how many to generate at once, 1 to 64 (default: one for each core)")->type_name ("N");
        generate->add_flag ("--keep-folders", raw.keepFolders, "With several songs, keep each song's folder (as a path from here) under OUT, --png, --json and --preview, so songs of the same name do not collide");
        text ("--png", raw.png, "Also draw the result as a PNG picture (a folder for several songs)")->type_name ("FILE");
        text ("--json", raw.json, "Also write the result as JSON for scripts (a folder for several songs)")->type_name ("FILE");
        text ("--preview", raw.preview, "Also write the song with the drums mixed under it as a WAV file, to hear the result at once (a folder for several songs)")->type_name ("FILE");
        // The help quotes the same constant that readSoundfont falls back on, so the default shown
        // is the one used.
        text ("--soundfont", raw.soundfont, std::string ("The General MIDI soundfont (.sf2) --preview plays the drums with (default: ") + DrumPreview::kDefaultSoundfont + ")")->type_name ("FILE");
        generate->footer (kGenerateFooter);

        // Takes a single FILE; a second name is left over and reaches inOurWords as an extra
        // argument.
        auto* demo = app->add_subcommand ("demo-song", "Write the built-in demo song: two minutes at 128 BPM in 4/4 with intro, verse, build, drop, break, second drop and outro.");
        demo->add_option ("FILE", raw.demoSongFile, "The WAV file to write")->required();

        app->footer (std::string ("generate: ") + kGenerateFooter + "\n\nRun 'groovesmith generate --help' or 'groovesmith demo-song --help' for one command alone.");
        return app;
    }

    /** The whole text as a finite number; nothing for anything else. */
    std::optional<double> parseNumber (const std::string& text)
    {
        // strtod skips leading white space on its own, so " 120" would pass without this test. The
        // cast matters because isspace is undefined for negative char values, and the test for
        // empty comes first because front() needs a character.
        if (text.empty() || std::isspace ((unsigned char) text.front()))
            return std::nullopt;

        // strtod sets errno on a range error but does not clear it on success, so an old value
        // would otherwise look like a failure here.
        char* end = nullptr;
        errno = 0;
        const double value = std::strtod (text.c_str(), &end);

        // The end must meet the end of the text, so "120x" and "120 " are refused while "1.2e2"
        // gives 120. strtod also reads "nan" and "inf"; a NaN would slip through the callers'
        // range tests, since both of its comparisons are false.
        if (errno != 0 || end != text.c_str() + text.size() || ! std::isfinite (value))
            return std::nullopt;

        return value;
    }

    // Judges the value and not the spelling, so "4.0" counts as 4 while "4.5" is refused. The
    // bound of a million keeps the cast to int in range; callers apply their own narrower limits.
    std::optional<int> parseWholeNumber (const std::string& text)
    {
        const auto value = parseNumber (text);

        if (! value.has_value() || *value != std::floor (*value) || std::abs (*value) > 1.0e6)
            return std::nullopt;

        return (int) *value;
    }

    juce::String quoted (const std::string& text)
    {
        return "\"" + juce::String (text) + "\"";
    }

    // Has three outcomes: "auto" in any case sets autoBpm and leaves hasBpm alone, a number sets
    // hasBpm and bpm, and no option leaves the settings at their defaults. Both limits are
    // included, so 20 and 999 pass and 19.9 does not.
    juce::String readTempo (const RawArguments& raw, player::PlaySettings& play)
    {
        if (raw.bpm.has_value() && juce::String (*raw.bpm).equalsIgnoreCase ("auto"))
        {
            play.autoBpm = true;
        }
        else if (raw.bpm.has_value())
        {
            const auto bpm = parseNumber (*raw.bpm);

            if (! bpm.has_value() || *bpm < kLowestBpm || *bpm > kHighestBpm)
                return "--bpm: expected a tempo from 20 to 999 or auto, got " + quoted (*raw.bpm);

            play.hasBpm = true;
            play.bpm = *bpm;
        }

        return {};
    }

    // Without --meter the numerator and denominator keep the defaults of PlaySettings, and
    // checkBarLength then works with those.
    juce::String readMeter (const RawArguments& raw, player::PlaySettings& play)
    {
        if (! raw.meter.has_value())
            return {};

        // "6/8" splits into 6 and 8. Without a slash the first part is the whole text and the
        // denominator stays empty, which refuses it. "3/4/4" leaves "4/4" as the denominator, and
        // that is not a number.
        const auto& meter = *raw.meter;
        const auto slash = meter.find ('/');
        const auto numerator = parseWholeNumber (meter.substr (0, slash));
        const auto denominator = slash == std::string::npos ? std::nullopt : parseWholeNumber (meter.substr (slash + 1));
        // The range is tested before the power of two, so an empty value is never read and 0 never
        // reaches isPowerOfTwo. 8 and 32 pass; 12 and 64 do not.
        const bool powerOfTwo = denominator.has_value() && *denominator >= 1 && *denominator <= kHighestDenominator
                                && juce::isPowerOfTwo (*denominator);

        if (! numerator.has_value() || *numerator < 1 || *numerator > kHighestNumerator || ! powerOfTwo)
            return "--meter: expected N/D with N from 1 to 32 and D one of 1, 2, 4, 8, 16, 32 (such as 4/4 or 6/8), got " + quoted (meter);

        play.hasMeter = true;
        play.numerator = *numerator;
        play.denominator = *denominator;
        return {};
    }

    // Needs readTempo and readMeter to have run, since neither value alone tells whether a bar is
    // too short.
    juce::String checkBarLength (const player::PlaySettings& play)
    {
        // Without a given tempo the song's own beat sets it, and that can be as fast as the tracker goes.
        const auto bpm = play.hasBpm ? play.bpm : drums::BeatTracker::kFastestBpm;
        // The tempo counts quarter notes, hence the factor 4 over the denominator. 4/4 at 128 BPM
        // gives 4 * 60 / 128 * 4 / 4 = 1.875 s; 1/8 at 120 BPM gives 0.25 s.
        const auto barSeconds = play.numerator * 60.0 / bpm * 4.0 / play.denominator;

        // A bar of exactly a quarter second passes. In the message the tempo loses its trailing
        // zeros first and then a bare point, so 120.00 reads "120" and 92.50 reads "92.5".
        if (barSeconds < kShortestBarSeconds)
            return "--bpm and --meter: a bar of " + juce::String (play.numerator) + "/" + juce::String (play.denominator)
                   + " at " + juce::String (bpm, 2).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " BPM"
                   + (play.hasBpm ? "" : ", the fastest tempo a song's own beat is read at,") + " lasts "
                   + juce::String (barSeconds, 3) + " s, and the analysis needs bars of at least a quarter second";

        return {};
    }

    // Compares in lower case, so "Phrase" is accepted, while the message quotes the value as it
    // was typed.
    juce::String readSections (const RawArguments& raw, player::PlaySettings& play)
    {
        if (! raw.sections.has_value())
            return {};

        const auto how = juce::String (*raw.sections).toLowerCase();

        if (how != "text" && how != "phrase")
            return "--sections: expected text or phrase, got " + quoted (*raw.sections);

        play.phraseSections = how == "phrase";
        return {};
    }

    // Follows the same pattern as readSections: any case is accepted, and no option leaves
    // songGroove at its default.
    juce::String readGroove (const RawArguments& raw, player::PlaySettings& play)
    {
        if (! raw.groove.has_value())
            return {};

        const auto from = juce::String (*raw.groove).toLowerCase();

        if (from != "text" && from != "song")
            return "--groove: expected text or song, got " + quoted (*raw.groove);

        play.songGroove = from == "song";
        return {};
    }

    juce::String readFeelAndKnobs (const RawArguments& raw, player::PlaySettings& play)
    {
        if (raw.feel.has_value())
        {
            // An empty style is the sign for an unknown feel. By then play.style has been
            // overwritten, but the message returned here makes the whole call a usage error.
            play.style = styleForFeel (*raw.feel);

            if (play.style.isEmpty())
                return "--feel: no feel is called " + quoted (*raw.feel) + "; choose one of " + feelList() + " (quote a name with a space: --feel \"CLEAN POP\")";
        }

        for (size_t i = 0; i < knobs().size(); ++i)
        {
            const auto& knob = knobs()[i];
            if (! raw.knobs[i].has_value())
                continue;

            const auto& text = *raw.knobs[i];
            const auto value = parseNumber (text);

            // Tested on the scale the user sees, before the conversion, so controlFromKnob
            // receives values from -10 to 10 here.
            if (! value.has_value() || *value < -10.0 || *value > 10.0)
                return juce::String (knob.option) + ": expected a knob value from -10 to +10, got " + quoted (text);

            // knob.field is a pointer to a member, so the table entry itself decides which control
            // is set and no case per knob is needed.
            play.controls.*(knob.field) = controlFromKnob (*value);
        }

        return {};
    }

    // Without --jobs the default in options.jobs stands. parseWholeNumber lets "8.0" through as 8
    // and refuses "2.5".
    juce::String readJobs (const RawArguments& raw, GenerateOptions& options)
    {
        if (! raw.jobs.has_value())
            return {};

        const auto jobs = parseWholeNumber (*raw.jobs);

        if (! jobs.has_value() || *jobs < 1 || *jobs > 64)
            return "--jobs: expected a number of songs at once from 1 to 64, got " + quoted (*raw.jobs);

        options.jobs = *jobs;
        return {};
    }

    /** The song settings as typed, for the runs a batch hands each song to. */
    juce::StringArray playArguments (const RawArguments& raw)
    {
        // Passes on the typed text and not the parsed numbers, so a run that parses it again
        // reaches the same values. A new song setting has to be added here as well, or the runs of
        // a batch will not get it. Outputs and --jobs are not part of this list.
        juce::StringArray arguments;

        // Name and value are joined by "=" so that a value beginning with a minus sign stays
        // attached to its option, as in a knob set to -3. The pairs hold pointers, hence the
        // double dereference.
        for (const auto& [name, value] : { std::pair { "--bpm", &raw.bpm }, std::pair { "--meter", &raw.meter }, std::pair { "--feel", &raw.feel }, std::pair { "--sections", &raw.sections }, std::pair { "--groove", &raw.groove } })
            if (value->has_value())
                arguments.add (juce::String (name) + "=" + juce::String (**value));

        for (size_t i = 0; i < knobs().size(); ++i)
            if (raw.knobs[i].has_value())
                arguments.add (juce::String (knobs()[i].option) + "=" + juce::String (*raw.knobs[i]));

        if (raw.stable)
            arguments.add ("--stable");

        return arguments;
    }

    juce::String readOutputs (const RawArguments& raw, const juce::File& workingFolder, GenerateOptions& options)
    {
        // The tuples hold pointers, so copying them in the loop is harmless and writing through
        // target fills the real options.
        for (auto [name, text, target] : { std::tuple { "-o", &raw.output, &options.output },
                                           std::tuple { "--png", &raw.png, &options.png },
                                           std::tuple { "--json", &raw.json, &options.json },
                                           std::tuple { "--preview", &raw.preview, &options.preview } })
        {
            if (! text->has_value())
                continue;

            // Has to come before the look at the last character below, because back() on an empty
            // string is undefined.
            if ((*text)->empty())
                return juce::String (name) + ": expected a file or folder name";

            // "-" means standard output for -o alone; after --png it is a file of that name in the
            // working folder. A closing slash is read from the typed text, since juce::File drops
            // it from the path: "out/" sets the flag and "out" does not.
            if (**text == "-" && target == &options.output)
                target->standardOutput = true;
            else
                *target = { workingFolder.getChildFile (**text), (*text)->back() == '/' };
        }

        return {};
    }

    // Runs its checks only as far as --preview calls for them, so a machine without the default
    // soundfont can still generate MIDI files.
    juce::String readSoundfont (const RawArguments& raw, const juce::File& workingFolder, GenerateOptions& options)
    {
        if (raw.soundfont.has_value())
        {
            if (raw.soundfont->empty())
                return "--soundfont: expected a file name";

            if (! raw.preview.has_value())
                return "--soundfont: the soundfont plays the drums of --preview; give --preview FILE too";
        }

        // Checked here, once, rather than found missing song after song.
        if (raw.preview.has_value())
        {
            // getChildFile keeps an absolute path as it is, so a typed soundfont may be relative
            // to the working folder or absolute.
            options.soundfont = raw.soundfont.has_value() ? workingFolder.getChildFile (*raw.soundfont) : juce::File (DrumPreview::kDefaultSoundfont);

            if (auto problem = DrumPreview::soundfontFileProblem (options.soundfont); problem.isNotEmpty())
                return problem;
        }

        return {};
    }

    /** Checks the typed values of `generate` and fills the options; the first problem found wins. */
    juce::String checkGenerate (const RawArguments& raw, const juce::File& workingFolder, GenerateOptions& options)
    {
        // Makes each song path absolute against the working folder. Whether the file exists is not
        // asked here.
        for (const auto& song : raw.songs)
            options.songs.push_back (workingFolder.getChildFile (song));

        if (auto problem = readTempo (raw, options.play); problem.isNotEmpty())
            return problem;

        if (auto problem = readMeter (raw, options.play); problem.isNotEmpty())
            return problem;

        // Must follow both readTempo and readMeter; placed earlier it would judge the defaults
        // instead of the typed values.
        if (auto problem = checkBarLength (options.play); problem.isNotEmpty())
            return problem;

        if (auto problem = readFeelAndKnobs (raw, options.play); problem.isNotEmpty())
            return problem;

        if (auto problem = readSections (raw, options.play); problem.isNotEmpty())
            return problem;

        if (auto problem = readGroove (raw, options.play); problem.isNotEmpty())
            return problem;

        if (auto problem = readJobs (raw, options); problem.isNotEmpty())
            return problem;

        // Built after the song settings have passed their checks, so the list holds no value that
        // was refused above.
        options.playArguments = playArguments (raw);
        options.play.stable = raw.stable;
        options.keepFolders = raw.keepFolders;
        options.workingFolder = workingFolder;

        if (auto problem = readOutputs (raw, workingFolder, options); problem.isNotEmpty())
            return problem;

        return readSoundfont (raw, workingFolder, options);
    }

    /** The parser's complaint in the tool's own words; anything not foreseen as the parser says it. */
    juce::String inOurWords (const CLI::ParseError& error, CLI::App& app)
    {
        // The parser's text can repeat typed arguments in UTF-8, and juce::String expects plain
        // ASCII from a bare char pointer, so the encoding is named.
        const juce::String what (juce::CharPointer_UTF8 (error.what()));
        const bool generate = app.got_subcommand ("generate");
        const bool demo = app.got_subcommand ("demo-song");

        // The leftover is cut out of the parser's sentence: from one ending in ": --foo x" this
        // takes "--foo". Only the first is named, and a name containing a space is cut at that
        // space.
        if (dynamic_cast<const CLI::ExtrasError*> (&error) != nullptr)
        {
            const auto extra = what.fromFirstOccurrenceOf (": ", false, false).upToFirstOccurrenceOf (" ", false, false);

            if (extra.startsWith ("-"))
                return "there is no option " + extra + "; a file whose name begins with '-' goes after '--'";

            if (! generate && ! demo)
                return "there is no command \"" + extra + "\"; say 'generate' or 'demo-song'";

            // SONG is a list and takes further plain names, so a leftover without a dash points to
            // demo-song.
            return "demo-song writes one file, so \"" + extra + "\" is one too many";
        }

        // Each command has a single required argument, so knowing the command is enough to say
        // what is missing.
        if (dynamic_cast<const CLI::RequiredError*> (&error) != nullptr)
            return generate ? "name at least one SONG to make drums for" : "name the FILE to write the demo song to";

        // One error type covers both a missing value and a repeated option, and only the wording
        // tells them apart. These tests depend on CLI11's English messages and need checking when
        // that library is updated.
        if (dynamic_cast<const CLI::ArgumentMismatch*> (&error) != nullptr)
        {
            const auto option = what.upToFirstOccurrenceOf (":", false, false);
            return what.contains ("missing") ? option + " needs a value" : option + " is given more than once";
        }

        return what;
    }

    juce::String usageHint()
    {
        return "Run 'groovesmith --help' to see every command and option.";
    }
} // namespace

// Takes the arguments without the program's name, which would otherwise be read as the first
// argument. Parser errors are caught here and come back as a result with Command::usageError.
CommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingFolder)
{
    CommandLine result;
    // Declared before the parser, whose options refer to it, so it is also destroyed after the
    // parser.
    RawArguments raw;
    auto app = buildApp (raw);

    std::vector<std::string> args;
    for (const auto& argument : arguments)
        args.push_back (argument.toStdString());

    // CLI11 takes the arguments last to first.
    std::reverse (args.begin(), args.end());

    // The help and version signals derive from ParseError in CLI11, so their handlers must stand
    // before the general one, or asking for help would be reported as a mistake.
    try
    {
        app->parse (args);
    }
    catch (const CLI::CallForHelp&)
    {
        result.command = Command::help;
        // CLI11 passes the request on to a chosen subcommand, so 'generate --help' shows that
        // command alone, while a plain --help shows the tool with its commands in full.
        result.text = app->help ("", CLI::AppFormatMode::All);
        return result;
    }
    catch (const CLI::CallForVersion&)
    {
        // The version travels as Command::help too: both are just text to print, and the command
        // does not tell them apart.
        result.command = Command::help;
        result.text = "groovesmith " GROOVESMITH_VERSION "\n";
        return result;
    }
    catch (const CLI::ParseError& error)
    {
        result.command = Command::usageError;
        result.text = inOurWords (error, *app) + "\n" + usageHint();
        return result;
    }

    if (app->got_subcommand ("generate"))
    {
        result.command = Command::generate;
        // The text doubles as the verdict: empty means the options are complete. Otherwise
        // result.generate may be filled in part, and the command changes to usageError so it is
        // not taken for a finished set.
        result.text = checkGenerate (raw, workingFolder, result.generate);

        if (result.text.isNotEmpty())
        {
            result.command = Command::usageError;
            result.text << "\n"
                        << usageHint();
        }

        return result;
    }

    if (app->got_subcommand ("demo-song"))
    {
        result.command = Command::demoSong;
        result.demoSongFile = workingFolder.getChildFile (raw.demoSongFile);
        return result;
    }

    // Reached when the parser was content but no command was named, as in a call without
    // arguments.
    result.command = Command::usageError;
    result.text = "Say what to do: 'generate' or 'demo-song'.\n" + usageHint();
    return result;
}
} // namespace korvane::cli
