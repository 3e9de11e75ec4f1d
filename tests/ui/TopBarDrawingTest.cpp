// SPDX-License-Identifier: GPL-3.0-or-later
#include "ToolkitTestSupport.h"

#include "ui/toolkit/QuenzilBubble.h"
#include "ui/toolkit/QuenzilTopBox.h"

#include <gtest/gtest.h>

using namespace zarvex::test;

namespace
{
bool isTransparent (const juce::Image& image, int x, int y) { return image.getPixelAt (x, y).getAlpha() == 0; }

// The image is blank when every pixel has alpha 0; the scan stops at the first visible pixel, and
// an image with no pixels counts as blank.
bool isBlank (const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (! isTransparent (image, x, y))
                return false;

    return true;
}

//==============================================================================
class BadgeWithoutUnread : public ::testing::TestWithParam<int> {};

// Zero and negative counts must leave the whole 11×16 badge transparent.
TEST_P (BadgeWithoutUnread, DrawsNothing)
{
    quenzil::QuenzilTopNotificationAmount badge;
    badge.setSize (11, 16);
    badge.count = GetParam();

    EXPECT_TRUE (isBlank (snapshotOf (badge)));
}

INSTANTIATE_TEST_SUITE_P (Counts, BadgeWithoutUnread, ::testing::Values (0, -1, -42),
                          [] (const auto& count) { return count.param < 0 ? "CountMinus" + std::to_string (-count.param) : "Count" + std::to_string (count.param); });

TEST (Badge, DrawsARedBoxWithTheCountInside)
{
    quenzil::QuenzilTopNotificationAmount badge;
    badge.setSize (11, 16);
    badge.count = 3;
    const auto image = snapshotOf (badge);
    // This red is the badge's default colour, as DefaultsToTheTopBarGreys checks.
    const juce::Colour red (0xffe74f47);

    // The box fills (1, 1, 9, 14): a one-pixel margin stays clear all round.
    for (int y = 0; y < 16; ++y)
    {
        // Columns 0 and 10 and rows 0 and 15 stay transparent, which is the one-pixel margin
        // around the box.
        EXPECT_TRUE (isTransparent (image, 0, y)) << "y " << y;
        EXPECT_TRUE (isTransparent (image, 10, y)) << "y " << y;
    }

    for (int x = 0; x < 11; ++x)
    {
        EXPECT_TRUE (isTransparent (image, x, 0)) << "x " << x;
        EXPECT_TRUE (isTransparent (image, x, 15)) << "x " << x;
    }

    // Left and right of the text area, and along the bottom row, the box is plain red.
    for (int y = 2; y < 14; ++y)
    {
        // Columns 1 and 9 over rows 2 to 13 must match the red within the default tolerance of 3.
        EXPECT_TRUE (coloursNear (image.getPixelAt (1, y), red)) << "y " << y;
        EXPECT_TRUE (coloursNear (image.getPixelAt (9, y), red)) << "y " << y;
    }

    // Point (5, 14) is the box's bottom row, below the text area.
    EXPECT_TRUE (coloursNear (image.getPixelAt (5, 14), red));

    // The digit: light pixels, all inside the text area (2, 2, 7, 12).
    int lightPixels = 0;

    for (int y = 0; y < 16; ++y)
    {
        for (int x = 0; x < 11; ++x)
        {
            // Any pixel brighter than 0.8 counts as digit. Rectangle (2, 2, 7, 12) contains x from
            // 2 to 8 and y from 2 to 13.
            if (image.getPixelAt (x, y).getPerceivedBrightness() > 0.8f)
            {
                ++lightPixels;
                EXPECT_TRUE (juce::Rectangle<int> (2, 2, 7, 12).contains (x, y)) << x << ", " << y;
            }
        }
    }

    EXPECT_GE (lightPixels, 5);
}

TEST (Badge, ShowsTheCountItHolds)
{
    // Different counts draw different digits in the same box.
    quenzil::QuenzilTopNotificationAmount badge;
    badge.setSize (11, 16);
    // The same badge is snapshotted twice, and only the count changes in between.
    badge.count = 3;
    const auto three = snapshotOf (badge);
    badge.count = 7;
    const auto seven = snapshotOf (badge);

    int differing = 0;

    for (int y = 2; y < 14; ++y)
        for (int x = 2; x < 9; ++x)
            if (! coloursNear (three.getPixelAt (x, y), seven.getPixelAt (x, y), 40))
                ++differing;

    EXPECT_GE (differing, 4);
}

TEST (Badge, LetsClicksThrough)
{
    quenzil::QuenzilTopNotificationAmount badge;
    quenzil::QuenzilTopBox box;
    // Both flags start true, so the test fails unless each getter actually writes false.
    bool clicksForSelf = true, clicksForChildren = true;

    badge.getInterceptsMouseClicks (clicksForSelf, clicksForChildren);
    EXPECT_FALSE (clicksForSelf);
    EXPECT_FALSE (clicksForChildren);

    box.getInterceptsMouseClicks (clicksForSelf, clicksForChildren);
    EXPECT_FALSE (clicksForSelf);
    EXPECT_FALSE (clicksForChildren);
}

//==============================================================================
TEST (TopBox, FillsInsideTheOutlineAndShowsTheEdgeBelowIt)
{
    quenzil::QuenzilTopBox box;
    box.setSize (322, 29);
    // Pure blue, red and green let each channel tell which layer a pixel comes from: blue is the
    // fill, red the outline, green the edge.
    box.fillColour = juce::Colour (0xff0000ff);
    box.outlineColour = juce::Colour (0xffff0000);
    box.edgeColour = juce::Colour (0xff00ff00);
    const auto image = snapshotOf (box);
    // The middle column is 161, half of the width of 322.
    const int mid = 161;

    // The rounded corners stay clear.
    EXPECT_TRUE (isTransparent (image, 0, 0));
    EXPECT_TRUE (isTransparent (image, 321, 28));

    // Fill inside.
    EXPECT_TRUE (coloursNear (image.getPixelAt (mid, 14), box.fillColour));
    EXPECT_TRUE (coloursNear (image.getPixelAt (3, 14), box.fillColour));
    EXPECT_TRUE (coloursNear (image.getPixelAt (mid, 25), box.fillColour));

    // The outline runs along y = 1 and y = 27 (half a pixel either side), the edge one
    // pixel lower at y = 28: the bottom row shows only the edge colour.
    const auto bottom = image.getPixelAt (mid, 28);
    // The bottom row has no red and no blue, so only the edge reaches y = 28.
    EXPECT_EQ (bottom.getRed(), 0);
    EXPECT_EQ (bottom.getBlue(), 0);
    EXPECT_GT (bottom.getGreen(), 200);
    EXPECT_GT (bottom.getAlpha(), 100);

    const auto belowFill = image.getPixelAt (mid, 27);
    // Row 27 carries the outline's red together with some green.
    EXPECT_GT (belowFill.getRed(), 100);
    EXPECT_GT (belowFill.getGreen(), 40);

    // Along the top, the outline covers the edge except for their shared antialiasing.
    const auto top = image.getPixelAt (mid, 0);
    // The top row has more red than green and no blue: the outline lies over the edge, with no
    // fill there.
    EXPECT_GT (top.getRed(), top.getGreen());
    EXPECT_EQ (top.getBlue(), 0);

    // Left and right sides: outline over edge, no fill outside x = 1 .. 320.
    EXPECT_EQ (image.getPixelAt (0, 14).getBlue(), 0);
    EXPECT_EQ (image.getPixelAt (321, 14).getBlue(), 0);
    EXPECT_GT (image.getPixelAt (0, 14).getRed(), 100);
}

TEST (TopBox, DefaultsToTheTopBarGreys)
{
    quenzil::QuenzilTopBox box;
    EXPECT_EQ (box.cornerSize, 3);
    EXPECT_EQ (box.fillColour, juce::Colour (0xff1f2020));
    EXPECT_EQ (box.outlineColour, juce::Colour (0xff000000));
    // The edge default is derived by darkening 0xff232526 by 0.1, and is compared through the same
    // call.
    EXPECT_EQ (box.edgeColour, juce::Colour (0xff232526).darker (0.1f));

    quenzil::QuenzilTopNotificationAmount badge;
    EXPECT_EQ (badge.cornerSize, 1);
    EXPECT_EQ (badge.count, 0);
    EXPECT_EQ (badge.badgeColour, juce::Colour (0xffe74f47));
    EXPECT_EQ (badge.textColour, juce::Colours::white.darker (0.05f));
}

//==============================================================================
TEST (LineUp, DrawsAVerticalLineFromRowOneToTheBottomLessOne)
{
    LineUp line;
    line.setSize (2, 33);
    // A non-null cached image shows the line is drawn through a component image cache.
    EXPECT_NE (line.getCachedComponentImage(), nullptr);

    const auto image = snapshotOf (line);

    // A 1.25 pixel stroke along x = 1 covers the two columns either side of it, from
    // y = 1 to y = 32.
    for (int y = 1; y < 32; ++y)
    {
        for (int x = 0; x < 2; ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            EXPECT_GT (pixel.getAlpha(), 100) << x << ", " << y;
            // The alpha is forced opaque before comparing, so partly covered pixels still must be
            // this grey within 4.
            EXPECT_TRUE (coloursNear (pixel.withAlpha (1.0f), juce::Colour (0xff252527), 4)) << x << ", " << y;
        }
    }

    // Rows 0 and 32 stay empty in both columns, so the line runs from row 1 to row 31.
    EXPECT_TRUE (isTransparent (image, 0, 0));
    EXPECT_TRUE (isTransparent (image, 1, 0));
    EXPECT_TRUE (isTransparent (image, 0, 32));
    EXPECT_TRUE (isTransparent (image, 1, 32));
}

//==============================================================================
class BubblePress : public ::testing::Test
{
protected:
    BubblePress()
    {
        host.addAndMakeVisible (bubble);
        bubble.setBounds (10, 10, 200, 40);
        bubble.setBubbleText ("Hello");
        bubble.addChangeListener (&changes);
    }

