// SPDX-License-Identifier: GPL-3.0-or-later
// The resizable editor: its size from the stored scale, the one transform that scales the
// panel, the limits and the corner, host-imposed sizes, and the delayed save of the scale.
#include "PanelTestSupport.h"

#include "core/settings/SettingsKeys.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
struct StoredScaleCase
{
    const char* name;          // readable case name
    const char* storedValue;   // the attribute's text in the product settings; null: none
    int width, height;         // window size the editor opens at
    double scale;              // scale the panel is drawn at and the processor keeps
};

void PrintTo (const StoredScaleCase& c, std::ostream* os) { *os << c.name; }

class EditorOpensAtStoredScale : public ::testing::TestWithParam<StoredScaleCase> {};

const StoredScaleCase storedScaleCases[] = {
    { "none", nullptr, 1000, 330, 1.0 },
    { "one", "1.0", 1000, 330, 1.0 },
    { "threeQuarters", "0.75", 750, 247, 0.75 },
    { "half", "0.5", 500, 165, 0.5 },
    { "oneAndAQuarter", "1.25", 1250, 412, 1.25 },
    { "double", "2.0", 2000, 660, 2.0 },
    { "uneven", "1.2345", 1234, 407, 1.234 },
    { "aboveDouble", "3.5", 2000, 660, 2.0 },
    { "belowHalf", "0.1", 500, 165, 0.5 },
    { "negative", "-1", 500, 165, 0.5 },
    { "notANumber", "nan", 1000, 330, 1.0 },
    { "infinite", "inf", 1000, 330, 1.0 },
};

/** The panel's area in editor coordinates, through its transform. */
juce::Rectangle<int> panelAreaInEditor (ZarvexAudioProcessorEditor& editor)
{
    auto& panel = *editor.getPanel();
    return editor.getLocalArea (&panel, panel.getLocalBounds());
}

/** The scale stored in the product settings file; 0 when there is none. */
double storedScale (const PanelFixture& fixture)
{
    const auto xml = juce::parseXML (fixture.productSettingsFile());
    return xml != nullptr ? xml->getDoubleAttribute (SettingsKeys::interfaceScale, 0.0) : 0.0;
}

juce::Time modificationTime (const juce::File& file)
{
    return file.existsAsFile() ? file.getLastModificationTime() : juce::Time();
}
} // namespace

TEST_P (EditorOpensAtStoredScale, WithThePanelScaledAsAWhole)
{
    const auto& c = GetParam();
    PanelFixture fixture;

    if (c.storedValue != nullptr)
        fixture.writeProductSettings (juce::String (SettingsKeys::interfaceScale) + "=\"" + c.storedValue + "\"");

    auto& editor = fixture.openEditor();
    auto& panel = fixture.panel();

    EXPECT_EQ (editor.getWidth(), c.width);
    EXPECT_EQ (editor.getHeight(), c.height);
    EXPECT_NEAR (fixture.processor->interfaceScale, c.scale, 1e-9);

    // The panel keeps its own 1000 x 330 and is scaled by one transform at (0, 0).
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (0, 0, 1000, 330));
    EXPECT_EQ (panel.getTransform(), juce::AffineTransform::scale ((float) c.scale));
    EXPECT_EQ (panelAreaInEditor (editor),
               juce::Rectangle<float> (0.0f, 0.0f, 1000.0f * (float) c.scale, 330.0f * (float) c.scale).getSmallestIntegerContainer());
}

