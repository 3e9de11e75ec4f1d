// SPDX-License-Identifier: GPL-3.0-or-later
// The knob's value pop-up, value bubble and edit box: where they appear, how they look
// and when they fade, driven through the knob with JUCE's own events.
#include "KnobTestSupport.h"

using quenzil::QuenzilKnob;
using namespace zarvex::test;

namespace
{
// Modifier sets for the simulated presses. A plain left press shows the value, and the Shift
// variant is what the edit-box tests use to open the box.
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto shiftLeft = left.withFlags (juce::ModifierKeys::shiftModifier);

/** Default look with a chosen slider pop-up font and distinctive bubble colours. */
struct BubbleLookAndFeel : public juce::LookAndFeel_V4
{
    // Bubble background and outline get colours unlike any default look, so snapshots can tell
    // them apart. The background has more blue than green and the outline more green than blue;
    // the outline count further down relies on that.
    BubbleLookAndFeel()
    {
        setColour (juce::BubbleComponent::backgroundColourId, juce::Colour (background));
        setColour (juce::BubbleComponent::outlineColourId, juce::Colour (outline));
        // Black text here. The looks test overrides it with yellow on the window, which shows the
        // text colour is found by searching up from the knob rather than taken from this
        // look-and-feel.
        setColour (juce::TooltipWindow::textColourId, juce::Colour (0xff000000));

        // The edit box's editor shows only its text over the box.
        for (auto id : { juce::TextEditor::backgroundColourId, juce::TextEditor::outlineColourId,
                         juce::TextEditor::focusedOutlineColourId })
            setColour (id, juce::Colours::transparentBlack);
    }

    // Returns whatever font the test stored last, so a test can fix the width of the value text
    // before the bubble opens.
    juce::Font getSliderPopupFont (juce::Slider&) override { return popupFont; }

    static constexpr juce::uint32 background = 0xff2050a0;
    static constexpr juce::uint32 outline = 0xff20a050;
    // A height of 14 gives every placement case a bubble 25 high: truncate (14 × 1.6) = 22, plus
    // 3.
    juce::Font popupFont { 14.0f };
};

/** A 14-pixel font in which the text is exactly the given number of pixels wide. */
juce::Font fontWithTextWidth (const juce::String& text, int width)
{
    // The horizontal scale is the wanted width divided by the natural width, so a natural 50-pixel
    // string asked to be 40 gets a scale of 0.8. Callers assert the resulting integer width,
    // because getStringWidth rounds.
    juce::Font font (14.0f);
    font.setHorizontalScale ((float) width / font.getStringWidthFloat (text));
    return font;
}

// Which of the processor's three knob strips a case draws with. Each strip has its own size, so
// bubbles land at different offsets.
enum class Strip { small, bare, big };

juce::Image stripOf (const ZarvexAudioProcessor& p, Strip s)
{
    // Maps a Strip to the processor's matching image accessor.
    return s == Strip::small ? p.getSmallKnobImage() : (s == Strip::bare ? p.getBareKnobImage() : p.getBigKnobImage());
}

class BubbleFixture : public KnobFixture
{
protected:
    // One look-and-feel per fixture, which outlives the knob that points at it. makeScaledKnob
    // attaches it to each knob.
    BubbleLookAndFeel lookAndFeel;

    /** A knob at scale 2 (the panel's double-size skins) using the test look. */
    QuenzilKnob& makeScaledKnob (juce::AudioProcessorParameter* parameter, Strip strip, int displayMode)
    {
        // Scale 2 halves the strip's pixel size; the big knob, 140 wide at scale 1, becomes 70 ×
        // 70.
        auto& k = makeKnob (parameter, stripOf (processor, strip), displayMode, 2);
        k.setLookAndFeel (&lookAndFeel);
        return k;
    }

};

juce::Rectangle<int> relativeTo (const juce::Component& c, const QuenzilKnob& k)
{
    // Bubbles are children of the window, so subtracting the knob's position gives bubble bounds
    // relative to the knob. This holds only while the knob's own parent is the window, as in the
    // placement tests.
    return c.getBounds().translated (-k.getX(), -k.getY());
}
} // namespace

//==============================================================================
// Geometry.

