/*
 * Checks how the processor's settings are saved to and restored from the block a host stores: a
 * four-byte mark, a length, XML text and a closing zero. Helpers build such blocks, either well
 * formed or deliberately wrong, and setAwkwardSettings gives a processor values unlike its
 * defaults so that a change or a reset is visible. A block that is accepted replaces the settings
 * and ends the current capture, deleting its files; one that is refused must leave settings, job
 * state and files as they were. Many tests prove this by saving before and after and comparing the
 * bytes, which works because saving gives the same bytes for the same settings. The last test runs
 * all this against live audio and jobs on other threads.
 */
#include "JobTestSupport.h"

#include <cstring>
#include <functional>
#include <thread>

namespace
{
using Access = ProcessorTestAccess;
using Controls = Processor::DspControls;
namespace drums = korvane::drums;

juce::MemoryBlock saved (Processor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

void restore (Processor& p, const juce::MemoryBlock& block)
{
    p.setStateInformation (block.getData(), (int) block.getSize());
}

/** A block in the host envelope around raw text bytes, with the stored length given. */
juce::MemoryBlock envelopeBytes (const void* text, size_t size, juce::uint32 storedLength, bool terminator = true)
{
    juce::MemoryOutputStream out;
    // writeInt is little-endian, so this number becomes the bytes 56 43 32 21 in hex, which read
    // "VC2!". The length after it is written as given, even when it disagrees with size, so that
    // tests can make it lie.
    out.writeInt (0x21324356);
    out.writeInt ((int) storedLength);
    out.write (text, size);

    // With the terminator the block is nine bytes longer than its text: four for the mark, four
    // for the length and one for the zero, which the length does not count.
    if (terminator)
        out.writeByte (0);

    return out.getMemoryBlock();
}

/** A block in the host envelope around a text, as JUCE writes one. */
juce::MemoryBlock envelope (const juce::String& text)
{
    return envelopeBytes (text.toRawUTF8(), text.getNumBytesAsUTF8(), (juce::uint32) text.getNumBytesAsUTF8());
}

juce::MemoryBlock stateWith (const juce::String& attributes)
{
    // The attributes are pasted in as raw XML, so the caller does its own quoting. Whatever it
    // leaves out is really missing from the state, which is how the tests reach the rules for
    // absent attributes.
    return envelope (R"(<?xml version="1.0" encoding="UTF-8"?> <KorvaneBeatloomState )" + attributes + "/>");
}

std::vector<float> valuesOf (const Controls& c)
{
    // The order matches the one in which Controls is brace-initialised in these tests, so a list
    // written there can be compared with this one position by position. The comparison is exact,
    // without tolerance.
    return { c.breakSensitivity, c.buildSensitivity, c.dropSensitivity, c.creativity, c.stability, c.fillFrequency };
}

/** Settings unlike the defaults, with values that do not survive a trip through decimal text unless it is exact. */
void setAwkwardSettings (Processor& p)
{
    // These fields are shared with the other threads that use the processor, so they are written
    // under stateLock as one change.
    const juce::ScopedLock lock (p.stateLock);
    p.selectedStyle = "house";
    p.controls = { 7.3f, 1.0f / 3.0f, 0.1f, 9.999f, 0.0f, 10.0f };
    p.engineMode = drums::EngineMode::Stable;
    p.activeControlPresetSlot = 2;
    p.startOnHostBar = false;
    p.phraseSections = true;
    p.songGroove = true;
    p.controlPresets[0] = { true, "trap", { 0.7f, 2.2f, 3.3f, 4.4f, 5.5f, 6.6f } };
    // This slot is marked empty yet holds numbers and an empty style. The round trip must bring
    // those back too, not only the slots in use.
    p.controlPresets[1] = { false, "", { 1.0e-6f, 8.0f, 8.25f, 8.5f, 8.75f, 9.0f } };
    p.controlPresets[2] = { true, "techno", { 5.0f, 5.0f, 5.0f, 5.0f, 5.0f, 0.001f } };
}

/** A processor with a finished job's state: Ready, with its three files on disk. */
juce::Array<juce::File> makeReadyWithFiles (Processor& p, const ScopedTestFolders& folders)
{
    juce::Array<juce::File> files { folders.scratch().getChildFile ("capture.wav"),
                                    folders.scratch().getChildFile ("capture.mid"),
                                    folders.scratch().getChildFile ("drag.mid") };

    // The files need real content on disk, because the tests that use this helper decide by
    // existence whether a restore deleted them.
    for (const auto& file : files)
        file.replaceWithText ("data");

    Access::setFiles (p, files[0], files[1], files[2]);
    // The state is set by hand, so no audio has to be captured and no job run to get a processor
    // that has something to lose.
    p.setStatus (JobState::Ready, "MIDI GENERATED at 124 BPM. Hold and drag into your DAW.");
    return files;
}

TEST (ProcessorState, SavesEveryAttributeInOrderInsideJucesEnvelope)
{
    ScopedTestFolders folders;
    Processor p;
    setAwkwardSettings (p);
    const auto block = saved (p);

    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    // The later lines subtract 9 from an unsigned size and read the last byte, so a shorter block
    // has to end the test here.
    ASSERT_GT (block.getSize(), 9u);
    EXPECT_EQ (juce::String ((const char*) bytes, 4), "VC2!");
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes + 4), (juce::uint32) block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = juce::String::fromUTF8 ((const char*) bytes + 8, (int) block.getSize() - 9);
    EXPECT_TRUE (text.startsWith (R"(<?xml version="1.0" encoding="UTF-8"?>)")) << text;
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "KorvaneBeatloomState");

