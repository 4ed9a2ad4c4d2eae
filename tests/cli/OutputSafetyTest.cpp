/*
 * Runs the tool's generate command on short synthetic songs and checks where its results land, and
 * what it says when they cannot. Each test makes its own ScopedTestFolders, writes its songs into
 * the scratch folder and hands that folder to runTool, so the relative names in the arguments are
 * found there. The exit code, the message and what is left on disk are then compared: kExitUsage
 * goes with refused arguments, kExitFailed with a file or temporary folder that could not be used.
 * Two tests point TMPDIR elsewhere for a single run and must put it back to tempRoot() afterwards.
 */
#include "ToolFixture.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
// The pointer refers to text held by the File, so it lasts only as long as that File. A temporary
// passed directly within a system call is fine, as it lives until the full expression ends.
const char* path (const juce::File& file)
{
    return file.getFullPathName().toRawUTF8();
}

/** A short song every test here can generate drums for. */
juce::File writeSong (const juce::File& file)
{
    // The parent is made first because songs may sit in a subfolder, such as songs/song.wav. Eight
    // bars of four beats at 120 bpm last 32 x 0.5 = 16 seconds.
    EXPECT_TRUE (file.getParentDirectory().createDirectory());
    EXPECT_TRUE (writeWav (file, synthesiseSong (16000.0, 1, 120.0, 4, 8), 16000.0));
    return file;
}
} // namespace

TEST (OutputSafety, NoOutputReplacesASongByAnyPath)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    const auto song = writeSong (root.getChildFile ("songs/song.wav"));
    const auto original = bytesOf (song);
    // Three other ways to reach the same song: through a linked folder, a linked file and a hard
    // link. Comparing path text finds none of them, and a hard link has no target to resolve, so
    // only the identity of the file gives it away.
    ASSERT_EQ (::symlink (path (root.getChildFile ("songs")), path (root.getChildFile ("here"))), 0);
    ASSERT_EQ (::symlink (path (song), path (root.getChildFile ("alias.wav"))), 0);
    ASSERT_EQ (::link (path (song), path (root.getChildFile ("hard.wav"))), 0);

    const juce::StringArray outputs[] = {
        { "-o", "here/song.wav" },
        { "-o", "alias.wav" },
        { "-o", "hard.wav" },
        { "--png", "here/song.wav" },
        { "--json", "hard.wav" },
    };

    for (const auto& output : outputs)
    {
        auto arguments = juce::StringArray { "generate", "songs/song.wav" };
        arguments.addArray (output);
        const auto run = runTool (arguments, root);
        EXPECT_EQ (run.exitCode, kExitUsage) << output.joinIntoString (" ");
        EXPECT_TRUE (run.err.contains ("would overwrite a song")) << run.err;
        // The exit code alone would not show a song that was truncated before the refusal, so its
        // bytes are compared as well.
        EXPECT_TRUE (bytesOf (song) == original) << output.joinIntoString (" ");
    }

    // Two outputs that are one file by a link.
    const auto run = runTool ({ "generate", "songs/song.wav", "-o", "songs/drums.mid", "--json", "here/drums.mid" }, root);
    // Neither drums.mid exists yet, so there is no file to compare; the clash shows only because
    // the folder here leads to songs.
    EXPECT_EQ (run.exitCode, kExitUsage);
    EXPECT_TRUE (run.err.contains ("are one file")) << run.err;
}