struct ValueBubbleCase
{
    const char* name;
    Strip strip;
    // Fractional offsets added to the bubble's position. The cases show they are truncated toward
    // zero before use.
    float offsetX, offsetY;
    // Pixel width the pop-up font is stretched to for the knob's value text.
    int textWidth;
    juce::Rectangle<int> expected; // relative to the knob's top left
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo (const ValueBubbleCase& c, std::ostream* os) { *os << c.name; }

class ValueBubblePlacement : public BubbleFixture, public ::testing::WithParamInterface<ValueBubbleCase> {};

TEST_P (ValueBubblePlacement, SitsCentredUnderTheKnob)
{
    const auto& c = GetParam();
    // Noise parameter on the chosen strip in bubble mode, so a press shows the value bubble and no
    // pop-up.
    auto& k = makeScaledKnob (processor.noiseParam, c.strip, QuenzilKnob::bubble);
    k.bubbleOffsetX = c.offsetX;
    k.bubbleOffsetY = c.offsetY;

    const auto text = k.getTextFromValue (k.getValue());
    // Fixing the text width makes the bubble width predictable: text width plus 21, so 40 gives
    // 61.
    lookAndFeel.popupFont = fontWithTextWidth (text, c.textWidth);
    ASSERT_EQ (lookAndFeel.popupFont.getStringWidth (text), c.textWidth);
    ASSERT_FLOAT_EQ (lookAndFeel.popupFont.getHeight(), 14.0f);

    // The press creates the bubble as a child of the window; it is read back while the button is
    // still held.
    mouse.press (knobCentre(), left);
    ASSERT_NE (k.valueBubble.get(), nullptr);
    EXPECT_EQ (k.valueBubble->getParentComponent(), &window);
    EXPECT_EQ (k.valueBubble->text, text);
    EXPECT_EQ (relativeTo (*k.valueBubble, k), c.expected);
    mouse.release (knobCentre());
}

// Worked on the 50-wide small knob, a 40-pixel text gives a bubble 61 wide centred under it: (50 −
// 61) / 2 = −5.5, kept as −5. A 41-pixel text gives 62 and −6. Offsets (3.7, −2.5) move the first
// bubble to (−2, 52) and (−3.7, 1.9) move it to (−8, 55), each offset truncated toward zero. The
// big knob is 70 wide, so 31 → 52 wide at (70 − 52) / 2 = 9.
const ValueBubbleCase valueBubbleCases[] = {
    { "SmallKnobText40", Strip::small, 0.0f, 0.0f, 40, { -5, 54, 61, 25 } },
    { "SmallKnobText41", Strip::small, 0.0f, 0.0f, 41, { -6, 54, 62, 25 } },
    { "BareKnobText40", Strip::bare, 0.0f, 0.0f, 40, { 0, 65, 61, 25 } },
    { "BigKnobText31", Strip::big, 0.0f, 0.0f, 31, { 9, 75, 52, 25 } },
    { "OffsetsTruncate", Strip::small, 3.7f, -2.5f, 40, { -2, 52, 61, 25 } },
    { "NegativeOffsetTruncatesTowardZero", Strip::small, -3.7f, 1.9f, 40, { -8, 55, 61, 25 } },
};

// The name generator uses the case name, so each instance reports as
// SitsCentredUnderTheKnob/SmallKnobText40 and so on.
INSTANTIATE_TEST_SUITE_P (Sizes, ValueBubblePlacement, ::testing::ValuesIn (valueBubbleCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

struct EditBoxCase
{
    const char* name;
    Strip strip;
    // Width set on the knob before the box opens. The cases show −1 and 0 both choose a default
    // equal to the knob's own width: 50, 60 and 70 for the three strips.
    int editWidth;
    float offsetX, offsetY;
    juce::Rectangle<int> expected; // relative to the knob's top left
};

void PrintTo (const EditBoxCase& c, std::ostream* os) { *os << c.name; }

class EditBoxPlacement : public BubbleFixture, public ::testing::WithParamInterface<EditBoxCase> {};

TEST_P (EditBoxPlacement, SitsUnderTheKnob)
{
    const auto& c = GetParam();
    // Popup display mode; the edit box still opens by Shift-click.
    auto& k = makeScaledKnob (processor.noiseParam, c.strip, QuenzilKnob::popup);
    k.editWidth = c.editWidth;
    k.bubbleOffsetX = c.offsetX;
    k.bubbleOffsetY = c.offsetY;

    // A full Shift-click, press then release, opens the box, and the box survives the release.
    mouse.click (knobCentre(), shiftLeft);

    ASSERT_NE (k.editBubble.get(), nullptr);
    EXPECT_EQ (k.editBubble->getParentComponent(), &window);
    EXPECT_EQ (relativeTo (*k.editBubble, k), c.expected);
    // The editor inside the box starts 2 pixels above the box's top and spans its width at a fixed
    // height of 28.
    EXPECT_EQ (k.editBubble->editor.getBounds(), juce::Rectangle<int> (0, -2, c.expected.getWidth(), 28));
    // The box starts with the parameter's own text, limited to 12 characters, not with the
    // slider's text.
    EXPECT_EQ (k.editBubble->editor.getText(), processor.noiseParam->getText (processor.noiseParam->getValue(), 12));
}

// On the 50-wide small knob, width 75 puts the box at x −13. Offsets (2.9, −3.7) move it to (−11,
// 51), each truncated toward zero. A default width equals the knob's width, so it sits at x 0.
const EditBoxCase editBoxCases[] = {
    { "SmallKnobDefaultWidth", Strip::small, -1, 0.0f, 0.0f, { 0, 54, 50, 28 } },
    { "SmallKnobWidth75", Strip::small, 75, 0.0f, 0.0f, { -13, 54, 75, 28 } },
    { "SmallKnobWidth52", Strip::small, 52, 0.0f, 0.0f, { -1, 54, 52, 28 } },
    { "NarrowBoxTruncatesTowardZero", Strip::small, 30, 0.0f, 0.0f, { 9, 54, 30, 28 } },
    { "BareKnobZeroWidthMeansDefault", Strip::bare, 0, 0.0f, 0.0f, { 0, 65, 60, 28 } },
    { "BigKnobDefaultWidth", Strip::big, -1, 0.0f, 0.0f, { 0, 75, 70, 28 } },
    { "OffsetsTruncate", Strip::small, 75, 2.9f, -3.7f, { -11, 51, 75, 28 } },
};

INSTANTIATE_TEST_SUITE_P (Sizes, EditBoxPlacement, ::testing::ValuesIn (editBoxCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

TEST_F (BubbleFixture, BubblesFindTheKnobInAParentFurtherUp)
{
    // The panel shifts everything inside it by (20, 30), so bubble positions must include the
    // panel's origin as well as the knob's.
    juce::Component panel;
    panel.setBounds (20, 30, 300, 250);
    window.addAndMakeVisible (panel);

    auto& k = makeScaledKnob (processor.noiseParam, Strip::small, QuenzilKnob::bubble);
    panel.addAndMakeVisible (k);
    const auto text = k.getTextFromValue (k.getValue());
    lookAndFeel.popupFont = fontWithTextWidth (text, 40);

    // Called directly rather than through the mouse, so both bubbles exist at the same time.
    k.showValueBubble();
    k.showEditBox();

    // The knob's top left is (100, 60) in the panel, so (120, 90) in the window. The bubble keeps
    // the −5 and 54 offsets of the placement cases relative to that point.
    EXPECT_EQ (k.valueBubble->getBounds(), juce::Rectangle<int> (120 - 5, 90 + 54, 61, 25));
    EXPECT_EQ (k.editBubble->getBounds(), juce::Rectangle<int> (120, 90 + 54, 50, 28));
}

TEST_F (BubbleFixture, PopupIsSizedByItsTextAndPointsAtTheKnob)
{
    auto& k = makeScaledKnob (processor.inputParam, Strip::big, QuenzilKnob::popup);
    // Fixes the side of the knob on which the pop-up and its arrow appear.
    k.popupPlacement = juce::BubbleComponent::below;
    const auto text = k.getTextFromValue (k.getValue());
    lookAndFeel.popupFont = fontWithTextWidth (text, 40);

    mouse.press (knobCentre(), left);

    ASSERT_NE (k.popupDisplay.get(), nullptr);
    auto& popup = *k.popupDisplay;
    EXPECT_EQ (popup.getParentComponent(), &window);
    EXPECT_TRUE (popup.isVisible());
    EXPECT_TRUE (popup.isAlwaysOnTop());
    // Opacity is stored in 8 bits, so 0.95 is checked within half a step.
    EXPECT_NEAR (popup.getAlpha(), 0.95f, 0.5f / 255.0f);
    EXPECT_EQ (popup.text, text);

    // Content 40 + 18 by truncate (14 x 1.6), with the distance of 10 all round; below
    // the knob, centred on it, its arrow 15 long.
    EXPECT_EQ (popup.getWidth(), 58 + 20);
    // Height 22 is truncate (14 × 1.6); the extra 20 is the distance of 10 on each side.
    EXPECT_EQ (popup.getHeight(), 22 + 20);
    EXPECT_EQ (popup.getBounds().getCentreX(), k.getBounds().getCentreX());
    // Top equals the knob's bottom plus 5, which is the arrow length 15 less the distance 10.
    EXPECT_EQ (popup.getY(), k.getBottom() - (10 - 15));

    mouse.release (knobCentre());
}

//==============================================================================
// Looks.

TEST_F (BubbleFixture, ValueBubbleDrawsInTheBubbleColoursOfTheKnob)
{
    // The knob takes its look from the window, whose own text colour overrides it.
    window.setLookAndFeel (&lookAndFeel);
    window.setColour (juce::TooltipWindow::textColourId, juce::Colour (0xffffff00));
    // Scale-2 big knob built without makeScaledKnob, so its look reaches it only through the
    // window.
    auto& k = makeKnob (processor.inputParam, processor.getBigKnobImage(), QuenzilKnob::bubble, 2);
    k.showValueBubble();

    // snapshotOf renders the bubble alone, in its own coordinates.
    const auto shot = snapshotOf (*k.valueBubble);
    const int midY = shot.getHeight() / 2;

    // The pixel at (0, 0) lies outside the rounded body and stays fully transparent.
    EXPECT_EQ (shot.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    // Column 4 at mid height is inside the body and past the outline, so it shows the exact
    // background colour.
    EXPECT_EQ (shot.getPixelAt (4, midY), juce::Colour (BubbleLookAndFeel::background));

    // The text colour is looked up from the knob through its parents.
    int textPixels = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
        {
            const auto pixel = shot.getPixelAt (x, y);

            // Counts yellowish pixels. High red and green with low blue match the window's
            // 0xffffff00, not the look's black.
            if (pixel.getRed() > 0xc0 && pixel.getGreen() > 0xc0 && pixel.getBlue() < 0x80)
                ++textPixels;
        }

    EXPECT_GT (textPixels, 5);

    // The outline's left edge half covers the first column.
    int outlinePixels = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
    {
        const auto pixel = shot.getPixelAt (0, y);

        // The outline is 0xff20a050 and the background 0xff2050a0, so a visible pixel whose green
        // exceeds its blue belongs to the outline.
        if (pixel.getAlpha() > 0 && pixel.getGreen() > pixel.getBlue())
            ++outlinePixels;
    }

    EXPECT_GT (outlinePixels, 5) << "outline on the left edge";

    // Destroys the knob before the window drops the look, so no component is left referring to it.
    knob.reset();
    window.setLookAndFeel (nullptr);
}

TEST_F (BubbleFixture, EditBoxDrawsTheSameBubbleBody)
{
    // Bubble mode with a direct showEditBox call; the box body is drawn by the same test look as
    // the value bubble.
    auto& k = makeScaledKnob (processor.inputParam, Strip::big, QuenzilKnob::bubble);
    k.showEditBox();

    const auto shot = snapshotOf (*k.editBubble);
    EXPECT_EQ (shot.getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_EQ (shot.getPixelAt (4, shot.getHeight() / 2), juce::Colour (BubbleLookAndFeel::background));
}

//==============================================================================
// Fades and timers, with each look.

/** The panel's big knob at scale 2 (70 x 70), in the window's look. */
class BubbleTimers : public KnobLookFixture
{
protected:
    // Big strip at scale 2 with no look set here, so each instance uses the look chosen by the
    // suite parameter.
    QuenzilKnob& makeBigKnob (int displayMode) { return makeKnob (processor.inputParam, processor.getBigKnobImage(), displayMode, 2); }
};

// Runs every BubbleTimers test once per look in everyLook, named by LookName.
INSTANTIATE_TEST_SUITE_P (Looks, BubbleTimers, everyLook, LookName());

TEST_P (BubbleTimers, ValueBubbleTakesTheLooksPopupFontAndColours)
{
    // The quenzil look sets its own bubble colours; every other look is expected to show JUCE's
    // defaults.
    const bool makers = GetParam() == Look::quenzil;
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    k.showValueBubble();
    auto& b = *k.valueBubble;

    // The maker's pop-up font is 14 high (truncate (14 x 1.6) + 3), JUCE's 15.
    EXPECT_EQ (b.getHeight(), makers ? 25 : 27);
    // Same rule as the placement cases: the look's pop-up font width of the text, plus 21.
    EXPECT_EQ (b.getWidth(), k.getLookAndFeel().getSliderPopupFont (k).getStringWidth (b.text) + 21);

    const auto background = makers ? juce::Colour (0xf2d2d2d2)
                                   : juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::BubbleComponent::backgroundColourId);
    const auto text = makers ? juce::Colour (0xff202020)
                             : juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::TooltipWindow::textColourId);

    const auto shot = snapshotOf (b);
    // A tolerance of 1 per channel covers blending of the translucent 0xf2 background.
    EXPECT_TRUE (coloursNear (shot.getPixelAt (4, shot.getHeight() / 2), background, 1))
        << shot.getPixelAt (4, shot.getHeight() / 2).toDisplayString (true);

    int textPixels = 0;

    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            if (coloursNear (shot.getPixelAt (x, y), text, 24))
                ++textPixels;

    EXPECT_GT (textPixels, 5);
}

TEST_P (BubbleTimers, ValueBubbleFadesInOnPressAndOut500msAfterRelease)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);

    mouse.press (knobCentre(), left);
    ASSERT_NE (k.valueBubble.get(), nullptr);
    auto& b = *k.valueBubble;
    EXPECT_TRUE (b.isVisible());
    EXPECT_TRUE (b.isAlwaysOnTop());
    // Showing starts a fade-in animation instead of jumping to full alpha, and no hide timer runs
    // while the button is held.
    EXPECT_TRUE (b.animator.isAnimating (&b));
    EXPECT_FALSE (b.isTimerRunning());
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));
    EXPECT_NEAR (b.getAlpha(), 0.95f, 0.5f / 255.0f);

    mouse.release (knobCentre());
    // Release arms a 500 ms hide timer instead of hiding at once.
    EXPECT_TRUE (b.isTimerRunning());
    EXPECT_EQ (b.getTimerInterval(), 500);

    // The timer hides the bubble at once and fades a snapshot of it.
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isVisible(); }));
    // The timer stops after firing once.
    EXPECT_FALSE (b.isTimerRunning()) << "one-shot";
    EXPECT_TRUE (b.animator.isAnimating (&b));
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));
    // Once the snapshot fade ends, the bubble's own alpha is exactly zero.
    EXPECT_EQ (b.getAlpha(), 0.0f);
}

