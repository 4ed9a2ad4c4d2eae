#include "PluginProcessor.h"

// The plug-in wrapper's factory: one processor per instance the host creates.
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new KorvaneBeatloomAudioProcessor();
}