    // Fourteen names here and eight for each of the three presets make 38 attributes. The two
    // arrays are compared as wholes, so a missing, additional or moved attribute fails.
    juce::StringArray expected { "version", "controlScale", "selectedStyle", "engineMode", "breakSensitivity", "buildSensitivity", "dropSensitivity", "creativity", "stability", "fillFrequency", "activeControlPresetSlot", "startOnHostBar", "sections", "groove" };

    for (int n = 0; n < 3; ++n)
        for (const auto* suffix : { "HasValue", "Style", "BreakSensitivity", "BuildSensitivity", "DropSensitivity", "Creativity", "Stability", "FillFrequency" })
            expected.add ("preset" + juce::String (n) + suffix);

    juce::StringArray names;

    for (int i = 0; i < xml->getNumAttributes(); ++i)
        names.add (xml->getAttributeName (i));

    EXPECT_EQ (names, expected);
    EXPECT_EQ (xml->getStringAttribute ("version"), "2.0.0");
    EXPECT_EQ (xml->getStringAttribute ("controlScale"), "10");
    EXPECT_EQ (xml->getStringAttribute ("selectedStyle"), "house");
    EXPECT_EQ (xml->getStringAttribute ("engineMode"), "Stable");
    EXPECT_EQ (xml->getStringAttribute ("activeControlPresetSlot"), "2");
    EXPECT_EQ (xml->getStringAttribute ("startOnHostBar"), "0");
    EXPECT_EQ (xml->getStringAttribute ("sections"), "phrase");
    EXPECT_EQ (xml->getStringAttribute ("groove"), "song");
    EXPECT_EQ (xml->getStringAttribute ("preset0HasValue"), "1");
    EXPECT_EQ (xml->getStringAttribute ("preset1HasValue"), "0");
    EXPECT_EQ (xml->getStringAttribute ("preset1Style"), "");
    // JUCE writes enough digits for the float to come back exactly, not always the whole double.
    EXPECT_EQ ((float) xml->getDoubleAttribute ("breakSensitivity"), 7.3f);
    EXPECT_EQ ((float) xml->getDoubleAttribute ("preset2FillFrequency"), 0.001f);

