/*
 * Drives the plug-in's editor window against a simulated host and checks what the window shows,
 * what reaches the processor and what lands on disk. Each test builds its own fixture, acts
 * through the window's controls, then reads the job state, the components or the saved files. A
 * capture goes from armed through listening and analysing to ready, or ends as failed; where only
 * the look of a state matters, the test forces that state directly. Direct onClick calls and
 * synchronous notifications act at once, while triggerClick and real pointer events need the
 * message loop to run before their effect can be read.
 */
#include "EditorTestSupport.h"
#include "RealPointer.h"
#include "SnapshotSupport.h"
#include "WindowManagerAtoms.h"
#include "editor/DrumControls.h"
#include "editor/Palette.h"
#include "processor/JobTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using Access = EditorTestAccess;

// Runs the JUCE message loop on the calling thread for the given time, so that posted clicks,
// window events and timers are delivered. A check made without it would still read the state from
// before the click.
void pumpMessages (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

/** A host playing at 124 BPM in 4/4, its editor open off screen, the mouse far away. */
struct EditorFixture
{
    // The host's tempo equals that of the song rendered below, so the bar grid and the audio
    // agree. The pointer is parked so that no control is drawn as hovered in the pictures.
    EditorFixture()
    {
        host.playHead.setTempo (124.0);
        host.playHead.setTimeSignature (4, 4);
        juce::Desktop::setMousePosition ({ 1279, 799 });
        editor = makeEditor (host.processor);
    }

    KorvaneBeatloomAudioProcessorEditor& window() { return *editor; }

    /** A capture through the editor's own scan button: arm, play, stop, wait for the MIDI. */
    bool scanSong (int numSamples)
    {
        Access::scanButton (window()).onClick();
        playSong (host, song, numSamples, false);
        Access::scanButton (window()).onClick();
        // Runs a pending asynchronous update right here instead of leaving it to the message loop,
        // so the job is under way before the wait begins.
        host.processor.handleUpdateNowIfNeeded();
        // A finished wait is not enough, since a job can also end as Failed; only Ready means
        // there is MIDI to use.
        const bool ready = waitForJob (host) && host.state() == JobState::Ready;
        // The window is refreshed on failure too, so a caller reads the board as it stands after
        // the job in both cases.
        window().updateFromProcessor();
        return ready;
    }

    // Members are destroyed from the bottom up, so the order matters: the editor goes before the
    // host whose processor it refers to, and the test folders outlive both.
    ScopedTestFolders folders;
    TestHost host;
    juce::AudioBuffer<float> song = TestSong::render (48000.0, 124.0);
    std::unique_ptr<KorvaneBeatloomAudioProcessorEditor> editor;
};

/** Blocks of a rising chord, so the spectrogram has something to show. */
void playChord (TestHost& host, int blocks)
{
    // Counts the samples of earlier blocks, so the sines run on without a jump at each block edge.
    // Block 2 starts at t = 1024 / 48000.
    int frame = 0;

    for (int b = 0; b < blocks; ++b)
    {
        host.process (512, [&frame] (int, int i)
                      {
            const double t = (frame + i) / 48000.0;
            // The glide multiplies the phase, so the pitch heard rises twice as fast as this
            // factor: the lowest tone is at 110 * (1 + 0.8 t) Hz, about 198 Hz after one second.
            // The 3520 Hz tone stays level, and the three amplitudes add up to 0.6, below full
            // scale.
            const double glide = 1.0 + t * 0.4;
            return (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * glide * t)
                             + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 880.0 * glide * t)
                             + 0.1 * std::sin (2.0 * juce::MathConstants<double>::pi * 3520.0 * t)); });
        frame += 512;
    }
}
} // namespace

