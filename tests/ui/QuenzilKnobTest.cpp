// SPDX-License-Identifier: GPL-3.0-or-later
// The film-strip knob driven through its window's peer with JUCE's own mouse and key
// events, bound to a real processor's parameters.
#include "KnobTestSupport.h"

#include "ui/toolkit/LockMenu.h"

#include <cmath>
#include <limits>

using quenzil::QuenzilKnob;
using namespace zarvex::test;

namespace
{
// Plain left and right presses. Other tests add Shift, Alt or Ctrl to these with withFlags.
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);

/** The frames of a strip that the snapshot equals pixel for pixel. */
std::vector<int> framesMatching (const juce::Image& snapshot, const juce::Image& strip, int frameCount)
{
    // Indices of the frames whose pixels all equal the snapshot; a correct draw yields exactly
    // one.
    std::vector<int> matches;
    // The strip stacks its frames vertically. Each frame is the strip's full width and the strip's
    // height divided by frameCount.
    const int w = strip.getWidth(), h = strip.getHeight() / frameCount;

    // A snapshot of any other size matches no frame and gives an empty list.
    if (snapshot.getWidth() != w || snapshot.getHeight() != h)
        return matches;

    const juce::Image::BitmapData shot (snapshot, juce::Image::BitmapData::readOnly);
    const juce::Image::BitmapData frames (strip, juce::Image::BitmapData::readOnly);

    for (int frame = 0; frame < frameCount; ++frame)
    {
        bool same = true;

        for (int y = 0; y < h && same; ++y)
            for (int x = 0; x < w && same; ++x)
                same = shot.getPixelColour (x, y) == frames.getPixelColour (x, frame * h + y);

        if (same)
            matches.push_back (frame);
    }

    return matches;
}

bool isMenuOpen()
{
    // Pop-up menus run modally here, so any modal component counts as an open menu.
    return juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0;
}

void closeMenus()
{
    juce::PopupMenu::dismissAllActiveMenus();
    // Dismissal completes on the message loop, so this waits until no modal component is left.
    pumpUntil ([] { return ! isMenuOpen(); });
}
} // namespace

/** Single tests, each run once with each look. */
class KnobBehaviour : public KnobLookFixture {};

// Each KnobBehaviour test runs once per look.
INSTANTIATE_TEST_SUITE_P (Looks, KnobBehaviour, everyLook, LookName());

//==============================================================================
// The frame drawn for a value.

struct FrameCase
{
    const char* name;
    double value;
    int frame;
};

void PrintTo (const FrameCase& c, std::ostream* os) { *os << c.name; }

class KnobFrameForValue : public KnobCaseFixture<FrameCase> {};

TEST_P (KnobFrameForValue, DrawsTheStripFrameOfTheValue)
{
    auto& k = makeInputKnob();
    // dontSendNotification sets the value without notifying listeners, so only the drawn frame is
    // checked.
    k.setValue (testCase().value, juce::dontSendNotification);

    // The frame follows truncate (value × 128): 0.5 → 64, 0.999 → 127.87 → 127, 1.0 → 128, 0.2539
    // → 32.4992 → 32.
    const auto matches = framesMatching (snapshotOf (k), processor.getBigKnobImage(), zarvex::resources::filmStripFrames);

    ASSERT_EQ (matches.size(), 1u) << "the snapshot must equal exactly one frame";
    EXPECT_EQ (matches[0], testCase().frame);
}

const FrameCase frameCases[] = {
    { "Zero", 0.0, 0 },
    { "Half", 0.5, 64 },
    { "JustBelowOne", 0.999, 127 },
    { "One", 1.0, 128 },
    { "QuarterTruncates", 0.2539, 32 },
};