    // Saving never changes the processor.
    EXPECT_EQ (saved (p), block);
}

TEST (ProcessorState, RestoringASavedStateGivesBackEveryValueAndTheSameBytes)
{
    ScopedTestFolders folders;
    Processor original;
    setAwkwardSettings (original);
    const auto block = saved (original);

    // The target starts with its defaults, which the awkward settings avoid, so a field that
    // restore forgot would keep a value that differs from the original.
    Processor restored;
    restore (restored, block);

    {
        const juce::ScopedLock lock (restored.stateLock);
        EXPECT_EQ (restored.selectedStyle, "house");
        EXPECT_EQ (restored.engineMode, drums::EngineMode::Stable);
        EXPECT_EQ (restored.activeControlPresetSlot, 2);
        EXPECT_FALSE (restored.startOnHostBar);
        EXPECT_TRUE (restored.phraseSections);
        EXPECT_TRUE (restored.songGroove);
        EXPECT_EQ (valuesOf (restored.controls), valuesOf (original.controls));

        for (size_t n = 0; n < 3; ++n)
        {
            EXPECT_EQ (restored.controlPresets[n].hasValue, original.controlPresets[n].hasValue) << n;
            EXPECT_EQ (restored.controlPresets[n].style, original.controlPresets[n].style) << n;
            EXPECT_EQ (valuesOf (restored.controlPresets[n].controls), valuesOf (original.controlPresets[n].controls)) << n;
        }
    }

    EXPECT_EQ (saved (restored), block);
    // The second trip goes through the same processor again, so a value that drifted slightly with
    // each save and load would change the bytes here.
    restore (restored, saved (restored));
    EXPECT_EQ (saved (restored), block);

    // A fresh processor's defaults make the same trip.
    Processor fresh, second;
    restore (second, saved (fresh));
    EXPECT_EQ (saved (second), saved (fresh));
}

struct ControlCase
{
    const char* attributes;
    float creativity;
};

TEST (ProcessorState, ControlsFollowTheScaleTheStateWasWrittenIn)
{
    // A scale below 10, or none, marks an old state, in which values up to 1 are multiplied by 10:
    // 0.7 becomes 7 and 1 becomes 10, but 1.5 stays 1.5. Then everything is limited to 0..10, so
    // -0.5 gives 0 and 12.5 gives 10. NaN and a missing attribute give 5, while an empty one reads
    // as 0.
    const ControlCase cases[] = {
        { R"(creativity="0.7")", 7.0f }, // no scale: the old 0..1 values
        { R"(controlScale="10" creativity="0.7")", 0.7f },
        { R"(controlScale="9" creativity="0.7")", 7.0f },
        { R"(controlScale="11" creativity="0.7")", 0.7f },
        { R"(creativity="1")", 10.0f },
        { R"(creativity="1.5")", 1.5f },
        { R"(creativity="-0.5")", 0.0f },
        { R"(creativity="0")", 0.0f },
        { R"(controlScale="10" creativity="-2")", 0.0f },
        { R"(controlScale="10" creativity="12.5")", 10.0f },
        { R"(controlScale="10" creativity="inf")", 10.0f },
        { R"(controlScale="10" creativity="-1e300")", 0.0f },
        { R"(controlScale="10" creativity="1e300")", 10.0f },
        { R"(controlScale="10" creativity="nan")", 5.0f },
        { R"(controlScale="10" creativity="")", 0.0f },
        { R"(controlScale="10")", 5.0f },
        { R"()", 5.0f },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        Processor p;
        restore (p, stateWith (c.attributes));
        EXPECT_EQ (Access::controls (p).creativity, c.creativity) << c.attributes;
    }

    // All six read their own attribute by the same rule.
    Processor p;
    restore (p, stateWith (R"(breakSensitivity="0.1" buildSensitivity="0.2" dropSensitivity="0.3" creativity="0.4" stability="0.5" fillFrequency="2")"));
    // The expected values are written as float products because the comparison is exact, and a
    // decimal such as 3.0f need not equal 0.3f * 10.0f. The fill frequency of 2 is above 1, so it
    // is not scaled even in an old state.
    EXPECT_EQ (valuesOf (Access::controls (p)), (std::vector<float> { 0.1f * 10.0f, 0.2f * 10.0f, 0.3f * 10.0f, 0.4f * 10.0f, 0.5f * 10.0f, 2.0f }));
}

