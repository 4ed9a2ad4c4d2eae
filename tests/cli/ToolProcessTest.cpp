/*
 * Runs the built command-line tool as a real child process and checks its exit codes, printed
 * text, death by signal and the files it leaves on disk. ToolProcess forks in its constructor, and
 * a test then calls wait() once to reap the child before it judges the result. The signal tests
 * first poll with waitFor() until temporary folders show that the work has begun. Songs are
 * synthesised into a scratch folder, which is also the child's working folder.
 */
#include "ToolFixture.h"
#include "cli/CommandLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iterator>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvane::cli;
using namespace tool_fixture;

namespace
{
/** The real tool as a child process, its output in files, in `folder`. */
class ToolProcess
{
public:
    ToolProcess (const juce::File& folder, const juce::StringArray& arguments)
        : outFile (folder.getChildFile ("tool-out.txt")), errFile (folder.getChildFile ("tool-err.txt"))
    {
        // The tool's own path comes first, as argv[0], and execv() gets that same string. `texts`
        // owns the characters that the child's argv points into, so it has to live until execv()
        // replaces the process.
        std::vector<std::string> texts { GROOVESMITH_TOOL };
        for (const auto& argument : arguments)
            texts.push_back (argument.toStdString());

        pid = ::fork();

        if (pid == 0)
        {
            std::vector<char*> argv;
            for (auto& text : texts)
                argv.push_back (text.data());
            // execv() finds the end of the list by this null pointer.
            argv.push_back (nullptr);

            // O_TRUNC empties what an earlier ToolProcess left in the same folder, so out() and
            // err() show this run alone.
            const int out = ::open (outFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open (errFile.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC, 0600);

            // The child is still a copy of the test program here, so it leaves with _exit(), which
            // runs no exit handlers and does not flush inherited output buffers a second time. 127
            // is the code shells use for a command that could not be started.
            if (out < 0 || err < 0 || ::chdir (folder.getFullPathName().toRawUTF8()) != 0)
                ::_exit (127);

            ::dup2 (out, 1);
            ::dup2 (err, 2);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
    }

    /** The wait status, after at most two minutes. */
    int wait()
    {
        // Polling with WNOHANG, 1200 times 100 ms, keeps a hanging child from hanging the test.
        // The result is a raw wait status, to be read with WIFEXITED, WTERMSIG and the like, not
        // an exit code.
        int status = -1;

        for (int i = 0; i < 1200; ++i)
        {
            if (::waitpid (pid, &status, WNOHANG) == pid)
                return status;

            juce::Thread::sleep (100);
        }

        ::kill (pid, SIGKILL);
        ::waitpid (pid, &status, 0);
        // The killed child has been reaped, but its status is dropped: -1 keeps a timeout from
        // looking like a death by the signal a test sent.
        return -1;
    }

    // Must come before wait() has returned: once the child is reaped, its number may belong to
    // another process.
    void signal (int number) { ::kill (pid, number); }

    // Read from disk at each call, so the text is complete only after wait(); while the child
    // runs, it is whatever has been written so far.
    juce::String out() const { return outFile.loadFileAsString(); }
    juce::String err() const { return errFile.loadFileAsString(); }

private:
    juce::File outFile, errFile;
    pid_t pid = -1;
};

// Polls up to 600 times, 50 ms apart: about 30 s plus the time the condition itself takes.
bool waitFor (const std::function<bool()>& condition)
{
    for (int i = 0; i < 600; ++i)
    {
        if (condition())
            return true;

        juce::Thread::sleep (50);
    }

    return false;
}
} // namespace

TEST (ToolProcess, PathsAndMessagesInAnyScript)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    // Spelled as UTF-8 bytes, so the names do not depend on the encoding the compiler assumes for
    // this source. midiName also includes a folder that the test does not create.
    const juce::String songName (juce::CharPointer_UTF8 ("b\xc3\xaate noire \xe2\x99\xab.wav"));
    const juce::String midiName (juce::CharPointer_UTF8 ("out \xe2\x99\xab/\xe9\xbc\x93.mid"));
    ASSERT_TRUE (writeWav (root.getChildFile (songName), synthesiseSong (16000.0, 1, 120.0, 4, 8), 16000.0));

