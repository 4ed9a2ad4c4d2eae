// One plug-in instance in a process of its own, for the processor tests: it captures, hands the
// capture over at a given time, generates and drags, then reports its files and whether each
// still holds what it made. The test starts two at once to find files shared between processes.
//
// Usage: processor_capturing_instance <style> <level> <seconds> <hand-over at, ms since the epoch>
#include "../CapturingInstance.h"

#include <iostream>

int main (int argc, char** argv)
{
    if (argc != 5)
    {
        std::cerr << "usage: " << argv[0] << " <style> <level> <seconds> <hand-over epoch ms>\n";
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    CapturingInstance instance (argv[1], (float) std::atof (argv[2]), std::atof (argv[3]));

    instance.capture();
    sleepUntilEpochMs (std::atoll (argv[4]));
    instance.handOver();
    const bool finished = instance.finish();

    // The other process may still be writing; its files must not become this one's meanwhile.
    std::this_thread::sleep_for (std::chrono::milliseconds (300));

    const auto yesNo = [] (bool value)
    { return value ? "yes" : "no"; };

    std::cout << "finished=" << yesNo (finished) << "\n"
              << "wav=" << instance.wav().getFullPathName() << "\n"
              << "midi=" << instance.midi().getFullPathName() << "\n"
              << "drag=" << instance.dragCopy().getFullPathName() << "\n"
              << "wavIsOwn=" << yesNo (instance.wavIsOwn()) << "\n"
              << "songIsOwn=" << yesNo (instance.songIsOwn()) << "\n"
              << "midiIsOwn=" << yesNo (instance.midiIsOwn()) << "\n"
              << "dragIsOwn=" << yesNo (instance.dragIsOwn()) << std::endl;
    return 0;
}
