/*
 * Checks the temporary WAV files, folders and log that a processor writes while a capture passes
 * from recording to the generation job. Most tests create scoped folders, feed constant audio
 * through a test host, stop the capture and then either write the WAV directly or let the
 * processor hand the capture over. They then look at the snapshot's path, the file on disk and the
 * log lines. Folder tests plant links or change modes before the first temporary file is asked
 * for. The last two tests run two instances side by side, first in one process and then in two, to
 * show that equal time stamps do not lead to shared files.
 */
#include "CapturingInstance.h"
#include "ProcessorTestSupport.h"

#include "processor/PrivateFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <regex>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
using Access = ProcessorTestAccess;

/** Captures `samples` frames of a constant left/right pair and ends the capture (state Analyzing). */
void captureToAnalyzing (TestHost& host, int64_t samples, float left = 0.3f, float right = 0.3f)
{
    host.arm();

    // The audio goes in as blocks of at most 4096 frames. A capture of 13000 arrives as three full
    // blocks, 12288 frames, and a last one of 712.
    for (int64_t done = 0; done < samples; done += 4096)
    {
        const int n = (int) juce::jmin ((int64_t) 4096, samples - done);
        host.process (n, [=] (int c, int)
                      { return c == 0 ? left : right; });
    }

    // This ends the capture without handing it over. Tests that need the WAV path and the job call
    // handleUpdateNowIfNeeded() themselves, so the hand-over runs at a known point on the test's
    // own thread.
    host.processor.requestCaptureStop();
}

std::unique_ptr<juce::AudioFormatReader> openWav (const juce::File& file)
{
    // The format reader takes ownership of the released stream and deletes it with itself; the
    // true argument has the stream deleted as well when the data cannot be opened as WAV, in which
    // case the result is null.
    juce::WavAudioFormat wav;
    return std::unique_ptr<juce::AudioFormatReader> (wav.createReaderFor (file.createInputStream().release(), true));
}

// Reads the entry's own permission bits without following a link. A failed lstat yields 0, so a
// missing file or folder fails the comparisons with 0600 and 0700.
mode_t modeOf (const juce::File& file)
{
    struct stat info
    {
    };
    ::lstat (file.getFullPathName().toRawUTF8(), &info);
    return info.st_mode & 07777;
}

