// SPDX-License-Identifier: GPL-3.0-or-later
// Accelerated drawing switched from the options menu of the real panel: the OpenGL
// context comes up and goes, its render thread with it, and the screen shows the same
// panel with and without it at the small and the large window size. Under Xvfb the
// context is Mesa's software driver; the pictures are read back from the X server.
#include "OptionsMenuTestSupport.h"
#include "ScreenGrab.h"

#include "ui/InterfaceTexts.h"

using namespace zarvex::test;

namespace
{
const juce::StringArray acceleratedDrawing { zarvex::texts::optionsAcceleratedDrawing };

// The editor is put where no window of the other test programs that share the display
// goes (they open at the top left), so that the screen shows it alone.
const juce::Point<int> editorPlace { 650, 665 };

// Share of pixels that may differ between two renderers of the same picture (edges of
// scaled images); a picture drawn at another size or place differs in far more.
constexpr double samePicture = 0.002;

/** What the render thread reports of the context it draws with. */
struct RenderThreadReport
{
    bool ran = false;          // the work ran on the render thread
    bool contextActive = false; // with the panel's context current there
    juce::String renderer;     // the driver's GL_RENDERER text
};

/** Runs a probe on the context's render thread (it runs before the next frame is drawn)
    and waits for it. */
RenderThreadReport probeRenderThread (juce::OpenGLContext& context)
{
    struct Shared
    {
        std::atomic<bool> done { false };
        RenderThreadReport report;
    };

    auto shared = std::make_shared<Shared>();
    context.executeOnGLThread ([shared] (juce::OpenGLContext& c)
    {
        shared->report.ran = true;
        shared->report.contextActive = juce::OpenGLContext::getCurrentContext() == &c && c.isActive();

        if (const auto* text = juce::gl::glGetString (juce::gl::GL_RENDERER))
            shared->report.renderer = juce::String (reinterpret_cast<const char*> (text));

        shared->done = true;
    }, false);

    pumpUntil ([shared] { return shared->done.load(); }, 15000);
    return shared->report;
}

class AcceleratedDrawing : public OptionsMenuFixture
{
protected:
    /** What the screen shows of the editor. */
    juce::Image screen() { return grabScreenArea (editor().getScreenBounds()); }

    /** The editor drawn by JUCE's software renderer, as it paints the window: its own
        background, then each child in its place through its transform. Each child is
        painted itself, never through an OpenGL context attached to it. */
    juce::Image softwarePicture()
    {
        auto& top = editor();
        juce::Image picture (juce::Image::ARGB, top.getWidth(), top.getHeight(), true);
        juce::Graphics g (picture);
        top.paint (g);

        for (auto* child : top.getChildren())
        {
            if (! child->isVisible())
                continue;

            const juce::Graphics::ScopedSaveState saved (g);
            g.addTransform (child->getTransform());

            if (g.reduceClipRegion (child->getBounds()))
            {
                g.setOrigin (child->getPosition());
                child->paintEntireComponent (g, false);
            }
        }

        return picture;
    }

    /** Waits until the screen shows the reference picture; the share of pixels differing. */
    double waitForTheScreenToShowTheEditor()
    {
        double differing = 1.0;

        pumpUntil ([&]
        {
            editor().toFront (false);
            differing = fractionOfPixelsDiffering (screen(), softwarePicture());
            return differing <= samePicture;
        }, 10000);

        return differing;
    }

    /** Mutes or unmutes band 1 and waits for the panel's refresh to show it on its lamp. */
    void muteBandOne (bool muted)
    {
        processor().bandMuteParams[0]->setValueNotifyingHost (muted ? 1.0f : 0.0f);
        ASSERT_TRUE (pumpUntil ([this, muted] { return panel().bandLamps[0].getToggleState() == muted; }));
    }

    /** Switches drawing on and off once, so that the driver's own per-process threads
        exist before a test counts threads. */
    void warmUpTheDriver()
    {
        panel().setAcceleratedDrawing (true);
        probeRenderThread (panel().openGLContext);
        panel().setAcceleratedDrawing (false);
    }
};

class AcceleratedDrawingAtScale : public AcceleratedDrawing,
                                  public ::testing::WithParamInterface<double> {};

TEST_P (AcceleratedDrawingAtScale, OnMakesAContextThatDrawsThePanelAndOffStopsIt)
{
    processor().interfaceScale = GetParam();
    openEditor (editorPlace);
    ASSERT_EQ (editor().getWidth(), ZarvexAudioProcessorEditor::sizeForScale (GetParam()).getWidth());
    warmUpTheDriver();

    // Without OpenGL: the software renderer's picture.
    ASSERT_LE (fractionOfPixelsDiffering (softwarePicture(), snapshotOf (editor()), 2), 0.0);
    EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture);
    const auto drawnBySoftware = screen();
    const auto threadsBefore = threadsOfThisProcess();

    choose (acceleratedDrawing);

