#include <gtest/gtest.h>
#include <juce_graphics/juce_graphics.h>

#include "editor/EditorLayout.h"
#include "support/PictureComparison.h"

#include <set>

// The window's artwork is generated: every PNG in editor/resources must be exactly what
// tools/artwork draws now (so nobody edits one by hand, and a change to the generator or
// the layout comes with its images), at the size the editor expects.
namespace
{
struct ExpectedImage
{
    const char* name;
    int width, height;
};

// Twice the size the window shows each image.
const ExpectedImage kExpectedImages[] = {
    { "background.png", 1800, 1000 },
    { "led_yellow.png", 12, 12 },
    { "led_red.png", 12, 12 },
    { "led_black.png", 12, 12 },
    { "midi_drop_inactive.png", 123, 123 },
    { "midi_drop_active.png", 123, 123 },
    { "midi_drop_click.png", 123, 123 },
    { "kog_normal.png", 35, 34 },
    { "cog_hover.png", 35, 34 },
    { "kog_click.png", 35, 34 },
    { "Anormal.png", 25, 25 },
    { "Aactive.png", 25, 25 },
    { "Bnormal.png", 25, 25 },
    { "Bactive.png", 25, 25 },
    { "Cnormal.png", 25, 25 },
    { "Cactive.png", 25, 25 },
    { "Savenormal.png", 25, 25 },
    { "Saveclick.png", 25, 25 },
    { "knob.png", 213, 215 },
};

const juce::File kResources { GROOVESMITH_EDITOR_RESOURCES_DIR };
const juce::File kArtifacts = juce::File (GROOVESMITH_TEST_ARTIFACTS_DIR).getChildFile ("artwork");
// The application's icon is no window image: the Debian package installs it from packaging/.
const juce::File kCommittedAppIcon { GROOVESMITH_APP_ICON };

std::set<juce::String> pngNamesIn (const juce::File& folder)
{
    std::set<juce::String> names;
    for (const auto& file : folder.findChildFiles (juce::File::findFiles, false, "*.png"))
        names.insert (file.getFileName());
    return names;
}

class ArtworkTest : public testing::Test
{
protected:
    // The generator runs once for the whole suite, into a folder of its own.
    static void SetUpTestSuite()
    {
        generated = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("groovesmith-artwork-" + juce::Uuid().toString(), "", false);
        juce::ChildProcess tool;
        ASSERT_TRUE (tool.start (juce::StringArray { GROOVESMITH_ARTWORK_TOOL, folder().getFullPathName(), "--fonts", kResources.getFullPathName(),
                                                     "--icon", appIcon().getFullPathName() }));
        output = tool.readAllProcessOutput();
        exitCode = tool.waitForProcessToFinish (60000) ? (int) tool.getExitCode() : -1;
    }

    static void TearDownTestSuite()
    {
        generated.deleteRecursively();
    }

    static const juce::File& folder() { return generated; }
    static juce::File appIcon() { return generated.getChildFile ("app-icon").getChildFile (kCommittedAppIcon.getFileName()); }

    void SetUp() override
    {
        ASSERT_EQ (exitCode, 0) << "groovesmith_artwork failed:\n"
                                << output;
    }

