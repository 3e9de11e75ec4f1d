// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "ui/toolkit/AboutWindow.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
/** The about box as the panel has it: a hidden child covering the 1000 x 330 panel. */
class AboutWindowTest : public ::testing::Test
{
protected:
    // The box is sized to the whole 1000 x 330 panel, so its bounds and the panel's coordinates
    // are the same.
    AboutWindowTest()
    {
        panel.addChildComponent (about);
        about.setBounds (0, 0, 1000, 330);
    }

    // The wait ends only when the fade-in is complete (alpha exactly 1), so clicks made afterwards
    // are never ignored as clicks on a transparent window.
    void showAndWait (int clicksToClose = 1)
    {
        about.show (clicksToClose);
        ASSERT_TRUE (pumpUntil ([&] { return about.isVisible() && about.getAlpha() == 1.0f; }));
    }

    /** The labels in the order they were added: name, version, six lines, notice. */
    juce::Array<juce::Label*> labels()
    {
        // Labels are found among the children by dynamic_cast and keep the order of getChildren.
        juce::Array<juce::Label*> found;

        for (auto* child : about.getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                found.add (label);

        return found;
    }

    // The box's top-left (380, 5) plus (120, 35) gives (500, 40): half the box width across and
    // the middle of the logo band, which is the logo's centre.
    juce::Point<int> onLogo() const { return { 380 + 120, 5 + 35 }; }
    const quenzil::QuenzilBubble& bubble() const { return about.getBubble(); }

    DesktopHost panel { 1000, 330 };
    AboutWindow about;
};

//==============================================================================
TEST_F (AboutWindowTest, StartsHiddenWithNothingLaidOut)
{
    AboutWindow fresh;
    EXPECT_FALSE (fresh.isVisible());
    EXPECT_TRUE (fresh.isAlwaysOnTop());
    // No children exist until bounds are set, since layout happens on resize.
    EXPECT_EQ (fresh.getNumChildComponents(), 0);
    EXPECT_FALSE (fresh.getBubble().isVisible());
    EXPECT_EQ (fresh.getBubble().getAlpha(), 0.0f);
}

struct Row
{
    int top, height;
    float fontHeight;
    bool bold;
    int length;     // characters of the text; -1 where any length fits
};

TEST_F (AboutWindowTest, CentresTheBoxAndLaysOutEveryRow)
{
    // Centred in the panel: x = (1000 - 240) / 2 = 380 and y = (330 - 319) / 2 = 5.5, rounded down
    // to 5.
    EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (380, 5, 240, 319));

    // Tops are relative to the box top; the first row at 73 lands at y 78.
    const Row rows[] = {
        { 73, 20, 16.0f, true, 6 },
        { 93, 20, 12.0f, false, 26 },
        { 125, 22, 14.0f, true, 10 },
        { 141, 22, 14.0f, false, 16 },
        { 170, 22, 14.0f, true, 6 },
        { 186, 22, 14.0f, false, 11 },
        { 215, 22, 14.0f, true, 2 },
        { 231, 22, 14.0f, false, 17 },
        { 268, 42, 14.0f, false, -1 },
    };

    const auto found = labels();
    ASSERT_EQ (found.size(), (int) std::size (rows));

    for (int i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (i);
        const auto& label = *found[i];
        EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (380, 5 + rows[i].top, 240, rows[i].height));
        EXPECT_EQ (label.getFont().getHeight(), rows[i].fontHeight);
        EXPECT_EQ (label.getFont().isBold(), rows[i].bold);
        EXPECT_EQ (label.getJustificationType(), juce::Justification::centred);
        EXPECT_TRUE (label.isVisible());
        EXPECT_TRUE (label.getText().isNotEmpty());

        // The notice row is the only one with length -1, so only its length goes unchecked.
        if (rows[i].length >= 0)
        {
            EXPECT_EQ (label.getText().length(), rows[i].length) << label.getText();
        }

        bool clicksForSelf = true, clicksForChildren = true;
        // Labels take no clicks, so every click reaches the window, which decides between a logo
        // click and a close.
        label.getInterceptsMouseClicks (clicksForSelf, clicksForChildren);
        EXPECT_FALSE (clicksForSelf);
        EXPECT_FALSE (clicksForChildren);
    }

    EXPECT_EQ (found[0]->getText(), "Zarvex");
    EXPECT_TRUE (found[1]->getText().contains ("1.3.1"));
    EXPECT_TRUE (found[1]->getText().endsWith (")"));
    // The version number starts at character 8 of the second line, and that line ends with ")".
    EXPECT_EQ (found[1]->getText().indexOf ("1.3.1"), 8);

    // The logo fits centred into the band (380, 16, 240, 48).
    ASSERT_NE (about.getLogo(), nullptr);
    const auto logo = about.getLogo()->getBoundsInParent();
    // The band grown by one pixel on each side, to allow for rounding when the logo is scaled.
    EXPECT_TRUE (juce::Rectangle<int> (379, 15, 242, 50).contains (logo)) << logo.toString();
    EXPECT_NEAR (logo.getCentreX(), 500, 1);
    EXPECT_NEAR (logo.getCentreY(), 40, 1);
    // Filling nearly the full width or the full height shows the logo is scaled to fit while
    // keeping its shape.
    EXPECT_TRUE (logo.getWidth() >= 239 || logo.getHeight() >= 47) << logo.toString();

    // The bubble is inset 15 pixels on each side of the box: 380 + 15 = 395 and 240 - 30 = 210.
    EXPECT_EQ (bubble().getBounds(), juce::Rectangle<int> (395, 82, 210, 40));
    EXPECT_EQ (bubble().getBubbleText(), "You are uncommonly curious!");
    EXPECT_EQ (bubble().getBubbleFont().getHeight(), 14.0f);
    EXPECT_FALSE (bubble().isVisible());
}