TEST_P (BubbleTimers, ReshowingDuringTheFadeOutStartsAgainFromTransparent)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    mouse.click (knobCentre(), left);
    auto& b = *k.valueBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isVisible(); }));
    ASSERT_TRUE (b.animator.isAnimating (&b)) << "fade-out running";

    // A press while the snapshot still fades shows the bubble again, starting from alpha 0.
    mouse.press (knobCentre(), left);

    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (b.getAlpha(), 0.0f);
    EXPECT_TRUE (b.animator.isAnimating (&b));
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));
    EXPECT_TRUE (b.isVisible());
    EXPECT_NEAR (b.getAlpha(), 0.95f, 0.5f / 255.0f);
    mouse.release (knobCentre());
}

TEST_P (BubbleTimers, ValueBubbleTimersForLeavingAndWheeling)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);

    // A bubble made by the wheel waits for the mouse to leave.
    mouse.wheel (knobCentre(), 50.0f / 256.0f);
    ASSERT_NE (k.valueBubble.get(), nullptr);
    auto& b = *k.valueBubble;
    EXPECT_TRUE (b.isVisible());
    // No timer yet: a bubble opened by the wheel stays until the pointer leaves.
    EXPECT_FALSE (b.isTimerRunning());
    EXPECT_EQ (b.text, k.getTextFromValue (k.getValue()));

    // On an existing bubble a wheel step gives it 600 ms.
    mouse.wheel (knobCentre(), 50.0f / 256.0f);
    // A second notch updates the text and arms a 600 ms timer.
    EXPECT_EQ (b.getTimerInterval(), 600);
    EXPECT_EQ (b.text, k.getTextFromValue (k.getValue()));

    // Moving off the knob replaces that with the 500 ms leave timer.
    mouse.move ({ 400.0f, 300.0f });
    EXPECT_TRUE (b.isTimerRunning());
    EXPECT_EQ (b.getTimerInterval(), 500);
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isVisible(); }));
}

