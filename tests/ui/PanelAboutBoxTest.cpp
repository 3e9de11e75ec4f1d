// SPDX-License-Identifier: GPL-3.0-or-later
// The about box of the real panel, opened from the options menu of an editor shown at a
// scaled size, and clicked through the window as a user does: where it lies, what it
// dims, which clicks close it, the logo game and its restart.
#include "OptionsMenuTestSupport.h"

#include "ui/InterfaceTexts.h"

using namespace zarvex::test;

namespace
{
const juce::StringArray aboutEntry { zarvex::texts::optionsAbout };
constexpr const char* firstBubbleText = "You are uncommonly curious!";

class PanelAboutBox : public OptionsMenuFixture
{
protected:
    void SetUp() override
    {
        // Scaled, so that every click passes the panel's transform.
        processor().interfaceScale = 0.75;
        openEditor();
        ASSERT_EQ (editor().getWidth(), 750);
    }

    AboutWindow& box() const { return panel().aboutBox; }
    const quenzil::QuenzilBubble& bubble() const { return box().getBubble(); }

    void openAbout()
    {
        choose (aboutEntry);
        ASSERT_TRUE (box().isVisible());
        ASSERT_TRUE (pumpUntil ([this] { return box().getAlpha() == 1.0f; }));
    }

    /** A click at a point given relative to the box's top-left corner. */
    void clickInBox (int x, int y)
    {
        const auto corner = box().getBoxBounds().getPosition();
        click (box(), corner + juce::Point<int> (x, y));
    }

    void clickLogo() { clickInBox (120, 35); }

    /** The labels of the box in the order they were laid out. */
    juce::Array<juce::Label*> labels() const
    {
        juce::Array<juce::Label*> found;

        for (auto* child : box().getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child))
                found.add (label);

        return found;
    }
};

//==============================================================================
TEST_F (PanelAboutBox, CoversThePanelAndCentresItsBox)
{
    const auto before = snapshotOf (panel());
    openAbout();

    EXPECT_EQ (box().getParentComponent(), &panel());
    EXPECT_EQ (box().getBounds(), juce::Rectangle<int> (0, 0, 1000, 330));
    EXPECT_EQ (box().getBoxBounds(), juce::Rectangle<int> (380, 5, 240, 319));

    // Above every other child of the panel, so it takes every click.
    for (auto* child : panel().getChildren())
    {
        if (child != &box() && child->isVisible())
        {
            EXPECT_LT (panel().getIndexOfChildComponent (child), panel().getIndexOfChildComponent (&box()))
                << child->getTitle() << " " << child->getName();
        }
    }

    EXPECT_TRUE (box().isAlwaysOnTop());

    // On the screen it is scaled with the panel.
    const auto onScreen = box().getScreenBounds();
    EXPECT_EQ (onScreen.getWidth(), 750);
    EXPECT_NEAR (onScreen.getHeight(), 247, 1);

    // The rows: name, version line, three pairs of information lines, the notice.
    struct Row { int top, height; float fontHeight; bool bold; };
    const Row rows[] = {
        { 73, 20, 16.0f, true },  { 93, 20, 12.0f, false },
        { 125, 22, 14.0f, true }, { 141, 22, 14.0f, false },
        { 170, 22, 14.0f, true }, { 186, 22, 14.0f, false },
        { 215, 22, 14.0f, true }, { 231, 22, 14.0f, false },
        { 268, 42, 14.0f, false },
    };

    const auto found = labels();
    ASSERT_EQ (found.size(), (int) std::size (rows));

    for (int i = 0; i < found.size(); ++i)
    {
        SCOPED_TRACE (found[i]->getText());
        EXPECT_EQ (found[i]->getBounds(), juce::Rectangle<int> (380, 5 + rows[i].top, 240, rows[i].height));
        EXPECT_EQ (found[i]->getFont().getHeight(), rows[i].fontHeight);
        EXPECT_EQ (found[i]->getFont().isBold(), rows[i].bold);
        EXPECT_TRUE (found[i]->getText().isNotEmpty());
    }

    EXPECT_EQ (found[0]->getText(), "Zarvex");
    EXPECT_EQ (found[1]->getText().indexOf ("1.3.1"), 8);
    EXPECT_TRUE (found[1]->getText().endsWith (")"));

    // The panel shows dimmed around the light box.
    const auto shown = snapshotOf (panel());
    const juce::Colour dim (0x80202020);

    for (const auto& point : { juce::Point<int> (10, 200), juce::Point<int> (900, 300), juce::Point<int> (370, 100) })
        EXPECT_TRUE (coloursNear (shown.getPixelAt (point.x, point.y), before.getPixelAt (point.x, point.y).overlaidWith (dim), 3))
            << point.toString();

    const auto boxColour = before.getPixelAt (386, 160).overlaidWith (dim).overlaidWith (juce::Colour (0xf2d2d2d2));
    EXPECT_TRUE (coloursNear (shown.getPixelAt (386, 160), boxColour, 3));
}