// Every job state the producer can meet, rendered as the host shows the window and compared
// with the committed pictures.
TEST (EditorWindow, EveryJobStateLooksAsItsReference)
{
    EditorFixture f;
    auto& w = f.window();
    EXPECT_EQ (w.getWidth(), 900);
    EXPECT_EQ (w.getHeight(), 500);
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-idle"));

    Access::scanButton (w).onClick();
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-armed"));

    // 400 blocks of 512 samples are 204800 samples, about 4.3 seconds at 48 kHz. The sound is also
    // what takes the job from Armed to Listening.
    playChord (f.host, 400);
    w.updateFromProcessor();
    ASSERT_EQ (f.host.state(), JobState::Listening);
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-listening"));

    // Only the state value is forced; the capture underneath goes on. It is put back to Listening
    // after the picture so that the stop request below meets the state the capture was in.
    ProcessorTestAccess::setRawJobState (f.host.processor, (int32_t) JobState::Generating);
    w.updateFromProcessor();
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-generating"));
    ProcessorTestAccess::setRawJobState (f.host.processor, (int32_t) JobState::Listening);

    // The knob and the feel are changed before the next scan, so the ready picture shows a job
    // made with settings other than the defaults.
    Access::slider (w, 2).setValue (7.5, juce::sendNotificationSync);
    Access::styleBox (w).setSelectedId (3, juce::sendNotificationSync);
    // Ends the chord's capture and lets its job finish, whatever its result, because the song's
    // scan below has to start with no job running.
    f.host.processor.requestCaptureStop();
    f.host.processor.handleUpdateNowIfNeeded();
    waitForJob (f.host);

    ASSERT_TRUE (f.scanSong (f.song.getNumSamples()));
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-ready"));

    // The failure is set by hand with its text, so the picture does not depend on provoking a
    // capture that is too short.
    f.host.processor.setStatus (JobState::Failed, "Capture was too short. Play a little longer, then scan again.");
    w.updateFromProcessor();
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-failed"));
}

// Walks a table of states and compares button text, enabled controls and the lit LED. The LED is
// checked at two tick counts because some states blink: Armed shows black at tick 3 and red at
// tick 6, while Listening stays red at both. The feel selector is locked from Armed until the job
// ends, and the scan button only while there is nothing to cancel or stop.
TEST (EditorRefresh, ScanButtonLedAndSelectorFollowTheJobState)
{
    struct Case
    {
        JobState state;
        const char* scanText;
        bool scanEnabled, feelEnabled;
        const char* ledOnEvenPhase;
        const char* ledOnOddPhase;
    };

    // clang-format off
    const Case cases[] {
        { JobState::Idle,       "SCAN AUDIO",   true,  true,  "yellow", "yellow" },
        { JobState::Armed,      "CANCEL SCAN",  true,  false, "red",    "black" },
        { JobState::Listening,  "STOP CAPTURE", true,  false, "red",    "red" },
        { JobState::Analyzing,  "ANALYZING",    false, false, "red",    "black" },
        { JobState::Queued,     "ANALYZING",    false, false, "red",    "black" },
        { JobState::Generating, "ANALYZING",    false, false, "red",    "black" },
        { JobState::Ready,      "SCAN AUDIO",   true,  true,  "yellow", "yellow" },
        { JobState::Failed,     "SCAN AUDIO",   true,  true,  "yellow", "yellow" },
    };
    // clang-format on

    EditorFixture f;
    auto& w = f.window();

    for (const auto& c : cases)
    {
        ProcessorTestAccess::setRawJobState (f.host.processor, (int32_t) c.state);
        // The count is set by hand, so the blink phase does not depend on how much time has
        // passed. Tick 3 belongs to the odd column of the table, tick 6 to the even one.
        Access::setTickCount (w, 3);
        w.updateFromProcessor();
        EXPECT_EQ (Access::scanButton (w).getButtonText(), c.scanText) << (int) c.state;
        EXPECT_EQ (Access::scanButton (w).isEnabled(), c.scanEnabled) << (int) c.state;
        EXPECT_EQ (Access::styleBox (w).isEnabled(), c.feelEnabled) << (int) c.state;
        // Compares addresses, so it must be that very LED component and not just one of the same
        // colour.
        EXPECT_EQ (Access::shownLed (w), &Access::led (w, c.ledOnOddPhase)) << (int) c.state;

        Access::setTickCount (w, 6);
        w.updateFromProcessor();
        EXPECT_EQ (Access::shownLed (w), &Access::led (w, c.ledOnEvenPhase)) << (int) c.state;
    }
}