TEST_P (BubbleTimers, BubbleHiddenWhileItsParentIsHiddenComesBackOnTheNextUse)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    k.showValueBubble();
    auto& b = *k.valueBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));

    // With the window hidden, firing the timer after 1 ms hides the bubble while its parent cannot
    // show it.
    window.setVisible (false);
    b.startTimer (1);
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isVisible(); }));
    window.setVisible (true);

    // The next show must make it visible again and fade it back up to 0.95.
    k.showValueBubble();
    EXPECT_TRUE (b.isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));
    EXPECT_NEAR (b.getAlpha(), 0.95f, 0.5f / 255.0f);
}

TEST_P (BubbleTimers, PopupLives500msAfterReleaseAndTheNextPressBuildsANewOne)
{
    auto& k = makeBigKnob (QuenzilKnob::popup);

    mouse.press (knobCentre(), left);
    ASSERT_NE (k.popupDisplay.get(), nullptr);
    EXPECT_FALSE (k.popupDisplay->isTimerRunning());
    // Dragging updates the pop-up's text to the new value.
    mouse.drag (knobCentre().translated (0.0f, -25.0f));
    EXPECT_EQ (k.popupDisplay->text, k.getTextFromValue (k.getValue()));
    mouse.release (knobCentre().translated (0.0f, -25.0f));

    EXPECT_TRUE (k.popupDisplay->isTimerRunning());
    EXPECT_EQ (k.popupDisplay->getTimerInterval(), 500);
    // The pop-up is destroyed rather than hidden, so the pointer becomes null.
    ASSERT_TRUE (pumpUntil ([&] { return k.popupDisplay == nullptr; }));
    // Only the knob itself remains among the window's children.
    EXPECT_EQ (window.getNumChildComponents(), 1) << "the pop-up left its parent";

    // A new press builds a fresh pop-up.
    mouse.press (knobCentre(), left);
    EXPECT_NE (k.popupDisplay.get(), nullptr);
    mouse.release (knobCentre());
}