// lstat is needed here because stat would report the link's target. A link whose target is gone
// still counts as a link, and a missing path does not.
bool isLink (const juce::File& file)
{
    struct stat info
    {
    };
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

TEST (ProcessorFiles, TempFilesAreNamedByTimeInAPrivateFolder)
{
    ScopedTestFolders folders;
    Processor p;

    auto plain = p.makeTempFile ("wav");
    auto dotted = p.makeTempFile (".wav");

    if (plain != dotted) // the clock may have passed a second boundary in between
        plain = p.makeTempFile ("wav");

    // The extension may be given with or without its dot; both must lead to the same name within
    // one second.
    EXPECT_EQ (plain, dotted);
    EXPECT_EQ (dotted.getParentDirectory(), folders.sharedTempFolder());
    EXPECT_TRUE (std::regex_match (dotted.getFileName().toStdString(), std::regex (R"(korvane_capture_\d{8}_\d{6}\.wav)")))
        << dotted.getFileName();
    // Asking for a name creates the folder but not the file, so the name can still be taken by
    // something else before the WAV is written.
    EXPECT_FALSE (dotted.exists());
    EXPECT_TRUE (folders.sharedTempFolder().isDirectory());
    EXPECT_EQ (modeOf (folders.sharedTempFolder()), (mode_t) 0700);
    EXPECT_EQ (p.makeTempFile ("mid").getFileExtension(), ".mid");
}

// One constant stereo input and the 16-bit sample value that its mono mix must produce.
struct MixCase
{
    float left, right;
    int16_t expected;
};

TEST (ProcessorFiles, CaptureWavIsTheMonoMeanAt16Bits)
{
    // The mean of 0.5 and 0.0 is 0.25, and 0.25 of 32768 is 8192. For 0.3 the product is 9830.4,
    // stored as 9830, and -0.25 with 0.5 averages to 0.125, which is 4096. The last two rows have
    // means of 2.0 and -2.0, beyond full scale, and must be held at the 16-bit limits instead of
    // wrapping round.
    const MixCase cases[] = {
        { 0.5f, 0.0f, 8192 },
        { 0.3f, 0.3f, 9830 },
        { -0.25f, 0.5f, 4096 },
        { 2.0f, 2.0f, 32767 },
        { -3.0f, -1.0f, -32768 },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        TestHost host (48000.0);
        captureToAnalyzing (host, 13000, c.left, c.right);
        host.processor.handleUpdateNowIfNeeded();
        ASSERT_TRUE (jobTookOver (host.state()));

        const juce::File wav (host.processor.getStatusSnapshot().captureWavPath);
        auto reader = openWav (wav);
        ASSERT_NE (reader, nullptr);
        EXPECT_EQ (reader->numChannels, 1u);
        EXPECT_EQ (reader->bitsPerSample, 16u);
        EXPECT_EQ (reader->sampleRate, 48000.0);
        ASSERT_EQ (reader->lengthInSamples, 13000);

        juce::AudioBuffer<float> samples (1, 13000);
        reader->read (&samples, 0, 13000, 0, true, false);
        // With the input constant, equal minimum and maximum prove that all 13000 samples hold the
        // expected value. Comparing exactly is possible because a 16-bit integer divided by 32768
        // fits a float without rounding.
        const auto range = juce::FloatVectorOperations::findMinAndMax (samples.getReadPointer (0), 13000);
        EXPECT_EQ (range.getStart(), (float) c.expected / 32768.0f) << c.left << "/" << c.right;
        EXPECT_EQ (range.getEnd(), (float) c.expected / 32768.0f) << c.left << "/" << c.right;
    }
}

TEST (ProcessorFiles, WritingTheWavLogsItsRateLengthAndSize)
{
    // Both captures are 96000 samples long: at 48000 Hz that is 2.0 seconds, at 44100 Hz 2.177,
    // which the log rounds to 2.2.
    const std::pair<double, const char*> cases[] = { { 48000.0, "sampleRate=48000, seconds=2.0" },
                                                     { 44100.0, "sampleRate=44100, seconds=2.2" } };
    ScopedTestFolders folders;

    for (const auto& [rate, expected] : cases)
    {
        folders.logFile().deleteFile();
        TestHost host (rate);
        captureToAnalyzing (host, 96000);
        host.processor.handleUpdateNowIfNeeded();

        const juce::File wav (host.processor.getStatusSnapshot().captureWavPath);
        ASSERT_TRUE (wav.existsAsFile());
        EXPECT_EQ (openWav (wav)->lengthInSamples, 96000);
        // Waiting for the job keeps it from adding lines while the log is read below, and lets it
        // end before the host of this round is destroyed.
        ASSERT_TRUE (waitForJob (host));

        // The generation job's own lines follow these two.
        const auto lines = folders.logLines();
        ASSERT_GT (lines.size(), 2);
        // Only the end of the line is compared, since each line begins with a time stamp that
        // changes from run to run.
        EXPECT_TRUE (lines[0].endsWith (juce::String ("Temp WAV written: mono, 16-bit, ") + expected
                                        + ", bytes=" + juce::String (wav.getSize())))
            << lines[0];
        EXPECT_TRUE (lines[1].endsWith ("Local audio analysis engine selected. API engine disabled for this build. Engine=Preview."))
            << lines[1];
    }
}

TEST (ProcessorFiles, WavWriteFailuresTouchNothingAndLogNothing)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    const auto existing = folders.scratch().getChildFile ("existing.wav");
    existing.replaceWithText ("keep me");

    // Nothing captured: no capture channels, no samples.
    EXPECT_EQ (host.processor.writeTempWavFile (existing), juce::File());
    // Arming alone still leaves no samples to write, so this is the second empty case and not a
    // repeat of the first.
    host.arm();
    EXPECT_EQ (host.processor.writeTempWavFile (existing), juce::File());

    captureToAnalyzing (host, 13000);
    // From here on there is audio to write, so the refusals come from the path: a parent folder
    // that does not exist, which must not be created, and an empty path.
    EXPECT_EQ (host.processor.writeTempWavFile (folders.scratch().getChildFile ("missing/x.wav")), juce::File());
    EXPECT_EQ (host.processor.writeTempWavFile ({}), juce::File());

    EXPECT_FALSE (folders.logFile().exists());
    EXPECT_EQ (existing.loadFileAsString(), "keep me");
    // The search covers the whole scratch folder, so a half-written or renamed WAV left by one of
    // the four refused calls would show up here.
    EXPECT_EQ (folders.scratch().findChildFiles (juce::File::findFiles, false, "*.wav"), juce::Array<juce::File> { existing });
}

