#include "HostSession.h"
#include "HostSignals.h"
#include "tests/editor/WindowManagerAtoms.h"

#include <CLI/CLI.hpp>
#include <dlfcn.h>
#include <iostream>

namespace
{
juce::File fileFromArgument (const std::string& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (path));
}

bool parsePosition (const std::string& text, juce::Point<int>& position)
{
    const auto parts = juce::StringArray::fromTokens (juce::String (text), ",", {});

    if (parts.size() != 2 || ! parts[0].trim().containsOnly ("-0123456789") || ! parts[1].trim().containsOnly ("-0123456789"))
        return false;

    position = { parts[0].getIntValue(), parts[1].getIntValue() };
    return true;
}

// The counting replacements only see the plug-in's allocations if the dynamic linker binds
// the plug-in's calls to them rather than to the C library's.
bool allocatorsReachPlugins()
{
    void* (*ourMalloc) (size_t) = &malloc;
    void* (*ourNew) (size_t) = &::operator new;
    return dlsym (RTLD_DEFAULT, "malloc") == reinterpret_cast<void*> (ourMalloc)
           && dlsym (RTLD_DEFAULT, "_Znwm") == reinterpret_cast<void*> (ourNew);
}
} // namespace

// Plays a song through a VST3 plug-in in real time with its window open, for end-to-end runs:
//   groovesmith_host --plugin Groovesmith.vst3 --song song.wav --state state.bin --drops drops/
// SIGUSR1 writes the plug-in's state; SIGUSR2 starts the transport from its start position,
// or stops it (with --start-stopped it stands still until the first); SIGTERM ends the run. The exit status is 1 when the
// audio thread allocated or released heap memory, 2 when the run could not start.
int main (int argc, char* argv[])
{
    CLI::App app { "A small VST3 host that plays a song through a plug-in in real time with its window open." };
    std::string bundle, song, stateFile, dropsFolder, editorAt = "0,0", dropsAt = "960,100";
    HostOptions options;
    app.add_option ("--plugin", bundle, "The .vst3 bundle to load")->required();
    app.add_option ("--song", song, "Audio file fed to the plug-in's input, looped")->required();
    app.add_option ("--state", stateFile, "File the plug-in's state is written to on SIGUSR1 and at exit")->required();
    app.add_option ("--drops", dropsFolder, "Folder that keeps the files dropped on the drop window")->required();
    app.add_option ("--editor-at", editorAt, "Screen position x,y of the plug-in window")->capture_default_str();
    app.add_option ("--drops-at", dropsAt, "Screen position x,y of the drop window")->capture_default_str();
    app.add_option ("--bpm", options.bpm, "Tempo the transport reports")->capture_default_str();
    app.add_option ("--rate", options.sampleRate, "Sample rate")->capture_default_str();
    app.add_option ("--block", options.blockSize, "Block size in samples")->capture_default_str();
    app.add_option ("--song-bar", options.songBar, "Bar whose line the song's first sample lies on")->capture_default_str();
    app.add_flag ("--start-stopped", options.startStopped, "Stand still until SIGUSR2 starts the transport");
    app.add_option ("--play-from-beat", options.playFromBeat, "Beat of the song the transport starts from")->capture_default_str();
    CLI11_PARSE (app, argc, argv);

    options.bundle = fileFromArgument (bundle);
    options.song = fileFromArgument (song);
    options.stateFile = fileFromArgument (stateFile);
    options.dropsFolder = fileFromArgument (dropsFolder);

    if (! parsePosition (editorAt, options.editorPosition) || ! parsePosition (dropsAt, options.dropWindowPosition))
    {
        std::cerr << "positions are given as x,y\n";
        return 2;
    }

    // Both JUCE copies, the host's and the plug-in's, look for these when they open the display.
    if (! windowManagerAtomsWereInterned())
    {
        std::cerr << "no X display: " << displayOpeningFailure() << "\n";
        return 2;
    }

    if (! allocatorsReachPlugins())
    {
        std::cerr << "the allocation counter would not see the plug-in's allocations\n";
        return 2;
    }

    host_signals::install();
    juce::ScopedJuceInitialiser_GUI gui;
    int status = 2;

    {
        HostSession session (options);
        juce::String error;

        if (session.open (error))
        {
            juce::MessageManager::getInstance()->runDispatchLoop();
            status = session.close();
        }
        else
        {
            std::cerr << "cannot start: " << error << std::endl;
        }
    }

    return status;
}