INSTANTIATE_TEST_SUITE_P (Scales, EditorOpensAtStoredScale, ::testing::ValuesIn (storedScaleCases),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (EditorScale, ResizableWithinLimitsAtAFixedAspectRatio)
{
    PanelFixture fixture;
    auto& editor = fixture.openEditor();

    EXPECT_TRUE (editor.isResizable());
    auto* constrainer = editor.getConstrainer();
    ASSERT_NE (constrainer, nullptr);
    EXPECT_EQ (constrainer->getMinimumWidth(), 500);
    EXPECT_EQ (constrainer->getMinimumHeight(), 165);
    EXPECT_EQ (constrainer->getMaximumWidth(), 2000);
    EXPECT_EQ (constrainer->getMaximumHeight(), 660);
    EXPECT_DOUBLE_EQ (constrainer->getFixedAspectRatio(), 1000.0 / 330.0);

    // The corner lies above the panel at the bottom right.
    juce::ResizableCornerComponent* corner = nullptr;

    for (auto* child : editor.getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;

    ASSERT_NE (corner, nullptr);
    EXPECT_TRUE (corner->isVisible());
    EXPECT_TRUE (corner->isAlwaysOnTop());
    EXPECT_EQ (corner->getRight(), editor.getWidth());
    EXPECT_EQ (corner->getBottom(), editor.getHeight());
    EXPECT_GT (editor.getChildren().indexOf (corner), editor.getChildren().indexOf (editor.getPanel()));

    // Sizes asked of the constrainer (as a host or the corner asks) stay within the limits
    // and keep the proportions.
    struct Ask
    {
        int width, height;
        juce::Rectangle<int> expected;
    };

    for (const auto& ask : { Ask { 300, 100, { 0, 0, 500, 165 } }, Ask { 5000, 1650, { 0, 0, 2000, 660 } },
                             Ask { 1250, 412, { 0, 0, 1250, 412 } } })
    {
        auto bounds = juce::Rectangle<int> (0, 0, ask.width, ask.height);
        constrainer->checkBounds (bounds, editor.getBounds(), {}, false, false, true, true);
        EXPECT_EQ (bounds, ask.expected) << ask.width << " x " << ask.height;
    }
}

TEST (EditorScale, DraggingTheCornerScalesThePanelWithinTheLimits)
{
    PanelFixture fixture;
    auto& editor = fixture.openEditor();
    fixture.putEditorOnDesktop();

    juce::ResizableCornerComponent* corner = nullptr;

    for (auto* child : editor.getChildren())
        if (auto* c = dynamic_cast<juce::ResizableCornerComponent*> (child))
            corner = c;

    ASSERT_NE (corner, nullptr);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    const auto send = [&] (juce::Point<float> position, juce::ModifierKeys mods)
    {
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, position, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    };

    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    struct Drag
    {
        float dx, dy;          // the drag's distance
        int minWidth, maxWidth; // where the width must end
    };

    for (const auto& drag : { Drag { 250.0f, 82.0f, 1230, 1270 }, Drag { 2000.0f, 700.0f, 2000, 2000 },
                              Drag { -3000.0f, -1000.0f, 500, 500 } })
    {
        const auto start = corner->getBounds().getCentre().toFloat();
        send (start, {});
        send (start, left);
        send (start + juce::Point<float> (drag.dx * 0.5f, drag.dy * 0.5f), left);
        send (start + juce::Point<float> (drag.dx, drag.dy), left);
        send (start + juce::Point<float> (drag.dx, drag.dy), {});
        pumpPending();

        SCOPED_TRACE (juce::String (drag.dx) + ", " + juce::String (drag.dy));
        EXPECT_GE (editor.getWidth(), drag.minWidth);
        EXPECT_LE (editor.getWidth(), drag.maxWidth);
        EXPECT_NEAR ((double) editor.getWidth() / editor.getHeight(), 1000.0 / 330.0, 0.02);

        const double scale = editor.getWidth() / 1000.0;
        EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, scale);
        EXPECT_EQ (fixture.panel().getTransform(), juce::AffineTransform::scale ((float) scale));
    }
}

TEST (EditorScale, HostImposedSizesOutsideTheLimitsDrawAtTheNearestScale)
{
    PanelFixture fixture;
    auto& editor = fixture.openEditor();

    // Too narrow: drawn at half size, the right part cut off.
    editor.setSize (400, 132);
    EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, 0.5);
    EXPECT_EQ (panelAreaInEditor (editor), juce::Rectangle<int> (0, 0, 500, 165));

    // Too wide: drawn at double size, the background colour right of the panel.
    editor.setSize (2400, 792);
    EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, 2.0);
    EXPECT_EQ (panelAreaInEditor (editor), juce::Rectangle<int> (0, 0, 2000, 660));

    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    EXPECT_TRUE (coloursNear (picture.getPixelAt (2200, 300), juce::Colour (0xff2c2c2d), 0));
    EXPECT_TRUE (coloursNear (picture.getPixelAt (2399, 10), juce::Colour (0xff2c2c2d), 0));
    EXPECT_FALSE (coloursNear (picture.getPixelAt (1600, 500), juce::Colour (0xff2c2c2d), 8)); // the maker's plate

    // Any width in between gives its own scale.
    editor.setSize (1333, 440);
    EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, 1.333);
}