TEST (ProcessorFiles, AWavNameThatIsTakenGetsTheNextFreeCounter)
{
    ScopedTestFolders folders;
    const auto victim = folders.scratch().getChildFile ("victim.txt");
    victim.replaceWithText ("precious");

    // Whatever holds a name keeps it untouched: a file, a folder, a link.
    const auto name = folders.scratch().getChildFile ("korvane_capture_20261215_201500.wav");
    const auto second = name.getSiblingFile ("korvane_capture_20261215_201500-2.wav");
    const auto third = name.getSiblingFile ("korvane_capture_20261215_201500-3.wav");
    name.replaceWithText ("keep me");
    // Creating a file inside makes its parent folders too, so the second name is now held by a
    // folder that is not empty.
    second.getChildFile ("inside").create();
    ASSERT_TRUE (victim.createSymbolicLink (third, false));

    TestHost host (48000.0);
    captureToAnalyzing (host, 13000);
    const auto written = host.processor.writeTempWavFile (name);

    // The plain name, -2 and -3 are taken, and the counter starts at 2, so -4 is the first free
    // one.
    EXPECT_EQ (written.getFileName().toStdString(), "korvane_capture_20261215_201500-4.wav");
    EXPECT_EQ (openWav (written)->lengthInSamples, 13000);
    EXPECT_EQ (modeOf (written), (mode_t) 0600);
    EXPECT_EQ (name.loadFileAsString().toStdString(), "keep me");
    EXPECT_TRUE (second.getChildFile ("inside").existsAsFile());
    EXPECT_TRUE (isLink (third));
    EXPECT_EQ (victim.loadFileAsString(), "precious");
    // Trying the taken names logs nothing; only the finished write adds its one line.
    EXPECT_EQ (folders.logLines().size(), 1);

    // The same capture written again is a new file too: a temporary file is never replaced.
    EXPECT_EQ (host.processor.writeTempWavFile (name).getFileName().toStdString(), "korvane_capture_20261215_201500-5.wav");
    EXPECT_TRUE (written.existsAsFile());
}