TEST (EditorRefresh, StallWatchdogEndsACaptureTheHostStoppedFeeding)
{
    EditorFixture f;
    auto& w = f.window();
    Access::scanButton (w).onClick();
    EXPECT_EQ (f.host.state(), JobState::Armed);

    // A steady level of 0.3 counts as sound, so the armed capture begins to listen and the next
    // tick relabels the button.
    f.host.processConstant (24000, 0.3f);
    Access::tick (w);
    EXPECT_EQ (Access::scanButton (w).getButtonText(), "STOP CAPTURE");

    // Moves the time of the last block two seconds into the past, which looks to the watchdog like
    // a host that has stopped calling. The test needs no real wait, and a single tick then ends
    // the capture.
    ProcessorTestAccess::setLastCaptureBlockMs (f.host.processor, juce::Time::currentTimeMillis() - 2000);
    Access::tick (w);
    EXPECT_EQ (f.host.state(), JobState::Analyzing);
    EXPECT_FALSE (Access::scanButton (w).isEnabled());
    // The capture that was cut off still leads to a job; it is run to its end here, before the
    // fixture is taken down.
    f.host.processor.handleUpdateNowIfNeeded();
    waitForJob (f.host);
}

// No audio is played between the two clicks, so the second one cancels instead of stopping a
// capture. The job ends as Failed with a hint for the user rather than going back to Idle, and the
// button offers a new scan.
TEST (EditorActions, CancellingAnArmedScanSaysNoAudioWasHeard)
{
    EditorFixture f;
    auto& w = f.window();
    Access::scanButton (w).onClick();
    EXPECT_EQ (Access::scanButton (w).getButtonText(), "CANCEL SCAN");

    Access::scanButton (w).onClick();
    w.updateFromProcessor();
    EXPECT_EQ (f.host.state(), JobState::Failed);
    EXPECT_EQ (f.host.statusText(), "No audio detected. Press Play in your DAW, then scan again.");
    EXPECT_EQ (Access::scanButton (w).getButtonText(), "SCAN AUDIO");
}