struct SettingCase
{
    const char* attributes;
    // Holds the check to run on the processor after the restore. It reads the fields directly, so
    // the caller must hold stateLock while calling it.
    std::function<bool (const Processor&)> holds;
};

TEST (ProcessorState, StyleModeSlotAndPresetsFollowTheirReadRules)
{
    // Each of these small factories returns a check for one field, so that a table row reads as
    // attribute and expected value. The text pointers they capture are string literals, which
    // outlive the table.
    const auto style = [] (const char* s)
    { return [s] (const Processor& p)
      { return p.selectedStyle == s; }; };
    const auto mode = [] (drums::EngineMode m)
    { return [m] (const Processor& p)
      { return p.engineMode == m; }; };
    const auto slot = [] (int n)
    { return [n] (const Processor& p)
      { return p.activeControlPresetSlot == n; }; };
    const auto hostBar = [] (bool on)
    { return [on] (const Processor& p)
      { return p.startOnHostBar == on; }; };
    const auto phrases = [] (bool on)
    { return [on] (const Processor& p)
      { return p.phraseSections == on; }; };
    const auto songGroove = [] (bool on)
    { return [on] (const Processor& p)
      { return p.songGroove == on; }; };
    // Wraps a check on one slot into a check on the processor, so hasValue and presetStyle can be
    // used for whichever slot a row names.
    const auto preset = [] (size_t n, std::function<bool (const Processor::ControlPresetSlot&)> check)
    { return [n, check] (const Processor& p)
      { return check (p.controlPresets[n]); }; };
    const auto hasValue = [] (bool v)
    { return [v] (const Processor::ControlPresetSlot& s)
      { return s.hasValue == v; }; };
    const auto presetStyle = [] (const char* v)
    { return [v] (const Processor::ControlPresetSlot& s)
      { return s.style == v; }; };

    // Words are read without regard to case, and the mode, section, groove and flag words also
    // without surrounding spaces. Missing and unknown are not the same: without an engineMode the
    // result is Preview, but with an unknown or empty one it is Stable. Slot numbers are limited
    // to 0..2, so 7 becomes 2 and -1 becomes 0.
    const SettingCase cases[] = {
        { R"(selectedStyle="HOUSE")", style ("house") },
        { R"(selectedStyle="")", style ("edm") },
        { R"()", style ("edm") },
        { R"(selectedStyle="Trap Drums")", style ("trap drums") },
        { R"(engineMode="  PREVIEW ")", mode (drums::EngineMode::Preview) },
        { R"(engineMode="fast")", mode (drums::EngineMode::Stable) },
        { R"(engineMode="Stable")", mode (drums::EngineMode::Stable) },
        { R"(engineMode="")", mode (drums::EngineMode::Stable) },
        { R"()", mode (drums::EngineMode::Preview) },
        { R"(activeControlPresetSlot="7")", slot (2) },
        { R"(activeControlPresetSlot="-1")", slot (0) },
        { R"(activeControlPresetSlot="1")", slot (1) },
        { R"()", slot (0) },
        // A state from before the setting starts on the host's bar, as a new instance does.
        { R"()", hostBar (true) },
        { R"(startOnHostBar="0")", hostBar (false) },
        { R"(startOnHostBar="1")", hostBar (true) },
        // A state from before the choice keeps the energy sections.
        { R"()", phrases (false) },
        { R"(sections=" Phrase")", phrases (true) },
        { R"(sections="text")", phrases (false) },
        { R"(sections="bars")", phrases (false) },
        // A state from before the choice, and any word but song, keeps the feel's patterns.
        { R"()", songGroove (false) },
        { R"(groove=" Song ")", songGroove (true) },
        { R"(groove="text")", songGroove (false) },
        { R"(groove="feel")", songGroove (false) },
        { R"(groove="1")", songGroove (false) },
        { R"(preset1HasValue="yes")", preset (1, hasValue (true)) },
        { R"(preset1HasValue="0")", preset (1, hasValue (false)) },
        { R"(preset1HasValue="  True")", preset (1, hasValue (true)) },
        { R"(preset1HasValue="no")", preset (1, hasValue (false)) },
        { R"()", preset (1, hasValue (false)) },
        { R"(preset2Style="TECHNO")", preset (2, presetStyle ("techno")) },
        { R"(preset2Style="")", preset (2, presetStyle ("")) },
        { R"()", preset (2, presetStyle ("edm")) },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        Processor p;
        // Starting from the awkward settings shows that a missing attribute returns to its default
        // instead of keeping the current value: style "house" must become "edm", slot 2 must
        // become 0 and phraseSections must become false.
        setAwkwardSettings (p);
        restore (p, stateWith (c.attributes));
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_TRUE (c.holds (p)) << c.attributes;
    }
}