    EXPECT_TRUE (processor().acceleratedDrawing.load());
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::acceleratedDrawing), "1");
    auto& context = panel().openGLContext;
    ASSERT_TRUE (context.isAttached());
    EXPECT_EQ (context.getTargetComponent(), &editor());

    const auto report = probeRenderThread (context);
    ASSERT_TRUE (report.ran) << "no OpenGL context came up";
    EXPECT_TRUE (report.contextActive);
    EXPECT_TRUE (report.renderer.isNotEmpty());
    EXPECT_TRUE (openGLDriverIsMapped());
    EXPECT_FALSE (renderThreadsStartedSince (threadsBefore).isEmpty());

    // A change drawn now reaches the screen through the context alone, at the same size
    // and place as the software renderer draws it.
    muteBandOne (true);
    EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture);
    EXPECT_GT (fractionOfPixelsDiffering (screen(), drawnBySoftware), samePicture);
    EXPECT_TRUE (isTickedAtOpening (acceleratedDrawing));

    choose (acceleratedDrawing);

    EXPECT_FALSE (processor().acceleratedDrawing.load());
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::acceleratedDrawing), "0");
    EXPECT_FALSE (context.isAttached());
    EXPECT_TRUE (pumpUntil ([&] { return renderThreadsStartedSince (threadsBefore).isEmpty(); }))
        << renderThreadsStartedSince (threadsBefore).joinIntoString (", ");

    // The software renderer takes over again.
    muteBandOne (false);
    EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture);
    EXPECT_LE (fractionOfPixelsDiffering (screen(), drawnBySoftware), samePicture);
}

INSTANTIATE_TEST_SUITE_P (Scales, AcceleratedDrawingAtScale, ::testing::Values (0.75, 1.25),
                          [] (const auto& scale) { return scale.param < 1.0 ? "Small" : "Big"; });

TEST_P (AcceleratedDrawingAtScale, StoredOnDrawsThePanelRightFromTheFirstFrame)
{
    writeMakerWideSettings ("QX-pn1=\"0\" QX-AccelerateGUI=\"1\"");
    processor().interfaceScale = GetParam();
    openEditor (editorPlace);

    auto& context = panel().openGLContext;
    ASSERT_TRUE (context.isAttached());
    EXPECT_EQ (context.getTargetComponent(), &editor());
    ASSERT_TRUE (probeRenderThread (context).ran) << "no OpenGL context came up";

    muteBandOne (true);
    EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture);
}

TEST_F (AcceleratedDrawing, ResizingFromTheMenuWhileOnKeepsThePictureRight)
{
    processor().interfaceScale = 0.75;
    openEditor (editorPlace);
    choose (acceleratedDrawing);
    ASSERT_TRUE (probeRenderThread (panel().openGLContext).ran);
    EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture);

    for (const auto* size : { zarvex::texts::optionsInterfaceLarge, zarvex::texts::optionsInterfaceSmall })
    {
        choose ({ zarvex::texts::optionsInterfaceSize, size });
        EXPECT_TRUE (panel().openGLContext.isAttached());
        EXPECT_LE (waitForTheScreenToShowTheEditor(), samePicture) << size;
    }
}

TEST_F (AcceleratedDrawing, NoRenderThreadOutlivesTheEditor)
{
    openEditor (editorPlace);
    warmUpTheDriver();
    const auto threadsBefore = threadsOfThisProcess();

    choose (acceleratedDrawing);
    ASSERT_TRUE (probeRenderThread (panel().openGLContext).ran);
    ASSERT_FALSE (renderThreadsStartedSince (threadsBefore).isEmpty());

    closeEditor();
    EXPECT_TRUE (pumpUntil ([&] { return renderThreadsStartedSince (threadsBefore).isEmpty(); }))
        << renderThreadsStartedSince (threadsBefore).joinIntoString (", ");

    // The setting stays on: the next editor draws through OpenGL from the start, and
    // stops its thread when it closes too.
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::acceleratedDrawing), "1");
    openEditor (editorPlace);
    EXPECT_TRUE (panel().openGLContext.isAttached());
    ASSERT_TRUE (probeRenderThread (panel().openGLContext).ran);
    ASSERT_FALSE (renderThreadsStartedSince (threadsBefore).isEmpty());

    closeEditor();
    EXPECT_TRUE (pumpUntil ([&] { return renderThreadsStartedSince (threadsBefore).isEmpty(); }))
        << renderThreadsStartedSince (threadsBefore).joinIntoString (", ");
}

TEST_F (AcceleratedDrawing, TickFollowsTheSharedFileNotThisPanelsContext)
{
    openEditor();
    EXPECT_FALSE (isTickedAtOpening (acceleratedDrawing));

    // Another instance of the plug-in switches it on.
    SettingsStore otherInstance (QuenzilProcessor::productName, QuenzilProcessor::makerName);
    otherInstance.loadGlobalSettings (true);
    otherInstance.setGlobalInt (SettingsKeys::acceleratedDrawing, 1, false);
    otherInstance.saveGlobalSettings();

    EXPECT_TRUE (isTickedAtOpening (acceleratedDrawing));
    EXPECT_TRUE (processor().acceleratedDrawing.load());
    EXPECT_FALSE (panel().openGLContext.isAttached());

    // Choosing it here turns it off, as the tick showed, and writes that for everyone.
    choose (acceleratedDrawing);
    EXPECT_FALSE (processor().acceleratedDrawing.load());
    EXPECT_FALSE (panel().openGLContext.isAttached());
    EXPECT_EQ (settingInFile (makerWideFile(), SettingsKeys::acceleratedDrawing), "0");
}
} // namespace