// SAVE MIDI writes where the user pointed, making missing folders, and says on the board and
// in the log why it could not when it could not.
TEST (EditorActions, SaveMidiWritesTheFileOrSaysWhyNot)
{
    EditorFixture f;
    auto& w = f.window();
    Access::stopTicking (w);
    ASSERT_TRUE (f.scanSong (f.song.getNumSamples() / 2));

    // The bytes behind the drag target are the yardstick: each file that is saved below has to
    // match them exactly.
    juce::MemoryBlock midi;
    ASSERT_TRUE (Access::midiDragTarget (w).getMidiFile().loadFileAsData (midi));
    ASSERT_GT (midi.getSize(), 0u);

    const auto root = f.folders.scratch();
    const auto documents = root.getChildFile ("home/Documents");
    // The folder must be missing at the start, or the first case could not show that opening the
    // dialog creates it.
    ASSERT_FALSE (documents.exists());
    // A plain file placed where two of the cases want a folder, which makes their saves fail.
    // old.mid holds other content, so a save has to replace it and not keep or extend it.
    ASSERT_TRUE (root.getChildFile ("notes.txt").replaceWithText ("not a folder"));
    ASSERT_TRUE (root.getChildFile ("old.mid").replaceWithText ("stale"));

    juce::File proposed;
    juce::File answer;
    // Takes the place of the file dialog. Both variables are captured by reference, so each case
    // below only sets the answer and reads back what was proposed.
    Access::answerSaveDialog (w, [&] (const juce::File& p)
                              { proposed = p; return answer; });

    // The window is rendered before each reading of the board in this test, so the lines compared
    // are those just drawn.
    renderComponent (w);
    const auto ready = Access::flowStateView (w).shownLines;
    ASSERT_EQ (ready[0], "MIDI READY");
    // The message names the file that stands in the way, not the one chosen: for
    // notes.txt/a/drums.mid it is still notes.txt.
    const auto blockedBy = [&] (const char* file)
    { return FlowStateView::saveFailedLines (root.getChildFile (file).getFullPathName() + " IS A FILE, NOT A FOLDER"); };

    struct Case
    {
        const char* chosen; // under the scratch folder; nullptr cancels
        const char* written; // where the MIDI lands, nullptr for nowhere
        // The cases depend on their order, as the board carries over. Cancelling keeps the failure
        // left by the case before it, and the next successful save puts the ready lines back. The
        // name without an extension shows that .mid is added.
        FlowStateView::Lines board;
    };

    // clang-format off
    const Case cases[] {
        { "home/Documents/Korvane Groovesmith.mid", "home/Documents/Korvane Groovesmith.mid", ready },
        { "notes.txt/drums.mid",   nullptr,                                  blockedBy ("notes.txt") },
        { nullptr,                 nullptr,                                  blockedBy ("notes.txt") },
        { "new/deeper/drums",      "new/deeper/drums.mid",                   ready },
        { "notes.txt/a/drums.mid", nullptr,                                  blockedBy ("notes.txt") },
        { "old.mid",               "old.mid",                                ready },
    };
    // clang-format on

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.chosen == nullptr ? "cancelled" : c.chosen);
        // Picks the save entries out of the log and drops all up to and including "| MIDI ", so an
        // entry begins with "saved:" or "save failed:". The filter text is the common start of
        // both.
        const auto saveLines = [&f]
        {
            juce::StringArray lines;
            for (const auto& line : f.folders.logLines())
                if (line.contains ("| MIDI save"))
                    lines.add (line.fromFirstOccurrenceOf ("| MIDI ", false, false));
            return lines;
        };
        // The log grows from case to case, so the number of older entries is also the index of the
        // one this click adds.
        const auto before = saveLines().size();
        // Cleared so that a click that opens no dialog fails the comparison instead of passing on
        // the previous case's proposal.
        proposed = juce::File();
        answer = c.chosen == nullptr ? juce::File() : root.getChildFile (c.chosen);

        Access::saveMidiButton (w).onClick();

        // The dialog opens on the documents folder, made if it was missing.
        EXPECT_EQ (proposed, documents.getChildFile ("Korvane Groovesmith.mid"));
        EXPECT_TRUE (documents.isDirectory());

        renderComponent (w);
        EXPECT_EQ (Access::flowStateView (w).shownLines, c.board);

        const auto log = saveLines();
        // Cancelling logs nothing, while a chosen file logs exactly one entry whether the save
        // works or not. The check must hold before log[before] is read.
        ASSERT_EQ (log.size(), before + (c.chosen != nullptr ? 1 : 0));

        if (c.written != nullptr)
        {
            juce::MemoryBlock saved;
            EXPECT_TRUE (root.getChildFile (c.written).loadFileAsData (saved));
            EXPECT_EQ (saved, midi);
            EXPECT_EQ (log[before], "saved: file=" + root.getChildFile (c.written).getFullPathName() + ", bytes=" + juce::String ((int) midi.getSize()));
        }
        else if (c.chosen != nullptr)
        {
            EXPECT_FALSE (answer.exists());
            // The second line of the board is the reason, and the log must give it in the same
            // words.
            EXPECT_EQ (log[before], "save failed: file=" + answer.getFullPathName() + ", " + c.board[1]);
        }
    }

    // A new job offers other MIDI, so an old failure no longer shows.
    Access::answerSaveDialog (w, [&] (const juce::File&)
                              { return root.getChildFile ("notes.txt/drums.mid"); });
    // The table ended with a successful save, so a new failure is produced first; otherwise there
    // would be nothing for the next job to clear.
    Access::saveMidiButton (w).onClick();
    ProcessorTestAccess::setRawJobState (f.host.processor, (int32_t) JobState::Generating);
    w.updateFromProcessor();
    renderComponent (w);
    EXPECT_EQ (Access::flowStateView (w).shownLines[0], "ANALYZING / GENERATING");
    ProcessorTestAccess::setRawJobState (f.host.processor, (int32_t) JobState::Ready);
    w.updateFromProcessor();
    renderComponent (w);
    EXPECT_EQ (Access::flowStateView (w).shownLines, ready);
}

