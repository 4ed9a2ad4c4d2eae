/*
 * Feeds argument lists to the command-line parser and checks the options or the message that come
 * back; no song is opened or played. Most checks sit in tables: lists that must parse, each with a
 * lambda that inspects the options, feel names with the style they select, and lists that must be
 * refused, each with a piece of the expected message. The command kind in the result is checked
 * first, because it tells whether the options or the text is the part to read. Knob numbers are
 * checked apart from the parser, from the stored value to the shown text and back.
 */
#include "cli/CommandLine.h"
#include "cli/Controls.h"
#include "preview/DrumPreview.h"

#include <gtest/gtest.h>

using namespace korvane::cli;
using korvane::preview::DrumPreview;

namespace
{
// Relative names are resolved against this folder, so "a.wav" must come out as /work/songs/a.wav.
// No test here creates it.
const juce::File kFolder ("/work/songs");

CommandLine parse (const juce::StringArray& arguments)
{
    return parseCommandLine (arguments, kFolder);
}

// Joins without quotes, so an empty argument shows up in a failure message only as an extra space.
juce::String describe (const juce::StringArray& arguments)
{
    return arguments.joinIntoString (" ");
}
} // namespace

// Options are compared field by field with what the parser filled in. Names and values come in
// both the "--name value" and the "--name=value" form, and options may stand before or after the
// songs.
TEST (CommandLine, GenerateOptionsAsTheEditorWouldSetThem)
{
    using Controls = KorvaneBeatloomAudioProcessor::DspControls;

    struct Case
    {
        juce::StringArray arguments;
        // A failed ASSERT inside one of these lambdas returns from that lambda only, so the later
        // cases still run.
        std::function<void (const GenerateOptions&)> check;
    };

    const Case cases[] = {
        { { "generate", "a.wav" }, [] (const GenerateOptions& o)
          {
              // Asserted first, because indexing an empty vector would be undefined.
              ASSERT_EQ (o.songs.size(), 1u);
              EXPECT_EQ (o.songs[0], kFolder.getChildFile ("a.wav"));
              EXPECT_FALSE (o.play.hasBpm);
              EXPECT_FALSE (o.play.hasMeter);
              EXPECT_EQ (o.play.style, "edm");
              EXPECT_FALSE (o.play.stable);
              EXPECT_FALSE (o.play.phraseSections);
              EXPECT_FALSE (o.play.songGroove);
              EXPECT_FALSE (o.output.given() || o.png.given() || o.json.given());
              // The field is a pointer to member, so the loop reads each control the knob table
              // lists, and a knob added to the table is checked as well. The stored middle value 5
              // is what the user sees as 0.
              for (const auto& knob : knobs())
                  EXPECT_EQ (o.play.controls.*(knob.field), 5.0f) << knob.name;
          } },
        { { "generate", "a.wav", "/abs/b.flac", "c.ogg" }, [] (const GenerateOptions& o)
          {
              ASSERT_EQ (o.songs.size(), 3u);
              // An absolute name is kept as it is; only the relative names around it are joined to
              // the folder.
              EXPECT_EQ (o.songs[1], juce::File ("/abs/b.flac"));
              EXPECT_EQ (o.songs[2], kFolder.getChildFile ("c.ogg"));
          } },
        { { "generate", "a.wav", "--sections", "Phrase" }, [] (const GenerateOptions& o)
          {
              EXPECT_TRUE (o.play.phraseSections);
              // The list keeps the value as the user typed it, capital letter included, and joins
              // it to its option with "=" even though the two arrived as separate arguments.
              EXPECT_TRUE (o.playArguments.contains ("--sections=Phrase")) << o.playArguments.joinIntoString (" ");
          } },
        { { "generate", "a.wav", "--sections", "text" }, [] (const GenerateOptions& o)
          { EXPECT_FALSE (o.play.phraseSections); } },
        // The groove is its own choice: it leaves the sections as they were, and they it.
        { { "generate", "a.wav", "--groove", "SONG" }, [] (const GenerateOptions& o)
          {
              EXPECT_TRUE (o.play.songGroove);
              EXPECT_FALSE (o.play.phraseSections);
              EXPECT_TRUE (o.playArguments.contains ("--groove=SONG")) << o.playArguments.joinIntoString (" ");
          } },
        { { "generate", "a.wav", "--groove=text", "--sections", "phrase" }, [] (const GenerateOptions& o)
          {
              EXPECT_FALSE (o.play.songGroove);
              EXPECT_TRUE (o.play.phraseSections);
          } },
        { { "generate", "a.wav", "--bpm", "124" }, [] (const GenerateOptions& o)
          {
              EXPECT_TRUE (o.play.hasBpm);
              EXPECT_EQ (o.play.bpm, 124.0);
          } },
        { { "generate", "a.wav", "--bpm", "Auto", "--meter", "6/8" }, [] (const GenerateOptions& o)
          {
              // "auto" sets a flag of its own and leaves hasBpm false, so code that reads the
              // tempo number has to look at hasBpm first.
              EXPECT_TRUE (o.play.autoBpm);
              EXPECT_FALSE (o.play.hasBpm);
              EXPECT_TRUE (o.playArguments.contains ("--bpm=Auto"));
          } },
        { { "generate", "--bpm=96.5", "a.wav" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.play.bpm, 96.5); } },
        { { "generate", "a.wav", "--bpm", "20" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.play.bpm, 20.0); } },
        { { "generate", "a.wav", "--bpm", "999", "--meter", "5/4" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.play.bpm, 999.0); } },
        { { "generate", "a.wav", "--meter", "6/8" }, [] (const GenerateOptions& o)
          {
              EXPECT_TRUE (o.play.hasMeter);
              EXPECT_EQ (o.play.numerator, 6);
              EXPECT_EQ (o.play.denominator, 8);
          } },
        { { "generate", "a.wav", "--meter", "7/4" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.play.numerator, 7); } },
        // knob values as shown map as the editor maps a typed value: shown / 2 + 5
        { { "generate", "a.wav", "--space", "-10", "--rise", "10", "--impact", "5", "--movement", "-3.4", "--tightness", "0", "--fills", "+2.6" }, [] (const GenerateOptions& o)
          {
              // Traced through shown / 2 + 5: -10 gives 0, 10 gives 10, 5 gives 7.5, -3.4 gives
              // 3.3, 0 gives 5 and +2.6 gives 6.3. The option names differ from the field names,
              // so each line also pins which option feeds which field: --space the break, --rise
              // the build, --impact the drop, --movement the creativity.
              EXPECT_EQ (o.play.controls.breakSensitivity, 0.0f);
              EXPECT_EQ (o.play.controls.buildSensitivity, 10.0f);
              EXPECT_EQ (o.play.controls.dropSensitivity, 7.5f);
              // Compared exactly, so the conversion has to land on the same float as the literal
              // 3.3f, not merely near it.
              EXPECT_EQ (o.play.controls.creativity, 3.3f);
              EXPECT_EQ (o.play.controls.stability, 5.0f);
              EXPECT_EQ (o.play.controls.fillFrequency, 6.3f);
          } },
        { { "generate", "a.wav", "--fills=-4" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.play.controls.fillFrequency, 3.0f); } },
        { { "generate", "a.wav", "--stable" }, [] (const GenerateOptions& o)
          { EXPECT_TRUE (o.play.stable); } },
        { { "generate", "a.wav", "-o", "drums.mid", "--png", "/tmp/p.png", "--json", "out/" }, [] (const GenerateOptions& o)
          {
              EXPECT_EQ (o.output.file, kFolder.getChildFile ("drums.mid"));
              // Without a trailing slash the parser does not mark the path as a folder. "out/"
              // below is marked, and loses its slash in the stored path.
              EXPECT_FALSE (o.output.folder);
              EXPECT_EQ (o.png.file, juce::File ("/tmp/p.png"));
              EXPECT_EQ (o.json.file, kFolder.getChildFile ("out"));
              EXPECT_TRUE (o.json.folder);
          } },
        { { "generate", "--output", "drums", "a.wav", "b.wav" }, [] (const GenerateOptions& o)
          {
              // The bare name is stored as given even with two songs. That it must then mean a
              // folder is decided later, by GenerateCommand::planTargets.
              EXPECT_EQ (o.output.file, kFolder.getChildFile ("drums"));
              EXPECT_EQ (o.songs.size(), 2u);
          } },
        { { "generate", "a.wav", "--preview", "mix.wav" }, [] (const GenerateOptions& o)
          {
              EXPECT_EQ (o.preview.file, kFolder.getChildFile ("mix.wav"));
              // With --preview and no --soundfont the default soundfont is filled in.
              EXPECT_EQ (o.soundfont, juce::File (DrumPreview::kDefaultSoundfont));
          } },
        { { "generate", "a.wav", "b.wav", "--preview", "mixes/", "--soundfont", DrumPreview::kDefaultSoundfont }, [] (const GenerateOptions& o)
          {
              EXPECT_EQ (o.preview.file, kFolder.getChildFile ("mixes"));
              EXPECT_TRUE (o.preview.folder);
              // The parser refuses a soundfont that is not on the disk, so this case needs the
              // default one installed on the machine that runs the test.
              EXPECT_EQ (o.soundfont, juce::File (DrumPreview::kDefaultSoundfont));
          } },
        // a song whose name starts with a dash, after the end of the options
        { { "generate", "--", "-odd.wav" }, [] (const GenerateOptions& o)
          { EXPECT_EQ (o.songs.at (0), kFolder.getChildFile ("-odd.wav")); } },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.arguments);
        // A list that does not parse ends the test here with the parser's own message, since its
        // options would mean nothing to the lambda.
        ASSERT_EQ (parsed.command, Command::generate) << describe (c.arguments) << "\n"
                                                      << parsed.text;
        // The lambdas do not know which case they belong to; the trace adds the arguments to any
        // failure inside them.
        SCOPED_TRACE (describe (c.arguments).toStdString());
        c.check (parsed.generate);
    }
}

