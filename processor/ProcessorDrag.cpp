#include "PluginProcessor.h"

#include "PrivateFiles.h"

namespace
{
/** Copies source into a new private file named firstChoice or, when that is taken, with a
    counter; the copy, or an invalid File when the source cannot be read or copied. */
juce::File copyIntoNewPrivateFile (const juce::File& source, const juce::File& firstChoice)
{
    juce::FileInputStream in (source);

    if (! in.openedOk())
        return {};

    return korvane::files::writeNewPrivateFile (firstChoice, [&in] (juce::OutputStream& out)
                                                { return out.writeFromInputStream (in, -1) == in.getTotalLength(); });
}
} // namespace

// The host gets a copy, never the job's own file: a drop target may keep, move or lock what it
// was given, and the next job must still be free to replace its file.
bool KorvaneBeatloomAudioProcessor::prepareMidiFileForDrag (juce::File& result)
{
    // The whole preparation holds the lock, so a finishing job cannot swap lastMidiFile midway.
    const juce::ScopedLock lock (stateLock);

    if (! korvane::files::holdsData (lastMidiFile))
    {
        appendLog ("MIDI drag blocked: source MIDI file is missing or empty.");
        return false;
    }

    if (dragCopyFile != juce::File())
        dragCopyFile.deleteFile();

    // Named by the millisecond, with a counter for another instance's drag in the same one.
    const auto folder = korvane::files::privateTemporaryFolder();
    // A file that starts at a host bar says which, so the producer knows where to drop it.
    const auto barPart = lastMidiHasStartBar ? "_bar" + juce::String (lastMidiStartBar) : juce::String();
    const auto name = "korvane_drag_" + juce::String (juce::Time::currentTimeMillis()) + barPart + ".mid";
    dragCopyFile = folder == juce::File() ? juce::File() : copyIntoNewPrivateFile (lastMidiFile, folder.getChildFile (name));

    if (korvane::files::holdsData (dragCopyFile))
    {
        result = dragCopyFile;
        appendLog ("MIDI drag prepared: file=" + dragCopyFile.getFileName() + ", bytes=" + juce::String (dragCopyFile.getSize()));
        return true;
    }

    appendLog ("MIDI drag blocked: could not create drag copy.");
    dragCopyFile = juce::File();
    return false;
}