TEST (OutputSafety, OutputsThatAreNotFilesAreWrittenIntoOrRefused)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav"));
    writeSong (root.getChildFile ("b.wav"));

    auto run = runTool ({ "generate", "a.wav", "-o", "plain.mid" }, root);
    ASSERT_EQ (run.exitCode, kExitOk) << run.err;
    // The reference for the pipe below, which relies on the same song giving the same bytes on
    // every run.
    const auto expected = bytesOf (root.getChildFile ("plain.mid"));

    // A pipe gets the MIDI bytes and stays a pipe. Opened for reading and writing here, so the
    // tool's open never waits for a reader and the pipe holds what it wrote.
    const auto pipe = root.getChildFile ("pipe.mid");
    ASSERT_EQ (::mkfifo (path (pipe), 0600), 0);
    // This descriptor is also a writer, so a read of an empty pipe would wait instead of reporting
    // the end. O_NONBLOCK turns that wait into an error.
    const int reader = ::open (path (pipe), O_RDWR | O_NONBLOCK);
    ASSERT_GE (reader, 0);

    run = runTool ({ "generate", "a.wav", "-o", "pipe.mid" }, root);
    EXPECT_EQ (run.exitCode, kExitOk) << run.err;
    struct stat info;
    ASSERT_EQ (::stat (path (pipe), &info), 0);
    // Writing to a temporary file and renaming it over the target would leave an ordinary file
    // here.
    EXPECT_TRUE (S_ISFIFO (info.st_mode));

    // One spare byte reveals output that is too long: if 300 bytes are expected, a longer write
    // makes the read return 301.
    juce::MemoryBlock piped (expected.getSize() + 1);
    const auto got = ::read (reader, piped.getData(), piped.getSize());
    ::close (reader);
    ASSERT_EQ (got, (ssize_t) expected.getSize());
    // MemoryBlock equality includes the size, so the spare byte has to go before the comparison.
    piped.setSize ((size_t) got);
    EXPECT_TRUE (piped == expected);

    // "-o -": the MIDI file on standard output, the report beside the errors.
    run = runTool ({ "generate", "a.wav", "-o", "-" }, root);
    EXPECT_EQ (run.exitCode, kExitOk) << run.err;
    // A MIDI file contains zero bytes, which end the text of a juce::String, so only the presence
    // of output is checked here. StandardOutputCarriesTheSameMidiFile compares the bytes.
    EXPECT_TRUE (juce::MemoryBlock (run.out.toRawUTF8(), run.out.getNumBytesAsUTF8()).getSize() > 0);
    EXPECT_TRUE (run.err.contains ("midi         standard output\n")) << run.err;
    EXPECT_FALSE (root.getChildFile ("-").exists());

    // Refused before anything runs: a folder where the file would go, a socket, standard
    // output for two songs.
    ASSERT_TRUE (root.getChildFile ("drums/a.mid").createDirectory());
    const struct
    {
        juce::StringArray arguments;
        const char* expected;
    } refused[] = {
        { { "generate", "a.wav", "b.wav", "-o", "drums" }, "drums/a.mid: it is a folder" },
        { { "generate", "a.wav", "--json", "drums/a.mid/" }, "" }, // into the folder: fine
        { { "generate", "a.wav", "b.wav", "-o", "-" }, "-o -: standard output takes the MIDI file of one song only" },
    };

    for (const auto& c : refused)
    {
        run = runTool (c.arguments, root);

        // A case without a message is one the tool must accept.
        if (juce::String (c.expected).isEmpty())
        {
            EXPECT_EQ (run.exitCode, kExitOk) << run.err;
            continue;
        }

        EXPECT_EQ (run.exitCode, kExitUsage) << c.arguments.joinIntoString (" ");
        EXPECT_TRUE (run.err.contains (c.expected)) << run.err;
        EXPECT_EQ (run.out, "");
    }

    // The folder in the way must be neither deleted nor replaced by a file.
    EXPECT_TRUE (root.getChildFile ("drums/a.mid").isDirectory());
}

TEST (OutputSafety, StandardOutputCarriesTheSameMidiFile)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav"));

    const auto toFile = runTool ({ "generate", "a.wav", "-o", "a.mid" }, root);
    ASSERT_EQ (toFile.exitCode, kExitOk) << toFile.err;

    std::ostringstream out, err;
    // Calls the tool's own entry point with string streams, because std::string keeps the zero
    // bytes of the MIDI data.
    ASSERT_EQ (korvane::cli::runTool ({ "generate", "a.wav", "-o", "-" }, out, err, root), kExitOk) << err.str();
    const auto bytes = out.str();
    EXPECT_TRUE (juce::MemoryBlock (bytes.data(), bytes.size()) == bytesOf (root.getChildFile ("a.mid")));
}

TEST (OutputSafety, OutputNamesAsLongAsTheFileSystemAllows)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav"));
    const auto longest = (int) ::pathconf (path (root), _PC_NAME_MAX);
    // pathconf returns -1 when it fails or there is no limit, which would make the repeat count
    // below negative.
    ASSERT_GT (longest, 20);

    for (const auto& [option, extension] : { std::pair { "-o", ".mid" }, std::pair { "--png", ".png" }, std::pair { "--json", ".json" } })
    {
        // The name fills the limit exactly: with 255 bytes, 251 letters plus .mid. A temporary
        // file named after the target with anything added would not fit.
        const auto name = juce::String::repeatedString ("n", longest - (int) strlen (extension)) + extension;
        const auto run = runTool ({ "generate", "a.wav", option, name }, root);
        EXPECT_EQ (run.exitCode, kExitOk) << option << ": " << run.err;
        EXPECT_GT (root.getChildFile (name).getSize(), 0) << option;
    }

    // Nothing but the results is left beside them.
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles | juce::File::ignoreHiddenFiles, "*"), 5);
    EXPECT_EQ (root.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0);
}