// The knobs and the drum feel write straight into the processor; presets recall and store.
TEST (EditorControls, KnobsFeelAndPresetsLiveInTheProcessor)
{
    EditorFixture f;
    auto& p = f.host.processor;
    auto& w = f.window();

    // With sendNotificationSync the listeners have run when setValue returns, so the processor can
    // be read on the next line without the message loop. Index 5 is the fill frequency, index 0
    // the break sensitivity.
    Access::slider (w, 5).setValue (8.0, juce::sendNotificationSync);
    Access::slider (w, 0).setValue (-3.0, juce::sendNotificationSync); // typed out of range: the slider clamps it
    EXPECT_FLOAT_EQ (ProcessorTestAccess::controls (p).fillFrequency, 8.0f);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::controls (p).breakSensitivity, 0.0f);
    EXPECT_FLOAT_EQ (Access::spiderChartView (w).axisValues[5], 8.0f);

    // Pop comes last on purpose of the checks below: it is the feel that slot B must hold once it
    // is saved.
    for (const auto& [id, style] : { std::pair { 2, "edm" }, { 3, "house" }, { 1, "pop" } })
    {
        Access::styleBox (w).setSelectedId (id, juce::sendNotificationSync);
        // The processor's settings are read and written under stateLock. Each lock here covers
        // only that access and is released before the window is used again.
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_EQ (p.selectedStyle, style);
    }

    // Slot B is empty: selecting it changes nothing else; saving stores the knobs into it.
    Access::presetButton (w, 1).onClick();
    EXPECT_EQ (Access::selectedPresetSlot (w), 1);
    EXPECT_TRUE (Access::presetButton (w, 1).isActive());
    EXPECT_FALSE (Access::presetButton (w, 0).isActive());
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 5).getValue(), 8.0f);

    Access::savePresetButton (w).onClick();
    {
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_TRUE (p.controlPresets[1].hasValue);
        EXPECT_EQ (p.controlPresets[1].style, "pop");
        EXPECT_FLOAT_EQ (p.controlPresets[1].controls.fillFrequency, 8.0f);
        EXPECT_EQ (p.activeControlPresetSlot, 1);
    }

    // Slot C holds other settings: recalling it shows them and makes them the processor's.
    {
        const juce::ScopedLock lock (p.stateLock);
        p.controlPresets[2].hasValue = true;
        // The upper-case spelling must reach selectedStyle unchanged, while the selector still
        // finds its TRAP BOUNCE entry for it.
        p.controlPresets[2].style = "TRAP";
        p.controlPresets[2].controls.creativity = 9.0f;
    }

    Access::presetButton (w, 2).onClick();
    EXPECT_EQ (Access::styleBox (w).getText(), "TRAP BOUNCE");
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 3).getValue(), 9.0f);
    // Only the creativity was set in slot C, so this knob leaves its 8.0 and takes the slot's
    // untouched value of 5.0. A recall replaces all knobs, not just those that differ from the
    // centre.
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 5).getValue(), 5.0f);
    EXPECT_FLOAT_EQ (Access::spiderChartView (w).axisValues[3], 9.0f);
    {
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_EQ (p.selectedStyle, "TRAP");
        EXPECT_FLOAT_EQ (p.controls.creativity, 9.0f);
        EXPECT_EQ (p.activeControlPresetSlot, 2);
    }

    // A new window shows what the processor holds.
    f.editor.reset();
    // The first window is gone by now, so what this one shows can only have come from the
    // processor.
    auto again = makeEditor (p);
    EXPECT_EQ (Access::styleBox (*again).getText(), "TRAP BOUNCE");
    EXPECT_FLOAT_EQ ((float) Access::slider (*again, 3).getValue(), 9.0f);
    EXPECT_TRUE (Access::presetButton (*again, 2).isActive());
    // The text beside a knob uses a scale around zero: (9.0 - 5.0) * 2 gives 8.0. The settings
    // line of the regeneration test follows the same scale.
    EXPECT_EQ (Access::slider (*again, 3).getTextFromValue (9.0), "8.0");
}

