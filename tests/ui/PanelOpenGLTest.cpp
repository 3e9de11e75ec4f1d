// SPDX-License-Identifier: GPL-3.0-or-later
// Accelerated drawing: the knobs paint frames cut once per process (a whole film strip is
// taller than an OpenGL texture may be), the panel draws the same picture through OpenGL
// as through the software renderer, and the stored setting attaches the context from the
// first frame.
#include "PanelSnapshot.h"
#include "PanelTestSupport.h"

#include "core/resources/FilmStrips.h"

#include <gtest/gtest.h>

#include <juce_opengl/juce_opengl.h>

using namespace zarvex::test;
namespace snapshot = zarvex::snapshot;
using zarvex::resources::FilmStrip;

namespace
{
using Rect = juce::Rectangle<int>;

/** Writes maker-wide settings that keep the news off, with the given attributes added. */
void writeMakerSettings (const PanelFixture& fixture, const juce::String& attributes)
{
    const auto folder = fixture.dataFolder.getDataRoot().getChildFile ("Brindlewax").getChildFile ("Settings");
    folder.createDirectory();
    folder.getChildFile ("Brindlewax.qxs")
        .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"0\" "
                          "QX-pnUrl=\"http://127.0.0.1:9/\" " + attributes + "/>\n");
}

/** Which strip each knob of the panel paints. */
FilmStrip stripOf (ZarvexPluginWindow& panel, const quenzil::QuenzilKnob& knob)
{
    if (&knob == &panel.meterKnob) return FilmStrip::meter;
    if (&knob == &panel.noiseKnob) return FilmStrip::smallKnob;
    if (&knob == &panel.inputKnob || &knob == &panel.mixKnob || &knob == &panel.outputKnob) return FilmStrip::bigKnob;
    return FilmStrip::bare;
}

/** A software renderer that notes every image drawn through it. */
struct RecordingRenderer : juce::LowLevelGraphicsSoftwareRenderer
{
    using juce::LowLevelGraphicsSoftwareRenderer::LowLevelGraphicsSoftwareRenderer;

    void drawImage (const juce::Image& image, const juce::AffineTransform& transform) override
    {
        drawn.add (image.getPixelData());
        juce::LowLevelGraphicsSoftwareRenderer::drawImage (image, transform);
    }

    juce::Array<juce::ImagePixelData*> drawn; // pixel data of every image drawn, in order
};

/** Runs a function on the context's render thread once the context exists; false when it
    never came up. */
bool runOnRenderThread (juce::OpenGLContext& context)
{
    auto ran = std::make_shared<std::atomic<bool>> (false);
    context.executeOnGLThread ([ran] (juce::OpenGLContext&) { *ran = true; }, false);
    return pumpUntil ([ran] { return ran->load(); }, 15000);
}
} // namespace

TEST (PanelOpenGL, KnobsPaintFramesCutOnceAndSharedByEveryEditor)
{
    PanelFixture first, second;
    first.openEditor();
    second.openEditor();

    auto& panelA = first.panel();
    auto& panelB = second.panel();
    juce::Array<quenzil::QuenzilKnob*> knobs (panelA.knobs);
    knobs.add (&panelA.meterKnob);

    for (auto* knob : knobs)
    {
        SCOPED_TRACE (knob->getTitle());
        const auto& shared = first.processor->getFilmStripFrames (stripOf (panelA, *knob));
        ASSERT_EQ (shared.size(), 129);
        ASSERT_EQ (knob->frameImages.size(), 129);

        for (int frame = 0; frame < 129; ++frame)
        {
            // One sub-image per frame: the frame's own size, sharing the strip's pixels.
            EXPECT_EQ (knob->frameImages[frame].getPixelData(), shared[frame].getPixelData());
            EXPECT_EQ (knob->frameImages[frame].getWidth(), knob->frameWidth);
            EXPECT_EQ (knob->frameImages[frame].getHeight(), knob->frameHeight);
        }
    }

    // The other instance's editor paints the very same frame images.
    for (int i = 0; i < panelA.knobs.size(); ++i)
        EXPECT_EQ (panelA.knobs[i]->frameImages[40].getPixelData(), panelB.knobs[i]->frameImages[40].getPixelData());

    // Each paint draws the shared image of its frame and nothing else: a renderer that
    // caches images (OpenGL's textures) meets the same image every time.
    auto& input = panelA.inputKnob;
    const auto& bigFrames = first.processor->getFilmStripFrames (FilmStrip::bigKnob);

    for (const double value : { 0.3, 0.8, 0.3 })
    {
        input.setValue (value, juce::dontSendNotification);
        juce::Image canvas (juce::Image::ARGB, input.getWidth(), input.getHeight(), true);
        RecordingRenderer renderer (canvas);
        juce::Graphics g (renderer);
        input.paint (g);

        ASSERT_EQ (renderer.drawn.size(), 1) << value;
        EXPECT_EQ (renderer.drawn[0], bigFrames[input.getFrameIndex()].getPixelData()) << value;
    }
}