TEST_F (AboutWindowTest, DimsThePanelAndDrawsALightBox)
{
    showAndWait();
    const auto image = snapshotOf (about);
    const juce::Colour dim (0x80202020);
    // The box is drawn over the dimmed layer, so its expected pixel is the box colour composited
    // over the dim colour.
    const auto boxOverDim = dim.overlaidWith (juce::Colour (0xf2d2d2d2));

    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 10), dim, 2));
    // Probes just outside and just inside each side of the box: x 378 is two pixels left of the
    // edge at 380, and 621 is one pixel past the right edge at 620.
    EXPECT_TRUE (coloursNear (image.getPixelAt (378, 160), dim, 2));
    EXPECT_TRUE (coloursNear (image.getPixelAt (385, 160), boxOverDim, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (614, 300), boxOverDim, 3));
    EXPECT_TRUE (coloursNear (image.getPixelAt (621, 160), dim, 2));
}

//==============================================================================
struct CloseCase
{
    const char* name;
    int x, y;          // relative to the box's top-left corner
    bool closes;
};

class AboutClick : public AboutWindowTest,
                   public ::testing::WithParamInterface<CloseCase> {};

TEST_P (AboutClick, ClosesOutsideTheLogoBandOnly)
{
    showAndWait (1);
    const auto box = about.getBoxBounds();

    // Case offsets are relative to the box and are turned into panel coordinates here.
    panel.click ({ box.getX() + GetParam().x, box.getY() + GetParam().y });

    EXPECT_EQ (! about.isVisible(), GetParam().closes);
    // A click in the band is counted as a logo click instead of closing the window.
    EXPECT_EQ (about.getLogoClicks(), GetParam().closes ? 0 : 1);
}

// Relative to the box, the band covers y 11 to 59 and x 0 to 240, both ends included, so y 10 and
// 60 and x -1 and 241 all close the window.
const CloseCase closeCases[] = {
    { "DimmedPanel", -300, 100, true },
    { "BoxText", 120, 80, true },
    { "BoxBottom", 120, 310, true },
    { "JustAboveTheBand", 120, 10, true },
    { "BandTop", 120, 11, false },
    { "BandBottom", 120, 59, false },
    { "JustBelowTheBand", 120, 60, true },
    { "BandLeftEdge", 0, 30, false },
    { "BandRightEdge", 240, 30, false },
    { "RightOfTheBand", 241, 30, true },
    { "LeftOfTheBand", -1, 30, true },
};