    static inline juce::File generated;
    static inline juce::String output;
    static inline int exitCode = -1;
};

TEST_F (ArtworkTest, WritesExactlyTheEditorsImagesAndOnlyThoseAreCommitted)
{
    std::set<juce::String> expected;
    for (const auto& image : kExpectedImages)
        expected.insert (image.name);

    EXPECT_EQ (pngNamesIn (folder()), expected);
    EXPECT_EQ (pngNamesIn (kResources), expected) << "every PNG in editor/resources comes from the generator";
}

TEST_F (ArtworkTest, EveryImageHasItsStatedSize)
{
    for (const auto& expected : kExpectedImages)
    {
        SCOPED_TRACE (expected.name);
        for (const auto& source : { kResources, folder() })
        {
            const auto image = juce::ImageFileFormat::loadFrom (source.getChildFile (expected.name));
            ASSERT_TRUE (image.isValid()) << source.getChildFile (expected.name).getFullPathName();
            EXPECT_EQ (image.getWidth(), expected.width);
            EXPECT_EQ (image.getHeight(), expected.height);
        }
    }
}

/** Fails unless the committed image is exactly the generated one; a difference leaves the new
    image and a picture of the difference in the artifacts. */
void expectIdentical (const juce::File& committedFile, const juce::File& generatedFile, const juce::String& rerun)
{
    const auto committed = juce::ImageFileFormat::loadFrom (committedFile);
    const auto now = juce::ImageFileFormat::loadFrom (generatedFile);
    ASSERT_TRUE (committed.isValid() && now.isValid());
    ASSERT_EQ (committed.getBounds(), now.getBounds());

    const auto difference = comparePictures (committed, now, 0);
    if (difference.changedPixels == 0)
        return;

    kArtifacts.createDirectory();
    const auto stem = committedFile.getFileNameWithoutExtension();
    writePng (now, kArtifacts.getChildFile (stem + "-generated.png"));
    writePng (difference.marked, kArtifacts.getChildFile (stem + "-difference.png"));
    ADD_FAILURE() << difference.changedPixels << " pixels differ, the first at " << difference.firstChanged.toString()
                  << "; rerun " << rerun << " (the new image and the difference are in " << kArtifacts.getFullPathName() << ")";
}

TEST_F (ArtworkTest, CommittedImagesArePixelIdenticalToTheGenerator)
{
    for (const auto& expected : kExpectedImages)
    {
        SCOPED_TRACE (expected.name);
        expectIdentical (kResources.getChildFile (expected.name), folder().getChildFile (expected.name), "groovesmith_artwork editor/resources");
    }
}

TEST_F (ArtworkTest, CommittedAppIconIsPixelIdenticalToTheGeneratorAtItsFullSize)
{
    const auto icon = juce::ImageFileFormat::loadFrom (kCommittedAppIcon);
    ASSERT_TRUE (icon.isValid()) << kCommittedAppIcon.getFullPathName();
    EXPECT_EQ (icon.getBounds(), juce::Rectangle<int> (256, 256)) << "it is installed as a 256x256 icon";
    expectIdentical (kCommittedAppIcon, appIcon(), "groovesmith_artwork --icon packaging/debian/groovesmith.png");
}

// The editor paints its titles, labels and the outlines of its buttons and selector over the
// background itself; a frame or line of the background there would clash with them.
TEST_F (ArtworkTest, BackgroundLeavesTheEditorsOwnTextsAndOutlinesClear)
{
    using namespace EditorLayout;
    std::vector<std::pair<const char*, Box>> clearAreas = {
        { "title", kTitleText },
        { "subtitle", kSubtitleText },
        { "spectrogram title", kSpectrogramTitle },
        { "behaviour title", kBehaviourTitle },
        { "info line", kInfoLabel },
        { "scan button", kScanButton },
        { "feel label", kStyleLabel },
        { "feel selector", kStyleBox },
        { "regenerate button", kRegenerateButton },
        { "save button", kSaveMidiButton },
    };
    for (int i = 0; i < 6; ++i)
        clearAreas.push_back ({ "knob name", controlLabel (i) });

    const auto background = juce::ImageFileFormat::loadFrom (kResources.getChildFile ("background.png"));
    ASSERT_EQ (background.getWidth(), 2 * kWidth);
    const auto channelStep = [] (juce::Colour a, juce::Colour b)
    {
        return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()), std::abs (a.getBlue() - b.getBlue()) });
    };

    for (const auto& [name, box] : clearAreas)
    {
        SCOPED_TRACE (name);
        // The area and the pixel ring around it, in image pixels: only slow gradients, no edges.
        const auto area = juce::Rectangle<int> (box.x, box.y, box.w, box.h).expanded (1) * 2;
        int steepest = 0;
        for (int y = area.getY(); y < area.getBottom() - 1; ++y)
            for (int x = area.getX(); x < area.getRight() - 1; ++x)
            {
                const auto here = background.getPixelAt (x, y);
                steepest = std::max ({ steepest, channelStep (here, background.getPixelAt (x + 1, y)), channelStep (here, background.getPixelAt (x, y + 1)) });
            }
        EXPECT_LE (steepest, 3);
    }
}
} // namespace
