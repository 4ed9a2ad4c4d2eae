#include "GenerateCommand.h"
#include "InterruptCleanup.h"
#include "Tool.h"

#include <juce_events/juce_events.h>

#include <iostream>

// The processor needs JUCE's message thread, as in a host: this thread is it.
int main (int argc, char* argv[])
{
    // Before JUCE starts any thread, so every thread leaves the interrupt signals to the cleanup.
    korvane::cli::InterruptCleanup::install();
    korvane::cli::InterruptCleanup::followBatchParent();
    const juce::ScopedJuceInitialiser_GUI juce;
    korvane::cli::GenerateCommand::runBatchesWith (juce::File::getSpecialLocation (juce::File::currentExecutableFile));
    return korvane::cli::runTool (korvane::cli::argumentsOf (argc, argv), std::cout, std::cerr);
}