TEST_P (BubbleTimers, PopupTimersForLeavingAndWheeling)
{
    auto& k = makeBigKnob (QuenzilKnob::popup);

    mouse.wheel (knobCentre(), 50.0f / 256.0f);
    ASSERT_NE (k.popupDisplay.get(), nullptr);
    // Like the bubble, a pop-up opened by the wheel has no timer until the pointer leaves.
    EXPECT_FALSE (k.popupDisplay->isTimerRunning()) << "made by the wheel: no timer";

    mouse.wheel (knobCentre(), 50.0f / 256.0f);
    // On an existing pop-up a notch arms 500 ms, not the bubble's 600.
    EXPECT_EQ (k.popupDisplay->getTimerInterval(), 500);
    EXPECT_EQ (k.popupDisplay->text, k.getTextFromValue (k.getValue()));

    mouse.move ({ 400.0f, 300.0f });
    EXPECT_EQ (k.popupDisplay->getTimerInterval(), 500);
    ASSERT_TRUE (pumpUntil ([&] { return k.popupDisplay == nullptr; }));
}

struct ClosingPressCase
{
    const char* name;
    int displayMode;
    // Expected delay in ms of the close timer that a press on the knob arms for the open edit box.
    int closeInterval;
};

void PrintTo (const ClosingPressCase& c, std::ostream* os) { *os << c.name; }

