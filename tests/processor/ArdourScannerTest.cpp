/*
 * Runs Ardour's scanner on the built bundle in a child process, cuts the XML out of its printed
 * output and checks the plug-in's identity and its audio and MIDI port counts.
 */
#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

// Ardour's VST3 scanner loads the built bundle the way the host does before offering the
// plug-in, and reports what it found as XML.
namespace
{
const juce::File scanner ("/usr/lib/ardour7/ardour-vst3-scanner");

juce::File builtBundle()
{
    // The module sits in <bundle>/Contents/<architecture>-linux.
    return juce::File (GROOVESMITH_VST3_MODULE_DIR).getParentDirectory().getParentDirectory();
}

TEST (ArdourScanner, FindsOneStereoEffectByKorvane)
{
    // A machine without the scanner fails the test rather than skipping it.
    ASSERT_TRUE (scanner.existsAsFile()) << "install Debian's ardour package (scripts/setup.sh does)";
    const auto bundle = builtBundle();
    ASSERT_TRUE (bundle.isDirectory()) << bundle.getFullPathName();
    ASSERT_EQ (bundle.getFileExtension(), ".vst3");

    // The scanner writes its cache under HOME; keep it away from the real user's.
    const juce::TemporaryFile home;
    // TemporaryFile only chooses a name, so the directory has to be created.
    ASSERT_TRUE (home.getFile().createDirectory());

    juce::ChildProcess process;
    // Going through env sets both variables for the scanner alone and leaves the test's own
    // environment unchanged.
    ASSERT_TRUE (process.start (juce::StringArray { "/usr/bin/env",
                                                    "HOME=" + home.getFile().getFullPathName(),
                                                    "LD_LIBRARY_PATH=/usr/lib/ardour7",
                                                    scanner.getFullPathName(),
                                                    "-f",
                                                    "-v",
                                                    bundle.getFullPathName() }));
    // Read before waiting: a child whose output pipe is full would block and never finish.
    const auto output = process.readAllProcessOutput();
    ASSERT_TRUE (process.waitForProcessToFinish (60000));
    EXPECT_EQ (process.getExitCode(), 0u) << output;
    // TemporaryFile's own clean-up cannot remove a directory that still has files in it.
    home.getFile().deleteRecursively();

    const auto start = output.indexOf ("<VST3Cache");
    const auto end = output.indexOf ("</VST3Cache>");
    // indexOf gives -1 for a missing tag, so this also catches output that lacks either one.
    ASSERT_TRUE (start >= 0 && end > start) << output;

    // `end` is where the closing tag starts, so its 12 characters are added: a tag found at 500
    // makes the cut end at 512.
    const auto xml = juce::parseXML (output.substring (start, end + (int) strlen ("</VST3Cache>")));
    ASSERT_NE (xml, nullptr) << output;
    ASSERT_EQ (xml->getNumChildElements(), 1) << output;

    const auto* info = xml->getChildByName ("VST3Info");
    ASSERT_NE (info, nullptr) << output;
    EXPECT_EQ (info->getStringAttribute ("name"), "Groovesmith");
    EXPECT_EQ (info->getStringAttribute ("vendor"), "Korvane");
    EXPECT_EQ (info->getStringAttribute ("category"), "Fx");
    EXPECT_EQ (info->getStringAttribute ("version"), "2.0.0");
    EXPECT_EQ (info->getIntAttribute ("n_inputs", -1), 2);
    EXPECT_EQ (info->getIntAttribute ("n_outputs", -1), 2);
    // The default of -1 matters here: with a default of 0, a missing attribute would pass as no
    // MIDI ports.
    EXPECT_EQ (info->getIntAttribute ("n_midi_inputs", -1), 0);
    EXPECT_EQ (info->getIntAttribute ("n_midi_outputs", -1), 0);
}
} // namespace