// Scan and regenerate remember the settings they used; the drop target blinks three times
// when a regeneration brings new MIDI, not after the first scan.
TEST (EditorActions, RegenerationShowsItsSettingsAndPulsesTheDropTarget)
{
    EditorFixture f;
    auto& w = f.window();
    // The pulse is counted in ticks from the job's ready edge, so only the test may tick.
    Access::stopTicking (w);
    Access::slider (w, 2).setValue (7.5, juce::sendNotificationSync);
    ASSERT_TRUE (f.scanSong (f.song.getNumSamples() / 2));

    EXPECT_TRUE (Access::lastGenerated (w).valid);
    EXPECT_EQ (Access::lastGenerated (w).feelName, "HOUSE FLOW");
    EXPECT_TRUE (Access::spectrogramView (w).showLastGenerated);
    // Five knobs are at the centre value 5.0 and read 0; the third is at 7.5, and (7.5 - 5.0) * 2
    // gives +5.
    EXPECT_EQ (Access::spectrogramView (w).lastSettingsText, "SPACE 0 / RISE 0 / IMPACT +5 / MOVEMENT 0 / TIGHTNESS 0 / FILLS 0");
    EXPECT_TRUE (Access::spectrogramView (w).hasIntelligence);
    EXPECT_EQ (Access::spectrogramView (w).groove, "");
    EXPECT_TRUE (Access::regenerateButton (w).isEnabled());
    EXPECT_TRUE (Access::midiDragTarget (w).isActive());
    EXPECT_FALSE (Access::dragPulseActive (w));
    juce::MemoryBlock firstMidi;
    ASSERT_TRUE (Access::midiDragTarget (w).getMidiFile().loadFileAsData (firstMidi));

    Access::styleBox (w).setSelectedId (4, juce::sendNotificationSync);
    Access::slider (w, 5).setValue (10.0, juce::sendNotificationSync);
    // The groove picked in the settings panel is the one the regeneration runs with.
    Access::settingsButton (w).onClick();
    Access::settingsPanel (w).getSongGrooveButton().triggerClick();
    // triggerClick only posts the click, so the loop has to run for the groove choice to arrive
    // before the regeneration is started.
    pumpMessages (50);
    Access::settingsPanel (w).getCloseButton().triggerClick();
    Access::regenerateButton (w).onClick();
    // The old file is withdrawn as soon as the regeneration is asked for, so outdated MIDI cannot
    // be dragged out while the job runs.
    EXPECT_EQ (Access::midiDragTarget (w).getMidiFile(), juce::File());
    ASSERT_TRUE (waitForJob (f.host));
    ASSERT_EQ (f.host.state(), JobState::Ready);

    std::vector<bool> lit;

    // Tick 0 is the first one to see the finished job. One sample is taken after each tick, and 30
    // of them cover the whole pulse and some ticks of the normal state after it.
    for (int tick = 0; tick < 30; ++tick)
    {
        Access::tick (w);
        lit.push_back (Access::midiDragTarget (w).isActive());
    }

    // Unlit from the ready edge, then lit, unlit, lit, unlit, lit, four ticks each, then normal.
    std::vector<bool> expected (30, true);
    // The first dark stretch has three samples, ticks 0 to 2, and the later ones four. The target
    // is therefore lit at 3 to 6, dark at 7 to 10, lit at 11 to 14, dark at 15 to 18 and lit from
    // 19 on.
    for (int t = 0; t < 3; ++t)
        expected[(size_t) t] = false;
    for (int t = 7; t < 11; ++t)
        expected[(size_t) t] = false;
    for (int t = 15; t < 19; ++t)
        expected[(size_t) t] = false;
    EXPECT_EQ (lit, expected);

    EXPECT_EQ (Access::lastGenerated (w).feelName, "TRAP BOUNCE");
    EXPECT_EQ (Access::spectrogramView (w).lastSettingsText, "SPACE 0 / RISE 0 / IMPACT +5 / MOVEMENT 0 / TIGHTNESS 0 / FILLS +10");
    EXPECT_EQ (Access::spectrogramView (w).groove, "DRUMS FOLLOW THE SONG");
    juce::MemoryBlock newMidi;
    ASSERT_TRUE (Access::midiDragTarget (w).getMidiFile().loadFileAsData (newMidi));
    // The feel, the fills and the groove source all changed, so identical bytes would mean that
    // the new settings never reached the generator.
    EXPECT_NE (newMidi, firstMidi);
}

