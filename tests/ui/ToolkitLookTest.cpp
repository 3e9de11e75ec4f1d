// SPDX-License-Identifier: GPL-3.0-or-later
// The top-bar pieces, the notification window, the preset browser and the about box under
// the maker's look-and-feel, installed on their parent as the panel installs it.
#include "ToolkitTestSupport.h"

#include "TestEnvironment.h"
#include "core/settings/SettingsStore.h"
#include "ui/toolkit/AboutWindow.h"
#include "ui/toolkit/ComboboxSubmenu.h"
#include "ui/toolkit/NotificationWindow.h"
#include "ui/toolkit/QuenzilBubble.h"
#include "ui/toolkit/QuenzilLookAndFeel.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
const juce::Colour dark (quenzil::QuenzilLookAndFeel::darkGrey);
const juce::Colour light (quenzil::QuenzilLookAndFeel::lightGrey);

class ToolkitLook : public ::testing::Test
{
protected:
    // The look-and-feel goes on the panel rather than on each piece, so every child added below
    // picks it up through its parent chain, as it would inside the real panel.
    ToolkitLook() { panel.setLookAndFeel (&lookAndFeel); }
    // Open menus are dismissed and the queued messages are run before the look-and-feel is
    // detached, so no menu window still draws with it. Members are destroyed in reverse order, so
    // the panel goes before the look-and-feel it points to.
    ~ToolkitLook() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPending();
        panel.setLookAndFeel (nullptr);
    }

    ScopedDataFolder folder;
    quenzil::QuenzilLookAndFeel lookAndFeel;
    // Keyboard focus is requested because the preset test opens a popup menu, which closes at once
    // while the program is not active.
    DesktopHost panel { 1000, 330, DesktopHost::Focus::keyboard };
};

TEST_F (ToolkitLook, BubbleIsALightBoxWithDarkText)
{
    quenzil::QuenzilBubble bubble;
    panel.addAndMakeVisible (bubble);
    bubble.setBounds (10, 10, 210, 40);
    // A new bubble starts at alpha 0, so it is made opaque here; otherwise the snapshot would show
    // nothing.
    bubble.setAlpha (1.0f);
    // A row of capital I's gives many vertical strokes across row 20, so the dark-pixel count
    // below does not depend on any one glyph.
    bubble.setBubbleText ("IIIIIIIIII");
    bubble.setBubbleFont (juce::Font (30.0f, juce::Font::bold));

    const auto image = snapshotOf (bubble);

    // Point (10, 20) lies left of the text, so it shows only the fill, compared within 1 per
    // channel.
    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 20), juce::Colour (0xf2d2d2d2), 1));

    // The outline (0x73969696) over the fill along the top edge.
    const auto edge = image.getPixelAt (105, 0);
    // The top row must be more than 10 below the fill's red level of 0xd2, and grey, with red
    // equal to blue.
    EXPECT_LT (edge.getRed(), 0xd2 - 10);
    EXPECT_EQ (edge.getRed(), edge.getBlue());

    int darkPixels = 0;

    // This scans row 20 from x = 20 to 189 and counts the pixels within 6 per channel of the dark
    // grey.
    for (int x = 20; x < 190; ++x)
        if (coloursNear (image.getPixelAt (x, 20), dark, 6))
            ++darkPixels;

    EXPECT_GE (darkPixels, 10);
}

TEST_F (ToolkitLook, HoveredNotificationRowIsHighlightedInTheMenuGrey)
{
    quenzil::NotificationWindow window (300);
    panel.addChildComponent (window);
    window.setBounds (0, 0, 1000, 330);
    window.setAnchor (913, 15);
    window.addEntry ("Title", "Text", "#", "general");
    window.addEntry ("Title", "Text", "#", "general");
    // The test waits until the fade-in reaches full alpha, so the snapshot shows the final
    // colours.
    window.show (1);
    ASSERT_TRUE (pumpUntil ([&] { return window.getAlpha() == 1.0f; }));

    auto& row = *window.getList().getEntry (0);
    // The mouse move goes through the host's peer, so the row gets JUCE's own enter event and
    // reports itself hovered.
    panel.moveMouse (row, { 150, 30 });
    ASSERT_TRUE (row.isHovered());

    const auto image = snapshotOf (row);
    // The expected highlight is the light grey brightened by 0.08 at alpha 0.95, within 2 per
    // channel.
    EXPECT_TRUE (coloursNear (image.getPixelAt (140, 50), light.brighter (0.08f).withAlpha (0.95f), 2));

    // Title and text are dark.
    int darkPixels = 0;

    // The alpha is forced opaque only for the colour comparison. The separate alpha check above
    // 0xe0 keeps only nearly opaque text pixels.
    for (int y = 4; y < 40; ++y)
        for (int x = 26; x < 60; ++x)
            if (coloursNear (image.getPixelAt (x, y).withAlpha ((juce::uint8) 0xff), dark, 8) && image.getPixelAt (x, y).getAlpha() > 0xe0)
                ++darkPixels;

    EXPECT_GE (darkPixels, 10);
}