TEST (ProcessorState, AMissingPresetControlKeepsTheSlotsValueUnderTheSameRule)
{
    ScopedTestFolders folders;
    Processor p;

    {
        const juce::ScopedLock lock (p.stateLock);
        // 8 and 0.5 are chosen to lie on either side of 1, the limit up to which an old state's
        // values are scaled.
        p.controlPresets[2].controls = { 8.0f, 0.5f, 5.0f, 5.0f, 5.0f, 5.0f };
    }

    restore (p, stateWith (R"(controlScale="10" preset2Creativity="3.5")"));
    // Only creativity is named in the state, so the other five numbers must be the ones the slot
    // held before. This differs from the slot's style, which goes back to "edm" when it is
    // missing.
    EXPECT_EQ (valuesOf (p.controlPresets[2].controls), (std::vector<float> { 8.0f, 0.5f, 5.0f, 3.5f, 5.0f, 5.0f }));

    // An old state reads even the kept values on the old scale.
    restore (p, stateWith (R"(preset2Creativity="0.35")"));
    // No controlScale means the old scale, and it applies to the kept values as well: 0.5 becomes
    // 5, while 8 is above 1 and stays. The creativity of 3.5 left by the first restore is replaced
    // by 0.35 * 10.
    EXPECT_EQ (valuesOf (p.controlPresets[2].controls), (std::vector<float> { 8.0f, 5.0f, 5.0f, 0.35f * 10.0f, 5.0f, 5.0f }));
}

TEST (ProcessorState, RestoringEndsTheCaptureAndDeletesItsFiles)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    const auto song = TestSong::render (48000.0, 124.0);
    // Twelve seconds of a rendered song go through a real capture and job, so the files and
    // results that the restore has to clear are the ones the processor made itself.
    ASSERT_TRUE (captureAndGenerate (host, song, 12 * 48000));

    auto snapshot = host.processor.getStatusSnapshot();
    juce::File drag;
    ASSERT_TRUE (host.processor.prepareMidiFileForDrag (drag));
    // The paths have to be collected before the restore, since the snapshot taken afterwards no
    // longer contains them. The drag file is a third file, made on request by
    // prepareMidiFileForDrag.
    const juce::Array<juce::File> files { juce::File (snapshot.captureWavPath), juce::File (snapshot.midiPath), drag };

    restore (host.processor, stateWith (R"(selectedStyle="pop")"));

    snapshot = host.processor.getStatusSnapshot();
    EXPECT_EQ (snapshot.state, JobState::Idle);
    EXPECT_EQ (snapshot.statusText, "Scan audio -> Generate MIDI.");
    EXPECT_EQ (snapshot.style, "pop");
    EXPECT_TRUE (snapshot.captureWavPath.isEmpty());
    EXPECT_TRUE (snapshot.midiPath.isEmpty());
    EXPECT_FALSE (snapshot.hasSpectrogram);
    EXPECT_TRUE (snapshot.arrangementIntelligence.structure.isEmpty());
    // The last outcome is cleared along with the status, so nothing from the deleted capture can
    // still be read through either of them.
    EXPECT_FALSE (host.processor.getLastGenerationOutcome().midiWritten);
    EXPECT_TRUE (host.processor.getLastGenerationOutcome().arrangement.bars.empty());

    for (const auto& file : files)
        EXPECT_FALSE (file.exists()) << file.getFullPathName();
}

