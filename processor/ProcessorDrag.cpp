#include "PluginProcessor.h"

#include "PrivateFiles.h"

namespace
{
bool holdsData (const juce::File& file)
{
    return file.existsAsFile() && file.getSize() > 0;
}

/** Copies source into a new private file at target; false when the source cannot be read. */
bool copyIntoPrivateFile (const juce::File& source, const juce::File& target)
{
    juce::FileInputStream in (source);

    if (! in.openedOk())
        return false;

    return korvane::files::replaceWithPrivateFile (target, [&in] (juce::OutputStream& out)
                                                   { return out.writeFromInputStream (in, -1) == in.getTotalLength(); });
}
} // namespace

// The host gets a copy, never the job's own file: a drop target may keep, move or lock what it
// was given, and the next job must still be free to replace its file.
bool KorvaneBeatloomAudioProcessor::prepareMidiFileForDrag (juce::File& result)
{
    // The whole preparation holds the lock, so a finishing job cannot swap lastMidiFile midway.
    const juce::ScopedLock lock (stateLock);

    if (! holdsData (lastMidiFile))
    {
        appendLog ("MIDI drag blocked: source MIDI file is missing or empty.");
        return false;
    }

    if (dragCopyFile != juce::File())
        dragCopyFile.deleteFile();

    const auto folder = korvane::files::privateTemporaryFolder();
    dragCopyFile = folder == juce::File() ? juce::File()
                                          : folder.getChildFile ("korvane_drag_" + juce::String (juce::Time::currentTimeMillis()) + ".mid");

    if (dragCopyFile != juce::File() && copyIntoPrivateFile (lastMidiFile, dragCopyFile) && holdsData (dragCopyFile))
    {
        result = dragCopyFile;
        appendLog ("MIDI drag prepared: file=" + dragCopyFile.getFileName() + ", bytes=" + juce::String (dragCopyFile.getSize()));
        return true;
    }

    appendLog ("MIDI drag blocked: could not create drag copy.");
    dragCopyFile = juce::File();
    return false;
}