    ToolProcess tool (root, { "generate", songName, "-o", midiName, "--bpm", "120" });
    const auto status = tool.wait();
    ASSERT_TRUE (WIFEXITED (status)) << status;
    EXPECT_EQ (WEXITSTATUS (status), kExitOk) << tool.err();
    EXPECT_GT (root.getChildFile (midiName).getSize(), 0);
    EXPECT_TRUE (tool.out().startsWith (songName + "\n")) << tool.out();
    EXPECT_TRUE (tool.out().contains ("midi         " + midiName + "\n")) << tool.out();

    // A missing song is named as typed.
    ToolProcess missing (root, { "generate", juce::String (juce::CharPointer_UTF8 ("\xe6\x9b\xb2.wav")) });
    EXPECT_EQ (WEXITSTATUS (missing.wait()), kExitFailed);
    EXPECT_EQ (missing.err(), juce::String (juce::CharPointer_UTF8 ("groovesmith: \xe6\x9b\xb2.wav: no such file\n")));
}

TEST (ToolProcess, InterruptedRunsLeaveNothingBehind)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    // Long enough that the signal arrives while the song is still playing.
    ASSERT_TRUE (writeWav (root.getChildFile ("long.wav"), synthesiseSong (48000.0, 2, 120.0, 4, 120), 48000.0));

    // The runs share one temporary root, so a folder left by one round would satisfy the next
    // round's waitFor() before its own song had started.
    for (const int signal : { SIGINT, SIGTERM, SIGHUP })
    {
        SCOPED_TRACE (signal);
        ToolProcess tool (root, { "generate", "long.wav", "-o", "drums/long.mid" });

        // The run's own temporary folder appears once the song starts playing.
        ASSERT_TRUE (waitFor ([&]
                              { return folders.tempRoot().getNumberOfChildFiles (juce::File::findDirectories, "groovesmith-run-*") > 0; }));
        tool.signal (signal);

        const auto status = tool.wait();
        // WIFSIGNALED holds only if the signal itself ended the process. A tool that cleaned up
        // and then returned an exit code would fail here.
        ASSERT_TRUE (WIFSIGNALED (status)) << status << tool.err();
        EXPECT_EQ (WTERMSIG (status), signal);
        EXPECT_EQ (folders.tempRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        EXPECT_FALSE (root.getChildFile ("drums/long.mid").exists());
    }
}

/** Processes whose command line names `text`. */
int processesNaming (const juce::String& text)
{
    int count = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (juce::File ("/proc"), false, "*", juce::File::findDirectories))
    {
        // In /proc, a folder named by digits alone is a process; the others hold system
        // information.
        if (! entry.getFile().getFileName().containsOnly ("0123456789"))
            continue;

        // /proc reports no size, so the file is read to its end; arguments end in zero bytes.
        std::ifstream file (entry.getFile().getChildFile ("cmdline").getFullPathName().toStdString());
        // A process that ended after the listing gives an empty text here, and so does one that is
        // dead but not yet reaped; neither is counted.
        std::string commandLine ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
        // A JUCE string ends at its first zero byte, so without this step the search would see no
        // argument after the program's name.
        std::replace (commandLine.begin(), commandLine.end(), '\0', ' ');

        if (juce::String::fromUTF8 (commandLine.data(), (int) commandLine.size()).contains (text))
            ++count;
    }

    return count;
}