TEST (ProcessorFiles, HandingOverFreezesTheContextAndReplacesThePreviousWav)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    const auto previous = folders.sharedTempFolder().getChildFile ("korvane_capture_20000101_000000.wav");

    host.playHead.setTempo (123.5);
    host.playHead.setTimeSignature (7, 8);
    captureToAnalyzing (host, 13000);
    previous.create();
    // The older path is recorded as the current WAV only after the capture has ended, so its
    // removal below is the work of the hand-over.
    Access::setFiles (host.processor, previous, {});

    host.processor.handleUpdateNowIfNeeded();
    ASSERT_TRUE (jobTookOver (host.state()));
    EXPECT_FALSE (previous.exists());

    auto context = Access::captureContext (host.processor);
    EXPECT_TRUE (context.hasTempo);
    EXPECT_EQ (context.bpm, 123.5);
    EXPECT_TRUE (context.hasTimeSignature);
    EXPECT_EQ (context.numerator, 7);
    EXPECT_EQ (context.denominator, 8);

    // A host without tempo or metre leaves both unknown; the same path is kept, not deleted.
    const juce::File wav (host.processor.getStatusSnapshot().captureWavPath);
    // The play head now gives no tempo or metre. The values of the first capture, 123.5 and 7/8,
    // must not carry over into the second context.
    host.playHead.answers = false;
    captureToAnalyzing (host, 13000);
    Access::setFiles (host.processor, wav, {});
    host.processor.handleUpdateNowIfNeeded();

    context = Access::captureContext (host.processor);
    EXPECT_FALSE (context.hasTempo);
    EXPECT_EQ (context.bpm, 0.0);
    EXPECT_FALSE (context.hasTimeSignature);

    const juce::File second (host.processor.getStatusSnapshot().captureWavPath);
    EXPECT_TRUE (second.existsAsFile());
    // Names are stamped by the second, so the new capture may get the first one's name or a
    // different one. Both results pass: with equal paths the file must exist, as checked above,
    // and with different paths the older file must be gone.
    EXPECT_TRUE (wav == second || ! wav.exists());
}

TEST (ProcessorFiles, ClosingThePluginDeletesItsCaptureWav)
{
    ScopedTestFolders folders;
    juce::File wav;

    {
        // The inner scope destroys the host while the scoped folders are still alive, so the
        // file's absence afterwards comes from closing the processor and not from clearing the
        // test folders. The path is copied out first because the snapshot goes with the host.
        TestHost host (48000.0);
        captureToAnalyzing (host, 13000);
        host.processor.handleUpdateNowIfNeeded();
        wav = juce::File (host.processor.getStatusSnapshot().captureWavPath);
        ASSERT_TRUE (wav.existsAsFile());
    }

    EXPECT_FALSE (wav.exists());
}

TEST (ProcessorFiles, LogLinesCarryTimeVersionAndMessage)
{
    ScopedTestFolders folders;
    Processor::appendLog ("first");
    // The literal is split before the final letter because a hex escape takes in all the hex
    // digits that follow it, and "e" is one.
    Processor::appendLog (juce::String::fromUTF8 ("zweite Zeile: Gr\xc3\xbc\xc3\x9f"
                                                  "e"));

    // The log is read as raw bytes, so the pattern checks the UTF-8 encoding and the line endings
    // as they are stored. It has to match the whole text, which rules out extra lines or a leading
    // byte order mark.
    juce::MemoryBlock bytes;
    ASSERT_TRUE (folders.logFile().loadFileAsData (bytes));
    const auto text = bytes.toString().toStdString();
    const std::regex twoLines (R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \| v2\.0\.0 \| first\n)"
                               R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \| v2\.0\.0 \| zweite Zeile: Gr\xc3\xbc\xc3\x9f)"
                               "e\n");
    EXPECT_TRUE (std::regex_match (text, twoLines)) << text;
}

TEST (ProcessorFiles, LogIsEmptiedOnlyWhenAboveOneMebibyte)
{
    // A log of exactly 1048576 bytes is kept and grows past the limit with the next line; one byte
    // more and it is emptied first.
    const std::pair<size_t, bool> cases[] = { { 1048576, false }, { 1048577, true } };
    ScopedTestFolders folders;

    for (const auto& [size, emptied] : cases)
    {
        folders.logFile().getParentDirectory().createDirectory();
        folders.logFile().replaceWithText (juce::String::repeatedString ("a", (int) size));
        ASSERT_EQ (folders.logFile().getSize(), (juce::int64) size);

        Processor::appendLog ("next");
        // The stamp has a fixed width, so a line with this message is 36 bytes at any time of day.
        // The expected sizes are therefore 1048576 + 36 = 1048612 for the kept log and 36 for the
        // emptied one.
        const auto lineLength = (juce::int64) juce::String ("2000-01-01 00:00:00 | v2.0.0 | next\n").length();
        EXPECT_EQ (folders.logFile().getSize(), (emptied ? 0 : (juce::int64) size) + lineLength) << size;
    }
}

