/*
 * Checks that preparing a drag copies the generated MIDI file into a private temporary folder, and
 * that such files do not write through a link. The processor tests build scoped folders first, put
 * a source file in the scratch folder, hand it over through the access class and then compare the
 * returned file, the disk and the log. The last test calls the private file writer directly,
 * without a processor.
 */
#include "JobTestSupport.h"

#include "processor/PrivateFiles.h"

#include <regex>
#include <sys/stat.h>
#include <thread>

namespace
{
using Access = ProcessorTestAccess;

juce::File midiWith (const ScopedTestFolders& folders, const juce::String& content)
{
    const auto file = folders.scratch().getChildFile ("generated.mid");
    file.replaceWithText (content);
    return file;
}

// lstat describes the entry itself, so a link is not followed. The mask drops the file type bits;
// a path that does not exist leaves the zeroed struct and gives 0, which cannot pass for 0600.
mode_t modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

TEST (ProcessorDrag, EachDragGetsAFreshPrivateCopyAndOnlyTheLastStays)
{
    ScopedTestFolders folders;
    Processor p;
    const auto midi = midiWith (folders, "MThd and the rest");
    Access::setFiles (p, {}, midi);

    juce::File first, second;
    ASSERT_TRUE (p.prepareMidiFileForDrag (first));
    // Drag names carry a millisecond stamp. Waiting 3 ms gives the second copy a new stamp, so it
    // needs no counter, which the name pattern below would reject.
    std::this_thread::sleep_for (std::chrono::milliseconds (3));
    ASSERT_TRUE (p.prepareMidiFileForDrag (second));

    EXPECT_NE (first, second);
    EXPECT_FALSE (first.exists());
    EXPECT_TRUE (second.existsAsFile());
    EXPECT_EQ (second.getParentDirectory(), folders.sharedTempFolder());
    EXPECT_TRUE (std::regex_match (second.getFileName().toStdString(), std::regex (R"(korvane_drag_\d{13,}\.mid)"))) << second.getFileName();
    EXPECT_EQ (second.loadFileAsString(), "MThd and the rest");
    EXPECT_EQ (modeOf (second), (mode_t) 0600);
    EXPECT_TRUE (midi.existsAsFile());

    const auto log = logMessages (folders);
    ASSERT_EQ (log.size(), 2);
    // The 17 bytes are the length of the source text.
    EXPECT_EQ (log[0], "MIDI drag prepared: file=" + first.getFileName() + ", bytes=17");
    EXPECT_EQ (log[1], "MIDI drag prepared: file=" + second.getFileName() + ", bytes=17");

    // The copy is one of the files a reset removes.
    p.resetTransientCaptureSession (false);
    EXPECT_FALSE (second.exists());
}

TEST (ProcessorDrag, AMissingOrEmptySourceStartsNoDrag)
{
    ScopedTestFolders folders;
    // Three ways to have nothing to drag: no path at all, a path where no file was made, and a
    // file of zero bytes.
    const juce::File sources[] = { {}, folders.scratch().getChildFile ("deleted.mid"), midiWith (folders, "") };

    for (const auto& source : sources)
    {
        folders.logFile().deleteFile();
        Processor p;
        Access::setFiles (p, {}, source);

        // A preset path shows that a refused drag leaves the caller's variable as it was.
        juce::File result ("/untouched");
        EXPECT_FALSE (p.prepareMidiFileForDrag (result));
        EXPECT_EQ (result, juce::File ("/untouched"));
        EXPECT_EQ (logMessages (folders), juce::StringArray { "MIDI drag blocked: source MIDI file is missing or empty." });
    }
}

TEST (ProcessorDrag, ACopyThatCannotBeMadeIsForgotten)
{
    ScopedTestFolders folders;
    Processor p;
    const auto midi = midiWith (folders, "MThd");
    Access::setFiles (p, {}, midi);

    juce::File earlier;
    ASSERT_TRUE (p.prepareMidiFileForDrag (earlier));

    // No private temporary folder is left to put the copy in.
    const auto elsewhere = folders.scratch().getChildFile ("elsewhere");
    // The earlier copy moves along with its folder. Its old path still leads to it through the new
    // link, so the count of 0 below shows that the failing drag removed it.
    ASSERT_TRUE (folders.sharedTempFolder().moveFileTo (elsewhere));
    ASSERT_TRUE (elsewhere.createSymbolicLink (folders.sharedTempFolder(), false));
    ASSERT_TRUE (elsewhere.createSymbolicLink (folders.fallbackTempFolder(), false));
    folders.logFile().deleteFile();

    juce::File result;
    EXPECT_FALSE (p.prepareMidiFileForDrag (result));
    EXPECT_EQ (result, juce::File());
    EXPECT_EQ (Access::dragCopy (p), juce::File());
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFiles), 0); // the earlier copy went too
    EXPECT_EQ (logMessages (folders), juce::StringArray { "MIDI drag blocked: could not create drag copy." });
}

TEST (ProcessorDrag, NewPrivateFilesNeverWriteThroughALinkAtTheirName)
{
    ScopedTestFolders folders;
    const auto victim = folders.scratch().getChildFile ("victim.txt");
    victim.replaceWithText ("precious");
    const auto target = folders.scratch().getChildFile ("copy.mid");
    ASSERT_TRUE (victim.createSymbolicLink (target, false));

    const auto writeHello = [] (juce::OutputStream& out)
    { return out.write ("hello", 5); };

    const auto written = korvane::files::writeNewPrivateFile (target, writeHello);
    EXPECT_EQ (written, folders.scratch().getChildFile ("copy-2.mid"));
    EXPECT_EQ (written.loadFileAsString(), "hello");
    EXPECT_EQ (modeOf (written), (mode_t) 0600);
    EXPECT_TRUE (target.isSymbolicLink());
    EXPECT_EQ (victim.loadFileAsString(), "precious");

    // A failed write leaves nothing behind; a missing folder or a relative path is refused.
    EXPECT_EQ (korvane::files::writeNewPrivateFile (target, [] (juce::OutputStream&)
                                                    { return false; }),
               juce::File());
    // copy.mid is the link and copy-2.mid the file written above, so the failed write would have
    // landed on copy-3.mid.
    EXPECT_FALSE (folders.scratch().getChildFile ("copy-3.mid").exists());
    EXPECT_EQ (korvane::files::writeNewPrivateFile (folders.scratch().getChildFile ("missing/copy.mid"), writeHello), juce::File());
    EXPECT_EQ (korvane::files::writeNewPrivateFile (juce::File(), writeHello), juce::File());
}
} // namespace