TEST (ToolProcess, AKilledBatchTakesItsSongsRunsWithIt)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    ASSERT_TRUE (writeWav (root.getChildFile ("first.wav"), synthesiseSong (48000.0, 2, 120.0, 4, 120), 48000.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("second.wav"), synthesiseSong (48000.0, 2, 120.0, 4, 120), 48000.0));

    // The batch gets bare file names, so the full path of second.wav in a command line points to
    // that song's own process. The three folders awaited below are the batch's and one for each
    // song.
    ToolProcess batch (root, { "generate", "first.wav", "second.wav", "--jobs", "2", "-o", "drums" });

    // Each song's run makes its own temporary folder inside the batch's.
    ASSERT_TRUE (waitFor ([&]
                          { return processesNaming (root.getChildFile ("second.wav").getFullPathName()) > 0
                                   && juce::File (folders.tempRoot()).findChildFiles (juce::File::findDirectories, true, "groovesmith-run-*").size() >= 3; }))
        << batch.err() << batch.out();
    batch.signal (SIGTERM);

    // This covers the batch alone. The songs' processes are not children of the test and cannot be
    // waited for, so their end is looked up in /proc.
    const auto status = batch.wait();
    ASSERT_TRUE (WIFSIGNALED (status)) << status << batch.err();
    EXPECT_EQ (WTERMSIG (status), SIGTERM);

    // The songs' runs end too, instead of playing on and writing their drums.
    EXPECT_TRUE (waitFor ([&]
                          { return processesNaming (root.getFullPathName()) == 0; }));
    EXPECT_EQ (folders.tempRoot().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (root.getChildFile ("drums").getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (ToolProcess, BatchesRunSongsAtOnceWithTheSameResults)
{
    const ScopedTestFolders folders;
    const auto root = folders.scratch();
    // Three songs that differ in rate, channels, tempo or metre, and one file that is not audio,
    // which makes the whole batch return kExitFailed although the other three succeed.
    const juce::StringArray songs { "a.wav", "b.wav", "c.wav", "broken.wav" };
    ASSERT_TRUE (writeWav (root.getChildFile ("a.wav"), synthesiseSong (16000.0, 1, 120.0, 4, 8), 16000.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("b.wav"), synthesiseSong (22050.0, 2, 97.0, 3, 9), 22050.0));
    ASSERT_TRUE (writeWav (root.getChildFile ("c.wav"), synthesiseSong (16000.0, 1, 140.0, 4, 12), 16000.0));
    ASSERT_TRUE (root.getChildFile ("broken.wav").replaceWithText ("not audio"));

    const auto runBatch = [&] (const char* jobs, const char* folder)
    {
        juce::StringArray arguments { "generate" };
        arguments.addArray (songs);
        // `folder` also names the report and preview folders, as in one, one-json and one-preview,
        // so the two batches do not overwrite each other's results.
        arguments.addArray ({ "--jobs", jobs, "-o", folder, "--json", juce::String (folder) + "-json", "--preview", juce::String (folder) + "-preview", "--bpm", "120", "--fills=-4", "--feel", "TRAP BOUNCE" });
        ToolProcess tool (root, arguments);
        const auto status = tool.wait();
        // EXPECT rather than ASSERT, because a failing ASSERT returns without a value and this
        // lambda has to return the printed text.
        EXPECT_TRUE (WIFEXITED (status));
        EXPECT_EQ (WEXITSTATUS (status), kExitFailed) << tool.err();
        EXPECT_TRUE (tool.out().contains ("3 of 4 songs have their drums; failed: broken.wav\n")) << tool.out();
        EXPECT_TRUE (tool.err().contains ("groovesmith: broken.wav: cannot read it as audio")) << tool.err();
        return tool.out();
    };

    runBatch ("1", "one");
    const auto printed = runBatch ("3", "three");

    // One progress line for each song as it finishes, in whatever order they finish.
    for (int k = 1; k <= 4; ++k)
        EXPECT_TRUE (printed.contains ("[" + juce::String (k) + "/4] ")) << printed;

    for (const auto& song : songs)
    {
        EXPECT_TRUE (printed.contains ("] " + song + "\n")) << printed;

        if (song == "broken.wav")
            continue;

        const auto stem = song.upToLastOccurrenceOf (".", false, false);
        EXPECT_GT (root.getChildFile ("one/" + stem + ".mid").getSize(), 0) << song;
        EXPECT_TRUE (bytesOf (root.getChildFile ("one/" + stem + ".mid")) == bytesOf (root.getChildFile ("three/" + stem + ".mid"))) << song;
        // The first batch's folder names are rewritten to the second's before comparing;
        // everything else in the reports must be equal, character for character.
        EXPECT_EQ (root.getChildFile ("one-json/" + stem + ".json").loadFileAsString().replace ("/one/", "/three/").replace ("/one-preview/", "/three-preview/"),
                   root.getChildFile ("three-json/" + stem + ".json").loadFileAsString())
            << song;
        EXPECT_GT (root.getChildFile ("one-preview/" + stem + ".wav").getSize(), 0) << song;
        EXPECT_TRUE (bytesOf (root.getChildFile ("one-preview/" + stem + ".wav")) == bytesOf (root.getChildFile ("three-preview/" + stem + ".wav"))) << song;
    }
}
