/*
 * Renders a component to a picture and judges it against a stored reference. The rendering is
 * saved to the artifacts folder first; then the environment either has it stored as the new
 * reference or lets the checks run: reference readable, sizes equal, share of changed pixels small
 * enough. A failed pixel comparison also saves the reference and the marked difference beside the
 * rendering.
 */
#include "SnapshotSupport.h"

#include "support/PictureComparison.h"

namespace
{
// A pixel counts as changed when a channel moves by more than this; a picture fails when more
// than this share of its pixels changed (text anti-aliasing may move a little between builds).
constexpr int kChannelTolerance = 24;
// On a 446 by 156 panel, 69576 pixels, this lets 139 changed pixels pass and fails at 140.
constexpr double kChangedShareTolerance = 0.002;

juce::File referencesFolder()
{
    return juce::File (GROOVESMITH_EDITOR_REFERENCES_DIR);
}
} // namespace

juce::File snapshotArtifactsFolder()
{
    return juce::File (GROOVESMITH_TEST_ARTIFACTS_DIR).getChildFile ("editor");
}

juce::Image renderComponent (juce::Component& component)
{
    // The fixed scale keeps the picture size independent of the display; ARGB gives opaque
    // components the same pixel format as the loaded reference.
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

testing::AssertionResult matchesReferenceSnapshot (const juce::Image& rendering, const juce::String& name)
{
    const auto artifacts = snapshotArtifactsFolder();
    // Saved before any check, so a missing reference or a size mismatch still leaves the rendering
    // to look at.
    writePng (rendering, artifacts.getChildFile (name + ".png"));

    const auto referenceFile = referencesFolder().getChildFile (name + ".png");

    if (juce::SystemStats::getEnvironmentVariable ("GROOVESMITH_UPDATE_SNAPSHOTS", {}) == "1")
    {
        writePng (rendering, referenceFile);
        return testing::AssertionSuccess() << "wrote the reference " << referenceFile.getFullPathName();
    }

    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile).convertedToFormat (juce::Image::ARGB);

    if (! reference.isValid())
        return testing::AssertionFailure() << "no reference picture " << referenceFile.getFullPathName()
                                           << " (GROOVESMITH_UPDATE_SNAPSHOTS=1 writes it)";

    // Must precede the comparison, which pairs pixels by position.
    if (reference.getBounds() != rendering.getBounds())
        return testing::AssertionFailure() << name << ": rendered " << rendering.getWidth() << "x" << rendering.getHeight()
                                           << ", reference " << reference.getWidth() << "x" << reference.getHeight();

    const auto difference = comparePictures (reference, rendering, kChannelTolerance);
    const auto changed = difference.changedPixels;
    const auto share = (double) changed / (double) (rendering.getWidth() * rendering.getHeight());

    if (share <= kChangedShareTolerance)
        return testing::AssertionSuccess();

    writePng (reference, artifacts.getChildFile (name + "-reference.png"));
    writePng (difference.marked, artifacts.getChildFile (name + "-difference.png"));
    return testing::AssertionFailure() << name << ": " << changed << " pixels changed (" << share * 100.0
                                       << " %, largest channel change " << difference.largestChannelChange << "); see "
                                       << artifacts.getChildFile (name + "-difference.png").getFullPathName();
}
