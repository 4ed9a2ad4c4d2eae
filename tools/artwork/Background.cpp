#include "Artwork.h"
#include "Canvas.h"
#include "editor/Palette.h"

namespace artwork
{
namespace
{
    using namespace EditorLayout;
    using Rect = juce::Rectangle<float>;

    // Spacing of the panels around the layout's rectangles, in editor pixels.
    constexpr float kGap = 6.0f; // between neighbouring panels
    constexpr float kScreenInset = 4.0f; // from a panel's edge to the frame of the view inside it
    constexpr float kTitleInset = 8.0f; // from a panel's top edge to its title
    constexpr float kPanelCorner = 4.0f;
    constexpr float kScreenCorner = 2.0f;

    const juce::Colour kPanelTop { 0xff0d191b };
    const juce::Colour kPanelFill { 0xff091113 };
    const juce::Colour kHeaderFill { 0xff081113 };
    const juce::Colour kFooterFill { 0xff050a0b };
    const juce::Colour kScreenFill { 0xff060c0e };
    const juce::Colour kPanelEdge = kKorvaneTeal.withAlpha (0.17f);
    const juce::Colour kScreenEdge = kKorvaneTeal.withAlpha (0.42f);
    const juce::Colour kHairline = kKorvaneTeal.withAlpha (0.10f);

    // The ring of pixels just outside a view: the view paints everything inside it.
    Rect screenFrame (Box view)
    {
        return toRect (view).expanded (1.0f);
    }

    Rect fromEdges (float left, float top, float right, float bottom)
    {
        return Rect::leftTopRightBottom (left, top, right, bottom);
    }

    // Every panel follows from the views and titles it holds, so a change to the layout
    // table moves the frames with the components.
    struct Panels
    {
        Rect spectrogramScreen, spiderScreen, flowScreen;
        Rect spectrogram, spider, column, behaviour;
        float headerBottom, footerTop;
    };

    Panels panelsFromLayout()
    {
        Panels p;
        p.spectrogramScreen = screenFrame (kSpectrogramView);
        p.spiderScreen = screenFrame (kSpiderChartView);
        p.flowScreen = screenFrame (kFlowStateView);

        p.spectrogram = fromEdges (p.spectrogramScreen.getX() - kScreenInset,
                                   (float) kSpectrogramTitle.y - kTitleInset,
                                   p.spectrogramScreen.getRight() + kScreenInset,
                                   p.spectrogramScreen.getBottom() + kScreenInset);

        // The flow view's frame is its panel: it reaches as low as the behaviour panel.
        p.behaviour = fromEdges (p.spectrogram.getX(),
                                 (float) kBehaviourTitle.y - kTitleInset,
                                 p.flowScreen.getX() - kGap,
                                 p.flowScreen.getBottom());

        p.spider = p.spectrogram.withLeft (p.spectrogram.getRight() + kGap).withRight (p.behaviour.getRight());
        p.column = p.spectrogram.withLeft (p.flowScreen.getX()).withRight (p.flowScreen.getRight());

        p.headerBottom = p.spectrogram.getY() - 2.0f * kGap;
        p.footerTop = p.behaviour.getBottom() + kGap;
        return p;
    }

    void drawPanel (juce::Graphics& g, Rect area)
    {
        // Lit a shade more at the top, so the panel reads as a surface rather than a box.
        g.setGradientFill (juce::ColourGradient::vertical (kPanelTop, area.getY(), kPanelFill, area.getBottom()));
        g.fillRoundedRectangle (area, kPanelCorner);
        drawEdge (g, area, kPanelCorner, kPanelEdge);

        // A short bright stretch of the top edge marks where the panel starts.
        g.setGradientFill (juce::ColourGradient::horizontal (kKorvaneTeal.withAlpha (0.75f), area.getX() + kPanelCorner + 18.0f, kKorvaneTeal.withAlpha (0.0f), area.getX() + kPanelCorner + 40.0f));
        g.fillRect (juce::Rectangle<float> (area.getX() + kPanelCorner, area.getY(), 36.0f, 1.0f));
    }

    void drawScreenFrame (juce::Graphics& g, Rect frame)
    {
        drawEdge (g, frame, kScreenCorner, kScreenEdge);
    }

    void drawAtmosphere (juce::Graphics& g)
    {
        const Rect window (0.0f, 0.0f, (float) kWidth, (float) kHeight);
        g.setColour (kBackground);
        g.fillRect (window);

        // A faint teal light behind the title and a darkening towards the corners.
        g.setGradientFill (radialGradient ({ 150.0f, 20.0f }, { { 0.0f, kKorvaneTeal.withAlpha (0.07f) }, { 420.0f, kKorvaneTeal.withAlpha (0.0f) } }));
        g.fillRect (window);
        g.setGradientFill (radialGradient (window.getCentre(), { { 0.0f, juce::Colours::black.withAlpha (0.0f) }, { 300.0f, juce::Colours::black.withAlpha (0.0f) }, { 560.0f, juce::Colours::black.withAlpha (0.45f) } }));
        g.fillRect (window);
    }

