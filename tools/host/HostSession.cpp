/*
 * Plays a looped song through one plug-in, from open to close. open loads the song, the plug-in
 * and its editor, then makes the windows and starts the audio thread; from there a timer on the
 * message thread polls the signal flags to write the state, toggle the transport or end the
 * dispatch loop. close joins the audio thread, writes the state a last time and takes everything
 * down. The audio thread holds references to the song and the plug-in, so both must outlive it.
 */
#include "HostSession.h"

#include "HostSignals.h"

#include <cmath>
#include <iostream>

namespace
{
void say (const juce::String& line)
{
    // endl flushes, so a driver reading through a pipe sees each line at once.
    std::cout << line << std::endl;
}

juce::String describe (const juce::Component& window)
{
    const auto b = window.getScreenBounds();
    return juce::String (b.getX()) + "," + juce::String (b.getY()) + " " + juce::String (b.getWidth()) + "x"
           + juce::String (b.getHeight());
}
} // namespace

HostSession::HostSession (const HostOptions& optionsToUse) : options (optionsToUse) {}

HostSession::~HostSession()
{
    // After an explicit close the plug-in is gone and this returns at once. It matters when open
    // failed with the plug-in already loaded.
    close();
}

bool HostSession::open (juce::String& error)
{
    song = LoopedSong::load (options.song, options.sampleRate, error);

    if (song.isEmpty() || ! loadPlugin (error))
        return false;

    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());

    if (editor == nullptr)
    {
        error = "the plug-in has no editor";
        return false;
    }

    pluginWindow = std::make_unique<PluginWindow> (std::move (editor), options.editorPosition);
    dropWindow = std::make_unique<DropWindow> (options.dropsFolder, juce::Rectangle<int> (300, 300) + options.dropWindowPosition);
    say ("plug-in window at " + describe (*pluginWindow));
    say ("drop window at " + describe (*dropWindow));

    // Beats to samples: beat 1 at 124 BPM and 48000 Hz is 60 / 124 * 48000 = 23225.8, rounded to
    // sample 23226.
    const auto playFrom = (int64_t) std::llround (options.playFromBeat * 60.0 / options.bpm * options.sampleRate);
    audio = std::make_unique<RealtimeAudioThread> (*plugin, song, options.sampleRate, options.blockSize, options.bpm,
                                                   options.songBar, options.startStopped, playFrom);
    // start runs one silent block on this thread first. Its allocations are counted apart from the
    // totals that decide the exit status.
    audio->start();
    say ("first block processed before the audio thread started: " + juce::String (audio->allocationsBeforeStart())
         + " allocations");
    say ("playing " + options.song.getFileName() + " (" + juce::String ((double) song.lengthInSamples() / options.sampleRate, 1)
         + " s, looped) at " + juce::String (options.bpm) + " BPM 4/4, " + juce::String (options.sampleRate) + " Hz, blocks of "
         + juce::String (options.blockSize) + ", the song's start on bar " + juce::String (options.songBar)
         + (options.startStopped ? ", standing still until SIGUSR2" : ""));

    startTimer (50);
    return true;
}

bool HostSession::loadPlugin (juce::String& error)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();

    juce::OwnedArray<juce::PluginDescription> found;

    for (auto* format : formats.getFormats())
        if (format->fileMightContainThisPluginType (options.bundle.getFullPathName()))
            format->findAllTypesForFile (found, options.bundle.getFullPathName());

    // None means that no format recognised the bundle; with several there would be no telling
    // which to load. Both end the run.
    if (found.size() != 1)
    {
        error = "expected one plug-in in " + options.bundle.getFullPathName() + ", found " + juce::String (found.size());
        return false;
    }

    say ("loading " + found[0]->pluginFormatName + " " + found[0]->name + " " + found[0]->version + " by "
         + found[0]->manufacturerName);
    plugin = formats.createPluginInstance (*found[0], options.sampleRate, options.blockSize, error);

    if (plugin == nullptr)
        return false;

    // The plug-in has to be prepared before its first block, which RealtimeAudioThread::start
    // processes.
    plugin->setNonRealtime (false);
    plugin->prepareToPlay (options.sampleRate, options.blockSize);
    return true;
}

