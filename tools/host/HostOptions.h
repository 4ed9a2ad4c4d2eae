#pragma once

#include <juce_core/juce_core.h>

/** What the host was asked to do, from its command line. */
struct HostOptions
{
    juce::File bundle;
    juce::File song;
    juce::File stateFile;
    juce::File dropsFolder;
    juce::Point<int> editorPosition { 0, 0 };
    juce::Point<int> dropWindowPosition { 960, 100 };
    double sampleRate = 48000.0;
    int blockSize = 512;
    double bpm = 124.0;
    /** The bar whose line the song's first sample lies on. */
    int songBar = 1;
    /** The transport stands still until asked to roll (SIGUSR2), instead of playing at once. */
    bool startStopped = false;
    /** Where in the song, in beats, the transport starts rolling. */
    double playFromBeat = 0.0;
};