//==============================================================================
TEST (ProcessorFiles, ExistingOwnFolderIsMadePrivate)
{
    ScopedTestFolders folders;
    folders.sharedTempFolder().createDirectory();
    ::chmod (folders.sharedTempFolder().getFullPathName().toRawUTF8(), 0777);

    Processor p;
    // Asking for a name is enough to tighten the folder from 0777 to 0700; no file has to be
    // written first. An open mode alone does not send the processor to the fallback folder, as
    // long as the folder is the user's own.
    EXPECT_EQ (p.makeTempFile ("wav").getParentDirectory(), folders.sharedTempFolder());
    EXPECT_EQ (modeOf (folders.sharedTempFolder()), (mode_t) 0700);
}

TEST (ProcessorFiles, AFolderThatIsALinkIsRefusedForThePrivateFallback)
{
    ScopedTestFolders folders;
    const auto elsewhere = folders.scratch().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    // The link leads to a folder made by the same user, so what gets it refused is being a link,
    // not having a foreign owner.
    ASSERT_TRUE (elsewhere.createSymbolicLink (folders.sharedTempFolder(), false));

    TestHost host (48000.0);
    captureToAnalyzing (host, 13000);
    host.processor.handleUpdateNowIfNeeded();

    ASSERT_TRUE (jobTookOver (host.state()));
    const juce::File wav (host.processor.getStatusSnapshot().captureWavPath);
    EXPECT_EQ (wav.getParentDirectory(), folders.fallbackTempFolder());
    EXPECT_TRUE (wav.existsAsFile());
    EXPECT_EQ (modeOf (folders.fallbackTempFolder()), (mode_t) 0700);
    // Neither the WAV nor the new fallback folder may have been placed behind the link.
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_TRUE (folders.logLines()[0].contains ("is not private to this user; using " + folders.fallbackTempFolder().getFullPathName()));
}

TEST (ProcessorFiles, AFolderOwnedBySomeoneElseIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "giving a folder to another user needs root";

    ScopedTestFolders folders;
    folders.sharedTempFolder().createDirectory();
    // The test runs as root here, and root can normally write into a folder of any owner. The
    // refusal therefore has to come from looking at the owner, not from a failed attempt to write.
    ASSERT_EQ (::chown (folders.sharedTempFolder().getFullPathName().toRawUTF8(), 65534, 65534), 0);

    Processor p;
    EXPECT_EQ (p.makeTempFile ("wav").getParentDirectory(), folders.fallbackTempFolder());
}