INSTANTIATE_TEST_SUITE_P (Values, KnobFrameForValue, ::testing::Combine (::testing::ValuesIn (frameCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, EveryKnobParameterShowsTheFrameOfItsDefault)
{
    struct Knob
    {
        juce::AudioProcessorParameter* parameter;
        juce::Image strip;
    };

    std::vector<Knob> knobs { { processor.compAttackParam, processor.getBareKnobImage() },
                              { processor.compReleaseParam, processor.getBareKnobImage() },
                              { processor.noiseParam, processor.getSmallKnobImage() },
                              { processor.inputParam, processor.getBigKnobImage() },
                              { processor.mixParam, processor.getBigKnobImage() },
                              { processor.outputParam, processor.getBigKnobImage() } };

    // Every band volume knob uses the bare strip as well.
    for (auto* volume : processor.bandVolumeParams)
        knobs.push_back ({ volume, processor.getBareKnobImage() });

    for (auto& entry : knobs)
    {
        const float defaultValue = entry.parameter->getDefaultValue();
        // The parameter is set before its knob is built, because the knob takes its starting value
        // from the parameter.
        entry.parameter->setValueNotifyingHost (defaultValue);

        auto& k = makeKnob (entry.parameter, entry.strip);
        const auto matches = framesMatching (snapshotOf (k), entry.strip, zarvex::resources::filmStripFrames);

        ASSERT_EQ (matches.size(), 1u) << entry.parameter->getName (50);
        // The expected frame truncates default × 128, the same rule as the frame cases.
        EXPECT_EQ (matches[0], (int) (defaultValue * 128.0f)) << entry.parameter->getName (50) << " default " << defaultValue;
    }
}

TEST_P (KnobBehaviour, SharesTheProcessorsStripInsteadOfCopyingIt)
{
    auto& k = makeInputKnob();

    // JUCE images compare equal when they share the same pixel data. Matching BitmapData pointers
    // show the knob holds the processor's pixels rather than a copy.
    EXPECT_TRUE (k.filmStrip == processor.getBigKnobImage());
    EXPECT_EQ (juce::Image::BitmapData (k.filmStrip, juce::Image::BitmapData::readOnly).data,
               juce::Image::BitmapData (processor.getBigKnobImage(), juce::Image::BitmapData::readOnly).data);
    // At scale 1 the knob sits at (100, 60) and takes the big strip's full 140 pixels.
    EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (100, 60, 140, 140));
}

struct GuardCase
{
    const char* name;
    double value;
    double valueSpan;
    int frame;
};

void PrintTo (const GuardCase& c, std::ostream* os) { *os << c.name; }

class KnobFrameGuard : public KnobCaseFixture<GuardCase> {};

// With value 1 over a span of 0.5 the index would pass the strip's end, so it is held at the last
// frame, 128. NaN, infinite and zero spans all give frame 0.
TEST_P (KnobFrameGuard, KeepsTheFrameInsideTheStrip)
{
    auto& k = makeInputKnob();
    k.setValue (testCase().value, juce::dontSendNotification);
    // Replaces the span the frame index is computed from, after the value is set.
    k.valueSpan = testCase().valueSpan;

    // The index is checked both as computed and as actually drawn.
    EXPECT_EQ (k.getFrameIndex(), testCase().frame);

    const auto matches = framesMatching (snapshotOf (k), processor.getBigKnobImage(), zarvex::resources::filmStripFrames);
    ASSERT_EQ (matches.size(), 1u);
    EXPECT_EQ (matches[0], testCase().frame);
}

// (A slider cannot hold a value that is not a number: juce::Slider's own value
// listener then re-sets it forever. Parameters refuse such values, so they never reach
// a knob; the span stands in for them here.)
const GuardCase guardCases[] = {
    { "SpanNotANumber", 0.7, std::numeric_limits<double>::quiet_NaN(), 0 },
    { "SpanSmallerThanTheRange", 1.0, 0.5, 128 },
    { "InfiniteSpan", 0.7, std::numeric_limits<double>::infinity(), 0 },
    { "ZeroSpan", 0.7, 0.0, 0 },
};

INSTANTIATE_TEST_SUITE_P (Values, KnobFrameGuard, ::testing::Combine (::testing::ValuesIn (guardCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, StripThatFailedToLoadDrawsNothing)
{
    // A null image gives a knob with zero frames.
    auto& k = makeKnob (processor.inputParam, juce::Image());

    EXPECT_EQ (k.numFrames, 0);
    EXPECT_EQ (k.lastFrame, 0);
    const auto shot = snapshotOf (k);

    // Every pixel of the snapshot must be fully transparent.
    for (int y = 0; y < shot.getHeight(); ++y)
        for (int x = 0; x < shot.getWidth(); ++x)
            ASSERT_EQ (shot.getPixelAt (x, y).getAlpha(), 0);
}

//==============================================================================
// Turning: the knob changes only its slider value; the owner's gesture points frame it.

TEST_P (KnobBehaviour, DragOf125PixelsUpFromHalfReachesOneInsideOneGesture)
{
    auto& k = makeInputKnob();
    // Kept to show the parameter is untouched after the whole gesture.
    const float parameterBefore = processor.inputParam->getValue();
    ASSERT_NEAR (k.getValue(), processor.inputParam->getValue(), 1e-9) << "starts at the parameter's value";
    k.setValue (0.5, juce::dontSendNotification);

    const auto start = knobCentre();
    mouse.press (start, left);
    // mouseHeld is set by the press and cleared by the release.
    EXPECT_TRUE (k.mouseHeld);

    // Five drags of 25 pixels each. Every 25 pixels moves the value 0.1, so 125 pixels take 0.5 to
    // 1.0.
    for (int dy = 25; dy <= 125; dy += 25)
        mouse.drag (start.translated (0.0f, (float) -dy));

    EXPECT_DOUBLE_EQ (k.getValue(), 1.0);
    mouse.release (start.translated (0.0f, -125.0f));
    EXPECT_FALSE (k.mouseHeld);

    // At least a start, one value and an end.
    ASSERT_GE (recorder.events.size(), 3);
    EXPECT_EQ (recorder.events.strings.getFirst(), "start");
    EXPECT_EQ (recorder.events.strings.getLast(), "end");
    // Searching from index 1 finds no second start, so the whole drag is one gesture.
    EXPECT_EQ (recorder.events.indexOf ("start", false, 1), -1) << recorder.events.joinIntoString (" ");
    EXPECT_EQ (recorder.events.indexOf ("end"), recorder.events.size() - 1);
    // The last value reported to the owner is 1.0.
    EXPECT_DOUBLE_EQ (recorder.values.back(), 1.0);
    EXPECT_EQ (processor.inputParam->getValue(), parameterBefore) << "the knob never writes its parameter";
}

struct WheelCase
{
    const char* name;
    float delta;
    double expected;
};

void PrintTo (const WheelCase& c, std::ostream* os) { *os << c.name; }

class KnobWheel : public KnobCaseFixture<WheelCase> {};

TEST_P (KnobWheel, OneNotchTurnsByItsShareOfTheRange)
{
    auto& k = makeInputKnob();
    k.setValue (0.5, juce::dontSendNotification);

    // One notch of 50/256 turns by 0.15 × 50/256 = 0.029296875 of the range.
    mouse.wheel (knobCentre(), testCase().delta);

    EXPECT_NEAR (k.getValue(), testCase().expected, 1e-9);
    // A wheel step is wrapped in its own start and end around one value.
    EXPECT_EQ (recorder.events.joinIntoString (" "), "start value end");
}

const WheelCase wheelCases[] = {
    { "NotchUp", 50.0f / 256.0f, 0.5 + 0.029296875 },
    { "NotchDown", -50.0f / 256.0f, 0.5 - 0.029296875 },
};

INSTANTIATE_TEST_SUITE_P (Notches, KnobWheel, ::testing::Combine (::testing::ValuesIn (wheelCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, WheelOnTheEndStaysAtTheEnd)
{
    auto& k = makeInputKnob();
    k.setValue (1.0, juce::dontSendNotification);

    // At 1.0 a notch up clamps back to 1.0, and the strip stays on its last frame, 128.
    mouse.wheel (knobCentre(), 50.0f / 256.0f);

    EXPECT_DOUBLE_EQ (k.getValue(), 1.0);
    EXPECT_EQ (k.getFrameIndex(), 128);
}

enum class ResetGesture { altPress, doubleClick };

struct ResetCase
{
    const char* name;
    ResetGesture gesture;
    int displayMode;
};

void PrintTo (const ResetCase& c, std::ostream* os) { *os << c.name; }

class KnobReset : public KnobCaseFixture<ResetCase> {};

TEST_P (KnobReset, ReturnsToTheParametersDefault)
{
    // The parameter starts away from its default, so a reset shows up.
    processor.mixParam->setValueNotifyingHost (0.9f);
    auto& k = makeKnob (processor.mixParam, processor.getBigKnobImage(), testCase().displayMode);
    ASSERT_NEAR (k.getValue(), 0.9, 1e-6);

    if (testCase().gesture == ResetGesture::altPress)
    {
        // Alt on the press resets at once, wrapping the change in a complete start, value, end
        // sequence before the release.
        mouse.press (knobCentre(), left.withFlags (juce::ModifierKeys::altModifier));
        EXPECT_NEAR (k.getValue(), processor.mixParam->getDefaultValue(), 1e-9);
        EXPECT_EQ (recorder.events.joinIntoString (" "), "start value end");
        EXPECT_EQ (k.popupDisplay.get(), nullptr) << "an Alt-press shows no value";
        EXPECT_EQ (k.valueBubble.get(), nullptr) << "an Alt-press shows no value";

        // The rest of the press turns nothing.
        mouse.drag (knobCentre().translated (0.0f, -60.0f), juce::ModifierKeys::altModifier);
        // The Alt-drag afterwards must leave the reset value alone.
        mouse.release (knobCentre().translated (0.0f, -60.0f));
    }
    else
    {
        // The double-click also resets through the slider.
        mouse.doubleClick (knobCentre());
    }

    EXPECT_NEAR (k.getValue(), processor.mixParam->getDefaultValue(), 1e-9);
    // The parameter stays at 0.9 because the knob only reports the change; writing it is the
    // owner's job.
    EXPECT_NEAR (processor.mixParam->getValue(), 0.9f, 1e-6) << "the owner writes the parameter, not the knob";
}

const ResetCase resetCases[] = {
    { "AltPressPopup", ResetGesture::altPress, QuenzilKnob::popup },
    { "AltPressBubble", ResetGesture::altPress, QuenzilKnob::bubble },
    { "DoubleClickPopup", ResetGesture::doubleClick, QuenzilKnob::popup },
    { "DoubleClickLabel", ResetGesture::doubleClick, QuenzilKnob::label },
};

INSTANTIATE_TEST_SUITE_P (Gestures, KnobReset, ::testing::Combine (::testing::ValuesIn (resetCases), everyLook),
                          CaseAndLookName());

//==============================================================================
// The edit box.

TEST_P (KnobBehaviour, ShiftPressOpensTheEditBoxWithoutTurning)
{
    auto& k = makeInputKnob();

    // A Shift-press opens the box and begins no gesture.
    mouse.press (knobCentre(), left.withFlags (juce::ModifierKeys::shiftModifier));

    ASSERT_NE (k.editBubble.get(), nullptr);
    EXPECT_TRUE (k.mouseHeld);
    EXPECT_TRUE (k.editBubble->isVisible());
    EXPECT_EQ (k.editBubble->getParentComponent(), &window);
    // "0.0 dB" is the input parameter's default text, six characters, and all six are selected.
    EXPECT_EQ (k.editBubble->editor.getText(), "0.0 dB");
    EXPECT_TRUE (k.editBubble->editor.hasKeyboardFocus (false));
    EXPECT_EQ (k.editBubble->editor.getHighlightedRegion().getLength(), 6) << "all text selected";

    mouse.release (knobCentre());
    // No start, value or end reached the owner.
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (" ");
    EXPECT_FALSE (k.mouseHeld);
}

struct ShiftDoubleClickCase
{
    const char* name;
    int displayMode;
};

void PrintTo (const ShiftDoubleClickCase& c, std::ostream* os) { *os << c.name; }

class KnobShiftDoubleClick : public KnobCaseFixture<ShiftDoubleClickCase> {};

TEST_P (KnobShiftDoubleClick, OpensTheEditBoxAndResetsNothing)
{
    processor.mixParam->setValueNotifyingHost (0.9f);
    auto& k = makeKnob (processor.mixParam, processor.getBigKnobImage(), testCase().displayMode);
    ParameterRecorder host;
    // Listening to the parameter directly shows that no host gesture or value arrives.
    processor.mixParam->addListener (&host);

    // A Shift double-click must not take the double-click reset path.
    mouse.doubleClick (knobCentre(), left.withFlags (juce::ModifierKeys::shiftModifier));
    // Delivers anything still queued, so late events would be counted.
    pumpPending();

    EXPECT_NEAR (k.getValue(), 0.9, 1e-6) << "not reset to the default";
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (" ");
    EXPECT_EQ (host.gestureEdges, 0);
    EXPECT_TRUE (host.values.empty());
    EXPECT_FALSE (k.mouseHeld);

    ASSERT_NE (k.editBubble.get(), nullptr);
    EXPECT_TRUE (k.editBubble->isVisible());
    EXPECT_TRUE (k.editBubble->editor.hasKeyboardFocus (false));
    // The box shows the parameter's text for 0.9.
    EXPECT_EQ (k.editBubble->editor.getText(), processor.mixParam->getText (0.9f, 12));

    processor.mixParam->removeListener (&host);
}

const ShiftDoubleClickCase shiftDoubleClickCases[] = {
    { "Popup", QuenzilKnob::popup },
    { "Bubble", QuenzilKnob::bubble },
    { "Label", QuenzilKnob::label },
};

INSTANTIATE_TEST_SUITE_P (Modes, KnobShiftDoubleClick,
                          ::testing::Combine (::testing::ValuesIn (shiftDoubleClickCases), everyLook), CaseAndLookName());

/** A Shift-click whose pointer moves a little between press and release, in an editor
    scaled as a whole (the panel's transform). */
struct ShiftClickMoveCase
{
    const char* name;
    int displayMode;
    float editorScale;
    juce::Point<float> move; // in window (screen) pixels
    bool staysOpen;
};

void PrintTo (const ShiftClickMoveCase& c, std::ostream* os) { *os << c.name; }

class KnobShiftClickMove : public KnobCaseFixture<ShiftClickMoveCase> {};

TEST_P (KnobShiftClickMove, KeepsItsEditBoxUnlessItIsARealDrag)
{
    const auto& c = testCase();
    juce::Component panel;
    panel.setBounds (0, 0, 420, 320);
    // The whole panel is scaled, so a move measured in window pixels covers a different number of
    // the knob's own pixels.
    panel.setTransform (juce::AffineTransform::scale (c.editorScale));
    window.addAndMakeVisible (panel);

    auto& k = makeKnob (processor.mixParam, processor.getBigKnobImage(), c.displayMode, 2);
    panel.addAndMakeVisible (k);
    // Bubbles go into the scaled panel, so the box shares its transform.
    k.bubbleParent = &panel;
    const double before = k.getValue();

    const auto start = knobCentre();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    mouse.press (start, left.withFlags (shift.getRawFlags()));
    ASSERT_NE (k.editBubble.get(), nullptr);
    auto& box = *k.editBubble;
    ASSERT_TRUE (box.isVisible());

    // A hand moves while the box is fading in already.
    ASSERT_TRUE (pumpUntil ([&] { return box.getAlpha() > 0.0f; }));
    // Two drag steps, halfway and then the full move.
    mouse.drag (start + c.move * 0.5f, shift);
    mouse.drag (start + c.move, shift);
    mouse.release (start + c.move, shift);

    // Whether the box survives decides the case: a move under four screen pixels keeps it, four or
    // more closes it.
    EXPECT_EQ (box.isVisible(), c.staysOpen);
    EXPECT_DOUBLE_EQ (k.getValue(), before);
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (" ");
    EXPECT_FALSE (k.mouseHeld);

    if (c.staysOpen)
    {
        // A surviving box has no close timer and keeps focus, and no value pop-up was made because
        // nothing turned.
        EXPECT_FALSE (box.isTimerRunning());
        EXPECT_TRUE (box.editor.hasKeyboardFocus (false));
        EXPECT_EQ (k.popupDisplay.get(), nullptr) << "a click shows no value pop-up";
        ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
        EXPECT_TRUE (box.isVisible());
        // It finishes fading in to the knob's bubbleAlpha, within one 8-bit step.
        EXPECT_NEAR (box.getAlpha(), k.bubbleAlpha, 1.0f / 255.0f);
    }

    // Destroys the knob, a child of the local panel, before the panel goes out of scope.
    knob.reset();
}

// The threshold is four screen pixels at every size of the editor: eight of the knob's
// own pixels at half size, two at double size.
const ShiftClickMoveCase shiftClickMoveCases[] = {
    { "OnePixel", QuenzilKnob::popup, 1.0f, { 1.0f, 0.0f }, true },
    { "TwoPixelsEachWayBubble", QuenzilKnob::bubble, 1.0f, { 2.0f, -2.0f }, true },
    { "ThreePixels", QuenzilKnob::popup, 1.0f, { 0.0f, 3.0f }, true },
    { "ThreePixelsAtDoubleSize", QuenzilKnob::bubble, 2.0f, { 3.0f, 0.0f }, true },
    { "OnePixelAtHalfSize", QuenzilKnob::popup, 0.5f, { 0.0f, -1.0f }, true },
    { "TwoPixelsAtHalfSize", QuenzilKnob::popup, 0.5f, { 0.0f, -2.0f }, true },
    { "ThreePixelsAtHalfSizeBubble", QuenzilKnob::bubble, 0.5f, { 3.0f, 0.0f }, true },
    { "ThreePixelsAtThreeQuarterSize", QuenzilKnob::popup, 0.75f, { 0.0f, 3.0f }, true },
    { "FourPixelsIsADrag", QuenzilKnob::popup, 1.0f, { 0.0f, -4.0f }, false },
    { "FivePixelsIsADrag", QuenzilKnob::popup, 1.0f, { 0.0f, -5.0f }, false },
    { "FivePixelsIsADragBubble", QuenzilKnob::bubble, 1.0f, { 5.0f, 0.0f }, false },
    { "FourPixelsAtHalfSizeIsADrag", QuenzilKnob::bubble, 0.5f, { 4.0f, 0.0f }, false },
    { "FourPixelsAtDoubleSizeIsADrag", QuenzilKnob::popup, 2.0f, { 0.0f, 4.0f }, false },
    { "SixPixelsAtDoubleSizeIsADrag", QuenzilKnob::bubble, 2.0f, { 6.0f, 0.0f }, false },
    { "TenPixelsAtDoubleSizeIsADrag", QuenzilKnob::bubble, 2.0f, { 0.0f, 10.0f }, false },
    { "LongDragAtHalfSize", QuenzilKnob::popup, 0.5f, { 0.0f, -20.0f }, false },
};

INSTANTIATE_TEST_SUITE_P (Moves, KnobShiftClickMove,
                          ::testing::Combine (::testing::ValuesIn (shiftClickMoveCases), everyLook), CaseAndLookName());

TEST_P (KnobBehaviour, KnobWithoutParameterOffersNoEditBox)
{
    // A knob bound to no parameter.
    auto& k = makeKnob (nullptr, processor.getBigKnobImage());

    mouse.click (knobCentre(), left.withFlags (juce::ModifierKeys::shiftModifier));
    // Neither a Shift-click nor a right-click may open anything.
    mouse.click (knobCentre(), right);

    EXPECT_EQ (k.editBubble.get(), nullptr);
    EXPECT_FALSE (isMenuOpen());
    // The value stays 0.5, and any value is formatted as "na".
    EXPECT_DOUBLE_EQ (k.getValue(), 0.5);
    EXPECT_EQ (k.getTextFromValue (0.3), "na");
    // All three capabilities are off when there is no parameter.
    EXPECT_FALSE (k.editable || k.lockable || k.lockExcludesFromRandom);
}

struct TypedCase
{
    const char* name;
    const char* typed;
    float expected; // normalised value afterwards; below 0: unchanged
    const char* shown;
};

void PrintTo (const TypedCase& c, std::ostream* os) { *os << c.name; }

class KnobEditBoxTyping : public KnobCaseFixture<TypedCase> {};

TEST_P (KnobEditBoxTyping, ReturnWritesTheParameterWithoutAGesture)
{
    // Starting at 0.5, shown as "0.0 dB", so an unchanged value reads back as that text.
    processor.inputParam->setValueNotifyingHost (0.5f);
    auto& k = makeInputKnob();
    ParameterRecorder host;
    processor.inputParam->addListener (&host);

    mouse.click (knobCentre(), left.withFlags (juce::ModifierKeys::shiftModifier));
    ASSERT_NE (k.editBubble.get(), nullptr);
    ASSERT_TRUE (k.editBubble->editor.hasKeyboardFocus (false));

    // typeKeys sends keystrokes through the window to the focused editor.
    typeKeys (window, testCase().typed);
    EXPECT_EQ (k.editBubble->editor.getText(), testCase().typed);
    EXPECT_FLOAT_EQ (processor.inputParam->getValue(), 0.5f) << "nothing changes before Return";

    pressKey (window, juce::KeyPress::returnKey);
    // Waits until Return has either rewritten the text or made the parameter report a value.
    ASSERT_TRUE (pumpUntil ([&] { return k.editBubble->editor.getText() != testCase().typed || ! host.values.empty(); }));

    const bool changes = testCase().expected >= 0.0f;
    const float expected = changes ? testCase().expected : 0.5f;
    EXPECT_NEAR (processor.inputParam->getValue(), expected, 1e-5);
    // A valid entry gives exactly one host value, a rejected one gives none, and neither opens a
    // gesture.
    EXPECT_EQ (host.values.size(), changes ? 1u : 0u);
    EXPECT_EQ (host.gestureEdges, 0);
    // Rejected input brings back the current value's text.
    EXPECT_EQ (k.editBubble->editor.getText(), testCase().shown);
    EXPECT_TRUE (std::isfinite (processor.inputParam->getValue()));

    // The box stays open for the next entry, everything selected.
    EXPECT_TRUE (k.editBubble->isVisible());
    EXPECT_FALSE (k.editBubble->isTimerRunning());
    EXPECT_TRUE (k.editBubble->editor.hasKeyboardFocus (false));
    EXPECT_EQ (k.editBubble->editor.getHighlightedRegion().getLength(), k.editBubble->editor.getText().length());

    processor.inputParam->removeListener (&host);
}

// Finite entries set the parameter: −6 dB gives 0.35397, 12 dB gives 0.9968454, and "-inf" gives
// 0. "nan", "inf", "1e400" (beyond a double) and "1e39" (beyond a float's largest, about 3.4e38)
// leave it at 0.5.
const TypedCase typedCases[] = {
    { "MinusSix", "-6", 0.35397f, "-6.0 dB" },
    { "Twelve", "12", 0.9968454f, "12.0 dB" },
    { "MinusInfinityIsSilence", "-inf", 0.0f, "-inf" },
    { "NotANumber", "nan", -1.0f, "0.0 dB" },
    { "Infinity", "inf", -1.0f, "0.0 dB" },
    { "TooLargeForAnyNumber", "1e400", -1.0f, "0.0 dB" },
    { "TooLargeForAFloat", "1e39", -1.0f, "0.0 dB" },
};

INSTANTIATE_TEST_SUITE_P (Texts, KnobEditBoxTyping, ::testing::Combine (::testing::ValuesIn (typedCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, EditValueMenuItemOpensTheEditBoxAsShiftDoes)
{
    auto& k = makeInputKnob();

    // Calls the static menu callback directly with the Edit Value item.
    QuenzilKnob::popupMenuCallback (QuenzilKnob::editValueItem, &k);

    ASSERT_NE (k.editBubble.get(), nullptr);
    EXPECT_TRUE (k.editBubble->isVisible());
    EXPECT_TRUE (k.editBubble->editor.hasKeyboardFocus (false));
}

//==============================================================================
// The value label (display mode label).

TEST_P (KnobBehaviour, LabelShowsTheNameUntilHoveredThenTheValue)
{
    auto& k = makeInputKnob (QuenzilKnob::label, 2);
    // In label mode at scale 2 the knob grows from 70 to 91 high, with the 16-high label at y 73.
    EXPECT_EQ (k.getBounds(), juce::Rectangle<int> (100, 60, 70, 91));
    EXPECT_EQ (k.valueLabel.getBounds(), juce::Rectangle<int> (0, 73, 70, 16));
    EXPECT_TRUE (k.valueLabel.isVisible());
    // The label shows the parameter's name until the knob is hovered.
    EXPECT_EQ (k.valueLabel.getText(), "Input");

    mouse.move (mouse.centreOf (k).translated (0.0f, -20.0f));
    EXPECT_TRUE (k.isTimerRunning (QuenzilKnob::labelTimerId));
    // While hovered, the label timer runs every 200 ms, and the text only changes when it fires.
    EXPECT_EQ (k.getTimerInterval (QuenzilKnob::labelTimerId), 200);
    EXPECT_EQ (k.valueLabel.getText(), "Input") << "the value text comes with the timer";

    ASSERT_TRUE (pumpUntil ([&] { return k.valueLabel.getText() == "0.0 dB"; }));
    EXPECT_TRUE (k.isTimerRunning (QuenzilKnob::labelTimerId)) << "keeps following while hovered";

    deliverMessages();
    // The entry sent the name message once.
    EXPECT_EQ (recorder.messages.joinIntoString ("|"), "QuenzilKnobName");

    // Leaving starts the slower timer, which stops once it finds the mouse gone; the
    // label keeps the value text.
    mouse.move ({ 400.0f, 300.0f });
    // Leaving switches to a 450 ms timer.
    EXPECT_EQ (k.getTimerInterval (QuenzilKnob::labelTimerId), 450);
    ASSERT_TRUE (pumpUntil ([&] { return ! k.isTimerRunning (QuenzilKnob::labelTimerId); }));
    EXPECT_EQ (k.valueLabel.getText(), "0.0 dB");
}

TEST_P (KnobBehaviour, LabelFollowsADragAndAWheelAtOnce)
{
    auto& k = makeInputKnob (QuenzilKnob::label, 2);
    const auto start = mouse.centreOf (k).translated (0.0f, -20.0f);

    mouse.press (start, left);
    mouse.drag (start.translated (0.0f, -125.0f));
    // The label follows the drag before the release.
    EXPECT_EQ (k.valueLabel.getText(), "12.0 dB");
    mouse.release (start.translated (0.0f, -125.0f));

    // Reset to 0.5 so the wheel's result is known: 0.5 − 0.029296875.
    k.setValue (0.5, juce::dontSendNotification);
    mouse.wheel (start, -50.0f / 256.0f);
    EXPECT_EQ (k.valueLabel.getText(), k.getTextFromValue (0.5 - 0.029296875));
}

TEST_P (KnobBehaviour, PointerInTheOpenLabelEditorEditsTextAndNeverTurns)
{
    processor.inputParam->setValueNotifyingHost (0.5f);
    auto& k = makeInputKnob (QuenzilKnob::label, 2);
    // Double-clicking the label's centre opens its text editor.
    mouse.doubleClick (window.getLocalPoint (&k.valueLabel, k.valueLabel.getLocalBounds().getCentre()).toFloat());
    ASSERT_TRUE (k.valueLabel.isBeingEdited());
    auto* editor = k.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Waits for the double-click's press to end before recording starts.
    ASSERT_TRUE (pumpUntil ([&] { return ! k.mouseHeld; }));
    // Clears what the double-click recorded, so only later events count.
    recorder.clear();
    const double before = k.getValue();

    // Press in the text and drag across it, up and sideways as a hand does.
    const auto start = mouse.centreOf (*editor).translated (-20.0f, 0.0f);
    // Press and drag inside the editor text; the knob's value must not change.
    mouse.press (start, left);
    mouse.drag (start.translated (20.0f, -3.0f));
    mouse.drag (start.translated (40.0f, -30.0f));
    mouse.release (start.translated (40.0f, -30.0f));

    ASSERT_TRUE (k.valueLabel.isBeingEdited()) << "the editor under the pointer stays";
    EXPECT_EQ (k.valueLabel.getCurrentTextEditor(), editor);
    EXPECT_GT (editor->getHighlightedRegion().getLength(), 0) << "the drag selected text";
    EXPECT_DOUBLE_EQ (k.getValue(), before);
    EXPECT_FALSE (k.mouseHeld);

    // The wheel over the text leaves the knob and the typed text alone too.
    editor->setText ("-6", false);
    // Text typed but not confirmed must survive the wheel.
    mouse.wheel (mouse.centreOf (*editor), 50.0f / 256.0f);
    EXPECT_TRUE (k.valueLabel.isBeingEdited());
    EXPECT_EQ (editor->getText(), "-6");
    EXPECT_DOUBLE_EQ (k.getValue(), before);

    pumpPending();
    EXPECT_TRUE (recorder.events.isEmpty()) << "no gesture begins, none stays open: " << recorder.events.joinIntoString (" ");
    EXPECT_TRUE (recorder.values.empty());
}

class KnobLabelTyping : public KnobCaseFixture<TypedCase> {};

TEST_P (KnobLabelTyping, TypedTextSetsTheSliderOrNothing)
{
    processor.inputParam->setValueNotifyingHost (0.5f);
    auto& k = makeInputKnob (QuenzilKnob::label, 2);

    // A double-click on the label edits it; it does not reset the knob.
    k.setValue (0.25, juce::dontSendNotification);
    mouse.doubleClick (window.getLocalPoint (&k.valueLabel, k.valueLabel.getLocalBounds().getCentre()).toFloat());
    ASSERT_TRUE (k.valueLabel.isBeingEdited());
    EXPECT_NEAR (k.getValue(), 0.25, 1e-9);
    // Back to 0.5 before typing, so unchanged cases read 0.5.
    k.setValue (0.5, juce::dontSendNotification);
    pumpPending();
    recorder.clear();

    auto* editor = k.valueLabel.getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    // Selecting all makes the typed text replace the old text.
    editor->selectAll();
    typeKeys (window, testCase().typed);
    pressKey (window, juce::KeyPress::returnKey);

    ASSERT_TRUE (pumpUntil ([&] { return ! k.valueLabel.isBeingEdited(); }));
    const bool changes = testCase().expected >= 0.0f;

    if (changes)
    {
        // Sent asynchronously, so the owner writes the parameter later.
        ASSERT_TRUE (pumpUntil ([&] { return ! recorder.values.empty(); }));
        EXPECT_NEAR (recorder.values.back(), testCase().expected, 1e-5);
    }

    pumpPending();
    EXPECT_NEAR (k.getValue(), changes ? testCase().expected : 0.5, 1e-5);
    EXPECT_EQ (recorder.values.empty(), ! changes);
    EXPECT_EQ (k.valueLabel.getText(), testCase().shown);
    // The parameter itself stays at 0.5 in every case.
    EXPECT_FLOAT_EQ (processor.inputParam->getValue(), 0.5f) << "the knob leaves the parameter to its owner";
}

INSTANTIATE_TEST_SUITE_P (Texts, KnobLabelTyping, ::testing::Combine (::testing::ValuesIn (typedCases), everyLook),
                          CaseAndLookName());

//==============================================================================
// Context menu and locks.

TEST_P (KnobBehaviour, RightClickShowsEditValueAndTheLockSubMenu)
{
    auto& k = makeInputKnob();
    // The input knob has all three capabilities.
    ASSERT_TRUE (k.editable && k.lockable && k.lockExcludesFromRandom);

    mouse.press (knobCentre(), right);
    EXPECT_TRUE (isMenuOpen());
    EXPECT_TRUE (k.mouseHeld);
    mouse.release (knobCentre());
    EXPECT_TRUE (recorder.events.isEmpty()) << "the slider never sees a menu press";

    juce::StringArray items;

    // Passing true walks into sub-menus, so the lock sub-menu's items appear in the flat list.
    for (juce::PopupMenu::MenuItemIterator it (k.popupMenu, true); it.next();)
    {
        const auto& item = it.getItem();
        items.add (item.isSeparator ? juce::String ("-")
                                    : juce::String (item.itemID) + ":" + item.text + (item.image != nullptr ? "+icon" : "")
                                          + (item.isEnabled ? "" : "(disabled)") + (item.isTicked ? "(ticked)" : ""));
    }

    // ID 8 is Edit Value, followed by the lock section; "+icon" marks the item drawn with an
    // image.
    EXPECT_EQ (items.joinIntoString ("|"), "8:Edit Value|-|0:Parameter Lock|1:Lock+icon|-|3:Lock All|4:Unlock All");

    closeMenus();
    // The dismissed menu returned 0, which changes nothing.
    EXPECT_FALSE (k.locked) << "a dismissed menu changes nothing";
}

TEST_P (KnobBehaviour, LockedKnobsMenuOffersUnlockWithTheLockedIcon)
{
    auto& k = makeInputKnob();
    // Locks the knob directly through the result handler.
    k.handlePopupMenuResult (quenzil::lockmenu::lockItem);

    mouse.click (knobCentre(), right);
    EXPECT_TRUE (isMenuOpen());
    closeMenus();

    // Reads the menu built for the locked knob, which offers Unlock in place of Lock.
    juce::PopupMenu::MenuItemIterator it (k.popupMenu, true);
    juce::StringArray texts;

    while (it.next())
        texts.add (it.getItem().text);

    EXPECT_TRUE (texts.contains ("Unlock"));
    EXPECT_FALSE (texts.contains ("Lock"));
}

struct LockCase
{
    const char* name;
    bool lockable, excludes, startLocked;
    int result;
    bool locked, excluded, iconShown;
    const char* message;
};

void PrintTo (const LockCase& c, std::ostream* os) { *os << c.name; }

class KnobLockResult : public KnobCaseFixture<LockCase> {};

TEST_P (KnobLockResult, AppliesTheItemAndTellsTheOwner)
{
    const auto& c = testCase();
    auto& k = makeInputKnob();
    k.lockable = c.lockable;
    k.lockExcludesFromRandom = c.excludes;
    k.locked = c.startLocked;
    // excludedFromRandom starts equal to the starting lock state.
    k.excludedFromRandom = c.startLocked;
    k.lockIcon.setVisible (c.startLocked);

    // The same entry that the menu's callback uses.
    QuenzilKnob::popupMenuCallback (c.result, &k);
    // The owner messages are posted, so they are delivered before the check.
    deliverMessages();

    EXPECT_EQ (k.locked, c.locked);
    EXPECT_EQ (k.excludedFromRandom, c.excluded);
    EXPECT_EQ (k.lockIcon.isVisible(), c.iconShown);
    // A mouse entry (the X pointer may rest where the window opens) sends the knob's name,
    // which owners ignore; only the lock messages are of interest here.
    auto lockMessages = recorder.messages;
    lockMessages.removeString ("QuenzilKnobName");
    EXPECT_EQ (lockMessages.joinIntoString ("|"), c.message);
}

// Result 1 locks and 2 unlocks. Without lockable, a lock only sets excludedFromRandom, and only
// when the knob excludes; it still sends the update message. Results 3 and 4 send a message and
// leave this knob unchanged, and 0 sends nothing.
const LockCase lockCases[] = {
    { "Lock", true, true, false, 1, true, true, true, "LockParameterUpdate" },
    { "Unlock", true, true, true, 2, false, false, false, "LockParameterUpdate" },
    { "LockWhenOnlyExcludedFromRandom", false, true, false, 1, false, true, false, "LockParameterUpdate" },
    { "LockNeitherLockableNorExcluding", false, false, false, 1, false, false, false, "LockParameterUpdate" },
    { "LockAllLeavesItToTheOwner", true, true, false, 3, false, false, false, "LockParameterAll" },
    { "UnlockAllLeavesItToTheOwner", true, true, true, 4, true, true, true, "unLockParameterAll" },
    { "DismissedMenu", true, true, false, 0, false, false, false, "" },
};

INSTANTIATE_TEST_SUITE_P (Items, KnobLockResult, ::testing::Combine (::testing::ValuesIn (lockCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, LockIconIsDrawnAtTheTopLeftOnlyWhileLocked)
{
    auto& k = makeInputKnob();
    const auto unlocked = snapshotOf (k);

    k.handlePopupMenuResult (quenzil::lockmenu::lockItem);
    // The icon is 13 × 13 at (2, 2).
    EXPECT_EQ (k.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    const auto locked = snapshotOf (k);

    int changedInside = 0, changedOutside = 0;

    for (int y = 0; y < locked.getHeight(); ++y)
        for (int x = 0; x < locked.getWidth(); ++x)
            if (locked.getPixelAt (x, y) != unlocked.getPixelAt (x, y))
                ++(juce::Rectangle<int> (2, 2, 13, 13).contains (x, y) ? changedInside : changedOutside);

    EXPECT_GT (changedInside, 20);
    EXPECT_EQ (changedOutside, 0);

    k.handlePopupMenuResult (quenzil::lockmenu::unlockItem);
    const auto again = snapshotOf (k);
    // After unlocking, the snapshot is again exactly frame 64, the frame for 0.5.
    EXPECT_EQ (framesMatching (again, processor.getBigKnobImage(), zarvex::resources::filmStripFrames), std::vector<int> { 64 });
}

TEST_P (KnobBehaviour, MenuResultForADeletedKnobIsDropped)
{
    makeInputKnob();
    mouse.click (knobCentre(), right);
    ASSERT_TRUE (isMenuOpen());

    // The knob is destroyed while its menu is still open.
    knob.reset();
    closeMenus();
    pumpPending();

    // A callback for a null knob must post nothing.
    QuenzilKnob::popupMenuCallback (quenzil::lockmenu::lockItem, nullptr);
    EXPECT_TRUE (recorder.messages.isEmpty());
}

TEST_P (KnobBehaviour, RightClickOnAPlainKnobDoesNothing)
{
    // Plain mode has no capabilities, so a right press neither opens a menu nor turns the knob.
    auto& k = makeInputKnob (QuenzilKnob::plain);
    EXPECT_FALSE (k.editable || k.lockable || k.lockExcludesFromRandom);
    const double before = k.getValue();

    mouse.press (knobCentre(), right);
    EXPECT_FALSE (isMenuOpen());
    mouse.drag (knobCentre().translated (0.0f, -50.0f));
    mouse.release (knobCentre().translated (0.0f, -50.0f));

    EXPECT_DOUBLE_EQ (k.getValue(), before);
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (" ");
    EXPECT_EQ (k.popupDisplay.get(), nullptr);
}

struct OtherPressCase
{
    const char* name;
    int pressFlags; // buttons and keys of the press
    int heldKeys;   // keys still held while dragging
};

void PrintTo (const OtherPressCase& c, std::ostream* os) { *os << c.name; }

class KnobPressNotForTheSlider : public KnobCaseFixture<OtherPressCase> {};

TEST_P (KnobPressNotForTheSlider, TurnsNothingWhenDragged)
{
    auto& k = makeInputKnob();

    // An ordinary turn first, so that the slider has a press of its own behind it.
    mouse.press (knobCentre(), left);
    // One ordinary 25-pixel turn to 0.6 first, so the slider has already handled a press of its
    // own.
    mouse.drag (knobCentre().translated (0.0f, -25.0f));
    mouse.release (knobCentre().translated (0.0f, -25.0f));
    const double turned = k.getValue();
    ASSERT_NEAR (turned, 0.6, 1e-9);
    recorder.clear();

    const auto start = knobCentre().translated (10.0f, 0.0f);
    // Pressed 10 pixels right of centre.
    mouse.press (start, juce::ModifierKeys (testCase().pressFlags));
    // If it reached the slider, this 60-pixel drag would move the value by 0.24.
    mouse.drag (start.translated (0.0f, -60.0f), juce::ModifierKeys (testCase().heldKeys));
    mouse.release (start.translated (0.0f, -60.0f));

    EXPECT_DOUBLE_EQ (k.getValue(), turned);
    EXPECT_TRUE (recorder.events.isEmpty()) << recorder.events.joinIntoString (" ");
}

// A Shift press that opens the edit box, and a right press that opens the menu.
const OtherPressCase otherPressCases[] = {
    { "ShiftPressOpeningTheEditBox", juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier,
      juce::ModifierKeys::shiftModifier },
    { "RightPressOpeningTheMenu", juce::ModifierKeys::rightButtonModifier, 0 },
};

INSTANTIATE_TEST_SUITE_P (Presses, KnobPressNotForTheSlider,
                          ::testing::Combine (::testing::ValuesIn (otherPressCases), everyLook), CaseAndLookName());

TEST_P (KnobBehaviour, CtrlClickIsAnOrdinaryPress)
{
    auto& k = makeInputKnob();

    mouse.press (knobCentre(), left.withFlags (juce::ModifierKeys::ctrlModifier));
    EXPECT_FALSE (isMenuOpen());
    // Ctrl shows the value pop-up just as a plain press does.
    EXPECT_NE (k.popupDisplay.get(), nullptr);
    mouse.release (knobCentre());

    EXPECT_EQ (recorder.events.strings.getFirst(), "start");
    EXPECT_EQ (recorder.events.strings.getLast(), "end");
}

struct SwapCase
{
    const char* name;
    bool swapped;
    bool leftPressOpensMenu;
};

void PrintTo (const SwapCase& c, std::ostream* os) { *os << c.name; }

class KnobSwappedButtons : public KnobCaseFixture<SwapCase> {};

TEST_P (KnobSwappedButtons, ExchangeMenuAndTurning)
{
    auto& k = makeInputKnob();
    // Swapping makes a left press open the menu and a right press turn.
    k.swapMouseButtons = testCase().swapped;
    k.setValue (0.5, juce::dontSendNotification);

    const auto menuButton = testCase().leftPressOpensMenu ? left : right;
    const auto turnButton = testCase().leftPressOpensMenu ? right : left;

    mouse.press (knobCentre(), menuButton);
    EXPECT_TRUE (isMenuOpen());
    mouse.release (knobCentre());
    closeMenus();
    EXPECT_NEAR (k.getValue(), 0.5, 1e-9);

    mouse.press (knobCentre(), turnButton);
    EXPECT_FALSE (isMenuOpen());
    mouse.drag (knobCentre().translated (0.0f, -50.0f));
    mouse.release (knobCentre().translated (0.0f, -50.0f));
    // 50 pixels turn 0.5 into 0.7.
    EXPECT_NEAR (k.getValue(), 0.7, 1e-9);
    EXPECT_EQ (recorder.events.strings.getFirst(), "start");
}

const SwapCase swapCases[] = {
    { "Normal", false, false },
    { "Swapped", true, true },
};

INSTANTIATE_TEST_SUITE_P (Buttons, KnobSwappedButtons, ::testing::Combine (::testing::ValuesIn (swapCases), everyLook),
                          CaseAndLookName());

TEST_P (KnobBehaviour, EveryMouseEntrySendsTheNameMessage)
{
    makeInputKnob (QuenzilKnob::plain);

    // Two entries onto the knob, each followed by an exit.
    for (int i = 0; i < 2; ++i)
    {
        mouse.move (knobCentre());
        mouse.move ({ 400.0f, 300.0f });
    }

    deliverMessages();
    // One name message per entry, two in all.
    EXPECT_EQ (recorder.messages.joinIntoString ("|"), "QuenzilKnobName|QuenzilKnobName");
}
