#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A second top-level window that takes files dropped from other windows, as a DAW's track
    does. Like a DAW it reads each file at the moment of the drop: it keeps a copy in its
    folder and records the drop in drops.log there and on standard output. */
class DropWindow : public juce::Component,
                   public juce::FileDragAndDropTarget
{
public:
    static constexpr const char* kTitle = "Groovesmith host: drops";

    DropWindow (const juce::File& folderForDrops, juce::Rectangle<int> screenBounds);

    bool isInterestedInFileDrag (const juce::StringArray& files) override;
    void fileDragEnter (const juce::StringArray& files, int x, int y) override;
    void fileDragExit (const juce::StringArray& files) override;
    void filesDropped (const juce::StringArray& files, int x, int y) override;

    void paint (juce::Graphics& g) override;

private:
    void receive (const juce::File& file);

    const juce::File folder;
    int received = 0;
    juce::String lastFileName;
    bool dragOver = false;
};