INSTANTIATE_TEST_SUITE_P (Places, AboutClick, ::testing::ValuesIn (closeCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (AboutWindowTest, ClosesAfterTheChosenNumberOfClicks)
{
    // With three clicks to close, any click outside the band counts, even inside the box: (500,
    // 200) lies at (120, 195) in the box, below the band.
    showAndWait (3);
    panel.click ({ 100, 100 });
    panel.click ({ 500, 200 });
    EXPECT_TRUE (about.isVisible());
    panel.click ({ 900, 300 });
    EXPECT_FALSE (about.isVisible());
}

//==============================================================================
TEST_F (AboutWindowTest, LogoClicksPlayTheBubbleGame)
{
    showAndWait();

    // The bubble's text after each count of logo clicks; counts not listed change nothing.
    struct Change { int clicks; const char* text; };
    const Change changes[] = {
        { 4, "You are uncommonly curious!" },
        { 6, "Look behind you,\na Three-Headed Monkey!" },
        { 8, "Banana Hammock." },
        { 10, "What happens if you\nclick it 42 times?" },
        { 38, "The answer is..." },
        { 42, "42" },
    };

    juce::String expected = "You are uncommonly curious!";

    // Going on to 45 clicks checks that nothing changes after the 42nd.
    for (int clicks = 1; clicks <= 45; ++clicks)
    {
        SCOPED_TRACE (clicks);
        panel.click (onLogo());

        for (const auto& change : changes)
            if (change.clicks == clicks)
                expected = change.text;

        EXPECT_EQ (bubble().getBubbleText(), expected);
        // The bubble stays hidden for the first three clicks and appears on the fourth, with the
        // text it already had.
        EXPECT_EQ (bubble().isVisible(), clicks >= 4);
        EXPECT_TRUE (about.isVisible());
        EXPECT_EQ (about.getLogoClicks(), clicks);
    }

    EXPECT_TRUE (pumpUntil ([&] { return bubble().getAlpha() == 1.0f; }));
}

TEST_F (AboutWindowTest, ClickOnTheBubbleHidesItWithoutClosing)
{
    showAndWait();

    for (int i = 0; i < 4; ++i)
        panel.click (onLogo());

    ASSERT_TRUE (pumpUntil ([&] { return bubble().getAlpha() == 1.0f; }));

    // bubble() returns a const reference, and clicking needs a non-const component.
    auto& shown = const_cast<quenzil::QuenzilBubble&> (bubble());
    // (105, 20) is the centre of the 210 x 40 bubble.
    panel.click (shown, { 105, 20 });
    EXPECT_FALSE (bubble().isVisible());
    EXPECT_TRUE (about.isVisible());

    // Later texts are set but stay unseen.
    panel.click (onLogo());
    panel.click (onLogo());
    EXPECT_EQ (bubble().getBubbleText(), "Look behind you,\na Three-Headed Monkey!");
    EXPECT_FALSE (bubble().isVisible());

    // The next click elsewhere still closes with one click to close.
    panel.click ({ 100, 100 });
    EXPECT_FALSE (about.isVisible());
}

class AboutReopen : public AboutWindowTest,
                    public ::testing::WithParamInterface<bool> {};

TEST_P (AboutReopen, HidesTheBubbleAndRestartsTheGame)
{
    showAndWait();

    for (int i = 0; i < 6; ++i)
        panel.click (onLogo());

    ASSERT_TRUE (bubble().isVisible());

    // Closed with the bubble fully shown, or still at the very start of its fade-in.
    if (GetParam())
    {
        ASSERT_TRUE (pumpUntil ([&] { return bubble().getAlpha() == 1.0f; }));
    }

    panel.click ({ 100, 100 });
    ASSERT_FALSE (about.isVisible());

    // Reopening starts the game over: the count is zero, the first text is back and the bubble is
    // hidden.
    showAndWait();
    EXPECT_FALSE (bubble().isVisible());
    EXPECT_EQ (bubble().getBubbleText(), "You are uncommonly curious!");
    EXPECT_EQ (about.getLogoClicks(), 0);

    for (int i = 0; i < 3; ++i)
        panel.click (onLogo());

    EXPECT_FALSE (bubble().isVisible());
    panel.click (onLogo());
    EXPECT_TRUE (bubble().isVisible());
    EXPECT_EQ (bubble().getBubbleText(), "You are uncommonly curious!");
    EXPECT_TRUE (pumpUntil ([&] { return bubble().getAlpha() == 1.0f; }));
}

INSTANTIATE_TEST_SUITE_P (Bubble, AboutReopen, ::testing::Bool(),
                          [] (const auto& shown) { return shown.param ? "FullyShown" : "JustFadingIn"; });

TEST_F (AboutWindowTest, ClickWhileStillTransparentCountsButDoesNotClose)
{
    // No waiting for the fade here, so the alpha is still exactly 0 when the click arrives.
    about.show (1);
    ASSERT_EQ (about.getAlpha(), 0.0f);
    panel.click ({ 100, 100 });
    EXPECT_TRUE (about.isVisible());

    // As soon as the alpha is above zero, a single click closes the window.
    ASSERT_TRUE (pumpUntil ([&] { return about.getAlpha() > 0.0f; }));
    panel.click ({ 100, 100 });
    EXPECT_FALSE (about.isVisible());
}

TEST_F (AboutWindowTest, ResizeRecentresTheBoxAndPutsTheFirstTextBack)
{
    showAndWait();

    for (int i = 0; i < 8; ++i)
        panel.click (onLogo());

    ASSERT_EQ (bubble().getBubbleText(), "Banana Hammock.");

    // At 800 x 400 the box moves to x = (800 - 240) / 2 = 280 and y = (400 - 319) / 2 = 40.5,
    // rounded down to 40; the first label sits at 40 + 73 = 113.
    about.setBounds (0, 0, 800, 400);
    EXPECT_EQ (about.getBoxBounds(), juce::Rectangle<int> (280, 40, 240, 319));
    // Relayout brings back the first bubble text but leaves a shown bubble visible.
    EXPECT_EQ (bubble().getBubbleText(), "You are uncommonly curious!");
    EXPECT_TRUE (bubble().isVisible());
    EXPECT_EQ (labels()[0]->getBounds(), juce::Rectangle<int> (280, 113, 240, 20));
}
} // namespace