/** A state block nested `depth` elements deep. */
juce::MemoryBlock deeplyNested (int depth)
{
    // The elements are opened and never closed. With a depth of 200000 the text is about 600000
    // characters, small for a host to store but deep for a parser that calls itself once per
    // level.
    juce::String text ("<KorvaneBeatloomState>");

    for (int i = 0; i < depth; ++i)
        text << "<a>";

    return envelope (text);
}

TEST (ProcessorState, MalformedBlocksLeaveTheProcessorAndItsCaptureUntouched)
{
    const auto valid = stateWith (R"(controlScale="10" creativity="2")");
    const char* validText = R"(<KorvaneBeatloomState controlScale="10" creativity="2"/>)";
    auto wrongMagic = valid;
    // This turns the mark "VC2!" into "XC2!" and leaves the rest intact, so only the check of the
    // mark can refuse the block.
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    // The cases fail at different stages: size, mark, stored length, XML syntax, document type and
    // root tag. A document type is refused even when it declares no entities, and the tag name
    // must match in case.
    const std::pair<const char*, juce::MemoryBlock> cases[] = {
        { "nothing", {} },
        { "header only", juce::MemoryBlock (valid.getData(), 8) },
        { "wrong magic", wrongMagic },
        { "stored length zero", envelopeBytes (validText, std::strlen (validText), 0) },
        { "not XML", envelope ("creativity=2") },
        { "another root tag", envelope (R"(<OtherPluginState creativity="2"/>)") },
        { "the tag in another case", envelope (R"(<korvanebeatloomstate creativity="2"/>)") },
        { "an entity that expands into itself", envelope (R"(<!DOCTYPE KorvaneBeatloomState [<!ENTITY a "&a;">]><KorvaneBeatloomState creativity="&a;"/>)") },
        { "a document type without entities", envelope (R"(<!DOCTYPE KorvaneBeatloomState><KorvaneBeatloomState creativity="2"/>)") },
        { "nesting deep enough to exhaust a stack", deeplyNested (200000) },
    };

    ScopedTestFolders folders;
    Processor p;
    setAwkwardSettings (p);
    const auto files = makeReadyWithFiles (p, folders);
    // This is taken after the job state and files are set up, and one processor serves all cases.
    // Damage done by one case would therefore show up in its own check, under its name.
    const auto before = saved (p);

    for (const auto& [name, block] : cases)
    {
        restore (p, block);
        EXPECT_EQ (saved (p), before) << name;
        EXPECT_EQ (p.getStatusSnapshot().state, JobState::Ready) << name;
        EXPECT_TRUE (p.getStatusSnapshot().midiReady) << name;
    }

    // A null pointer with a positive size and a real pointer with a negative size must both be
    // turned away, before either is used to read memory or converted to an unsigned size.
    p.setStateInformation (nullptr, 100);
    p.setStateInformation (valid.getData(), -1);
    EXPECT_EQ (saved (p), before);

    for (const auto& file : files)
        EXPECT_TRUE (file.existsAsFile());

    // The same text, well formed, is taken: the checks above refused the form, not the content.
    restore (p, valid);
    EXPECT_EQ (Access::controls (p).creativity, 2.0f);
}