//==============================================================================
struct CloseClick
{
    const char* name;
    int x, y;     // relative to the box's top-left corner
    bool closes;
};

void PrintTo (const CloseClick& c, std::ostream* os) { *os << c.name; }

class PanelAboutBoxClick : public PanelAboutBox,
                           public ::testing::WithParamInterface<CloseClick> {};

TEST_P (PanelAboutBoxClick, OneClickOutsideTheLogoBandCloses)
{
    openAbout();
    clickInBox (GetParam().x, GetParam().y);

    EXPECT_EQ (! box().isVisible(), GetParam().closes);
    EXPECT_EQ (box().getLogoClicks(), GetParam().closes ? 0 : 1);
}

const CloseClick closeClicks[] = {
    { "DimmedPanelOverTheInputKnob", 329, 124, true },
    { "BoxText", 120, 80, true },
    { "BoxCorner", 3, 315, true },
    { "JustAboveTheLogoBand", 120, 10, true },
    { "LogoBandTop", 120, 11, false },
    { "LogoBandMiddle", 120, 35, false },
    { "LogoBandBottom", 120, 59, false },
    { "JustBelowTheLogoBand", 120, 60, true },
    { "LogoBandLeftEdge", 0, 30, false },
    { "LogoBandRightEdge", 240, 30, false },
    { "RightOfTheLogoBand", 241, 30, true },
};

INSTANTIATE_TEST_SUITE_P (Places, PanelAboutBoxClick, ::testing::ValuesIn (closeClicks),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (PanelAboutBox, TakesTheClickMeantForTheControlsBelow)
{
    const float direct = processor().directParam->getValue();
    openAbout();

    click (panel().directLamp);
    EXPECT_FALSE (box().isVisible());
    pumpPending();
    EXPECT_EQ (processor().directParam->getValue(), direct);
}

//==============================================================================
TEST_F (PanelAboutBox, LogoClicksChangeTheBubbleAtTheirCounts)
{
    openAbout();

    struct Change { int clicks; const char* text; };
    const Change changes[] = {
        { 4, firstBubbleText },
        { 6, "Look behind you,\na Three-Headed Monkey!" },
        { 8, "Banana Hammock." },
        { 10, "What happens if you\nclick it 42 times?" },
        { 38, "The answer is..." },
        { 42, "42" },
    };

    juce::String expected = firstBubbleText;

    for (int clicks = 1; clicks <= 43; ++clicks)
    {
        SCOPED_TRACE (clicks);
        clickLogo();

        for (const auto& change : changes)
            if (change.clicks == clicks)
                expected = change.text;

        // Counts 5 and 43 (like every count not listed) leave the text as it was.
        EXPECT_EQ (bubble().getBubbleText(), expected);
        EXPECT_EQ (bubble().isVisible(), clicks >= 4);
        EXPECT_TRUE (box().isVisible());
    }

    EXPECT_TRUE (pumpUntil ([this] { return bubble().getAlpha() == 1.0f; }));
}

TEST_F (PanelAboutBox, ReopeningFromTheMenuHidesTheBubbleAndRestartsTheGame)
{
    openAbout();

    for (int i = 0; i < 8; ++i)
        clickLogo();

    ASSERT_TRUE (bubble().isVisible());
    ASSERT_EQ (bubble().getBubbleText(), "Banana Hammock.");

    clickInBox (120, 200);
    ASSERT_FALSE (box().isVisible());

    openAbout();
    EXPECT_FALSE (bubble().isVisible());
    EXPECT_EQ (bubble().getBubbleText(), firstBubbleText);
    EXPECT_EQ (box().getLogoClicks(), 0);

    for (int i = 0; i < 3; ++i)
        clickLogo();

    EXPECT_FALSE (bubble().isVisible());
    clickLogo();
    EXPECT_TRUE (bubble().isVisible());
    EXPECT_EQ (bubble().getBubbleText(), firstBubbleText);

    // A click on the bubble fades it out without closing the box.
    ASSERT_TRUE (pumpUntil ([this] { return bubble().getAlpha() == 1.0f; }));
    click (const_cast<quenzil::QuenzilBubble&> (bubble()));
    EXPECT_FALSE (bubble().isVisible());
    EXPECT_TRUE (box().isVisible());
}
} // namespace
