#include "SnapshotSupport.h"

#include <cstdlib>

namespace
{
// A pixel counts as changed when a channel moves by more than this; a picture fails when more
// than this share of its pixels changed (text anti-aliasing may move a little between builds).
constexpr int kChannelTolerance = 24;
constexpr double kChangedShareTolerance = 0.002;

juce::File referencesFolder()
{
    return juce::File (GROOVESMITH_EDITOR_REFERENCES_DIR);
}

bool writePng (const juce::Image& image, const juce::File& file)
{
    file.getParentDirectory().createDirectory();
    file.deleteFile();

    if (auto stream = file.createOutputStream())
        return juce::PNGImageFormat().writeImageToStream (image, *stream);

    return false;
}

int channelDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()),
                       std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()),
                       std::abs (a.getAlpha() - b.getAlpha()));
}
} // namespace

juce::File snapshotArtifactsFolder()
{
    return juce::File (GROOVESMITH_TEST_ARTIFACTS_DIR).getChildFile ("editor");
}

juce::Image renderComponent (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
        .convertedToFormat (juce::Image::ARGB);
}

testing::AssertionResult matchesReferenceSnapshot (const juce::Image& rendering, const juce::String& name)
{
    const auto artifacts = snapshotArtifactsFolder();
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

    if (reference.getBounds() != rendering.getBounds())
        return testing::AssertionFailure() << name << ": rendered " << rendering.getWidth() << "x" << rendering.getHeight()
                                           << ", reference " << reference.getWidth() << "x" << reference.getHeight();

    juce::Image difference (juce::Image::ARGB, rendering.getWidth(), rendering.getHeight(), true);
    int64_t changed = 0;
    int worst = 0;

    for (int y = 0; y < rendering.getHeight(); ++y)
    {
        for (int x = 0; x < rendering.getWidth(); ++x)
        {
            const auto distance = channelDistance (rendering.getPixelAt (x, y), reference.getPixelAt (x, y));
            worst = juce::jmax (worst, distance);
            const bool isChanged = distance > kChannelTolerance;
            changed += isChanged ? 1 : 0;
            difference.setPixelAt (x, y, isChanged ? juce::Colours::red : reference.getPixelAt (x, y).withMultipliedBrightness (0.3f));
        }
    }

    const auto share = (double) changed / (double) (rendering.getWidth() * rendering.getHeight());

    if (share <= kChangedShareTolerance)
        return testing::AssertionSuccess();

    writePng (reference, artifacts.getChildFile (name + "-reference.png"));
    writePng (difference, artifacts.getChildFile (name + "-difference.png"));
    return testing::AssertionFailure() << name << ": " << changed << " pixels changed (" << share * 100.0
                                       << " %, largest channel change " << worst << "); see "
                                       << artifacts.getChildFile (name + "-difference.png").getFullPathName();
}
