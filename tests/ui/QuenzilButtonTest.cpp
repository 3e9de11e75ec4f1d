// SPDX-License-Identifier: GPL-3.0-or-later
// The image button driven with JUCE mouse, wheel and key events: momentary buttons,
// switches bound to a real processor's parameters, the lock menu and its messages.
#include "UiTestSupport.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/toolkit/LockMenu.h"
#include "ui/toolkit/QuenzilButton.h"
#include "ui/toolkit/QuenzilLookAndFeel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using quenzil::QuenzilButton;

namespace
{
using Mods = juce::ModifierKeys;

/** JUCE's hook through which a window system answers "which buttons and keys are held
    now" (set once the first window opens). */
struct RealtimeModifierQuery : juce::ComponentPeer
{
    // Deriving from juce::ComponentPeer lets this struct name the protected static
    // getNativeRealtimeModifiers, and the reference returned lets callers both read and replace
    // it.
    static std::function<Mods()>& get() { return getNativeRealtimeModifiers; }
};

/** For its lifetime the "modifiers of the moment" are the given ones. On X11 JUCE asks the
    server for the mouse buttons, which synthetic events never press, so the query is
    pointed at JUCE's own record of the modifiers and that record is set. */
class ScopedRealtimeModifiers
{
public:
    // Both the current query and JUCE's modifier record are copied before anything is changed, so
    // the destructor can put back exactly what was there, even when one scope is nested inside
    // another.
    explicit ScopedRealtimeModifiers (Mods mods)
        : savedQuery (RealtimeModifierQuery::get()), savedModifiers (Mods::currentModifiers)
    {
        // The lambda reads currentModifiers each time it is called, not once when it is made, so
        // any later change to the record is what JUCE sees as held.
        RealtimeModifierQuery::get() = [] { return Mods::currentModifiers; };
        Mods::currentModifiers = mods;
    }

    ~ScopedRealtimeModifiers()
    {
        // Restored in the opposite order from the constructor, so no other test inherits the
        // synthetic query or the faked keys.
        RealtimeModifierQuery::get() = savedQuery;
        Mods::currentModifiers = savedModifiers;
    }

private:
    std::function<Mods()> savedQuery;
    Mods savedModifiers;
};

// Builds a single-click event at the target's centre with the target as both event and originating
// component and one timestamp for press and event. For the 40 by 20 test images the centre is (20,
// 10), the pixel that the snapshot checks below read. The final false marks the mouse as not
// dragged since the press.
juce::MouseEvent mouseEventFor (juce::Component& target, Mods mods)
{
    const juce::Point<float> centre ((float) target.getWidth() * 0.5f, (float) target.getHeight() * 0.5f);
    const auto now = juce::Time::getCurrentTime();

    return { juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
             juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
             juce::MouseInputSource::defaultRotation, juce::MouseInputSource::defaultTiltX,
             juce::MouseInputSource::defaultTiltY, &target, &target, now, centre, now, 1, false };
}

/** A press with the given buttons and keys held. */
void press (juce::Component& target, Mods mods)
{
    // The faked modifiers last only for the mouseDown call; they are restored when `held` goes out
    // of scope.
    ScopedRealtimeModifiers held (mods);
    target.mouseDown (mouseEventFor (target, mods));
}

/** The release: the button is up by then, the keys may still be held. */
void release (juce::Component& target, Mods keysStillHeld = {})
{
    // The live query sees only the keys, with every mouse button stripped, while the event itself
    // still carries what the caller passed. With the default empty set both are empty.
    ScopedRealtimeModifiers held (keysStillHeld.withoutMouseButtons());
    target.mouseUp (mouseEventFor (target, keysStillHeld));
}

void wheel (juce::Component& target, float deltaX, float deltaY)
{
    // A plain, non-smooth, non-inertial, non-reversed wheel step with no modifiers, so the only
    // difference between calls is the deltas.
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    target.mouseWheelMove (mouseEventFor (target, {}), details);
}

// The press sets used by the tables below; the Ctrl variants pair Ctrl with either button.
const Mods left (Mods::leftButtonModifier);
const Mods right (Mods::rightButtonModifier);
const Mods ctrlLeft (Mods::leftButtonModifier | Mods::ctrlModifier);
const Mods ctrlRight (Mods::rightButtonModifier | Mods::ctrlModifier);

// The defaults of 40 by 20 give the button its size in the momentary test, where the bounds become
// (10, 20, 40, 20).
juce::Image solid (juce::Colour colour, int w = 40, int h = 20)
{
    juce::Image image (juce::Image::ARGB, w, h, false);
    image.clear (image.getBounds(), colour);
    return image;
}

struct ClickCounter : juce::Button::Listener
{
    // Counts every click the button sends to its listeners; the tests compare running totals.
    void buttonClicked (juce::Button*) override { ++clicks; }
    int clicks = 0;
};

struct MessageLog : juce::ActionListener
{
    // Records action messages in the order they arrive, so a test can check for exactly one
    // message and which one it is.
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }
    juce::StringArray messages;
};