TEST (CommandLine, FeelsByTheEditorsNamesOrTheStyleIdsInAnyCase)
{
    struct Case
    {
        const char* feel;
        const char* style;
    };

    // The whole name has to match, whatever its case. "house" is a style id of its own, while
    // "house flow" is the editor's name for edm, so matching on the first word would pick the
    // wrong style.
    const Case cases[] = {
        { "CLEAN POP", "pop" },
        { "house flow", "edm" }, // HOUSE FLOW plays edm, CLUB DRIVE plays house
        { "Club Drive", "house" },
        { "trap bounce", "trap" },
        { "ORGANIC KIT", "acoustic" },
        { "edm", "edm" },
        { "POP", "pop" },
        { "house", "house" },
        { "Trap", "trap" },
        { "acoustic", "acoustic" },
        { "techno", "techno" },
        { "BigRoom", "bigroom" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse ({ "generate", "a.wav", "--feel", c.feel });
        ASSERT_EQ (parsed.command, Command::generate) << c.feel << ": " << parsed.text;
        EXPECT_EQ (parsed.generate.play.style, c.style) << c.feel;
    }

    // A style with a name in the editor shows that name with its id in brackets; one without, such
    // as techno, shows the id alone.
    EXPECT_EQ (feelDisplayName ("edm"), "HOUSE FLOW (edm)");
    EXPECT_EQ (feelDisplayName ("techno"), "techno");
    // The table above reaches seven different styles, the same number as here. A new style changes
    // this count and needs a row of its own there.
    EXPECT_EQ (feelChoices().size(), 7);
}

// The number cases sit close to the limits: 19.9 and 1000 lie just outside the tempo range of 20
// to 999, and 33 and 64 are a numerator and a denominator that are too large. "nan" needs its own
// case because comparisons of size with it are false, so a test for "below or above the range"
// would let it through. "120bpm" and "4/4/4" begin with something valid and must still be refused.
TEST (CommandLine, BadCommandLinesSayWhatIsWrong)
{
    struct Case
    {
        juce::StringArray arguments;
        // Only a fragment has to appear in the message. Where it stops early, the rest of the
        // wording may change without failing the test.
        const char* expected;
    };

    // The bar-length cases follow numerator × 4 / denominator × 60 / tempo. 4/4 at 999 BPM gives 4
    // × 0.06006 = 0.240 s, just under the quarter second, which is why the accepted 999 BPM case
    // in the first test is paired with 5/4 and its 0.300 s. 1/8 at 128 BPM gives 0.5 × 0.46875 =
    // 0.234 s. With "auto" or no tempo at all the parser reckons with 215 BPM, the shortest bar
    // that could occur: 0.5 × 0.279 = 0.140 s.
    const Case cases[] = {
        { {}, "Say what to do" },
        { { "frobnicate" }, "there is no command \"frobnicate\"; say 'generate' or 'demo-song'" },
        { { "generate" }, "name at least one SONG to make drums for" },
        { { "generate", "a.wav", "--colour", "red" }, "there is no option --colour; a file whose name begins with '-' goes after '--'" },
        { { "-x", "generate", "a.wav" }, "there is no option -x; a file whose name begins with '-' goes after '--'" },
        { { "generate", "a.wav", "--bpm" }, "--bpm needs a value" },
        { { "generate", "a.wav", "--bpm", "fast" }, "--bpm: expected a tempo from 20 to 999 or auto, got \"fast\"" },
        { { "generate", "a.wav", "--bpm", "19.9" }, "--bpm: expected a tempo" },
        { { "generate", "a.wav", "--bpm", "1000" }, "--bpm: expected a tempo" },
        { { "generate", "a.wav", "--bpm", "nan" }, "--bpm: expected a tempo" },
        { { "generate", "a.wav", "--bpm", "120bpm" }, "--bpm: expected a tempo" },
        { { "generate", "a.wav", "--bpm", "120", "--bpm", "130" }, "--bpm is given more than once" },
        { { "generate", "a.wav", "--meter", "4" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--sections", "bars" }, "--sections: expected text or phrase, got \"bars\"" },
        { { "generate", "a.wav", "--groove", "feel" }, "--groove: expected text or song, got \"feel\"" },
        { { "generate", "a.wav", "--groove", "" }, "--groove: expected text or song, got \"\"" },
        { { "generate", "a.wav", "--meter", "4/3" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--meter", "0/4" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--meter", "33/4" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--meter", "4/64" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--meter", "3.5/4" }, "--meter: expected N/D" },
        { { "generate", "a.wav", "--meter", "4/4/4" }, "--meter: expected N/D" },
        // Bars too short for the analysis to tell apart.
        { { "generate", "a.wav", "--meter", "1/32", "--bpm", "999" }, "--bpm and --meter: a bar of 1/32 at 999 BPM lasts 0.008 s, and the analysis needs bars of at least a quarter second" },
        { { "generate", "a.wav", "--bpm", "999" }, "a bar of 4/4 at 999 BPM lasts 0.240 s" },
        { { "generate", "a.wav", "--bpm", "auto", "--meter", "1/8" }, "--bpm and --meter: a bar of 1/8 at 215 BPM, the fastest tempo a song's own beat is read at, lasts 0.140 s" },
        { { "generate", "a.wav", "--meter", "1/8" }, "--bpm and --meter: a bar of 1/8 at 215 BPM, the fastest tempo a song's own beat is read at, lasts 0.140 s" },
        { { "generate", "a.wav", "--bpm", "128", "--meter", "1/8" }, "a bar of 1/8 at 128 BPM lasts 0.234 s" },
        { { "generate", "a.wav", "--feel", "jazz" }, "--feel: no feel is called \"jazz\"; choose one of CLEAN POP (pop), HOUSE FLOW (edm)" },
        { { "generate", "a.wav", "--space", "10.5" }, "--space: expected a knob value from -10 to +10, got \"10.5\"" },
        { { "generate", "a.wav", "--rise", "-11" }, "--rise: expected a knob value" },
        { { "generate", "a.wav", "--fills", "lots" }, "--fills: expected a knob value" },
        { { "generate", "a.wav", "--tightness", "" }, "--tightness" },
        { { "generate", "a.wav", "--jobs", "0" }, "--jobs: expected a number of songs at once from 1 to 64, got \"0\"" },
        { { "generate", "a.wav", "--jobs", "two" }, "--jobs: expected a number" },
        { { "generate", "a.wav", "-o", "" }, "-o: expected a file or folder name" },
        { { "generate", "a.wav", "--json=" }, "--json" },
        { { "generate", "a.wav", "--preview", "" }, "--preview: expected a file or folder name" },
        { { "generate", "a.wav", "--preview", "p.wav", "--soundfont", "none.sf2" }, "no soundfont at /work/songs/none.sf2: install fluid-soundfont-gm or give --soundfont FILE" },
        { { "generate", "a.wav", "--preview", "p.wav", "--soundfont", "/tmp" }, "no soundfont at /tmp, only a folder" },
        { { "generate", "a.wav", "--preview", "p.wav", "--soundfont", "" }, "--soundfont: expected a file name" },
        { { "generate", "a.wav", "--soundfont", DrumPreview::kDefaultSoundfont }, "--soundfont: the soundfont plays the drums of --preview; give --preview FILE too" },
        { { "demo-song" }, "name the FILE to write the demo song to" },
        { { "demo-song", "a.wav", "b.wav" }, "demo-song writes one file, so \"b.wav\" is one too many" },
    };

    for (const auto& c : cases)
    {
        const auto parsed = parse (c.arguments);
        // EXPECT lets the loop go on, so one run shows each list that gives the wrong answer.
        EXPECT_EQ (parsed.command, Command::usageError) << describe (c.arguments);
        EXPECT_TRUE (parsed.text.contains (c.expected)) << describe (c.arguments) << "\ngave: " << parsed.text;
        // Whatever the mistake, the message must also point to the help.
        EXPECT_TRUE (parsed.text.contains ("--help")) << describe (c.arguments);
    }
}

TEST (CommandLine, HelpDocumentsEveryOptionAndFeel)
{
    // The last form names no song, which would be a usage error on its own, so the request for
    // help has to win over that check.
    for (const auto& arguments : { juce::StringArray { "--help" }, juce::StringArray { "-h" }, juce::StringArray { "generate", "--help" } })
    {
        const auto parsed = parse (arguments);
        ASSERT_EQ (parsed.command, Command::help) << describe (arguments);

        // A plain text search, so "-o,--output" has to stand in the help in just this spelling,
        // without a space. A new option is not noticed here until it is added to the list.
        for (const auto* option : { "-o,--output", "--bpm", "--meter", "--feel", "--space", "--rise", "--impact", "--movement", "--tightness", "--fills", "--sections", "--groove", "--stable", "--png", "--json", "--preview", "--soundfont", DrumPreview::kDefaultSoundfont, "SONG" })
            EXPECT_TRUE (parsed.text.contains (option)) << describe (arguments) << " lacks " << option;

        // Taken from the same list the parser offers, so a feel added there has to appear in the
        // help too.
        for (const auto& feel : feelChoices())
            EXPECT_TRUE (parsed.text.contains (feel)) << describe (arguments) << " lacks " << feel;

        EXPECT_TRUE (parsed.text.contains ("-10 to +10"));
        EXPECT_TRUE (parsed.text.contains ("128"));
    }

    const auto top = parse ({ "--help" });
    EXPECT_TRUE (top.text.contains ("demo-song"));
    EXPECT_TRUE (top.text.contains ("Exit status"));
    EXPECT_TRUE (top.text.contains ("--version"));

    const auto version = parse ({ "--version" });
    // A version request is reported as help as well; only the text tells the two apart.
    EXPECT_EQ (version.command, Command::help);
    // The macro is joined to the literals around it, so it must itself be a string literal. The
    // whole text is compared, down to the newline.
    EXPECT_EQ (version.text, "groovesmith " GROOVESMITH_VERSION "\n");
}

TEST (CommandLine, KnobValuesReadAsTheEditorShowsThem)
{
    struct Case
    {
        float control;
        const char* shown;
    };

    // The shown number is (control - 5) × 2 with at most one decimal: 6.7 gives +3.4. 4.99 gives
    // -0.02, which rounds to zero and must read "0" without a minus sign. Values outside 0 to 10
    // are held at the ends, so -3 would be -16 but reads "-10".
    const Case cases[] = {
        { 5.0f, "0" },
        { 7.5f, "+5" },
        { 6.7f, "+3.4" },
        { 4.99f, "0" },
        { 3.3f, "-3.4" },
        { 0.0f, "-10" },
        { 10.0f, "+10" },
        { -3.0f, "-10" },
        { 12.0f, "+10" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (knobText (c.control), c.shown) << c.control;

    // Takes the 21 whole knob positions to a control value and back, for example 7 to 8.5 to "+7".
    // The plus sign is added by hand for positive numbers, while a negative number brings its own
    // sign.
    for (int shown = -10; shown <= 10; ++shown)
        EXPECT_EQ (knobText (controlFromKnob (shown)), (shown > 0 ? "+" : "") + juce::String (shown));
}