TEST (ProcessorState, TheTextEndsWhereTheStoredLengthOrTheBlockDoes)
{
    // The text is 56 bytes long and plain ASCII. Cutting ten bytes off the length leaves 46, which
    // ends in the middle of the word creativity, so the element is never closed.
    const std::string text (R"(<KorvaneBeatloomState controlScale="10" creativity="2"/>)");
    const auto length = (juce::uint32) text.size();
    // 0xf0 announces a four-byte UTF-8 character, and here nothing follows it. The element before
    // it is complete, so the block must be refused for its encoding alone.
    const std::string halfCharacter = text + "\xf0";
    // 0xc3 needs a continuation byte after it, and 0x28 is an ordinary opening bracket. The broken
    // pair sits inside a quoted attribute, where the XML around it is still well formed.
    const std::string broken = R"(<KorvaneBeatloomState controlScale="10" creativity="2" x=")" + std::string ("\xc3\x28") + "\"/>";

    struct LengthCase
    {
        const char* name;
        juce::MemoryBlock block;
        bool taken;
    };

    // The text stops at whichever comes first, the stored length or the end of the block. A length
    // 1000 too large is therefore harmless, and one that also counts the closing zero still gives
    // the same text.
    const LengthCase cases[] = {
        { "exact length", envelopeBytes (text.data(), text.size(), length), true },
        { "length beyond the block", envelopeBytes (text.data(), text.size(), length + 1000, false), true },
        { "length cutting the element short", envelopeBytes (text.data(), text.size(), length - 10), false },
        { "text ending in half a character", envelopeBytes (halfCharacter.data(), halfCharacter.size(), length + 1, false), false },
        { "text with a broken character inside", envelopeBytes (broken.data(), broken.size(), (juce::uint32) broken.size()), false },
        { "length ending before a terminator it counts", envelopeBytes (text.data(), text.size(), length + 1), true },
    };

    ScopedTestFolders folders;

    for (const auto& c : cases)
    {
        Processor p;
        // Creativity starts at 9.999, so reading 2 afterwards can only come from the block.
        setAwkwardSettings (p);
        const auto before = saved (p);
        restore (p, c.block);

        if (c.taken)
            EXPECT_EQ (Access::controls (p).creativity, 2.0f) << c.name;
        else
            EXPECT_EQ (saved (p), before) << c.name;
    }
}

TEST (ProcessorState, RandomBytesLeaveTheProcessorUntouched)
{
    ScopedTestFolders folders;
    Processor p;
    setAwkwardSettings (p);
    const auto files = makeReadyWithFiles (p, folders);
    const auto before = saved (p);
    // The fixed seed makes each run use the same blocks, so a round number in a failure message
    // can be reproduced.
    juce::Random random (1606);

    for (int round = 0; round < 3000; ++round)
    {
        // Sizes run from 0 to 599, so empty blocks and blocks shorter than the eight-byte header
        // occur as well.
        juce::MemoryBlock block ((size_t) random.nextInt (600));
        random.fillBitsRandomly (block.getData(), block.getSize());

        // A third of them pass the envelope checks and reach the XML parser.
        if (round % 3 == 0 && block.getSize() > 8)
        {
            // The stored length covers everything after the eight-byte header. It is at most 591,
            // so two bytes hold it: 591 is 0x24F, written as 4F 02 00 00. The header array has
            // nine bytes with the '<', which is why only blocks of more than eight bytes get it.
            const auto text = (juce::uint32) block.getSize() - 8;
            const juce::uint8 header[] = { 'V', 'C', '2', '!', (juce::uint8) text, (juce::uint8) (text >> 8), 0, 0, '<' };
            std::memcpy (block.getData(), header, sizeof (header));
        }

        restore (p, block);
        ASSERT_EQ (saved (p), before) << "round " << round;
    }

    EXPECT_EQ (p.getStatusSnapshot().state, JobState::Ready);

    for (const auto& file : files)
        EXPECT_TRUE (file.existsAsFile());
}

