#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

/** Compares a component's rendering with its committed reference picture.

    Every rendering is written to the test artifacts folder as <name>.png. When it differs from
    tests/editor/references/<name>.png by more than a small tolerance (anti-aliasing noise), the
    artifacts folder also gets <name>-reference.png and <name>-difference.png (changed pixels in
    red over a dimmed copy), so a reviewer sees what moved. GROOVESMITH_UPDATE_SNAPSHOTS=1 writes
    the rendering as the new reference instead: look at it before committing it. */
testing::AssertionResult matchesReferenceSnapshot (const juce::Image& rendering, const juce::String& name);

/** The component drawn as the host would show it, at one pixel per editor pixel. */
juce::Image renderComponent (juce::Component& component);

/** Where the tests write their pictures. */
juce::File snapshotArtifactsFolder();