// The window on a real X display, driven by the X server's own pointer events.
TEST (EditorWindow, RealPointerShowsHelpAndTurnsAndResetsKnobs)
{
    ASSERT_TRUE (windowManagerAtomsWereInterned()) << "no X display: run the editor tests under xvfb-run";
    EditorFixture f;
    auto& w = f.window();
    // At this position the 900 by 500 window covers x from 40 to 940 and y from 30 to 530, so the
    // point (1200, 700) used below lies outside it.
    w.setTopLeftPosition (40, 30);
    w.addToDesktop (0);
    w.setVisible (true);
    pumpMessages (200);
    ASSERT_NE (w.getPeer(), nullptr);

    // A component's bounds are relative to its parent, so this sum is right only for direct
    // children of the window.
    auto screenCentreOf = [&w] (juce::Component& c)
    { return w.getScreenPosition() + c.getBounds().getCentre(); };

    auto hover = [&] (juce::Point<int> at)
    {
        RealPointer::moveTo (at.x, at.y);
        // The move reaches the window as an X event, so the help text can change only while the
        // loop runs.
        pumpMessages (120);
        return Access::infoLabel (w).getText();
    };

    EXPECT_EQ (hover (screenCentreOf (Access::controlLabel (w, 0))), DrumControls::kControls[0].helpText);
    EXPECT_EQ (hover (screenCentreOf (Access::slider (w, 0))), DrumControls::kControls[0].helpText);
    EXPECT_EQ (hover (screenCentreOf (Access::controlLabel (w, 4))), DrumControls::kControls[4].helpText);
    EXPECT_EQ (hover (screenCentreOf (Access::scanButton (w))), "CAPTURE YOUR SONG ONCE. RE-SCAN ONLY WHEN THE AUDIO CHANGES.");
    EXPECT_EQ (hover (screenCentreOf (Access::presetButton (w, 1))), "RECALL DRUM BEHAVIOR PRESET B.");
    EXPECT_EQ (hover (screenCentreOf (Access::styleBox (w))), "CHOOSE THE DRUM FEEL. THE MIDI STILL FOLLOWS YOUR SONG.");
    EXPECT_EQ (hover ({ 1200, 700 }), kDefaultInfoText);

    // Drag the RISE knob upwards: the processor's control follows.
    const auto knob = screenCentreOf (Access::slider (w, 1));
    RealPointer::moveTo (knob.x, knob.y);
    pumpMessages (60);
    RealPointer::press();
    pumpMessages (60);

    // Moves 64 pixels up in eight steps and runs the loop after each, so the knob receives a drag
    // in progress and not one single jump.
    for (int step = 1; step <= 8; ++step)
    {
        RealPointer::moveTo (knob.x, knob.y - step * 8);
        pumpMessages (30);
    }

    RealPointer::release();
    pumpMessages (100);
    const auto turned = ProcessorTestAccess::controls (f.host.processor).buildSensitivity;
    // Only a clear rise from the centre value 5.0 is asked for, since the exact value depends on
    // how the slider turns pixels into steps.
    EXPECT_GT (turned, 6.0f);
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 1).getValue(), turned);

    // A double-click returns it to the centre.
    RealPointer::moveTo (knob.x, knob.y);
    pumpMessages (60);

    // The two presses follow each other after about 40 ms of message loop and at the same spot, so
    // they count as one double-click.
    for (int click = 0; click < 2; ++click)
    {
        RealPointer::press();
        pumpMessages (20);
        RealPointer::release();
        pumpMessages (20);
    }

    pumpMessages (100);
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 1).getValue(), 5.0f);
    EXPECT_FLOAT_EQ (ProcessorTestAccess::controls (f.host.processor).buildSensitivity, 5.0f);

    // The scan button fires on the press, before the release.
    const auto scan = screenCentreOf (Access::scanButton (w));
    RealPointer::moveTo (scan.x, scan.y);
    pumpMessages (60);
    RealPointer::press();
    pumpMessages (100);
    EXPECT_EQ (f.host.state(), JobState::Armed);
    RealPointer::release();
    pumpMessages (100);
    // Releasing must not count as another click, because a second click on an armed scan cancels
    // it and the state would be Failed.
    EXPECT_EQ (f.host.state(), JobState::Armed);

    // The pointer belongs to the X server and outlives this test, so it is taken off the window
    // before the window goes.
    RealPointer::moveTo (1200, 700);
    pumpMessages (60);
    w.removeFromDesktop();
}