class EditBoxClosedByAPress : public KnobCaseFixture<ClosingPressCase>
{
protected:
    QuenzilKnob& makeBigKnob (int displayMode) { return makeKnob (processor.inputParam, processor.getBigKnobImage(), displayMode, 2); }
};

TEST_P (EditBoxClosedByAPress, ClosesAfterTheModesDelay)
{
    auto& k = makeBigKnob (testCase().displayMode);
    // Shift-click opens the box. Waiting for the fade-in means the later press meets a fully shown
    // box.
    mouse.click (knobCentre(), shiftLeft);
    auto& box = *k.editBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));

    // A plain press arms the box's close timer but leaves the box visible until the timer fires.
    mouse.press (knobCentre(), left);
    EXPECT_TRUE (box.isTimerRunning());
    EXPECT_EQ (box.getTimerInterval(), testCase().closeInterval);
    EXPECT_TRUE (box.isVisible());
    mouse.release (knobCentre());

    ASSERT_TRUE (pumpUntil ([&] { return ! box.isVisible(); }));
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
    EXPECT_EQ (box.getAlpha(), 0.0f);
}

// Popup and label modes close the box after 150 ms, bubble mode after 250 ms.
const ClosingPressCase closingPressCases[] = {
    { "Popup", QuenzilKnob::popup, 150 },
    { "Label", QuenzilKnob::label, 150 },
    { "Bubble", QuenzilKnob::bubble, 250 },
};