TEST (PanelOpenGL, DrawsThroughOpenGLAsTheSoftwareRendererDoes)
{
    PanelFixture fixture;
    auto& processor = fixture.makeProcessor();

    // Every knob at a value of its own, so that a wrong frame shows.
    const std::pair<const char*, const char*> values[] = {
        { "Input", "0.9" }, { "Mix", "0.15" }, { "Output", "0.65" }, { "Noise", "0.8" }, { "Comp Attack", "0.3" },
        { "Comp Release", "0.95" }, { "Band 1 Volume", "0.05" }, { "Band 2 Volume", "0.35" }, { "Band 3 Volume", "0.7" },
        { "Band 4 Volume", "1" }, { "Band 2 Mute", "1" },
    };

    for (const auto& [name, value] : values)
        ASSERT_TRUE (snapshot::setParameter (processor, name, value).wasOk()) << name;

    auto& editor = fixture.openEditor();
    fixture.putEditorOnDesktop();
    auto& panel = fixture.panel();

    juce::String error;
    const auto software = snapshot::drawEditor (editor, snapshot::Rendering::software, error);
    ASSERT_TRUE (software.isValid()) << error;
    const auto openGL = snapshot::drawEditor (editor, snapshot::Rendering::openGL, error);
    ASSERT_TRUE (openGL.isValid()) << error;
    EXPECT_TRUE (snapshot::openGLDriverIsMapped()) << "an OpenGL driver (Mesa's DRI) drew the picture";

    for (auto* knob : panel.knobs)
    {
        SCOPED_TRACE (knob->getTitle());
        const auto area = knob->getBounds();
        const double openGLToSoftware = meanDifference (software, openGL, area);

        // The knob a quarter turn away, drawn by the software renderer: the OpenGL picture
        // must be far nearer to the right frame than to that one.
        const double value = knob->getValue();
        knob->setValue (value >= 0.5 ? value - 0.25 : value + 0.25, juce::dontSendNotification);
        const auto turned = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f).convertedToFormat (juce::Image::ARGB);
        knob->setValue (value, juce::dontSendNotification);
        const double openGLToTurned = meanDifference (turned, openGL, area);

        EXPECT_LT (openGLToSoftware, 2.0);
        EXPECT_LT (openGLToSoftware * 3.0, openGLToTurned) << openGLToSoftware << " against " << openGLToTurned;
    }

    EXPECT_LT (meanDifference (software, openGL, software.getBounds()), 3.0);
}

TEST (PanelOpenGL, StoredSettingAttachesTheContextFromTheFirstFrame)
{
    {
        PanelFixture fixture;
        writeMakerSettings (fixture, "QX-AccelerateGUI=\"1\"");
        fixture.openEditor();
        auto& context = fixture.panel().openGLContext;
        EXPECT_EQ (context.getTargetComponent(), fixture.editor.get()) << "attached to the editor window";

        fixture.putEditorOnDesktop();
        EXPECT_TRUE (runOnRenderThread (context)) << "the context came up";
        EXPECT_TRUE (snapshot::openGLDriverIsMapped());

        // Closing while the context renders: it stops before the children go.
        for (int round = 0; round < 3; ++round)
        {
            fixture.panel().repaint();
            fixture.closeEditor();
            fixture.openEditor();
            fixture.putEditorOnDesktop();
            EXPECT_TRUE (runOnRenderThread (fixture.panel().openGLContext)) << round;
        }
    }

    {
        PanelFixture fixture;
        writeMakerSettings (fixture, {});
        fixture.openEditor();
        EXPECT_EQ (fixture.panel().openGLContext.getTargetComponent(), nullptr);
    }
}