void HostSession::timerCallback()
{
    // Taking a request clears it, so several equal signals between two ticks count as one: two
    // quick SIGUSR2 may toggle the transport only once.
    if (host_signals::takeStateRequest())
    {
        writeState();
        report ("so far");
    }

    if (host_signals::takeRollRequest() && audio != nullptr)
    {
        audio->startOrStop();
        say ("transport started from beat " + juce::String (options.playFromBeat) + " of the song, or stopped");
    }

    if (host_signals::exitRequested())
    {
        // The exit flag stays raised, so the timer is stopped to keep later ticks from coming back
        // here. main calls close once the dispatch loop returns.
        stopTimer();
        juce::MessageManager::getInstance()->stopDispatchLoop();
    }
}

bool HostSession::writeState()
{
    juce::MemoryBlock hostState;
    plugin->getStateInformation (hostState);

    // JUCE's VST3 hosting wraps the plug-in's own blob (IComponent::getState) in XML; the
    // file gets that blob exactly as the plug-in wrote it.
    juce::MemoryBlock pluginState;
    const auto wrapper = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
    const auto* component = wrapper != nullptr ? wrapper->getChildByName ("IComponent") : nullptr;

    // Data that is not JUCE's XML, a missing element and text that is not base64 all count as no
    // state, and a file from an earlier write is left untouched.
    if (component == nullptr || ! pluginState.fromBase64Encoding (component->getAllSubText()))
    {
        say ("the plug-in gave no state");
        return false;
    }

    // Written beside and renamed into place, so a reader never sees half a file.
    const auto partial = options.stateFile.getSiblingFile (options.stateFile.getFileName() + ".partial");

    // The partial file lies in the target's own folder, so the move is a rename and not a copy
    // between file systems.
    if (! partial.replaceWithData (pluginState.getData(), pluginState.getSize()) || ! partial.moveFileTo (options.stateFile))
    {
        say ("cannot write " + options.stateFile.getFullPathName());
        return false;
    }

    say ("state written to " + options.stateFile.getFullPathName() + " (" + juce::String ((int) pluginState.getSize()) + " bytes)");
    return true;
}

// Needs audio to exist: the timer starts only after it is made, and close checks for it. The
// seconds are song time processed: 938 blocks of 512 samples at 48000 Hz give 10.0 s.
void HostSession::report (const juce::String& when) const
{
    const auto r = audio->report();
    say ("audio thread " + when + ": " + juce::String (r.blocks) + " blocks ("
         + juce::String ((double) r.blocks * options.blockSize / options.sampleRate, 1) + " s), " + juce::String (r.lateBlocks)
         + " late, " + juce::String (r.allocations) + " allocations, " + juce::String (r.releases) + " releases");

    if (r.offendingBlocksKept > 0)
    {
        juce::StringArray offending;

        for (int i = 0; i < r.offendingBlocksKept; ++i)
            offending.add (juce::String (r.firstOffendingBlocks[(size_t) i]));

        // The list has a fixed capacity. When it is full the dots say that later blocks may be
        // missing from it, though the totals still include them.
        say ("heap touched in blocks " + offending.joinIntoString (", ") + (r.offendingBlocksKept == (int) r.firstOffendingBlocks.size() ? ", ..." : ""));
    }
}

// Returns 1 when no plug-in is loaded, which is also what a second call gives.
int HostSession::close()
{
    if (plugin == nullptr)
        return 1;

    stopTimer();
    int status = 0;

    if (audio != nullptr)
    {
        // Joining the thread first makes the counts final, including those run adds after its
        // loop.
        audio->stop();
        report ("in total");
        const auto r = audio->report();

        // Late blocks are reported but do not change the status; one allocation or release does.
        if (r.allocations != 0 || r.releases != 0)
            status = 1;
    }

    if (! options.stateFile.getFullPathName().isEmpty() && ! writeState())
        status = 1;

    // A DAW's order: the windows, then the audio, then the plug-in.
    dropWindow.reset();
    pluginWindow.reset();
    // The audio thread's destructor takes its play head off the plug-in, so the plug-in must still
    // exist here.
    audio.reset();
    plugin->releaseResources();
    plugin.reset();
    return status;
}
