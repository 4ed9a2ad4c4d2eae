#include "PluginProcessor.h"

#include <cmath>

namespace
{
using DspControls = KorvaneBeatloomAudioProcessor::DspControls;

constexpr juce::uint32 kStateMagic = 0x21324356; // "VC2!", JUCE's XML state envelope
const char* const kStateTag = "KorvaneBeatloomState";
constexpr int kControlScale = 10;

// The state is ours and flat: one element, no children. JUCE's parser recurses once per
// nested element and expands DTD entities recursively, so a crafted project file could
// otherwise exhaust the stack; a text with more markup than any state of ours is refused.
constexpr int kMostMarkupInAState = 256;

/** The control rule: the stored number (or the fallback), on the old 0..1 scale scaled up,
    clamped to 0..10. A stored value that is no number at all keeps the fallback. */
float xmlControlValue (const juce::XmlElement& xml, const juce::String& name, float fallback, bool legacyScale)
{
    double stored = xml.getDoubleAttribute (name, (double) fallback);

    if (std::isnan (stored))
        stored = (double) fallback;

    // Narrowed to float only once it surely fits; the result is the same after the clamp below.
    float value = (float) juce::jlimit (-1000.0, 1000.0, stored);

    if (legacyScale && value <= 1.0f)
        value = value * 10.0f;

    return juce::jlimit (0.0f, 10.0f, value);
}

struct ControlAttribute
{
    const char* name;
    float DspControls::*field;
};

// In the order the state writes them; preset slots use the same names capitalised.
const ControlAttribute kControlAttributes[] {
    { "breakSensitivity", &DspControls::breakSensitivity },
    { "buildSensitivity", &DspControls::buildSensitivity },
    { "dropSensitivity", &DspControls::dropSensitivity },
    { "creativity", &DspControls::creativity },
    { "stability", &DspControls::stability },
    { "fillFrequency", &DspControls::fillFrequency },
};

juce::String presetAttribute (int slot, const juce::String& suffix)
{
    return "preset" + juce::String (slot) + suffix;
}

juce::String capitalised (const char* name)
{
    const juce::String text (name);
    return text.substring (0, 1).toUpperCase() + text.substring (1);
}

/** The state element inside a block in JUCE's envelope, or nullptr when the block is not one of ours. */
std::unique_ptr<juce::XmlElement> parseStateBlock (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8)
        return {};

    const auto* bytes = static_cast<const char*> (data);

    if (juce::ByteOrder::littleEndianInt (bytes) != kStateMagic)
        return {};

    const auto storedLength = juce::ByteOrder::littleEndianInt (bytes + 4);

    if (storedLength < 1)
        return {};

    const auto length = juce::jmin ((size_t) storedLength, (size_t) sizeInBytes - 8);

    // JUCE's strings assume valid UTF-8: a sequence cut short at the end would let every later
    // step read past the text, so such a text is no state of ours.
    if (! juce::CharPointer_UTF8::isValidString (bytes + 8, (int) length))
        return {};

    const auto xmlText = juce::String::fromUTF8 (bytes + 8, (int) length);

    if (xmlText.containsIgnoreCase ("<!DOCTYPE"))
        return {};

    int markup = 0;

    for (auto p = xmlText.getCharPointer(); ! p.isEmpty(); ++p)
        if (*p == '<' && ++markup > kMostMarkupInAState)
            return {};

    auto xml = juce::parseXML (xmlText);

    if (xml == nullptr || xml->getTagName() != kStateTag)
        return {};

    return xml;
}
} // namespace

void KorvaneBeatloomAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    juce::XmlElement xml (kStateTag);
    xml.setAttribute ("version", kPluginVersion);
    xml.setAttribute ("controlScale", kControlScale);

    {
        const juce::ScopedLock lock (stateLock);
        xml.setAttribute ("selectedStyle", selectedStyle);
        xml.setAttribute ("engineMode", korvane::drums::engineModeText (engineMode));

        for (const auto& control : kControlAttributes)
            xml.setAttribute (control.name, (double) (controls.*control.field));

        xml.setAttribute ("activeControlPresetSlot", activeControlPresetSlot);
        xml.setAttribute ("startOnHostBar", startOnHostBar ? 1 : 0);
        xml.setAttribute ("sections", phraseSections ? "phrase" : "text");
        xml.setAttribute ("groove", korvane::drums::grooveMethodText (songGroove ? korvane::drums::GrooveMethod::song : korvane::drums::GrooveMethod::text));

        for (int n = 0; n < (int) controlPresets.size(); ++n)
        {
            const auto& slot = controlPresets[(size_t) n];
            xml.setAttribute (presetAttribute (n, "HasValue"), slot.hasValue ? 1 : 0);
            xml.setAttribute (presetAttribute (n, "Style"), slot.style);

            for (const auto& control : kControlAttributes)
                xml.setAttribute (presetAttribute (n, capitalised (control.name)), (double) (slot.controls.*control.field));
        }
    }

    copyXmlToBinary (xml, destData);
}

void KorvaneBeatloomAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    const auto xml = parseStateBlock (data, sizeInBytes);

    if (xml == nullptr)
        return;

    const bool legacyScale = ! (xml->hasAttribute ("controlScale") && xml->getIntAttribute ("controlScale") >= kControlScale);

    DspControls restored;

    for (const auto& control : kControlAttributes)
        restored.*control.field = xmlControlValue (*xml, control.name, 5.0f, legacyScale);

    const auto style = xml->getStringAttribute ("selectedStyle", "edm").toLowerCase();
    const auto mode = xml->getStringAttribute ("engineMode", "Preview").trim().equalsIgnoreCase ("preview")
                          ? korvane::drums::EngineMode::Preview
                          : korvane::drums::EngineMode::Stable;

    {
        const juce::ScopedLock lock (stateLock);
        selectedStyle = style.isEmpty() ? juce::String ("edm") : style;
        controls = restored;
        engineMode = mode;
        activeControlPresetSlot = juce::jlimit (0, 2, xml->getIntAttribute ("activeControlPresetSlot", 0));
        // States saved before the setting existed start on the host's bar, as new instances do.
        startOnHostBar = xml->getBoolAttribute ("startOnHostBar", true);
        // Anything but phrases, and every state from before the choice, keeps the energy sections.
        phraseSections = xml->getStringAttribute ("sections").trim().equalsIgnoreCase ("phrase");
        // Likewise anything but the song's own groove keeps the feel's patterns.
        songGroove = xml->getStringAttribute ("groove").trim().equalsIgnoreCase ("song");

        for (int n = 0; n < (int) controlPresets.size(); ++n)
        {
            auto& slot = controlPresets[(size_t) n];
            slot.hasValue = xml->getBoolAttribute (presetAttribute (n, "HasValue"), false);
            slot.style = xml->getStringAttribute (presetAttribute (n, "Style"), "edm").toLowerCase();

            for (const auto& control : kControlAttributes)
            {
                auto& value = slot.controls.*control.field;
                value = xmlControlValue (*xml, presetAttribute (n, capitalised (control.name)), value, legacyScale);
            }
        }
    }

    // A restored project starts without the capture and files of whatever ran before.
    resetTransientCaptureSession (true);
}