// The settings overlay's reset puts the knobs and the feel back and keeps the presets.
TEST (EditorControls, SettingsResetReturnsKnobsAndFeelButKeepsPresets)
{
    EditorFixture f;
    auto& p = f.host.processor;
    auto& w = f.window();

    Access::styleBox (w).setSelectedId (5, juce::sendNotificationSync);
    Access::slider (w, 4).setValue (1.0, juce::sendNotificationSync);
    Access::presetButton (w, 2).onClick();
    Access::savePresetButton (w).onClick();
    {
        const juce::ScopedLock lock (p.stateLock);
        // Written before the panel opens, because opening is when it takes over the processor's
        // settings. All three differ from what the reset is expected to restore.
        p.engineMode = korvane::drums::EngineMode::Stable;
        p.phraseSections = true;
        p.songGroove = true;
    }

    Access::settingsButton (w).onClick();
    auto& panel = Access::settingsPanel (w);
    EXPECT_TRUE (panel.isVisible());

    // The panel opens on the processor's settings, and a choice made in it is the processor's.
    EXPECT_TRUE (panel.getPhraseSectionsButton().getToggleState());
    EXPECT_TRUE (panel.getSongGrooveButton().getToggleState());
    panel.getHostBarButton().triggerClick();
    pumpMessages (50);
    {
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_FALSE (p.startOnHostBar);
    }

    // The first click only arms the reset.
    panel.getResetButton().triggerClick();
    pumpMessages (50);
    // The knob still holds its 1.0 after the first click, so arming alone has changed no setting.
    EXPECT_FLOAT_EQ ((float) Access::slider (w, 4).getValue(), 1.0f);
    EXPECT_TRUE (matchesReferenceSnapshot (renderComponent (w), "editor-settings-reset-armed"));

    panel.getResetButton().triggerClick();
    pumpMessages (50);
    EXPECT_EQ (Access::styleBox (w).getText(), "HOUSE FLOW");

    for (int i = 0; i < 6; ++i)
    {
        EXPECT_FLOAT_EQ ((float) Access::slider (w, i).getValue(), 5.0f);
        EXPECT_FLOAT_EQ (Access::spiderChartView (w).axisValues[(size_t) i], 5.0f);
    }

    {
        const juce::ScopedLock lock (p.stateLock);
        EXPECT_EQ (p.selectedStyle, "edm");
        EXPECT_EQ (p.engineMode, korvane::drums::EngineMode::Preview);
        EXPECT_FLOAT_EQ (p.controls.stability, 5.0f);
        EXPECT_TRUE (p.controlPresets[2].hasValue);
        // Slot C was saved before the reset with the feel and the 1.0 knob of that moment. It
        // keeps both and stays the active slot, although the live settings no longer match it.
        EXPECT_EQ (p.controlPresets[2].style, "acoustic");
        EXPECT_FLOAT_EQ (p.controlPresets[2].controls.stability, 1.0f);
        EXPECT_EQ (p.activeControlPresetSlot, 2);
        EXPECT_TRUE (p.startOnHostBar);
        EXPECT_FALSE (p.phraseSections);
        EXPECT_FALSE (p.songGroove);
    }

    // The panel is still open, so its own buttons have to follow the reset as well and not only
    // the processor.
    EXPECT_TRUE (panel.getHostBarButton().getToggleState());
    EXPECT_TRUE (panel.getEnergySectionsButton().getToggleState());
    EXPECT_TRUE (panel.getFeelGrooveButton().getToggleState());
    EXPECT_FALSE (panel.getSongGrooveButton().getToggleState());
    panel.getCloseButton().triggerClick();
    pumpMessages (50);
    EXPECT_FALSE (panel.isVisible());
}
