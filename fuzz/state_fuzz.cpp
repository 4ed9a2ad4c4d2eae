// setStateInformation on whatever a host might hand back: random bytes, random XML in a valid
// envelope, valid states with random attribute values, and valid states with bytes changed.
// A block the processor refuses must leave it exactly as it was; a block it takes must give a
// state that saves and restores to the same bytes, with every control inside 0..10.
#include "processor/PluginProcessor.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace
{
using Processor = KorvaneBeatloomAudioProcessor;

const char* const kMarker = "state fuzz marker";

void require (bool condition, const char* what)
{
    if (! condition)
    {
        std::fprintf (stderr, "state fuzz: %s\n", what);
        std::abort();
    }
}

juce::MemoryBlock saved (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

juce::MemoryBlock envelope (const void* text, size_t size)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356);
    out.writeInt ((int) size);
    out.write (text, size);
    out.writeByte (0);
    return out.getMemoryBlock();
}

/** Reads the fuzzer's bytes as pieces separated by 0xff. */
std::vector<juce::String> pieces (const uint8_t* data, size_t size)
{
    std::vector<juce::String> result (1);
    std::string current;

    for (size_t i = 0; i < size; ++i)
    {
        if (data[i] == 0xff)
        {
            result.back() = juce::String::fromUTF8 (current.data(), (int) current.size());
            result.emplace_back();
            current.clear();
        }
        else
        {
            current.push_back ((char) data[i]);
        }
    }

    result.back() = juce::String::fromUTF8 (current.data(), (int) current.size());
    return result;
}

const char* const kAttributeNames[] {
    "version",
    "controlScale",
    "selectedStyle",
    "engineMode",
    "breakSensitivity",
    "buildSensitivity",
    "dropSensitivity",
    "creativity",
    "stability",
    "fillFrequency",
    "activeControlPresetSlot",
    "preset0HasValue",
    "preset0Style",
    "preset0Creativity",
    "preset1HasValue",
    "preset1Stability",
    "preset2FillFrequency",
    "preset2BreakSensitivity",
    "preset1Style",
    "preset3HasValue"
};

/** A state element whose attributes take their values from the fuzzer's pieces. */
juce::MemoryBlock stateWithValues (const uint8_t* data, size_t size)
{
    juce::XmlElement xml ("KorvaneBeatloomState");
    const auto values = pieces (data, size);

    for (size_t i = 0; i < values.size(); ++i)
        xml.setAttribute (kAttributeNames[i % std::size (kAttributeNames)], values[i]);

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return block;
}

/** A valid state with bytes overwritten: pairs of (position, value) from the fuzzer. */
juce::MemoryBlock editedState (const juce::MemoryBlock& valid, const uint8_t* data, size_t size)
{
    juce::MemoryBlock block (valid);
    auto* bytes = static_cast<uint8_t*> (block.getData());

    for (size_t i = 0; i + 2 < size; i += 3)
        bytes[(((size_t) data[i] << 8) | data[i + 1]) % block.getSize()] = data[i + 2];

    if (size % 3 == 1)
        block.setSize ((size_t) data[size - 1] * block.getSize() / 255, false);

    return block;
}

void checkControls (const juce::MemoryBlock& state)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    require (xml != nullptr, "a saved state must read back");

    for (int i = 0; i < xml->getNumAttributes(); ++i)
    {
        const auto name = xml->getAttributeName (i);

        if (name.endsWith ("Sensitivity") || name.endsWith ("reativity") || name.endsWith ("tability") || name.endsWith ("requency"))
        {
            const auto value = xml->getAttributeValue (i).getDoubleValue();
            require (value >= 0.0 && value <= 10.0, "every restored control lies in 0..10");
        }
    }

    const auto slot = xml->getIntAttribute ("activeControlPresetSlot", -1);
    require (slot >= 0 && slot <= 2, "the restored slot lies in 0..2");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::ScopedJuceInitialiser_GUI juceRuntime;
    static auto* processor = new Processor(); // kept for the whole run: building one per input is slow
    static const juce::MemoryBlock baseline = []
    {
        // Settings unlike the defaults, so that any change a refused block made would show.
        juce::XmlElement xml ("KorvaneBeatloomState");
        xml.setAttribute ("controlScale", 10);
        xml.setAttribute ("selectedStyle", "house");
        xml.setAttribute ("engineMode", "Stable");
        xml.setAttribute ("creativity", 7.3);
        xml.setAttribute ("fillFrequency", 0.25);
        xml.setAttribute ("activeControlPresetSlot", 1);
        xml.setAttribute ("preset1HasValue", 1);
        xml.setAttribute ("preset1Style", "trap");
        xml.setAttribute ("preset1Stability", 9.5);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }();

    auto& p = *processor;
    p.setStateInformation (baseline.getData(), (int) baseline.getSize());
    p.setStatus (Processor::JobState::Failed, kMarker);
    const auto before = saved (p);

    juce::MemoryBlock block;
    const uint8_t mode = size > 0 ? data[0] % 4 : 0;
    const uint8_t* rest = size > 0 ? data + 1 : data;
    const size_t restSize = size > 0 ? size - 1 : 0;

    switch (mode)
    {
        case 0:
            block.append (rest, restSize);
            break;
        case 1:
            block = envelope (rest, restSize);
            break;
        case 2:
            block = stateWithValues (rest, restSize);
            break;
        default:
            block = editedState (before, rest, restSize);
            break;
    }

    p.setStateInformation (block.getData(), (int) block.getSize());
    const auto after = saved (p);
    const auto snapshot = p.getStatusSnapshot();

    // Taking a state always resets the capture; a refused block touches nothing at all.
    const bool refused = snapshot.state == Processor::JobState::Failed && snapshot.statusText == kMarker;

    if (refused)
    {
        require (after == before, "a refused block must leave the saved state unchanged");
        return 0;
    }

    require (snapshot.state == Processor::JobState::Idle, "a restored state resets the capture");
    checkControls (after);

    p.setStateInformation (after.getData(), (int) after.getSize());
    require (saved (p) == after, "saving what was just restored gives the same bytes");
    return 0;
}