TEST (EditorScale, SavedOnceAfterTheDelayKeepingOtherSettings)
{
    PanelFixture fixture;
    fixture.writeProductSettings (juce::String (SettingsKeys::interfaceScale) + "=\"1.0\" QX-Other=\"kept\"");

    auto& editor = fixture.openEditor();
    const auto opened = juce::Time::getMillisecondCounter();
    const auto file = fixture.productSettingsFile();
    const auto before = modificationTime (file);

    editor.setSize (1250, 412);
    EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, 1.25);

    // Another instance writes its own value meanwhile.
    file.replaceWithText (file.loadFileAsString().replace ("QX-Other=\"kept\"", "QX-Other=\"kept\" QX-Meanwhile=\"2\""));
    const auto afterOtherWrite = modificationTime (file);

    ASSERT_TRUE (pumpUntil ([&] { return storedScale (fixture) == 1.25; }, 5000));
    const auto savedAfter = juce::Time::getMillisecondCounter() - opened;
    EXPECT_GE (savedAfter, 1000u) << "written only after the delay (JUCE's timers may fire a little early)";
    EXPECT_LE (savedAfter, 4000u);
    EXPECT_NE (modificationTime (file), before);

    const auto xml = juce::parseXML (file);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getStringAttribute ("QX-Other"), "kept");
    EXPECT_EQ (xml->getStringAttribute ("QX-Meanwhile"), "2");

    // Nothing more while nothing changes.
    const auto saved = modificationTime (file);
    EXPECT_NE (saved, afterOtherWrite);
    EXPECT_FALSE (pumpUntil ([&] { return modificationTime (file) != saved; }, 2000));
    EXPECT_FALSE (editor.isTimerRunning());
}

TEST (EditorScale, ClosingBeforeTheDelayDropsTheSaveButTheInstanceKeepsTheScale)
{
    PanelFixture fixture;
    fixture.writeProductSettings (juce::String (SettingsKeys::interfaceScale) + "=\"1.0\"");
    const auto file = fixture.productSettingsFile();
    const auto contentBefore = file.loadFileAsString();

    auto& editor = fixture.openEditor();
    editor.setSize (750, 247);
    pumpPending();
    fixture.closeEditor();

    EXPECT_FALSE (pumpUntil ([&] { return file.loadFileAsString() != contentBefore; }, 2000));
    EXPECT_DOUBLE_EQ (fixture.processor->interfaceScale, 0.75);

    // The next editor of the same instance opens at the instance's scale.
    auto& again = fixture.openEditor();
    EXPECT_EQ (again.getWidth(), 750);
    EXPECT_EQ (again.getHeight(), 247);
}

TEST (EditorScale, AContinuousDragSavesEveryDelayNotOnlyAtItsEnd)
{
    PanelFixture fixture;
    auto& editor = fixture.openEditor();
    const auto file = fixture.productSettingsFile();

    // The opening starts the timer; resizing for 4 s without a pause. A timer restarted by
    // every change would write nothing until the end; one write per 1.5 s gives two.
    int writes = 0;
    auto lastSeen = modificationTime (file);
    const auto start = juce::Time::getMillisecondCounter();
    int step = 0;

    while (juce::Time::getMillisecondCounter() - start < 4000)
    {
        editor.setSize (1000 + (step % 50) * 10, 330 + (step % 50) * 3);
        ++step;
        pumpUntil ([&] { return juce::Time::getMillisecondCounter() - start >= (juce::uint32) step * 50; }, 100);

        if (const auto now = modificationTime (file); now != lastSeen)
        {
            ++writes;
            lastSeen = now;
        }
    }

    EXPECT_GE (writes, 2) << "one write per 1.5 s while the size keeps changing";
    EXPECT_LE (writes, 3);
    EXPECT_GE (storedScale (fixture), 1.0);
}