TEST (ProcessorState, SavingAndRestoringFromAnotherThreadWhileCapturingAndGeneratingIsSafe)
{
    ScopedTestFolders folders;
    TestHost host (48000.0);
    const auto song = TestSong::render (48000.0, 124.0);
    auto& p = host.processor;

    Processor other;
    setAwkwardSettings (other);
    // The two states differ in scale of content, one with all attributes and one with three, so
    // the restores keep switching between explicit values and defaults.
    const juce::MemoryBlock states[] = { saved (other), stateWith (R"(controlScale="10" selectedStyle="pop" creativity="3")") };

    std::atomic<bool> running { true };
    std::atomic<int> restores { 0 };

    std::thread audio ([&]
                       {
        juce::AudioBuffer<float> block (2, 512);
        juce::MidiBuffer midi;

        // The remainder keeps start below the song length minus 512, so copying 512 samples never
        // runs past the end when the song starts over.
        for (int start = 0; running; start = (start + 512) % (song.getNumSamples() - 512))
        {
            for (int c = 0; c < 2; ++c)
                block.copyFrom (c, 0, song, c, start, 512);

            p.processBlock (block, midi);
            // A block of 512 samples lasts about 10.7 ms at 48 kHz. Waiting only 0.2 ms sends
            // audio much faster than real time and gives the threads more chances to meet.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        } });

    std::thread hostThread ([&]
                            {
        for (int i = 0; running; ++i)
        {
            juce::MemoryBlock block;
            p.getStateInformation (block);
            // Every fifth restore puts back what was just read from the running processor, and the
            // others alternate between the two prepared states. The block may already be out of
            // date by then, which is part of what is being tried.
            restore (p, i % 5 == 0 ? block : states[i % 2]);
            ++restores;
            std::this_thread::sleep_for (std::chrono::milliseconds (3));
        } });

    // The message thread scans, stops, lets jobs start and regenerates, as a user would, for
    // six seconds and at least until the host thread has restored a hundred states (a loaded
    // machine may need longer); the deadline only stops a host thread that is stuck.
    const auto end = juce::Time::getMillisecondCounter() + 6000;
    const auto deadline = juce::Time::getMillisecondCounter() + 120000;

    for (int round = 0; (juce::Time::getMillisecondCounter() < end || restores.load() < 100) && juce::Time::getMillisecondCounter() < deadline; ++round)
    {
        host.arm();
        // The condition is never true, so the second argument ends the wait. Messages are handled
        // meanwhile, which lets the work posted to this thread go ahead between the calls.
        runMessageLoopUntil ([]
                             { return false; },
                             40);
        p.requestCaptureStop();
        runMessageLoopUntil ([]
                             { return false; },
                             20);
        // The style alternates between rounds. A restore on the host thread may have discarded the
        // capture just before, so the test does not expect a particular result from this call.
        p.regenerateFromLastCapture (round % 2 == 0 ? "house" : "trap", {});
        runMessageLoopUntil ([]
                             { return false; },
                             30);
        // The results are not used; the calls are here to read the shared status and outcome while
        // the other threads are changing them.
        p.getStatusSnapshot();
        p.getLastGenerationOutcome();
    }

    // Both threads loop on this flag, so it must be cleared before they are joined. They must be
    // joined before the assertion below, because a failed assertion returns from the test, and
    // destroying a std::thread that is still joinable terminates the program.
    running = false;
    audio.join();
    hostThread.join();
    // The wait comes after the host thread has ended, since another restore would interfere with
    // the job being waited for.
    ASSERT_TRUE (waitForJob (host));
    EXPECT_GE (restores.load(), 100);

    // Whatever happened last, the processor still saves and restores to the same bytes.
    const auto last = saved (p);
    restore (p, last);
    EXPECT_EQ (saved (p), last);
}
} // namespace