/** Stands in for the panel: installs the look-and-feel and hears wheel moves passed on. */
struct Panel : juce::Component
{
    // Counts the wheel moves that reach the parent, which shows whether the button handled a wheel
    // step or passed it on.
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelMoves; }
    int wheelMoves = 0;
};

/** Closes a menu left open; true when one was open. */
bool closeMenus()
{
    // dismissAllActiveMenus reports whether any menu was open. Pumping afterwards lets the
    // dismissal's queued work run before the caller checks state.
    const bool wasOpen = juce::PopupMenu::dismissAllActiveMenus();
    zarvex::test::pumpPending();
    return wasOpen;
}

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The look-and-feel is set on the panel, not on the button, so the button picks it up from
        // its parent.
        panel.setLookAndFeel (&lnf);
        // 400 by 300 leaves room for buttons placed at (10, 20) and (100, 20).
        panel.setBounds (0, 0, 400, 300);
        panel.addAndMakeVisible (button);
        button.addListeners (&clicks, &log);
    }

    void TearDown() override
    {
        // Any menu is closed before the children are removed, and the panel's look-and-feel is
        // cleared last.
        closeMenus();
        panel.removeAllChildren();
        panel.setLookAndFeel (nullptr);
    }

    QuenzilButton& makeMomentary()
    {
        // Places the button at (10, 20) with the red off image and the blue on image.
        button.initImageButton (offImage, onImage, 10, 20, nullptr);
        return button;
    }

    QuenzilButton& makeSwitch (juce::AudioProcessorParameter* parameter)
    {
        // The parameter may be null, which gives the unbound toggle used by several cases.
        button.initParameterButton (parameter, offImage, onImage, 10, 20);
        return button;
    }

    // The first band's mute parameter. Many tests check that it stays at 0 to show that the button
    // never writes it.
    juce::AudioProcessorParameter* bandMute() { return processor->bandMuteParams[0]; }

    /** Messages that arrived once everything posted so far has run. */
    juce::StringArray settledMessages()
    {
        // Runs everything already posted, since the button's messages arrive asynchronously and
        // would be missed if the log were read at once.
        zarvex::test::pumpPending();
        return log.messages;
    }

    // A fresh processor for every test, so parameter values never leak from one test into the
    // next.
    std::unique_ptr<ZarvexAudioProcessor> processor = std::make_unique<ZarvexAudioProcessor>();
    quenzil::QuenzilLookAndFeel lnf;
    ClickCounter clicks;
    MessageLog log;
    Panel panel;
    QuenzilButton button;
    // Red means off and blue means on; the pixel checks compare against these colours.
    juce::Image offImage = solid (juce::Colours::red), onImage = solid (juce::Colours::blue);
};