    ~BubblePress() override { bubble.removeChangeListener (&changes); }

    // This host takes no keyboard focus, because these tests open no menus.
    DesktopHost host { 300, 100 };
    quenzil::QuenzilBubble bubble;
    ChangeCounter changes;
};

TEST_F (BubblePress, StartsHiddenAndTransparent)
{
    quenzil::QuenzilBubble fresh;
    EXPECT_FALSE (fresh.isVisible());
    EXPECT_EQ (fresh.getAlpha(), 0.0f);
    EXPECT_TRUE (fresh.isAlwaysOnTop());
    EXPECT_TRUE (fresh.getBubbleText().isEmpty());
}

TEST_F (BubblePress, OnATransparentBubbleDoesNothing)
{
    bubble.setAlpha (0.0f);
    host.click (bubble, { 100, 20 });
    // Change messages arrive asynchronously, so pending messages are run before counting.
    pumpPending();

    EXPECT_EQ (changes.count, 0);
    EXPECT_TRUE (bubble.isVisible());
}

TEST_F (BubblePress, OnAVisibleBubbleFadesItOutAndSendsOneChangeMessage)
{
    bubble.setAlpha (1.0f);
    host.click (bubble, { 100, 20 });
    pumpPending();

    EXPECT_EQ (changes.count, 1);
    EXPECT_FALSE (bubble.isVisible());

    // Faded in again, the next press sends exactly one more.
    juce::ComponentAnimator animator;
    // The bubble is faded in over 10 ms, and the test waits for full alpha before the second
    // press.
    animator.fadeIn (&bubble, 10);
    ASSERT_TRUE (pumpUntil ([&] { return bubble.getAlpha() == 1.0f; }));
    host.click (bubble, { 100, 20 });
    pumpPending();

    EXPECT_EQ (changes.count, 2);
    EXPECT_FALSE (bubble.isVisible());
}

TEST (Bubble, DrawsWithTheBubbleColoursAndTheTextColourOfItsParents)
{
    juce::Component parent;
    quenzil::QuenzilBubble bubble;
    parent.setSize (200, 40);
    parent.addAndMakeVisible (bubble);
    bubble.setBounds (0, 0, 200, 40);
    bubble.setAlpha (1.0f);
    bubble.setBubbleText ("IIIIIIIIII");
    bubble.setBubbleFont (juce::Font (30.0f, juce::Font::bold));

    bubble.setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (0xff00ff00));
    bubble.setColour (juce::BubbleComponent::outlineColourId, juce::Colour (0xffff0000));
    // The text colour is set only on the parent. JUCE's findColour falls back to parents, so the
    // bubble must draw its text in blue.
    parent.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff0000ff));

    const auto image = snapshotOf (bubble);

    EXPECT_TRUE (coloursNear (image.getPixelAt (10, 20), juce::Colour (0xff00ff00)));
    // The top edge at (100, 0) shows the red outline with no blue from the text.
    EXPECT_GT (image.getPixelAt (100, 0).getRed(), 100);
    EXPECT_EQ (image.getPixelAt (100, 0).getBlue(), 0);

    int textPixels = 0;

    // Row 20 from x = 20 to 179 must hold at least 10 pixels within 10 of the blue text colour.
    for (int x = 20; x < 180; ++x)
        if (coloursNear (image.getPixelAt (x, 20), juce::Colour (0xff0000ff), 10))
            ++textPixels;

    EXPECT_GE (textPixels, 10);
}
} // namespace