// Each mode is crossed with each look.
INSTANTIATE_TEST_SUITE_P (Modes, EditBoxClosedByAPress,
                          ::testing::Combine (::testing::ValuesIn (closingPressCases), everyLook), CaseAndLookName());

TEST_P (BubbleTimers, DragClosesTheEditBoxAtOnce)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    mouse.click (knobCentre(), shiftLeft);
    auto& box = *k.editBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));

    mouse.press (knobCentre(), left);
    // A 10-pixel drag hides the box at once and cancels its timer, and a snapshot of the box fades
    // out instead.
    mouse.drag (knobCentre().translated (0.0f, -10.0f));

    EXPECT_FALSE (box.isVisible());
    EXPECT_FALSE (box.isTimerRunning());
    EXPECT_TRUE (box.animator.isAnimating (&box)) << "a snapshot fades";
    mouse.release (knobCentre().translated (0.0f, -10.0f));
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
    EXPECT_EQ (box.getAlpha(), 0.0f);

    // Opened again, it fades in from transparent.
    mouse.click (knobCentre(), shiftLeft);
    EXPECT_TRUE (box.isVisible());
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
    EXPECT_NEAR (box.getAlpha(), 0.95f, 0.5f / 255.0f);
}

TEST_P (BubbleTimers, EscapeClosesTheEditBoxAfter250msAndLosingFocusAfter500ms)
{
    auto& k = makeBigKnob (QuenzilKnob::popup);
    // A second editor for taking keyboard focus away from the box.
    juce::TextEditor elsewhere;
    elsewhere.setBounds (300, 10, 100, 24);
    window.addAndMakeVisible (elsewhere);

    mouse.click (knobCentre(), shiftLeft);
    auto& box = *k.editBubble;
    ASSERT_TRUE (box.editor.hasKeyboardFocus (false));

    // Escape goes to the focused editor inside the box. pumpUntil waits for the timer rather than
    // expecting it right after the key.
    pressKey (window, juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return box.isTimerRunning(); }));
    EXPECT_EQ (box.getTimerInterval(), 250);
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isVisible(); }));

    // Opened again while the snapshot still fades: it comes back.
    mouse.click (knobCentre(), shiftLeft);
    EXPECT_TRUE (box.isVisible());
    ASSERT_TRUE (box.editor.hasKeyboardFocus (false));

    // Moving focus to the other editor arms a 500 ms close timer.
    elsewhere.grabKeyboardFocus();
    ASSERT_TRUE (pumpUntil ([&] { return box.isTimerRunning(); }));
    EXPECT_EQ (box.getTimerInterval(), 500);
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isVisible(); }));

    // Detaches the local editor from the window before it is destroyed at the end of the test.
    window.removeChildComponent (&elsewhere);
}

