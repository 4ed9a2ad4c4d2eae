/*
 * Draws the images in memory and writes each into the output folder under the name it is paired
 * with, then a composed preview and an icon if asked. The fonts are loaded first, so a run without
 * them stops before the output folder is created. The preview is composed from the same images in
 * memory, not read back from the files. The first failure ends the run with status 1, and files
 * written before it stay.
 */
#include "Artwork.h"

#include <CLI/CLI.hpp>
#include <iostream>

namespace
{
bool writePng (const juce::Image& image, const juce::File& file)
{
    // Replace, never append to, an older file of the same name.
    if (file.existsAsFile() && ! file.deleteFile())
        return false;
    // A FileOutputStream starts at the end of an existing file, which is why the old one has to be
    // gone by now.
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out);
}
} // namespace

// Draws the window's artwork into a folder: groovesmith_artwork editor/resources
int main (int argc, char* argv[])
{
    CLI::App app { "Draws the Groovesmith window's images as PNG files." };
    std::string outFolder, fontFolder, previewFile, iconFile;
    app.add_option ("folder", outFolder, "Folder the images are written to")->required();
    app.add_option ("--fonts", fontFolder, "Folder with InterRegular.otf and InterMedium.otf (default: the output folder)");
    app.add_option ("--preview", previewFile, "Also write the whole window, composed from the images, to this PNG");
    app.add_option ("--icon", iconFile, "Also write the application's icon to this PNG (packaging/debian/groovesmith.png)");
    CLI11_PARSE (app, argc, argv);

    // getChildFile takes a relative path from the current directory and returns an absolute one as
    // it is, so both kinds of argument work.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (outFolder);
    const auto fonts = artwork::loadFonts (fontFolder.empty() ? out : juce::File::getCurrentWorkingDirectory().getChildFile (fontFolder));
    if (fonts.regular == nullptr || fonts.medium == nullptr)
    {
        std::cerr << "The Inter fonts could not be read.\n";
        return 1;
    }
    if (! out.createDirectory())
    {
        std::cerr << "Cannot create " << out.getFullPathName() << "\n";
        return 1;
    }

    const auto artwork = artwork::drawAllArtwork (fonts);
    for (const auto& [name, image] : artwork)
    {
        if (! writePng (image, out.getChildFile (name)))
        {
            std::cerr << "Cannot write " << out.getChildFile (name).getFullPathName() << "\n";
            return 1;
        }
    }

    if (! previewFile.empty())
    {
        const auto preview = juce::File::getCurrentWorkingDirectory().getChildFile (previewFile);
        if (! writePng (artwork::drawPreview (artwork, fonts), preview))
        {
            std::cerr << "Cannot write " << preview.getFullPathName() << "\n";
            return 1;
        }
    }
    if (! iconFile.empty())
    {
        const auto icon = juce::File::getCurrentWorkingDirectory().getChildFile (iconFile);
        // The icon may belong outside the output folder, so its own parent folder is created
        // first; createDirectory also succeeds when the folder is already there.
        if (! icon.getParentDirectory().createDirectory() || ! writePng (artwork::drawAppIcon(), icon))
        {
            std::cerr << "Cannot write " << icon.getFullPathName() << "\n";
            return 1;
        }
    }
    return 0;
}
