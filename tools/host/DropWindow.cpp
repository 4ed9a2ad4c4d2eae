/*
 * Shows a drop target and turns each dropped file into a numbered copy, a log line and a line on
 * standard output. The drag callbacks change the highlight, the counter and the last name, then
 * ask for a repaint, and paint draws from those fields alone.
 */
#include "DropWindow.h"

#include <iostream>

DropWindow::DropWindow (const juce::File& folderForDrops, juce::Rectangle<int> screenBounds)
    : juce::Component (kTitle), folder (folderForDrops)
{
    folder.createDirectory();
    // Opaque promises that paint covers the whole area, which its fillAll does.
    setOpaque (true);
    setBounds (screenBounds);
    addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    setVisible (true);
}

bool DropWindow::isInterestedInFileDrag (const juce::StringArray&)
{
    return true;
}

void DropWindow::fileDragEnter (const juce::StringArray&, int, int)
{
    dragOver = true;
    repaint();
}

void DropWindow::fileDragExit (const juce::StringArray&)
{
    dragOver = false;
    repaint();
}

void DropWindow::filesDropped (const juce::StringArray& files, int, int)
{
    // A drop ends the drag without a fileDragExit, so the highlight has to be cleared here too.
    dragOver = false;

    for (const auto& path : files)
        receive (juce::File (path));

    repaint();
}

void DropWindow::receive (const juce::File& file)
{
    // Counted before the copy, so a failed copy uses up a number too. The number keeps equal names
    // apart: kick.wav dropped twice gives drop-1-kick.wav and drop-2-kick.wav.
    ++received;
    const auto copy = folder.getChildFile ("drop-" + juce::String (received) + "-" + file.getFileName());
    const bool copied = file.copyFileTo (copy);
    const auto line = juce::String (received) + "\t" + file.getFullPathName() + "\t" + juce::String (file.getSize()) + "\t"
                      + (copied ? copy.getFullPathName() : juce::String ("not copied"));

    folder.getChildFile ("drops.log").appendText (line + "\n", false, false, "\n");
    std::cout << "dropped " << line << std::endl;
    lastFileName = file.getFileName();
}

void DropWindow::paint (juce::Graphics& g)
{
    g.fillAll (dragOver ? juce::Colour (0xff2c4a46) : juce::Colour (0xff202424));
    g.setColour (juce::Colours::white.withAlpha (0.8f));
    g.drawRect (getLocalBounds(), 2);
    g.setFont (16.0f);
    g.drawFittedText ("DROP FILES HERE", getLocalBounds().removeFromTop (getHeight() / 2), juce::Justification::centred, 1);
    g.setFont (13.0f);
    g.drawFittedText (juce::String (received) + " received" + (lastFileName.isEmpty() ? juce::String() : "\n" + lastFileName),
                      getLocalBounds().removeFromBottom (getHeight() / 2).reduced (8),
                      juce::Justification::centredTop,
                      3);
}