TEST_F (ToolkitLook, AboutBoxDrawsTheLogoAndTextsInTheDarkGrey)
{
    AboutWindow about;
    panel.addChildComponent (about);
    about.setBounds (0, 0, 1000, 330);
    about.show (1);
    ASSERT_TRUE (pumpUntil ([&] { return about.getAlpha() == 1.0f; }));

    EXPECT_EQ (about.findColour (juce::Label::textColourId), dark);

    // The logo's black became the label colour: its darkest pixels are the dark grey, none black.
    juce::Image logo (juce::Image::ARGB, 240, 48, true);
    {
        juce::Graphics g (logo);
        // Shifting the origin by (-380, -16) moves the logo's point (380, 16) to the image's
        // top-left corner, so the 240×48 image holds that part of the logo.
        g.setOrigin (-380, -16);
        about.getLogo()->draw (g, 1.0f);
    }

    int darkPixels = 0, blackPixels = 0;

    for (int y = 0; y < logo.getHeight(); ++y)
    {
        for (int x = 0; x < logo.getWidth(); ++x)
        {
            const auto pixel = logo.getPixelAt (x, y);

            // Antialiased pixels below alpha 0xf0 are skipped, because their colour is mixed with
            // transparency.
            if (pixel.getAlpha() < 0xf0)
                continue;

            // An opaque pixel counts as dark grey if it is within 2 per channel, otherwise as
            // black if its brightness is under 0.05. Any black pixel fails the test.
            if (coloursNear (pixel, dark, 2))
                ++darkPixels;
            else if (pixel.getPerceivedBrightness() < 0.05f)
                ++blackPixels;
        }
    }

    EXPECT_GT (darkPixels, 50);
    EXPECT_EQ (blackPixels, 0);

    // Labels draw in the embedded faces.
    for (auto* child : about.getChildren())
    {
        if (auto* label = dynamic_cast<juce::Label*> (child))
        {
            EXPECT_EQ (label->findColour (juce::Label::textColourId), dark);
            EXPECT_EQ (lookAndFeel.getLabelFont (*label).getTypefaceName(), "Open Sans") << label->getText();
            // The look-and-feel swaps the face but must keep each label's own bold setting.
            EXPECT_EQ (lookAndFeel.getLabelFont (*label).isBold(), label->getFont().isBold()) << label->getText();
        }
    }

    // The bubble shows in the look-and-feel's bubble colours.
    for (int i = 0; i < 4; ++i)
        panel.click ({ 500, 40 });

    // The test expects the four clicks at (500, 40) to bring up the about box's bubble, and waits
    // for its fade-in to finish.
    ASSERT_TRUE (pumpUntil ([&] { return about.getBubble().getAlpha() == 1.0f; }));
    // getBubble returns a const reference, while snapshotOf takes a non-const component.
    auto& bubble = const_cast<quenzil::QuenzilBubble&> (about.getBubble());
    EXPECT_TRUE (coloursNear (snapshotOf (bubble).getPixelAt (4, 20), juce::Colour (0xf2d2d2d2), 1));
}

TEST_F (ToolkitLook, PresetMenuOpensInsideThePanelAndChoosesAPreset)
{
    // Two minimal preset files give the menu entries to choose from; "p1" and "p2" are the names
    // checked at the end.
    const auto root = SettingsStore ("Zarvex", "Brindlewax").getPresetFolder();
    root.getChildFile ("p1.qxp").replaceWithText ("<preset/>");
    root.getChildFile ("p2.qxp").replaceWithText ("<preset/>");

    quenzil::ComboboxSubmenu browser;
    ChangeCounter changes;
    panel.addAndMakeVisible (browser);
    browser.setBounds (322, 9, 202, 25);
    browser.setMenuLookAndFeel (&lookAndFeel);
    browser.addChangeListener (&changes);
    browser.setPresetName ("Init", false);

    // The label keeps its own light colour and takes the embedded face.
    auto* label = dynamic_cast<juce::Label*> (browser.getChildComponent (0));
    ASSERT_NE (label, nullptr);
    EXPECT_EQ (label->findColour (juce::Label::textColourId), light);
    EXPECT_EQ (&label->getLookAndFeel(), &lookAndFeel);
    EXPECT_EQ (lookAndFeel.getLabelFont (*label).getTypefaceName(), "Open Sans");

    panel.click (browser, { 100, 12 });
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));
    // A parent of the panel means the menu opens inside the panel, not as a separate desktop
    // window.
    EXPECT_EQ (findOpenMenu()->getParentComponent(), &panel);
    EXPECT_EQ (&findOpenMenu()->getLookAndFeel(), &lookAndFeel);

    // The first down key highlights the first entry, p1, and return chooses it.
    pressKeyInOpenMenu (juce::KeyPress::downKey);
    pressKeyInOpenMenu (juce::KeyPress::returnKey);

    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (browser.getCurrentPresetPath(), root.getChildFile ("p1.qxp").getFullPathName());
    EXPECT_EQ (browser.getLabelText(), "p1");
    // The counter is destroyed before the browser, so it must stop listening first.
    browser.removeChangeListener (&changes);
}
} // namespace