TEST (OutputSafety, WriteFailuresSayWhy)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav"));
    ASSERT_TRUE (root.getChildFile ("file").replaceWithText ("x"));

    // /dev/full opens normally and fails on writing, so the error must be caught after the open.
    auto run = runTool ({ "generate", "a.wav", "-o", "/dev/full" }, root);
    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_EQ (run.err, "groovesmith: a.wav: cannot write /dev/full: No space left on device\n");

    run = runTool ({ "generate", "a.wav", "-o", "file/drums.mid" }, root);
    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_TRUE (run.err.contains ("cannot write " + root.getChildFile ("file/drums.mid").getFullPathName() + ": " + root.getChildFile ("file").getFullPathName() + " is not a folder")) << run.err;
}

TEST (OutputSafety, NoSharedTemporaryFolderWhenTheRunsOwnCannotBeMade)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav"));
    ASSERT_TRUE (root.getChildFile ("plain-file").replaceWithText ("x"));

    const struct
    {
        juce::String tmpdir;
        juce::String expected;
    } cases[] = {
        { root.getChildFile ("missing").getFullPathName(), "cannot make a temporary folder in " + root.getChildFile ("missing").getFullPathName() + ": No such file or directory" },
        { root.getChildFile ("plain-file").getFullPathName(), "cannot make a temporary folder in " + root.getChildFile ("plain-file").getFullPathName() + ": Not a directory" },
        { "relative/tmp", "TMPDIR must be an absolute path, but it is relative/tmp" },
    };

    for (const auto& c : cases)
    {
        ::setenv ("TMPDIR", c.tmpdir.toRawUTF8(), 1);
        // TMPDIR belongs to the whole process, so it is restored straight after the run, before
        // any check.
        const auto run = runTool ({ "generate", "a.wav" }, root);
        ::setenv ("TMPDIR", path (folders.tempRoot()), 1);

        EXPECT_EQ (run.exitCode, kExitFailed) << c.tmpdir;
        EXPECT_EQ (run.err, "groovesmith: " + c.expected + "\n");
        EXPECT_FALSE (root.getChildFile ("a.mid").exists()) << c.tmpdir;
    }

    // Checked once after the loop, so a fallback folder left by any of the three cases is found.
    EXPECT_FALSE (folders.fallbackTempFolder().exists());
}

TEST (OutputSafety, SongOfExactlyNBarsGivesNBars)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();

    // The lengths come out as whole bars: 8 x 4 beats at 120 bpm are 16 seconds, or 705600 samples
    // at 44100 Hz. A bar lost with a short last block, or gained from padding, changes the count.
    const struct
    {
        double rate, bpm;
        int beatsPerBar, bars;
        const char* meter;
    } cases[] = {
        { 16000.0, 120.0, 4, 16, "4/4" }, // a whole number of blocks
        { 44100.0, 120.0, 4, 8, "4/4" }, // a last block of 64 samples
        { 48000.0, 96.0, 3, 12, "3/4" },
    };

    for (const auto& c : cases)
    {
        const auto song = root.getChildFile ("exact.wav");
        ASSERT_TRUE (writeWav (song, synthesiseSong (c.rate, 1, c.bpm, c.beatsPerBar, c.bars), c.rate));
        const auto run = runTool ({ "generate", "exact.wav", "--bpm", juce::String (c.bpm), "--meter", c.meter, "--json", "exact.json" }, root);
        // Must stop the test on failure, since exact.json from the previous case would otherwise
        // be read as this one's result.
        ASSERT_EQ (run.exitCode, kExitOk) << run.err;

        const auto json = juce::JSON::parse (root.getChildFile ("exact.json"));
        EXPECT_EQ ((int) json["barCount"], c.bars) << c.rate << " Hz, " << c.bars << " bars";
    }
}

TEST (OutputSafety, AFullTemporaryFolderIsNamed)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    writeSong (root.getChildFile ("a.wav")); // sixteen seconds: 512 kB of capture at 16 kHz
    const auto small = root.getChildFile ("small");
    ASSERT_TRUE (small.createDirectory());

    // A small file system of its own, where the machine lets a test mount one.
    if (::system (("mount -t tmpfs -o size=128k tmpfs '" + small.getFullPathName() + "' 2>/dev/null").toRawUTF8()) != 0)
        GTEST_SKIP() << "cannot mount a small file system here";

    ::setenv ("TMPDIR", path (small), 1);
    const auto run = runTool ({ "generate", "a.wav" }, root);
    ::setenv ("TMPDIR", path (folders.tempRoot()), 1);
    // Unmounted before the checks, because a folder cannot be removed while a file system is
    // mounted on it.
    EXPECT_EQ (::system (("umount '" + small.getFullPathName() + "'").toRawUTF8()), 0);

    EXPECT_EQ (run.exitCode, kExitFailed);
    EXPECT_TRUE (run.err.startsWith ("groovesmith: a.wav: no room for the capture in the temporary folder " + small.getFullPathName() + ": it needs ")) << run.err;
    EXPECT_TRUE (run.err.contains ("(set TMPDIR to a folder with more room)\n")) << run.err;
}