    void drawHeader (juce::Graphics& g, const Panels& p)
    {
        const Rect band (0.0f, 0.0f, (float) kWidth, p.headerBottom);
        g.setGradientFill (juce::ColourGradient::vertical (kHeaderFill.withAlpha (0.0f), 0.0f, kHeaderFill, band.getBottom()));
        g.fillRect (band);

        // The accent under the header: bright beneath the start of the title, fading out.
        const Rect accent (0.0f, band.getBottom(), (float) kWidth, 1.0f);
        juce::ColourGradient line (kKorvaneTeal.withAlpha (0.0f), 0.0f, 0.0f, kKorvaneTeal.withAlpha (0.10f), (float) kWidth, 0.0f, false);
        const float titleStart = (float) kTitleText.x / (float) kWidth;
        line.addColour (titleStart, kKorvaneTeal.withAlpha (0.95f));
        line.addColour (titleStart + 70.0f / (float) kWidth, kKorvaneTeal.withAlpha (0.95f));
        line.addColour (titleStart + 72.0f / (float) kWidth, kKorvaneTeal.withAlpha (0.30f));
        g.setGradientFill (line);
        g.fillRect (accent);

        // The scan controls sit in one recessed pod: the status lamp in its socket and the button.
        const auto led = toRect (kStatusLed);
        const auto pod = led.getUnion (toRect (kScanButton)).expanded (10.0f, 6.0f);
        g.setColour (juce::Colours::black.withAlpha (0.35f));
        g.fillRoundedRectangle (pod, kPanelCorner);
        drawEdge (g, pod, kPanelCorner, kKorvaneTeal.withAlpha (0.14f));

        const auto socket = Rect (12.0f, 12.0f).withCentre (led.getCentre());
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillEllipse (socket);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.drawEllipse (socket.reduced (0.5f), 1.0f);
    }

    // Scale marks just outside the spectrogram's frame, like a scope's graticule.
    void drawGraticule (juce::Graphics& g, const Panels& p)
    {
        const auto screen = p.spectrogramScreen;
        const auto view = toRect (kSpectrogramView);
        g.setColour (kKorvaneTeal.withAlpha (0.28f));
        for (int i = 1; i < 16; ++i)
        {
            const float x = std::round (view.getX() + view.getWidth() * (float) i / 16.0f);
            const float length = i % 4 == 0 ? 3.0f : 2.0f;
            g.fillRect (Rect (x, screen.getBottom() + 0.0f, 1.0f, length));
        }
        for (int i = 1; i < 6; ++i)
        {
            const float y = std::round (view.getY() + view.getHeight() * (float) i / 6.0f);
            g.fillRect (Rect (screen.getX() - 2.0f, y, 2.0f, 1.0f));
            g.fillRect (Rect (screen.getRight(), y, 2.0f, 1.0f));
        }
    }

    void drawColumn (juce::Graphics& g, const Panels& p)
    {
        // The feel selector above, the MIDI hand-off below.
        const float y = std::round ((float) (kStyleBox.y + kStyleBox.h + kMidiDragTarget.y) * 0.5f);
        g.setColour (kHairline);
        g.fillRect (Rect (p.column.getX() + 10.0f, y, p.column.getWidth() - 20.0f, 1.0f));
    }

    void drawBehaviour (juce::Graphics& g)
    {
        // A short divider between the preset slots and their save button.
        const auto lastSlot = toRect (kPresetButtons.back());
        const auto save = toRect (kSavePresetButton);
        const float x = std::floor ((lastSlot.getRight() + save.getX()) * 0.5f);
        g.setColour (kKorvaneTeal.withAlpha (0.30f));
        g.fillRect (Rect (x, save.getY() + 2.0f, 1.0f, save.getHeight() - 4.0f));
    }

    void drawFooter (juce::Graphics& g, const Panels& p)
    {
        const Rect band (0.0f, p.footerTop, (float) kWidth, (float) kHeight - p.footerTop);
        g.setColour (kFooterFill.withAlpha (0.7f));
        g.fillRect (band);
        g.setColour (kHairline);
        g.fillRect (band.withHeight (1.0f));

        // A small lamp-like marker ahead of the help line.
        const auto help = toRect (kInfoLabel);
        g.setColour (kKorvaneTeal.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (2.0f, 8.0f).withCentre ({ help.getX() - 4.0f, help.getCentreY() }));
    }
} // namespace

juce::Image drawBackground()
{
    auto image = blankImage (kWidth * kImageScale, kHeight * kImageScale);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale ((float) kImageScale));

    const auto p = panelsFromLayout();
    drawAtmosphere (g);
    drawHeader (g, p);
    drawFooter (g, p);

    for (auto panel : { p.spectrogram, p.spider, p.column, p.behaviour })
        drawPanel (g, panel);

    // The chart draws on the background: give it a screen of its own, lit faintly in the middle.
    const auto spider = toRect (kSpiderChartView);
    g.setColour (kScreenFill);
    g.fillRect (spider);
    g.setGradientFill (radialGradient (spider.getCentre(), { { 0.0f, kKorvaneTeal.withAlpha (0.06f) }, { spider.getWidth() * 0.6f, kKorvaneTeal.withAlpha (0.0f) } }));
    g.fillRect (spider);
    for (auto frame : { p.spectrogramScreen, p.spiderScreen, p.flowScreen })
        drawScreenFrame (g, frame);

    drawGraticule (g, p);
    drawColumn (g, p);
    drawBehaviour (g);
    return image;
}
} // namespace artwork