//==============================================================================
// Opacities that JUCE's 8-bit opacity stores a little above or below themselves.

struct OpacityCase
{
    const char* name;
    float bubbleAlpha;
};

void PrintTo (const OpacityCase& c, std::ostream* os) { *os << c.name; }

/** JUCE keeps opacity in 8 bits. */
constexpr float oneOpacityStep = 1.0f / 255.0f;

class BubbleOpacity : public KnobCaseFixture<OpacityCase>
{
protected:
    QuenzilKnob& makeBigKnob (int displayMode)
    {
        auto& k = makeKnob (processor.inputParam, processor.getBigKnobImage(), displayMode, 2);
        // The case's opacity replaces the knob's bubble opacity before anything is shown.
        k.bubbleAlpha = testCase().bubbleAlpha;
        return k;
    }
};

TEST_P (BubbleOpacity, EditBoxReopenedRightAfterEscapeStaysOpen)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    mouse.click (knobCentre(), shiftLeft);
    auto& box = *k.editBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
    // One 8-bit step of tolerance, because 0.95 × 255 = 242.25 can only be stored as a whole step.
    EXPECT_NEAR (box.getAlpha(), testCase().bubbleAlpha, oneOpacityStep);

    pressKey (window, juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([&] { return box.isTimerRunning(); }));
    ASSERT_TRUE (box.isVisible());

    // A Shift-click during the 250 ms Escape wait must reopen the box and cancel its close timer.
    mouse.click (knobCentre(), shiftLeft);

    EXPECT_TRUE (box.isVisible());
    EXPECT_FALSE (box.isTimerRunning()) << "reopening cancels the close";
    EXPECT_TRUE (box.editor.hasKeyboardFocus (false));
    // Pumping for 800 ms, longer than the Escape delay, shows that no stale close fires later.
    EXPECT_FALSE (pumpUntil ([&] { return ! box.isVisible(); }, 800)) << "closed although reopened";
}

TEST_P (BubbleOpacity, PressBeforeTheBubbleFadesKeepsItUnderTheHeldKnob)
{
    auto& k = makeBigKnob (QuenzilKnob::bubble);
    mouse.press (knobCentre(), left);
    auto& b = *k.valueBubble;
    ASSERT_TRUE (pumpUntil ([&] { return ! b.animator.isAnimating(); }));
    EXPECT_NEAR (b.getAlpha(), testCase().bubbleAlpha, oneOpacityStep);
    mouse.release (knobCentre());
    ASSERT_TRUE (b.isTimerRunning()) << "the release's fade-out wait";

    // A press within the 500 ms release wait stops that timer.
    mouse.press (knobCentre(), left);
    EXPECT_FALSE (b.isTimerRunning()) << "the press keeps the bubble";
    mouse.drag (knobCentre().translated (0.0f, -20.0f));
    EXPECT_TRUE (b.isVisible());
    EXPECT_EQ (b.text, k.getTextFromValue (k.getValue()));
    // 800 ms outlasts the old 500 ms wait, and the bubble must stay while the knob is held.
    EXPECT_FALSE (pumpUntil ([&] { return ! b.isVisible(); }, 800)) << "hidden under the held knob";

    mouse.release (knobCentre().translated (0.0f, -20.0f));
    EXPECT_EQ (b.getTimerInterval(), 500);
    ASSERT_TRUE (pumpUntil ([&] { return ! b.isVisible(); }));
}

// Opacities whose 8-bit storage falls below or above the requested value, plus the exact 1.0 and
// 0.5.
const OpacityCase opacityCases[] = {
    { "Default95StoredBelow", 0.95f },
    { "BigKnobs98StoredAbove", 0.98f },
    { "NinetyStoredBelow", 0.9f },
    { "Opaque", 1.0f },
    { "Half", 0.5f },
};

INSTANTIATE_TEST_SUITE_P (Opacities, BubbleOpacity, ::testing::Combine (::testing::ValuesIn (opacityCases), everyLook),
                          CaseAndLookName());