// ---------------------------------------------------------------------------------------
TEST_F (ButtonTest, MomentaryButtonClicksOnceOnReleaseAndShowsItsOnPictureUntil80msAfter)
{
    makeMomentary();
    ASSERT_EQ (button.getBounds(), juce::Rectangle<int> (10, 20, 40, 20));
    EXPECT_FALSE (button.getClickingTogglesState());
    EXPECT_EQ (button.getCurrentImage(), offImage);

    // A momentary press shows the on picture at once, but its click waits for the release.
    press (button, left);
    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_EQ (button.getCurrentImage(), onImage);

    // The release clicks once and keeps the on picture for the flash.
    release (button);
    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_EQ (button.getCurrentImage(), onImage);

    // The flash is the button's own one-shot timer. JUCE's timer thread may fire a newly
    // started timer early when other timers ran before it, so its interval is checked
    // rather than the time that passed.
    EXPECT_TRUE (button.isTimerRunning());
    // The flash length is 80 ms.
    EXPECT_EQ (button.getTimerInterval(), 80);

    // The toggle state clearing marks the end of the flash, after which the picture is back to off
    // and no further click has been sent.
    ASSERT_TRUE (zarvex::test::pumpUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_FALSE (button.isTimerRunning());
    EXPECT_EQ (button.getCurrentImage(), offImage);
    EXPECT_EQ (clicks.clicks, 1);
    EXPECT_TRUE (settledMessages().isEmpty());
}

struct HeldAtReleaseCase
{
    const char* name;
    // Passed to both the live query and the release event, unlike release(), which strips buttons
    // from the live query.
    Mods held; // buttons and keys still down when the pressed button comes up
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const HeldAtReleaseCase& c, std::ostream* os) { *os << c.name; }

// Runs the same release under each held-set in the table below.
class MomentaryRelease : public ButtonTest, public ::testing::WithParamInterface<HeldAtReleaseCase> {};

TEST_P (MomentaryRelease, EndsAtRestWhateverIsHeld)
{
    makeMomentary();
    press (button, left);
    ASSERT_EQ (button.getCurrentImage(), onImage);

    {
        // The inner block restores the real modifiers before the pump below, so the flash timer
        // runs with nothing held.
        ScopedRealtimeModifiers held (GetParam().held);
        button.mouseUp (mouseEventFor (button, GetParam().held));
    }

    EXPECT_EQ (clicks.clicks, 1) << "the press's click";
    EXPECT_TRUE (button.isTimerRunning());
    EXPECT_EQ (button.getTimerInterval(), 80);
    ASSERT_TRUE (zarvex::test::pumpUntil ([&] { return ! button.getToggleState(); }));
    EXPECT_EQ (button.getCurrentImage(), offImage);
    // The rendered centre pixel must be red, so the off picture is actually painted and not merely
    // selected.
    EXPECT_EQ (button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (20, 10), juce::Colours::red);
}

// Each case names what is still down at release, from nothing to a second mouse button.
const HeldAtReleaseCase heldAtReleaseCases[] = {
    { "Nothing", {} },
    { "Ctrl", Mods (Mods::ctrlModifier) },
    { "CtrlShift", Mods (Mods::ctrlModifier | Mods::shiftModifier) },
    { "Alt", Mods (Mods::altModifier) },
    { "RightButton", right },
};

// Uses each case's own name as the test name.
INSTANTIATE_TEST_SUITE_P (Held, MomentaryRelease, ::testing::ValuesIn (heldAtReleaseCases),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (ButtonTest, SwitchTogglesAndClicksOnThePress)
{
    // Bound switch on the first band mute, starting off because that parameter starts at 0.
    makeSwitch (bandMute());
    EXPECT_FALSE (button.getToggleState());

    // A switch acts on the press: the toggle flips and the click goes out before any release.
    press (button, left);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 1);
    // The release adds no second click.
    release (button);
    EXPECT_EQ (clicks.clicks, 1);

    // Pumping shows that nothing flips the switch back, unlike the momentary flash.
    zarvex::test::pumpPending();
    EXPECT_TRUE (button.getToggleState()); // no flash timer for a switch

    press (button, left);
    release (button);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (clicks.clicks, 2);

    // The button never writes its parameter: its owner does.
    EXPECT_EQ (bandMute()->getValue(), 0.0f);
}

TEST_F (ButtonTest, PictureFollowsTheToggleStateAloneNotThePress)
{
    makeSwitch (bandMute());
    // Set without notification so that no click is counted.
    button.setToggleState (true, juce::dontSendNotification);

    const auto centreColour = [&]
    {
        // Reads the centre pixel of a fresh render of the whole button.
        return button.createComponentSnapshot (button.getLocalBounds()).getPixelAt (20, 10);
    };

    EXPECT_EQ (centreColour(), juce::Colours::blue);

    press (button, left); // turns the switch off while the mouse stays down
    ASSERT_TRUE (button.isDown());
    // While the mouse is still down the off picture shows, because the toggle is now off; being
    // pressed does not bring back the on picture.
    EXPECT_EQ (button.getCurrentImage(), offImage);
    EXPECT_EQ (centreColour(), juce::Colours::red);
    release (button);
    EXPECT_EQ (centreColour(), juce::Colours::red);
}

// ---------------------------------------------------------------------------------------
enum class Kind
{
    momentary,   // a top-bar button
    bound,       // a switch bound to a parameter (lockable)
    unbound,     // a toggle without parameter (meter-source switch, hot spots)
    alwaysLocked // bound but made not lockable and locked by its owner (the bypass buttons)
};

struct PressCase
{
    // Used as the test name.
    const char* name;
    Kind kind;
    Mods mods;
    // Written to the button's swapMouseButtons before the press.
    bool swapped;
    // Whether a menu was open right after the press.
    bool opensMenu;
    // Matches the toggle state, since the picture follows it.
    bool turnsOn; // the button shows its on picture after the press
    // Clicks counted after the press alone; no release is sent.
    int clicks;
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const PressCase& c, std::ostream* os) { *os << c.name; }

class ButtonPress : public ButtonTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P (ButtonPress, OpensTheLockMenuOrPressesTheButton)
{
    // Each case presses once without releasing and then checks the menu, the toggle, the clicks
    // and the messages.
    const auto& c = GetParam();

    if (c.kind == Kind::momentary)
        makeMomentary();
    else
        makeSwitch (c.kind == Kind::unbound ? nullptr : bandMute());

    if (c.kind == Kind::alwaysLocked)
    {
        // Makes the case the table calls alwaysLocked: not lockable, yet locked.
        button.lockable = false;
        button.locked = true;
    }

    button.swapMouseButtons = c.swapped;

    press (button, c.mods);

    // Closes any menu and also reports whether the press opened one.
    EXPECT_EQ (closeMenus(), c.opensMenu);
    EXPECT_EQ (button.getToggleState(), c.turnsOn);
    EXPECT_EQ (clicks.clicks, c.clicks);
    // The parameter is unchanged in every kind, including the momentary and unbound ones, which
    // never touch it.
    EXPECT_EQ (bandMute()->getValue(), 0.0f);
    EXPECT_TRUE (settledMessages().isEmpty());
}

// With swapMouseButtons off, a plain left press toggles a bound switch and right or Ctrl-left
// opens the menu. With it on, the roles trade: right toggles, left or Ctrl-right opens the menu.
// Momentary and unbound buttons never open the menu, and an always-locked switch neither opens it
// nor toggles.
const PressCase pressCases[] = {
    { "SwitchLeft", Kind::bound, left, false, false, true, 1 },
    { "SwitchRight", Kind::bound, right, false, true, false, 0 },
    { "SwitchCtrlLeft", Kind::bound, ctrlLeft, false, true, false, 0 },
    { "SwappedSwitchLeft", Kind::bound, left, true, true, false, 0 },
    { "SwappedSwitchRight", Kind::bound, right, true, false, true, 1 },
    { "SwappedSwitchCtrlRight", Kind::bound, ctrlRight, true, true, false, 0 },
    { "MomentaryLeft", Kind::momentary, left, false, false, true, 0 },
    { "MomentaryRight", Kind::momentary, right, false, false, false, 0 },
    { "MomentaryCtrlLeft", Kind::momentary, ctrlLeft, false, false, false, 0 },
    { "UnboundToggleLeft", Kind::unbound, left, false, false, true, 1 },
    { "UnboundToggleRight", Kind::unbound, right, false, false, false, 0 },
    { "AlwaysLockedSwitchRight", Kind::alwaysLocked, right, false, false, false, 0 },
    { "AlwaysLockedSwitchCtrlLeft", Kind::alwaysLocked, ctrlLeft, false, false, false, 0 },
};

INSTANTIATE_TEST_SUITE_P (Presses, ButtonPress, ::testing::ValuesIn (pressCases),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (ButtonTest, RightClickOnAMomentaryButtonNeverClicksOrFlashes)
{
    // Unlike the press-only table case, this one also releases and pumps, so a late click or flash
    // would show up.
    makeMomentary();
    press (button, right);
    release (button);
    zarvex::test::pumpPending();

    EXPECT_FALSE (closeMenus());
    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
}

// ---------------------------------------------------------------------------------------
struct MenuEntry
{
    // -1 stands for a separator.
    int id;
    juce::String text;
    bool hasIcon;
};

// Flattens the menu's top level into id, text and icon flags, and fails the test if any item has a
// submenu.
juce::Array<MenuEntry> entriesOf (const juce::PopupMenu& menu)
{
    juce::Array<MenuEntry> entries;

    for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
    {
        const auto& item = it.getItem();
        // Only whether an icon exists is kept; its drawing is checked separately.
        entries.add ({ item.isSeparator ? -1 : item.itemID, item.text, item.image != nullptr });
        EXPECT_EQ (item.subMenu, nullptr);
    }

    return entries;
}

/** Every visible pixel of the icon has the given colour. */
::testing::AssertionResult iconDrawnIn (const juce::Drawable& icon, juce::Colour colour)
{
    // The true clears the image to transparent, so only what the icon draws is opaque.
    juce::Image image (juce::Image::ARGB, 32, 32, true);
    {
        juce::Graphics g (image);
        icon.drawWithin (g, { 0.0f, 0.0f, 32.0f, 32.0f }, juce::RectanglePlacement::centred, 1.0f);
    }

    int opaque = 0;

    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            if (const auto p = image.getPixelAt (x, y); p.getAlpha() == 255)
            {
                ++opaque;
                if (p != colour)
                    return ::testing::AssertionFailure() << "pixel " << p.toDisplayString (true) << " at " << x << ", " << y;
            }

    // An icon that draws almost nothing would pass the colour loop trivially; at least 20 opaque
    // pixels are required.
    if (opaque < 20)
        return ::testing::AssertionFailure() << "only " << opaque << " opaque pixels";

    return ::testing::AssertionSuccess();
}

TEST_F (ButtonTest, LockMenuOffersLockOrUnlockThenLockAllAndUnlockAll)
{
    makeSwitch (bandMute());

    // A right press on a bound switch opens the menu; it is closed again before its contents are
    // read.
    press (button, right);
    ASSERT_TRUE (closeMenus());
    // The menu stays readable through getLockMenu after being dismissed.
    auto entries = entriesOf (button.getLockMenu());
    ASSERT_EQ (entries.size(), 4);
    EXPECT_EQ (entries[0].id, quenzil::lockmenu::lockItem);
    EXPECT_EQ (entries[0].text, "Lock");
    EXPECT_TRUE (entries[0].hasIcon);
    // Between the single-button entry and the two all-button entries.
    EXPECT_EQ (entries[1].id, -1);
    EXPECT_EQ (entries[2].id, quenzil::lockmenu::lockAllItem);
    EXPECT_EQ (entries[2].text, "Lock All");
    EXPECT_EQ (entries[3].id, quenzil::lockmenu::unlockAllItem);
    EXPECT_EQ (entries[3].text, "Unlock All");

    // The icon takes the text colour of the button's look-and-feel.
    juce::PopupMenu::MenuItemIterator first (button.getLockMenu());
    ASSERT_TRUE (first.next());
    ASSERT_NE (first.getItem().image, nullptr);
    EXPECT_TRUE (iconDrawnIn (*first.getItem().image, juce::Colour (0xff202020)));

    // Rebuilt from empty on the next press: now "Unlock" only.
    button.locked = true;
    press (button, right);
    ASSERT_TRUE (closeMenus());
    // Still four entries, so the menu was cleared before being rebuilt rather than added to.
    entries = entriesOf (button.getLockMenu());
    ASSERT_EQ (entries.size(), 4);
    EXPECT_EQ (entries[0].id, quenzil::lockmenu::unlockItem);
    EXPECT_EQ (entries[0].text, "Unlock");
    EXPECT_TRUE (entries[0].hasIcon);

    // The dismissed menus changed nothing.
    EXPECT_TRUE (button.locked);
    EXPECT_TRUE (settledMessages().isEmpty());
}

TEST_F (ButtonTest, LockMenuOpensInsideThePanel)
{
    // One set up inside the panel, one set up before it joined the panel.
    makeSwitch (bandMute());
    // Initialised before it is added to the panel, unlike `button`, which SetUp added first.
    QuenzilButton early;
    // Bound to the second band mute at x = 100, so it does not overlap `button`.
    early.initParameterButton (processor->bandMuteParams[1], offImage, onImage, 100, 20);
    panel.addAndMakeVisible (early);

    for (auto* b : { &button, &early })
    {
        const int childrenBefore = panel.getNumChildComponents();
        press (*b, right);
        // One more child after the press means the menu was added to the panel and not opened as a
        // separate desktop window; closing it removes that child again.
        EXPECT_EQ (panel.getNumChildComponents(), childrenBefore + 1);
        EXPECT_TRUE (closeMenus());
        EXPECT_EQ (panel.getNumChildComponents(), childrenBefore);
    }
}

struct ResultCase
{
    const char* name;
    bool lockable;
    bool lockedBefore;
    // The menu result handed to lockMenuCallback; the cases use 0 for a dismissed menu and 9 for
    // an id the button does not know.
    int result;
    bool lockedAfter;
    bool iconShown;
    // The one message expected after pumping, or null when none must arrive.
    const char* message; // null: none
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const ResultCase& c, std::ostream* os) { *os << c.name; }

class ButtonLockResult : public ButtonTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P (ButtonLockResult, ChangesTheLockAndTellsTheOwner)
{
    const auto& c = GetParam();
    makeSwitch (bandMute());
    button.lockable = c.lockable;
    button.locked = c.lockedBefore;
    // Starts the icon in the state that matches the case, so any change comes from the callback.
    button.lockIcon.setVisible (c.lockable && c.lockedBefore);

    // Called directly, as the menu would call it, with the button as the target.
    QuenzilButton::lockMenuCallback (c.result, &button);

    EXPECT_EQ (button.locked, c.lockedAfter);
    EXPECT_EQ (button.lockIcon.isVisible(), c.iconShown);

    // Delivered later, on the message thread.
    EXPECT_TRUE (log.messages.isEmpty());

    if (c.message != nullptr)
    {
        // Waits for the first message; settledMessages then confirms that it was the only one.
        ASSERT_TRUE (zarvex::test::pumpUntil ([&] { return ! log.messages.isEmpty(); }));
        EXPECT_EQ (settledMessages(), juce::StringArray (c.message));
    }
    else
    {
        EXPECT_TRUE (settledMessages().isEmpty());
    }

    // A lock choice never counts as a click or writes the parameter.
    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_EQ (bandMute()->getValue(), 0.0f);
}

// A button that is not lockable still locks on result 1 but shows no icon, and stays locked on
// result 2, yet both still send LockParameterUpdate. The all-button results leave this button's
// own lock alone and only send a message.
const ResultCase resultCases[] = {
    { "LockShowsTheIcon", true, false, 1, true, true, "LockParameterUpdate" },
    { "UnlockHidesTheIcon", true, true, 2, false, false, "LockParameterUpdate" },
    { "NotLockableLocksWithoutIcon", false, false, 1, true, false, "LockParameterUpdate" },
    { "NotLockableStaysLocked", false, true, 2, true, false, "LockParameterUpdate" },
    { "LockAllIsLeftToTheOwner", true, false, 3, false, false, "LockParameterAll" },
    { "UnlockAllIsLeftToTheOwner", true, true, 4, true, true, "unLockParameterAll" },
    { "DismissedDoesNothing", true, true, 0, true, true, nullptr },
    { "UnknownDoesNothing", true, false, 9, false, false, nullptr },
};

INSTANTIATE_TEST_SUITE_P (Results, ButtonLockResult, ::testing::ValuesIn (resultCases),
                          [] (const auto& c) { return std::string (c.param.name); });

TEST_F (ButtonTest, LockIconSitsTopLeftAndTakesNoClicks)
{
    makeSwitch (bandMute());
    // A 13 by 13 icon inset by 2 from the top-left corner, with an image already loaded, and
    // hidden until the button is locked.
    EXPECT_EQ (button.lockIcon.getBounds(), juce::Rectangle<int> (2, 2, 13, 13));
    EXPECT_TRUE (button.lockIcon.getImage().isValid());
    EXPECT_FALSE (button.lockIcon.isVisible());

    // Both flags start true, so the false results below show that the call really wrote them.
    bool self = true, children = true;
    // With neither flag set, presses over the icon reach the button underneath.
    button.lockIcon.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST_F (ButtonTest, MenuChoiceForADeletedButtonIsDropped)
{
    auto doomed = std::make_unique<QuenzilButton>();
    // Placed at (100, 100), away from the fixture's button.
    doomed->initParameterButton (bandMute(), offImage, onImage, 100, 100);
    doomed->addListeners (&clicks, &log);
    panel.addAndMakeVisible (*doomed);

    // Opens the menu with the button as target, and then the button is destroyed while the menu is
    // open.
    press (*doomed, right);
    doomed.reset();

    // A choice that arrives with no button, followed by the dismissal of the still-open menu;
    // neither may post a message to the log.
    QuenzilButton::lockMenuCallback (1, nullptr);
    closeMenus();
    EXPECT_TRUE (settledMessages().isEmpty());
}

// ---------------------------------------------------------------------------------------
TEST_F (ButtonTest, WheelOverAMomentaryButtonGoesToItsParentAndNeverClicks)
{
    makeMomentary();

    // Three steps, up, down and sideways, each of which a switch would act on.
    wheel (button, 0.0f, 0.2f);
    wheel (button, 0.0f, -0.2f);
    wheel (button, -0.3f, 0.0f);

    // Each of the three reaches the parent; none changes the momentary button.
    EXPECT_EQ (panel.wheelMoves, 3);
    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
    EXPECT_EQ (button.getCurrentImage(), offImage);
}

/** Switches that toggle, bound to a parameter (the lamps) or not (the meter source). */
class ButtonWheel : public ButtonTest, public ::testing::WithParamInterface<Kind> {};

TEST_P (ButtonWheel, StepsTurnASwitchOnAndOff)
{
    // Run once with the first band mute bound and once unbound.
    makeSwitch (GetParam() == Kind::bound ? bandMute() : nullptr);

    struct Step
    {
        float dx, dy;
        bool on;
        // Running click total after the step.
        int clicks;
    };

    // Steps of 0.005, and the mixed 0.008 and -0.009 step, are ignored, while 0.02 on either axis
    // acts. Up or left turns the switch on, down or right turns it off, and a step toward the
    // state already shown sends no click.
    const Step steps[] = {
        { 0.0f, 0.005f, false, 0 },  // too small
        { 0.0f, 0.02f, true, 1 },    // up: on, like a click
        { 0.0f, 0.02f, true, 1 },    // already on: nothing sent
        { 0.0f, -0.005f, true, 1 },  // too small
        { 0.0f, -0.02f, false, 2 },  // down: off
        { -0.02f, 0.0f, true, 3 },   // sideways left: on
        { 0.02f, 0.0f, false, 4 },   // sideways right: off
        { 0.008f, -0.009f, false, 4 }
    };

    for (const auto& step : steps)
    {
        wheel (button, step.dx, step.dy);
        EXPECT_EQ (button.getToggleState(), step.on) << step.dx << ", " << step.dy;
        EXPECT_EQ (clicks.clicks, step.clicks) << step.dx << ", " << step.dy;
    }

    // Wheel steps over a switch are never passed on to the panel, even the ones it ignores.
    EXPECT_EQ (panel.wheelMoves, 0);
    EXPECT_EQ (bandMute()->getValue(), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Switches, ButtonWheel, ::testing::Values (Kind::bound, Kind::unbound),
                          [] (const auto& c) { return std::string (c.param == Kind::bound ? "Bound" : "Unbound"); });

// ---------------------------------------------------------------------------------------
TEST_F (ButtonTest, SwitchShowsOnFromHalfWayAsTheEngineAndItsTextDo)
{
    // The third band mute, so the first one stays untouched.
    auto* parameter = processor->bandMuteParams[2];
    parameter->setValue (0.5f);
    // The parameter's own text already reads on at 0.5.
    ASSERT_EQ (parameter->getText (parameter->getValue(), 10), "on");

    makeSwitch (parameter);
    EXPECT_TRUE (button.getToggleState());
    EXPECT_EQ (button.getCurrentImage(), onImage);
    // The accessible title is the parameter's name, cut to at most 50 characters.
    EXPECT_EQ (button.getTitle(), parameter->getName (50));
    EXPECT_TRUE (button.lockable);

    // Values on both sides of 0.5. updateFromParameter must be called after each change because
    // the button only reads the parameter there; 0.4999 reads as off and 0.5 as on.
    for (float value : { 0.49f, 0.5f, 0.0f, 0.75f, 0.4999f, 1.0f })
    {
        parameter->setValue (value);
        button.updateFromParameter();
        EXPECT_EQ (button.getToggleState(), value >= 0.5f) << value;
    }

    EXPECT_EQ (clicks.clicks, 0);
}

TEST_F (ButtonTest, UnboundToggleIgnoresParameterUpdates)
{
    // Without a parameter the button is not lockable.
    makeSwitch (nullptr);
    EXPECT_FALSE (button.lockable);
    button.setToggleState (true, juce::dontSendNotification);

    // The update leaves the toggle on, since there is no parameter to read.
    button.updateFromParameter();
    EXPECT_TRUE (button.getToggleState());
}

TEST_F (ButtonTest, KeysNeverTriggerTheButton)
{
    makeMomentary();

    // Return, space and a letter key each return false, so the key is left for other components.
    for (const auto& key : { juce::KeyPress (juce::KeyPress::returnKey), juce::KeyPress (juce::KeyPress::spaceKey),
                             juce::KeyPress ('a') })
        EXPECT_FALSE (button.keyPressed (key));

    EXPECT_EQ (clicks.clicks, 0);
    EXPECT_FALSE (button.getToggleState());
}

// ---------------------------------------------------------------------------------------
struct ScaleCase
{
    int scale;
    // The scale the button keeps after init: 1, 2 and 3 are kept, other values become 1.
    int expectedScale;
    // Expected size, the image size divided by the kept scale with integer division; for 62 by 50
    // at scale 3 that is 20 by 16.
    int width, height;
};

// Shown in test names instead of the bytes of the case.
void PrintTo (const ScaleCase& c, std::ostream* os) { *os << "scale " << c.scale; }

class ButtonScale : public ButtonTest, public ::testing::WithParamInterface<ScaleCase> {};

TEST_P (ButtonScale, SizesTheSwitchFromItsImage)
{
    const auto big = solid (juce::Colours::green, 62, 50);
    // Set before init, because init sizes the button from the scale.
    button.scale = GetParam().scale;
    button.initParameterButton (bandMute(), big, big, 7, 9);

    EXPECT_EQ (button.scale, GetParam().expectedScale);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (7, 9, GetParam().width, GetParam().height));
    // The stored image size stays unscaled whatever the scale.
    EXPECT_EQ (button.imageWidth, 62);
    EXPECT_EQ (button.imageHeight, 50);

    // Scaling again through the images keeps the position.
    button.setButtonImages (big, big, true, 1.0f);
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (7, 9, GetParam().width, GetParam().height));
}

// 0, 4 and -2 fall back to scale 1 and full size.
const ScaleCase scaleCases[] = {
    { 1, 1, 62, 50 }, { 2, 2, 31, 25 }, { 3, 3, 20, 16 }, { 0, 1, 62, 50 }, { 4, 1, 62, 50 }, { -2, 1, 62, 50 },
};

// Names are taken from the case index rather than the scale, which can be negative.
INSTANTIATE_TEST_SUITE_P (Scales, ButtonScale, ::testing::ValuesIn (scaleCases),
                          [] (const auto& c) { return "Scale" + std::to_string (c.index); });
} // namespace