TEST (ProcessorFiles, WithoutAnyPrivateFolderTheCaptureFailsAndWritesNothing)
{
    ScopedTestFolders folders;
    const auto elsewhere = folders.scratch().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    ASSERT_TRUE (elsewhere.createSymbolicLink (folders.sharedTempFolder(), false));
    ASSERT_TRUE (elsewhere.createSymbolicLink (folders.fallbackTempFolder(), false));

    TestHost host (48000.0);
    // With the shared and the fallback folder both refused there is no third place to try, and the
    // empty file is the sign of that. The hand-over below meets the same condition and turns it
    // into the Failed state.
    EXPECT_EQ (host.processor.makeTempFile ("wav"), juce::File());
    captureToAnalyzing (host, 13000);
    host.processor.handleUpdateNowIfNeeded();

    EXPECT_EQ (host.state(), JobState::Failed);
    EXPECT_EQ (host.statusText(), "Something went wrong. Press Scan Audio to try again.");
    EXPECT_EQ (elsewhere.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST (ProcessorFiles, TempFilesNeverFollowALinkWhenWrittenOrDeleted)
{
    ScopedTestFolders folders;
    const auto victim = folders.scratch().getChildFile ("victim.txt");
    victim.replaceWithText ("precious");

    TestHost host (48000.0);
    // The name is free when it is handed out, and the link appears at it only afterwards. A check
    // made while choosing the name would miss this, so the protection has to lie in the step that
    // creates the file.
    const auto target = host.processor.makeTempFile ("wav");
    ASSERT_TRUE (victim.createSymbolicLink (target, false));

    // Creating a private file refuses whatever sits at its path.
    EXPECT_EQ (korvane::files::PrivateFileOutputStream::create (target), nullptr);

    // Writing the capture leaves the planted link alone and writes a file of its own beside it.
    captureToAnalyzing (host, 13000);
    const auto written = host.processor.writeTempWavFile (target);
    ASSERT_NE (written, juce::File());
    EXPECT_NE (written, target);
    EXPECT_TRUE (isLink (target));
    EXPECT_FALSE (isLink (written));
    EXPECT_EQ (modeOf (written), (mode_t) 0600);
    EXPECT_EQ (victim.loadFileAsString(), "precious");

    // Deleting a temporary file that has become a link removes the link only.
    Access::setFiles (host.processor, target, target.withFileExtension ("mid"));
    ASSERT_TRUE (victim.createSymbolicLink (target.withFileExtension ("mid"), false));
    host.processor.resetTransientCaptureSession (true);

    EXPECT_FALSE (isLink (target));
    EXPECT_FALSE (isLink (target.withFileExtension ("mid")));
    EXPECT_EQ (victim.loadFileAsString(), "precious");
}

//==============================================================================
// Temporary files are named by the second (drag copies by the millisecond), so instances on two
// tracks, or the plug-in and the command line, finishing together would otherwise write, read
// and delete each other's files.

TEST (ProcessorFiles, TwoInstancesFinishingInOneSecondNeverShareAFile)
{
    ScopedTestFolders folders;
    bool sameSecond = false;

    // Two attempts to hand both captures over in one second, should a loaded machine stall one.
    for (int attempt = 0; attempt < 2 && ! sameSecond; ++attempt)
    {
        // The first instance is held by a pointer so that it can be closed while the second lives
        // on. Style, level and length differ between the two, so a file that came from the other
        // instance can be told apart.
        auto a = std::make_unique<CapturingInstance> ("trap", 0.2f, 4.0);
        CapturingInstance b ("house", 0.4f, 6.0);
        a->capture();
        b.capture();

        // Starting early in a second leaves most of it for the two hand-overs, which makes equal
        // stamps likely but not certain; sameSecond records whether it worked.
        sleepUntilEpochMs (earlyInASecondAfter (0));
        a->handOver();
        b.handOver();
        sameSecond = stampOf (a->wav()) == stampOf (b.wav());
        ASSERT_TRUE (a->finish());
        ASSERT_TRUE (b.finish());

        EXPECT_NE (a->wav(), b.wav());
        EXPECT_NE (a->midi(), b.midi());
        EXPECT_NE (a->dragCopy(), b.dragCopy());

        for (const auto* instance : { a.get(), &b })
        {
            EXPECT_TRUE (instance->wavIsOwn()) << instance->wav().getFileName();
            EXPECT_TRUE (instance->songIsOwn());
            EXPECT_TRUE (instance->midiIsOwn()) << instance->midi().getFileName();
            EXPECT_TRUE (instance->dragIsOwn()) << instance->dragCopy().getFileName();
        }

        // Drags within one millisecond: each instance keeps its own copy.
        for (int round = 0; round < 50; ++round)
        {
            // Each round replaces both copies, and they must differ whether or not their stamps
            // are equal. The loop ends at the first round in which the stamps match, the case that
            // puts the naming to the test.
            ASSERT_TRUE (a->drag());
            ASSERT_TRUE (b.drag());
            ASSERT_NE (a->dragCopy(), b.dragCopy());
            ASSERT_TRUE (a->dragIsOwn());
            ASSERT_TRUE (b.dragIsOwn());

            if (stampOf (a->dragCopy()) == stampOf (b.dragCopy()))
                break;
        }

        // Closing one instance deletes its own files, never the other's.
        const juce::File filesOfA[] = { a->wav(), a->midi(), a->dragCopy() };
        // The three paths were copied just before, since the instance can no longer be asked for
        // them once it is gone.
        a.reset();

        for (const auto& file : filesOfA)
            EXPECT_FALSE (file.exists()) << file.getFileName();

        EXPECT_TRUE (b.wavIsOwn());
        EXPECT_TRUE (b.midiIsOwn());
        EXPECT_TRUE (b.dragIsOwn());
    }

    // Without this check the test could pass although the two names never had a chance to collide.
    EXPECT_TRUE (sameSecond) << "the two captures were never handed over in one second";
}

TEST (ProcessorFiles, TwoProcessesFinishingInOneSecondNeverShareAFile)
{
    ScopedTestFolders folders;
    const juce::File program (GROOVESMITH_CAPTURING_INSTANCE);
    ASSERT_TRUE (program.existsAsFile()) << program.getFullPathName();
    bool sameSecond = false;

    for (int attempt = 0; attempt < 2 && ! sameSecond; ++attempt)
    {
        // Time enough for both processes to start and capture before they hand over together.
        const auto handOverAt = juce::String (earlyInASecondAfter (1500));
        const juce::StringArray instances[] = { { "trap", "0.2", "4" }, { "house", "0.4", "6" } }; // style, level, seconds
        juce::OwnedArray<juce::ChildProcess> processes;

        // Each argument list is taken by value because the program path and the hand-over time are
        // added to it. Both processes are started before any output is read; reading inside this
        // loop would make them run one after the other.
        for (auto arguments : instances)
        {
            arguments.insert (0, program.getFullPathName());
            arguments.add (handOverAt);
            ASSERT_TRUE (processes.add (new juce::ChildProcess())->start (arguments, juce::ChildProcess::wantStdOut));
        }

        // Each process reports its files and whether they still hold what it made, one key=value a line.
        std::vector<juce::StringPairArray> reports;

        for (auto* process : processes)
        {
            juce::StringArray lines;
            // Reading returns once the process has closed its output, so the wait that follows is
            // normally short. Its limit of 120000 ms covers a process that stays alive after that.
            lines.addLines (process->readAllProcessOutput());
            ASSERT_TRUE (process->waitForProcessToFinish (120000));
            ASSERT_EQ (process->getExitCode(), 0u) << lines.joinIntoString ("\n");

            auto& report = reports.emplace_back();

            // Splitting at the first equals sign keeps later ones in the value, so "wav=/a=b"
            // gives the key "wav" and the value "/a=b".
            for (const auto& line : lines)
                report.set (line.upToFirstOccurrenceOf ("=", false, false), line.fromFirstOccurrenceOf ("=", false, false));

            ASSERT_EQ (report["finished"].toStdString(), "yes") << lines.joinIntoString ("\n");
        }

        sameSecond = stampOf (juce::File (reports[0]["wav"])) == stampOf (juce::File (reports[1]["wav"]));

        // A key that a process did not report reads as an empty string. If both left it out the
        // values would be equal and the check would fail, so missing reports do not pass
        // unnoticed.
        for (const auto* key : { "wav", "midi", "drag" })
            EXPECT_NE (reports[0][key], reports[1][key]) << key;

        for (const auto& report : reports)
            for (const auto* key : { "wavIsOwn", "songIsOwn", "midiIsOwn", "dragIsOwn" })
                EXPECT_EQ (report[key].toStdString(), "yes") << key << " of " << report["wav"];
    }

    EXPECT_TRUE (sameSecond) << "the two processes never handed their captures over in one second";
}
} // namespace
