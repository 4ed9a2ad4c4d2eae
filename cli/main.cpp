#include "Tool.h"

#include <juce_events/juce_events.h>

#include <iostream>

// The processor needs JUCE's message thread, as in a host: this thread is it.
int main (int argc, char* argv[])
{
    const juce::ScopedJuceInitialiser_GUI juce;
    return korvane::cli::runTool (juce::StringArray (argv + 1, argc - 1), std::cout, std::cerr);
}
