// SPDX-License-Identifier: GPL-3.0-or-later
// The panel at work on a real processor, driven through JUCE's own mouse events on the
// editor's window: the refresh, gestures seen by the host, lamps and the meter switch,
// presets picked from the top bar, locks, the randomizer, the schematic picture and the
// edit boxes.
#include "MenuOutline.h"
#include "KnobTestSupport.h"
#include "PanelTestSupport.h"

#include "core/settings/SettingsStore.h"
#include "ui/toolkit/LockMenu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <unistd.h>

using namespace zarvex::test;

namespace
{
// Parameters and knobs both hold normalised values, so one margin serves every comparison; it
// absorbs float rounding in sums such as 0.07 + 0.06 * index without hiding a real difference of a
// hundredth.
constexpr float tolerance = 1.0e-6f;

/** What the host hears from one parameter, in order: "begin", "value", "end"; and
    whether processing was suspended at each value. */
struct HostEar : public juce::AudioProcessorParameter::Listener
{
    // Listens from construction until destruction, so it records only what happens while it lives.
    // The parameter and processor it refers to must outlive it, which holds for every ear made
    // inside a test body.
    HostEar (juce::AudioProcessorParameter& parameterToWatch, const juce::AudioProcessor& processorToAsk)
        : parameter (parameterToWatch), processor (processorToAsk)
    {
        parameter.addListener (this);
    }

    ~HostEar() override { parameter.removeListener (this); }

    // Each value is pushed together with the suspension flag read at that moment, so values and
    // suspendedAtValue always have the same length and the same order; events also holds gestures
    // and so is longer.
    void parameterValueChanged (int, float newValue) override
    {
        events.add ("value");
        values.push_back (newValue);
        suspendedAtValue.push_back (processor.isSuspended());
    }

    // The host's gesture markers go into the same list as the values, which lets a test check
    // their order, for example "begin value value end".
    void parameterGestureChanged (int, bool starting) override { events.add (starting ? "begin" : "end"); }

    // Kept so that callers can read the watched parameter's present value and name through the ear
    // itself.
    juce::AudioProcessorParameter& parameter;
    // Asked at every value whether processing is suspended; it is never written to.
    const juce::AudioProcessor& processor;
    juce::StringArray events;             // in the order they came
    std::vector<float> values;            // every value written
    std::vector<bool> suspendedAtValue;   // processing suspended while each value was written

    JUCE_DECLARE_NON_COPYABLE (HostEar)
};

// A menu as text lines with item ids, so that a whole menu can be compared with one expected
// string.
juce::StringArray outline (const juce::PopupMenu& menu) { return menuOutlineWithIds (menu); }

// The expected side of a menu comparison; the outline is joined with newlines to compare against
// it.
juce::String lines (std::initializer_list<const char*> text) { return joinedLines (text); }

// The folder whose files the preset browser lists; every preset these tests write goes below it,
// and expected paths are built from it.
juce::File presetRoot() { return SettingsStore ("Zarvex", "Brindlewax").getPresetFolder(); }

/** The lock list after "Lock All": the knobs, then the buttons in list order. */
const char* const everythingLocked = "Comp Attack|Comp Release|Band 1 Volume|Band 2 Volume|Band 3 Volume|Band 4 Volume|"
                                     "Noise|Input|Mix|Output|DSP Bypass|DSP Bypass|Direct |Band 1 Mute|Band 2 Mute|"
                                     "Band 3 Mute|Band 4 Mute";

// Runs each test against a real processor and an editor in a window of its own on the desktop.
// open() must come before any mouse helper, because click, mouse and the focus turn exist only
// after it.
class PanelBehaviour : public ::testing::Test
{
protected:
    // Menus are dismissed first and the message loop pumped so that their closing runs while the
    // editor still exists; the mouse driver goes next, and only then is the pointer parked.
    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPending();
        mouse.reset();

        // JUCE's mouse keeps its last position after the window goes: parked off the
        // screen, it cannot enter a window that a later test opens under it.
        if (fixture.editor != nullptr)
            if (auto* peer = fixture.editor->getPeer())
                peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                        peer->globalToLocal (juce::Point<float> (-10000.0f, -10000.0f)), {},
                                        juce::MouseInputSource::defaultPressure,
                                        juce::MouseInputSource::defaultOrientation, juce::Time::currentTimeMillis());
    }

    // Every helper reaches the processor through this accessor.
    ZarvexAudioProcessor& processor() { return fixture.makeProcessor(); }
    ZarvexPluginWindow& panel() { return fixture.panel(); }

    /** Opens the editor in a window of its own on the display, holding the keyboard
        focus: popup menus and edit boxes need it, and a click on the panel takes it
        anyway, which would close the menus of test programs running beside this one. */
    ZarvexPluginWindow& open()
    {
        // As a host does before playing; the meter then reads its level at full gain
        // instead of fading its first readings in.
        processor().prepareToPlay (44100.0, 256);
        // Taken before the window appears, and released last of all, since this member is declared
        // first and so is destroyed after the fixture's editor.
        focusTurn = std::make_unique<ScopedKeyboardFocusTurn>();
        fixture.openEditor();
        fixture.putEditorOnDesktop();
        // Built only once the editor has a peer on the desktop, since it sends its events into
        // that window.
        mouse = std::make_unique<MouseDriver> (*fixture.editor);

        // The focus is asked for again at every poll until this process is in front and the window
        // holds the focus; a failure is only reported, so the test still runs.
        auto* peer = fixture.editor->getPeer();
        EXPECT_TRUE (pumpUntil ([peer]
        {
            peer->grabFocus();
            return juce::Process::isForegroundProcess() && peer->isFocused();
        }));

        return panel();
    }

    // A real press and release at the centre of the target, going through the window and the
    // panel's transform.
    void click (juce::Component& target) { mouse->click (mouse->centreOf (target)); }

    /** Runs the message loop until the refresh timer has run once more. The meter shows
        the processor's level at every tick, so a new level seen there marks a tick. */
    void waitForRefreshTick()
    {
        // The level alternates between 0.8 and 0.6, so the new one always differs from what the
        // meter already shows; with 0.8 the meter knob must come to 0.4, half the raw level.
        const double level = processor().meter.getRawLevel() == 0.8 ? 0.6 : 0.8;
        processor().meter.setRawLevel (level);
        // Only a refresh tick copies the level into the knob, so reaching the new value proves
        // that one tick has run.
        ASSERT_TRUE (pumpUntil ([&] { return std::abs (panel().meterKnob.getValue() - level / 2.0) < 1.0e-3; }));
    }

    /** Lets the lock messages, change messages and knob writes already sent arrive. */
    void deliverMessages()
    {
        // The result of waiting is ignored; the randomizer's knob writes are delivered one by one,
        // and the count reaching zero marks the last of them. Then everything else already queued
        // is handled.
        pumpUntil ([this] { return panel().randomizerKnobWritesPending == 0; });
        pumpPending();
    }

    /** Picks a preset item as the browser's menu delivers the choice; the menu shows
        what its last build found, as it would when opened now. */
    void choosePresetItem (int id)
    {
        // Rebuilt first, so the item ids match the files on disk now; id 1 is the first item of
        // that build.
        panel().presetBrowser.rebuildMenu (false);
        // Called directly with the browser, the same entry the popup uses when a user picks an
        // item.
        quenzil::ComboboxSubmenu::presetMenuCallback (id, &panel().presetBrowser);
    }

    /** Writes a preset of the processor's present settings with some parameters (by
        name) set to other values. */
    juce::File writePreset (const juce::String& relativePath, const std::map<juce::String, float>& values)
    {
        // Starts from the processor's present settings, so a preset only changes the parameters
        // named in values.
        auto xml = processor().createSettingsXml();

        // Attribute names are parameter names without spaces, for example "Band 1 Mute" is written
        // as "Band1Mute".
        for (const auto& [name, value] : values)
            xml->setAttribute (name.removeCharacters (" "), (double) value);

        // Folders in the relative path, such as "Pads", are created first; a failed write is
        // reported, and the file is returned anyway.
        const auto file = presetRoot().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        EXPECT_TRUE (xml->writeTo (file, {}));
        return file;
    }

    /** A preset in which every parameter differs from its present value. */
    std::map<juce::String, float> everyParameterChanged()
    {
        // Keyed by parameter name cut at 50 characters, the same key every other helper here uses.
        std::map<juce::String, float> values;
        int index = 0;

        for (auto* parameter : processor().getParameters())
        {
            const float now = parameter->getValue();
            // Switches flip, 0 becomes 1; every other parameter gets a value spread by its index,
            // index 3 giving 0.25.
            const float other = parameter->isBoolean() ? 1.0f - std::round (now) : 0.07f + 0.06f * (float) index;
            // A value within 0.01 of the present one is moved by 0.02, so each entry really
            // differs from the present value.
            values[parameter->getName (50)] = std::abs (other - now) > 0.01f ? other : other + 0.02f;
            ++index;
        }

        return values;
    }

    // A linear search by name; on a miss the failure is recorded and the first parameter returned,
    // so the test goes on instead of crashing.
    juce::AudioProcessorParameter& parameterNamed (const juce::String& name)
    {
        for (auto* parameter : processor().getParameters())
            if (parameter->getName (50) == name)
                return *parameter;

        ADD_FAILURE() << "no parameter " << name;
        return *processor().getParameters()[0];
    }

    // A snapshot by name; two snapshots compare equal only when every parameter kept its value
    // exactly.
    std::map<juce::String, float> parameterValues()
    {
        std::map<juce::String, float> values;

        for (auto* parameter : processor().getParameters())
            values[parameter->getName (50)] = parameter->getValue();

        return values;
    }

    /** The lock flags and pictures of the knobs and buttons show this list of locked
        names; the two bypass buttons are locked whatever it says and never show a lock. */
    void expectControlsShowLocks (const juce::StringArray& locked)
    {
        // For each knob the lock flag, the lock picture and the exclusion from the randomizer must
        // all follow the list together.
        for (auto* knob : panel().knobs)
        {
            const bool shouldBeLocked = locked.contains (knob->getTitle());
            EXPECT_EQ (knob->locked, shouldBeLocked) << knob->getTitle();
            EXPECT_EQ (knob->lockIcon.isVisible(), shouldBeLocked) << knob->getTitle();
            EXPECT_EQ (knob->excludedFromRandom, shouldBeLocked) << knob->getTitle();
        }

        for (auto* button : panel().buttons)
        {
            // A button that is not lockable counts as locked whatever the list says.
            EXPECT_EQ (button->locked, locked.contains (button->getTitle()) || ! button->lockable) << button->getTitle();
            // The lock picture shows only on lockable buttons, so a bypass button never shows one
            // even though it is locked.
            EXPECT_EQ (button->lockIcon.isVisible(), button->lockable && button->locked) << button->getTitle();
        }
    }

    /** Restores the processor's own state with some attributes changed, from a thread of
        its own as a host does, while the editor stays open. */
    void hostRestores (const std::map<juce::String, juce::String>& attributes)
    {
        // The state is read, decoded, changed and encoded again, so only the named attributes
        // differ from what the processor holds.
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        ASSERT_NE (xml, nullptr);

        for (const auto& [name, value] : attributes)
            xml->setAttribute (name, value);

        juce::AudioProcessor::copyXmlToBinary (*xml, state);
        // setStateInformation runs on a thread of its own, as a host calls it; the join makes sure
        // it has finished, while the panel learns of it only on a later refresh, which is why
        // callers wait for a tick.
        std::thread hostThread ([&] { processor().setStateInformation (state.getData(), (int) state.getSize()); });
        hostThread.join();
    }

    // The preset name exactly as the saved state carries it, "(no state)" when the state cannot be
    // decoded.
    juce::String storedPresetName()
    {
        juce::MemoryBlock state;
        processor().getStateInformation (state);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        return xml != nullptr ? xml->getStringAttribute ("Preset") : juce::String ("(no state)");
    }

    // Declared first and so destroyed last, after the editor and its window are gone.
    std::unique_ptr<ScopedKeyboardFocusTurn> focusTurn;         // this program's turn with the keyboard focus
    // Declared before opener, which reads its data folder while being built.
    PanelFixture fixture;                                       // processor, editor, data folder
    // Stands in for the program that shows a folder, recording the arguments it is started with.
    ScopedFakeProgram opener { "xdg-open", fixture.dataFolder.getFolder() };
    // Declared last, so it is destroyed first, before the editor it drives.
    std::unique_ptr<MouseDriver> mouse;                         // events into the editor's window
};

//==============================================================================
TEST_F (PanelBehaviour, RefreshShowsTheProcessorInLampsShadowsMeterSwitchAndBell)
{
    // Every state is set while the panel shows the opposite, so one tick must change each control.
    auto& p = open();
    processor().dspBypassParam->setValueNotifyingHost (1.0f);
    processor().directParam->setValueNotifyingHost (0.0f);
    processor().bandMuteParams[2]->setValueNotifyingHost (1.0f);
    processor().meterSource = 0;
    p.notificationWindow.setVisible (true);

    // A single tick; no click or message moves these controls, so the refresh alone must show
    // them.
    waitForRefreshTick();

    // The top bar's bypass follows the same parameter as the NR lamp.
    EXPECT_TRUE (p.bypassButton.getToggleState());
    EXPECT_TRUE (p.nrLamp.getToggleState());
    EXPECT_FALSE (p.directLamp.getToggleState());
    EXPECT_TRUE (p.bandLamps[2].getToggleState());
    EXPECT_FALSE (p.bandLamps[0].getToggleState());
    EXPECT_FALSE (p.meterSourceSwitch.getToggleState());
    EXPECT_TRUE (p.notificationsButton.getToggleState());

    // Shadows over the dark NR, Direct and Band 3 lamps.
    const bool expectedShadows[] = { true, true, false, false, true, false };

    // Six shadows over six lamps: NR, Direct and the four bands in that order.
    for (size_t i = 0; i < p.lampShadows.size(); ++i)
        EXPECT_EQ (p.lampShadows[i].isVisible(), expectedShadows[i]) << "lamp shadow " << i + 1;

    // The second half sets the opposite states and checks that the next tick clears them again.
    p.notificationWindow.setVisible (false);
    processor().meterSource = 1;
    waitForRefreshTick();
    EXPECT_FALSE (p.notificationsButton.getToggleState());
    EXPECT_TRUE (p.meterSourceSwitch.getToggleState());
}

// The refresh copies each parameter into its knob unless the knob is held by the mouse.
TEST_F (PanelBehaviour, AutomationMovesAKnobAtTheNextTickButNotWhileItIsHeld)
{
    auto& p = open();
    auto& mix = *processor().mixParam;

    mix.setValueNotifyingHost (0.8f);
    waitForRefreshTick();
    EXPECT_NEAR (p.mixKnob.getValue(), mix.getValue(), tolerance);

    // A press without moving holds the knob without changing its value.
    mouse->press (mouse->centreOf (p.mixKnob), juce::ModifierKeys::leftButtonModifier);
    ASSERT_TRUE (p.mixKnob.mouseHeld);
    mix.setValueNotifyingHost (0.2f);
    // Two ticks, so at least one full tick runs after the automation write while the knob is still
    // held.
    waitForRefreshTick();
    waitForRefreshTick();
    EXPECT_NEAR (p.mixKnob.getValue(), 0.8, tolerance);

    mouse->release (mouse->centreOf (p.mixKnob));
    waitForRefreshTick();
    EXPECT_NEAR (p.mixKnob.getValue(), 0.2, tolerance);
    // The knob showed 0.8 throughout the hold; had it written that on release, the parameter would
    // not still read 0.2.
    EXPECT_NEAR (mix.getValue(), 0.2f, tolerance); // the knob did not write it back
}

//==============================================================================
enum class KnobGesture
{
    drag,       // press, six moves up, release
    wheel,      // one notch up
    altPress    // reset to the default
};

// One way of moving a knob with the mouse, and how many value writes the host must see inside its
// gesture.
struct KnobGestureCase
{
    const char* name;
    KnobGesture gesture;
    // Drag gives at least three, each of the other gestures at least one.
    int minimumValues; // values written between begin and end
};

class KnobGestureToHost : public PanelBehaviour,
                          public ::testing::WithParamInterface<KnobGestureCase> {};

// Whatever the gesture, the host must see one begin, values, then one end, and the knob must agree
// with the parameter.
TEST_P (KnobGestureToHost, IsExactlyOneGestureAroundItsValues)
{
    auto& p = open();
    auto& knob = p.band2VolumeKnob;
    // Set and shown before the ear exists, so this write is not counted among the gesture's
    // values.
    knob.parameter->setValueNotifyingHost (0.3f);
    waitForRefreshTick();
    HostEar ear (*knob.parameter, processor());

    auto at = mouse->centreOf (knob);
    const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

    switch (GetParam().gesture)
    {
        case KnobGesture::drag:
            mouse->press (at, left);

            for (int step = 0; step < 6; ++step)
            {
                // Six steps of eight screen pixels make 48 pixels upwards in all, which must raise
                // the value above 0.3.
                at.y -= 8.0f;
                mouse->drag (at);
            }

            mouse->release (at);
            break;

        case KnobGesture::wheel:
            // One notch of the wheel upwards.
            mouse->wheel (at, 50.0f / 256.0f);
            break;

        case KnobGesture::altPress:
            mouse->press (at, left.withFlags (juce::ModifierKeys::altModifier));
            mouse->release (at);
            break;
    }

    // Knob writes and gesture ends arrive as messages, so they are delivered before the events are
    // read.
    deliverMessages();
    const auto events = ear.events.joinIntoString (" ").toStdString();

    // At least begin, the minimum count of values and end; the event list is printed on any
    // failure.
    ASSERT_GE (ear.events.size(), 2 + GetParam().minimumValues) << events;
    EXPECT_EQ (ear.events[0], "begin") << events;
    EXPECT_EQ (ear.events[ear.events.size() - 1], "end") << events;
    // Searching for "begin" from the second event must find nothing, so there is only the first
    // one.
    EXPECT_EQ (ear.events.indexOf ("begin", false, 1), -1) << events;
    // The first "end" must be the last event, so no end comes early and none is repeated.
    EXPECT_EQ (ear.events.indexOf ("end"), ear.events.size() - 1) << events;
    EXPECT_NEAR (knob.getValue(), ear.parameter.getValue(), tolerance);

    // Alt with a press resets to the default; the other two gestures move upwards from 0.3.
    if (GetParam().gesture == KnobGesture::altPress)
        EXPECT_NEAR (ear.parameter.getValue(), ear.parameter.getDefaultValue(), tolerance);
    else
        EXPECT_GT (ear.parameter.getValue(), 0.3f);
}

// Each case names its gesture and the fewest values the host must hear inside it.
const KnobGestureCase knobGestureCases[] = {
    { "Drag", KnobGesture::drag, 3 },
    { "WheelNotch", KnobGesture::wheel, 1 },
    { "AltPressReset", KnobGesture::altPress, 1 },
};

INSTANTIATE_TEST_SUITE_P (Gestures, KnobGestureToHost, ::testing::ValuesIn (knobGestureCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// One lamp or switch in the panel's button list, the shadow that covers it when dark, and the
// value a first click writes.
struct LampCase
{
    const char* name;
    int buttonIndex;       // in the panel's button list
    int shadowIndex;       // lamp shadow over it, or -1
    float valueAfterClick; // what the click writes, starting from the default
};

class LampClick : public PanelBehaviour,
                  public ::testing::WithParamInterface<LampCase> {};

// A click must reach the host as exactly one gesture around one value, and the refresh must not
// undo it.
TEST_P (LampClick, WritesItsSwitchInsideAGestureAndTheShadowFollows)
{
    auto& p = open();
    auto& button = *p.buttons[GetParam().buttonIndex];
    HostEar ear (*button.parameter, processor());

    click (button);
    deliverMessages();

    // Exactly these three events, so the click writes once and does not also write from a refresh
    // or a release.
    EXPECT_EQ (ear.events.joinIntoString (" "), "begin value end");
    ASSERT_EQ (ear.values.size(), 1u);
    EXPECT_EQ (ear.values[0], GetParam().valueAfterClick);
    EXPECT_EQ (button.getToggleState(), GetParam().valueAfterClick > 0.5f);

    // After a tick the lamp still shows the written value, so the refresh read it back from the
    // parameter unchanged.
    waitForRefreshTick();
    EXPECT_EQ (button.getToggleState(), GetParam().valueAfterClick > 0.5f);

    if (GetParam().shadowIndex >= 0)
    {
        // Every lamp starts lit; the click darkens it and its shadow covers it.
        EXPECT_TRUE (p.lampShadows[(size_t) GetParam().shadowIndex].isVisible());
        // A second click lights the lamp again, and on the next tick its shadow must go.
        click (button);
        waitForRefreshTick();
        EXPECT_FALSE (p.lampShadows[(size_t) GetParam().shadowIndex].isVisible());
    }
}

// Direct starts on, so its first click writes 0; every other switch starts off and its click
// writes 1. Bypass and NR share shadow 0.
const LampCase lampCases[] = {
    { "TopBarBypass", 0, 0, 1.0f },
    { "NrInOut", 1, 0, 1.0f },
    { "Direct", 2, 1, 0.0f },
    { "Band1", 3, 2, 1.0f },
    { "Band4", 6, 5, 1.0f },
};

INSTANTIATE_TEST_SUITE_P (Lamps, LampClick, ::testing::ValuesIn (lampCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The switch writes the meter source at once, while its own picture follows only at the next tick.
TEST_F (PanelBehaviour, MeterSwitchSetsTheMeterSource)
{
    auto& p = open();
    ASSERT_EQ (processor().meterSource.load(), 1);
    ASSERT_TRUE (p.meterSourceSwitch.getToggleState());

    click (p.meterSourceSwitch);
    EXPECT_EQ (processor().meterSource.load(), 0);
    waitForRefreshTick();
    EXPECT_FALSE (p.meterSourceSwitch.getToggleState());

    click (p.meterSourceSwitch);
    EXPECT_EQ (processor().meterSource.load(), 1);
    waitForRefreshTick();
    EXPECT_TRUE (p.meterSourceSwitch.getToggleState());
}

//==============================================================================
TEST_F (PanelBehaviour, PresetChoiceLoadsEveryUnlockedParameterAndMovesTheControlsAtOnce)
{
    // The processor is asked for before the preset is written, so the preset starts from its
    // present settings.
    processor();
    // Every parameter differs in the preset, so any parameter that keeps its value must have been
    // locked.
    const auto values = everyParameterChanged();
    const auto preset = writePreset ("Pads/Wide.qxp", values);
    const auto before = parameterValues();
    // DSP Bypass starts off and is on in the preset, so the preset would turn it on if it were not
    // locked.
    ASSERT_EQ (before.at ("DSP Bypass"), 0.0f);
    ASSERT_EQ (values.at ("DSP Bypass"), 1.0f);

    auto& p = open();
    // Locks from the lock menus, as the menus deliver them; with them DSP Bypass shows twice in
    // the list.
    p.attackKnob.handlePopupMenuResult (quenzil::lockmenu::lockItem);
    p.bandLamps[1].handleLockMenuResult (quenzil::lockmenu::lockItem);
    deliverMessages();
    ASSERT_EQ (processor().getLockedParametersText(), "Comp Attack|DSP Bypass|DSP Bypass|Band 2 Mute");

    // Without the timer only the load itself can move the controls.
    p.stopTimer (ZarvexPluginWindow::refreshTimerId);

    // The only preset is Pads/Wide.qxp, and the first item of the menu.
    choosePresetItem (1);
    // The load finishes when the processor's preset name becomes the full path of the file.
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == preset.getFullPathName(); }));
    deliverMessages();

    // The locked ones and DSP Bypass keep the values of before; every other parameter takes the
    // preset's value.
    for (const auto& [name, value] : values)
    {
        const bool kept = name == "DSP Bypass" || name == "Comp Attack" || name == "Band 2 Mute";
        EXPECT_NEAR (parameterNamed (name).getValue(), kept ? before.at (name) : value, tolerance) << name;
    }

    // With the refresh timer stopped, controls that match their parameters were moved by the load
    // itself.
    for (auto* knob : p.knobs)
        EXPECT_NEAR (knob->getValue(), knob->parameter->getValue(), tolerance) << knob->getTitle();

    for (auto* button : p.buttons)
        EXPECT_EQ (button->getToggleState(), button->parameter->getValue() >= 0.5f) << button->getTitle();

    // Direct went off and every band but the locked second one went muted.
    const bool expectedShadows[] = { false, true, true, false, true, true };

    // The order is NR, Direct, Band 1 to Band 4; the second band's shadow stays hidden because its
    // mute was locked.
    for (size_t i = 0; i < p.lampShadows.size(); ++i)
        EXPECT_EQ (p.lampShadows[i].isVisible(), expectedShadows[i]) << "lamp shadow " << i + 1;

    // The saved state and the label both follow the load at once, the label showing the name
    // without folder or extension.
    EXPECT_EQ (storedPresetName(), preset.getFullPathName());
    EXPECT_EQ (p.presetBrowser.getLabelText(), "Wide");
}

// Nothing of the browser is built before the first click; the test fills the folder with names
// that sort unlike plain text.
TEST_F (PanelBehaviour, FirstClickOnTheBrowserOfAFreshInstanceShowsThePlantedTree)
{
    // ".hidden.qxp" is listed like any other file, while "LEAD.QXP", with its extension in
    // capitals, is not listed.
    for (auto* name : { "b.qxp", "A.qxp", "a10.qxp", "a2.qxp", "Bass.qxp", "Bass-2.qxp", ".hidden.qxp", "LEAD.QXP",
                        "Pads/p1.qxp" })
        writePreset (name, {});

    // An empty folder still appears, greyed out.
    presetRoot().getChildFile ("Empty").createDirectory();
    // A link inside Pads that points back up; the outline shows only p1 inside Pads, so the link
    // is not followed.
    ASSERT_EQ (symlink ("..", presetRoot().getChildFile ("Pads/loop").getFullPathName().toRawUTF8()), 0);
    const auto outside = fixture.dataFolder.getFolder().getChildFile ("outside");
    outside.createDirectory();
    outside.getChildFile ("x.qxp").replaceWithText ("<preset/>");
    // A link to a folder outside the preset folder is followed, and its contents are shown under
    // the name "outside".
    ASSERT_EQ (symlink (outside.getFullPathName().toRawUTF8(), presetRoot().getChildFile ("Ext").getFullPathName().toRawUTF8()), 0);

    auto& p = open();
    // A fresh instance shows "Init", and the menu has no items until the first click.
    ASSERT_EQ (p.presetBrowser.getLabelText(), "Init");
    ASSERT_EQ (p.presetBrowser.getMenu().getNumItems(), 0);

    click (p.presetBrowser);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() != nullptr; }));

    // "Init" stands for the first item, which is ticked.
    EXPECT_EQ (outline (p.presetBrowser.getMenu()).joinIntoString ("\n"), lines ({
        "[Empty] greyed",
        "[outside]",
        "  1 x *",
        "[Pads]",
        "  2 p1",
        "3 .hidden",
        "4 A",
        "5 a2",
        "6 a10",
        "7 b",
        "8 Bass-2",
        "9 Bass",
        "---",
        "99999 Open presets folder" }));

    // Closing the menu with Escape chooses nothing, so the preset stays "Init".
    pressKeyInOpenMenu (juce::KeyPress::escapeKey);
    ASSERT_TRUE (pumpUntil ([] { return findOpenMenu() == nullptr; }));
    deliverMessages();
    EXPECT_EQ (processor().getPresetName(), "Init");

    // The folder item shows the folder, as one argument, and loads nothing.
    const auto before = parameterValues();
    // Chosen the way the menu delivers the choice, with the folder item's own id.
    quenzil::ComboboxSubmenu::presetMenuCallback (quenzil::ComboboxSubmenu::openFolderItemId, &p.presetBrowser);
    const auto runs = waitForCompleteRuns (opener, 1);
    ASSERT_EQ (runs.size(), 1);
    // Everything after the program's own name must join to the preset folder's path, that is, one
    // argument.
    EXPECT_EQ (runs[0].joinIntoString ("|", 1), presetRoot().getFullPathName());
    deliverMessages();
    EXPECT_EQ (processor().getPresetName(), "Init");
    EXPECT_EQ (parameterValues(), before);
}

// A first step with Next or Previous on an instance whose preset name is set before the editor
// opens.
struct FreshStepCase
{
    const char* name;
    const char* presetName;  // of the instance when the editor opens; ROOT stands for the preset folder
    bool next;               // the Next button, else Previous
    const char* expected;    // preset loaded, relative to the preset folder
};

class FreshInstanceStep : public PanelBehaviour,
                          public ::testing::WithParamInterface<FreshStepCase> {};

// The menu has not been built when the step is taken, so the step must build it first.
TEST_P (FreshInstanceStep, FirstStepLoadsAPreset)
{
    std::map<juce::String, juce::File> presets;

    // p1, p2 and p3 write Mix as 0.1, 0.2 and 0.3, so the loaded file can be read off the Mix
    // value.
    for (int i = 1; i <= 3; ++i)
        presets["p" + juce::String (i) + ".qxp"] = writePreset ("p" + juce::String (i) + ".qxp", { { "Mix", 0.1f * (float) i } });

    processor().setPresetName (juce::String (GetParam().presetName).replace ("ROOT", presetRoot().getFullPathName()));
    auto& p = open();
    ASSERT_EQ (p.presetBrowser.getMenu().getNumItems(), 0);

    click (GetParam().next ? p.nextPresetButton : p.prevPresetButton);

    const auto& expected = presets[GetParam().expected];
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == expected.getFullPathName(); }))
        << processor().getPresetName();
    // The number in the file name gives the Mix value, p2 giving 0.2.
    EXPECT_NEAR (processor().mixParam->getValue(), expected.getFileNameWithoutExtension().getTrailingIntValue() * 0.1f, tolerance);
    EXPECT_NEAR (p.mixKnob.getValue(), processor().mixParam->getValue(), tolerance);
    EXPECT_EQ (p.presetBrowser.getLabelText(), expected.getFileNameWithoutExtension());
}

// "Init" stands for the first item, so Next goes to p2 and Previous wraps round to p3; a file that
// is gone stands for no item, so Next gives p1 and Previous p3.
const FreshStepCase freshStepCases[] = {
    { "InitThenNext", "Init", true, "p2.qxp" },
    { "InitThenPrevious", "Init", false, "p3.qxp" },
    { "GoneFileThenNext", "ROOT/gone.qxp", true, "p1.qxp" },
    { "GoneFileThenPrevious", "ROOT/gone.qxp", false, "p3.qxp" },
};

INSTANTIATE_TEST_SUITE_P (Fresh, FreshInstanceStep, ::testing::ValuesIn (freshStepCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The files sort with the folder first, Sub/s1, then a, then b, and Mix is 0.2, 0.4 and 0.6 in
// that order.
TEST_F (PanelBehaviour, StepsWalkThroughSubFoldersAndWrapAtBothEnds)
{
    const char* const names[] = { "Sub/s1.qxp", "a.qxp", "b.qxp" };

    for (int i = 0; i < 3; ++i)
        writePreset (names[i], { { "Mix", 0.2f + 0.2f * (float) i } });

    auto& p = open();

    struct Step
    {
        bool next;
        int expected; // index into names
    };

    // "Init" stands for the first item.
    const Step steps[] = { { true, 1 }, { true, 2 }, { true, 0 }, { false, 2 }, { false, 1 }, { false, 0 }, { false, 2 } };

    // From "Init", on s1: Next gives a, then b, then wraps to s1; Previous wraps to b, then a,
    // then s1, then wraps to b again.
    for (const auto& step : steps)
    {
        const auto expected = presetRoot().getChildFile (names[step.expected]).getFullPathName();
        SCOPED_TRACE (expected);
        click (step.next ? p.nextPresetButton : p.prevPresetButton);
        ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == expected; })) << processor().getPresetName();
        EXPECT_NEAR (processor().mixParam->getValue(), 0.2f + 0.2f * (float) step.expected, tolerance);
        EXPECT_NEAR (p.mixKnob.getValue(), processor().mixParam->getValue(), tolerance);
    }
}

// With no presets a step loads nothing: the preset name becomes empty, and the menu holds only the
// folder item.
TEST_F (PanelBehaviour, StepInAnEmptyPresetFolderLoadsNothing)
{
    auto& p = open();
    processor().mixParam->setValueNotifyingHost (0.37f);
    const auto before = parameterValues();

    click (p.nextPresetButton);
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName().isEmpty(); })) << processor().getPresetName();
    deliverMessages();

    EXPECT_EQ (p.presetBrowser.getLabelText(), "");
    EXPECT_EQ (parameterValues(), before);
    EXPECT_EQ (outline (p.presetBrowser.getMenu()).joinIntoString ("\n"), "99999 Open presets folder");
}

//==============================================================================
struct LockCase
{
    const char* name;
    std::function<void (ZarvexPluginWindow&)> act;
    const char* expected; // the processor's joined lock list afterwards
};

class LockMessages : public PanelBehaviour,
                     public ::testing::WithParamInterface<LockCase> {};

// After each action the processor's list, the controls' locks and the saved state must all agree.
TEST_P (LockMessages, RebuildTheProcessorsLockList)
{
    using namespace quenzil::lockmenu;
    auto& p = open();

    GetParam().act (p);
    deliverMessages();

    EXPECT_EQ (processor().getLockedParametersText(), GetParam().expected);

    expectControlsShowLocks (processor().getLockedParameters());

    juce::MemoryBlock state;
    processor().getStateInformation (state);
    // The saved state carries the same joined list under "ParameterLock".
    EXPECT_EQ (juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize())->getStringAttribute ("ParameterLock"),
               GetParam().expected);
}

// In every list the knobs come first in panel order, then DSP Bypass twice, then the locked lamps.
const LockCase lockCases[] = {
    { "OneKnobAndOneLamp",
      [] (ZarvexPluginWindow& p)
      {
          p.band3VolumeKnob.handlePopupMenuResult (quenzil::lockmenu::lockItem);
          p.bandLamps[2].handleLockMenuResult (quenzil::lockmenu::lockItem);
      },
      "Band 3 Volume|DSP Bypass|DSP Bypass|Band 3 Mute" },
    { "LockAllFromAKnob",
      [] (ZarvexPluginWindow& p) { p.noiseKnob.handlePopupMenuResult (quenzil::lockmenu::lockAllItem); },
      everythingLocked },
    { "LockAllFromALamp",
      [] (ZarvexPluginWindow& p) { p.directLamp.handleLockMenuResult (quenzil::lockmenu::lockAllItem); },
      everythingLocked },
    { "UnlockAll",
      [] (ZarvexPluginWindow& p)
      {
          p.mixKnob.handlePopupMenuResult (quenzil::lockmenu::lockAllItem);
          p.bandLamps[0].handleLockMenuResult (quenzil::lockmenu::unlockAllItem);
      },
      "DSP Bypass|DSP Bypass" },
    { "UnlockOneAfterLockAll",
      [] (ZarvexPluginWindow& p)
      {
          // Lock All is processed before the unlocks, which then remove only Mix and Direct from
          // the full list.
          p.mixKnob.handlePopupMenuResult (quenzil::lockmenu::lockAllItem);
          pumpPending();
          p.mixKnob.handlePopupMenuResult (quenzil::lockmenu::unlockItem);
          p.directLamp.handleLockMenuResult (quenzil::lockmenu::unlockItem);
      },
      "Comp Attack|Comp Release|Band 1 Volume|Band 2 Volume|Band 3 Volume|Band 4 Volume|Noise|Input|Output|"
      "DSP Bypass|DSP Bypass|Band 1 Mute|Band 2 Mute|Band 3 Mute|Band 4 Mute" },
    { "BypassCannotBeUnlocked",
      [] (ZarvexPluginWindow& p) { p.nrLamp.handleLockMenuResult (quenzil::lockmenu::unlockItem); },
      "DSP Bypass|DSP Bypass" },
    { "OtherMessagesAreIgnored",
      [] (ZarvexPluginWindow& p)
      {
          // The flag set by hand must not turn into a lock, because neither message is a lock
          // message; it is cleared again before the controls are checked.
          p.attackKnob.locked = true;
          p.actionListenerCallback ("QuenzilKnobName");
          p.actionListenerCallback ("lockparameterall");
          p.attackKnob.locked = false;
      },
      "" },
};

INSTANTIATE_TEST_SUITE_P (Locks, LockMessages, ::testing::ValuesIn (lockCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// Locks must hold both against the randomizer and against a preset that holds other values.
TEST_F (PanelBehaviour, LockedControlsKeepTheirValuesUnderTheRandomizerAndAPreset)
{
    auto& p = open();
    processor().noiseParam->setValueNotifyingHost (0.77f);
    processor().bandMuteParams[0]->setValueNotifyingHost (1.0f);
    waitForRefreshTick();

    // Locked only once the values are shown, so the locks keep 0.77 and a muted first band.
    p.noiseKnob.handlePopupMenuResult (quenzil::lockmenu::lockItem);
    p.bandLamps[0].handleLockMenuResult (quenzil::lockmenu::lockItem);
    deliverMessages();
    ASSERT_EQ (processor().getLockedParametersText(), "Noise|DSP Bypass|DSP Bypass|Band 1 Mute");

    // Twenty runs of the randomizer, any of which would move an unlocked parameter.
    for (int run = 0; run < 20; ++run)
    {
        p.randomizeParameters();
        deliverMessages();
        ASSERT_NEAR (processor().noiseParam->getValue(), 0.77f, tolerance) << "run " << run;
        ASSERT_EQ (processor().bandMuteParams[0]->getValue(), 1.0f) << "run " << run;
    }

    // Written after locking; it is the only preset and so the first item.
    const auto preset = writePreset ("Other.qxp", { { "Noise", 0.1f }, { "Band 1 Mute", 0.0f }, { "Mix", 0.42f } });
    choosePresetItem (1);
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == preset.getFullPathName(); }));
    deliverMessages();

    // Mix is not locked and takes the preset's value, which proves that the preset was loaded.
    EXPECT_NEAR (processor().mixParam->getValue(), 0.42f, tolerance);
    EXPECT_NEAR (processor().noiseParam->getValue(), 0.77f, tolerance);
    EXPECT_EQ (processor().bandMuteParams[0]->getValue(), 1.0f);
    EXPECT_NEAR (p.noiseKnob.getValue(), 0.77, tolerance);
    EXPECT_TRUE (p.bandLamps[0].getToggleState());
}

// A lock list the panel shows first, then the one a host restores over it.
struct RestoredLocksCase
{
    const char* name;
    const char* before;     // the lock list the panel shows first: "all" for Lock All, else as restored
    const char* restored;   // the list in the state the host restores
};

void PrintTo (const RestoredLocksCase& testCase, std::ostream* os) { *os << testCase.name; }

class HostRestoredLocks : public PanelBehaviour,
                          public ::testing::WithParamInterface<RestoredLocksCase> {};

// Restored locks must appear in the controls and survive when the user locks one more.
TEST_P (HostRestoredLocks, ShowInTheControlsAndStayWhenTheUserLocksMore)
{
    auto& p = open();

    // "all" means Lock All from a knob menu; any other entry is restored by the host first.
    if (juce::String (GetParam().before) == "all")
    {
        p.outputKnob.handlePopupMenuResult (quenzil::lockmenu::lockAllItem);
        deliverMessages();
        ASSERT_EQ (processor().getLockedParametersText(), everythingLocked);
    }
    else
    {
        hostRestores ({ { "ParameterLock", GetParam().before } });
    }

    // The second restore replaces whatever the panel shows; the tick lets it show in the controls.
    hostRestores ({ { "ParameterLock", GetParam().restored } });
    waitForRefreshTick();

    // An empty string gives an empty list, so nothing may show a lock.
    const auto restored = juce::StringArray::fromTokens (GetParam().restored, "|", {});
    expectControlsShowLocks (restored);

    // Until the user acts, the processor keeps the restored text exactly, with no DSP Bypass
    // entries added.
    EXPECT_EQ (processor().getLockedParametersText(), GetParam().restored);

    // Locking one more control keeps the restored locks in the processor's list.
    p.inputKnob.handlePopupMenuResult (quenzil::lockmenu::lockItem);
    deliverMessages();

    // After one more lock the list is rebuilt from the controls: knobs in panel order with Input
    // among them, then DSP Bypass twice, then the lockable buttons.
    juce::StringArray expected;

    for (auto* knob : p.knobs)
        if (knob == &p.inputKnob || restored.contains (knob->getTitle()))
            expected.add (knob->getTitle());

    expected.addArray ({ "DSP Bypass", "DSP Bypass" });

    for (auto* button : p.buttons)
        if (button->lockable && restored.contains (button->getTitle()))
            expected.add (button->getTitle());

    EXPECT_EQ (processor().getLockedParametersText(), expected.joinIntoString ("|"));
}

// After Lock All an empty restore must clear every lock, so the final list is Input and the two
// DSP Bypass entries alone.
const RestoredLocksCase restoredLocksCases[] = {
    { "KnobsLocked", "", "Comp Attack|Noise" },
    { "KnobAndLampLocked", "Mix", "Band 2 Volume|DSP Bypass|DSP Bypass|Band 3 Mute" },
    { "NothingLockedAfterLockAll", "all", "" },
};

INSTANTIATE_TEST_SUITE_P (Restores, HostRestoredLocks, ::testing::ValuesIn (restoredLocksCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

// The randomizer reads the locks the host restored, not only those set through the menus.
TEST_F (PanelBehaviour, RandomizerLeavesTheLocksAHostRestoredAlone)
{
    auto& p = open();
    hostRestores ({ { "ParameterLock", "Comp Attack|Noise|Band 1 Mute" } });
    waitForRefreshTick();

    // Each must stay exactly as it was; ten runs give every one of them a chance to move.
    const auto attack = processor().compAttackParam->getValue();
    const auto noise = processor().noiseParam->getValue();
    const auto band1Mute = processor().bandMuteParams[0]->getValue();

    for (int run = 0; run < 10; ++run)
    {
        p.randomizeParameters();
        deliverMessages();
        ASSERT_EQ (processor().compAttackParam->getValue(), attack) << "run " << run;
        ASSERT_EQ (processor().noiseParam->getValue(), noise) << "run " << run;
        ASSERT_EQ (processor().bandMuteParams[0]->getValue(), band1Mute) << "run " << run;
    }
}

// A preset name a host restores, the label it gives and the browser's chosen file.
struct RestoredPresetCase
{
    const char* name;
    const char* restored;   // preset name in the restored state; ROOT stands for the preset folder
    const char* label;      // what the browser's label shows
    const char* chosen;     // the browser's current preset afterwards (relative), or none
};

void PrintTo (const RestoredPresetCase& testCase, std::ostream* os) { *os << testCase.name; }

class HostRestoredPreset : public PanelBehaviour,
                           public ::testing::WithParamInterface<RestoredPresetCase> {};

// The browser must show a restored preset while the editor stays open.
TEST_P (HostRestoredPreset, ShowsInTheBrowserWithoutReopeningTheEditor)
{
    writePreset ("Bass.qxp", {});
    const auto wide = writePreset ("Pads/Wide.qxp", {});
    auto& p = open();

    // A preset chosen first, so that every restore changes what the label shows.
    choosePresetItem (1);
    ASSERT_TRUE (pumpUntil ([&] { return p.presetBrowser.getLabelText() == "Wide"; }));
    ASSERT_TRUE (pumpUntil ([&] { return processor().getPresetName() == wide.getFullPathName(); }));
    const auto restored = juce::String (GetParam().restored).replace ("ROOT", presetRoot().getFullPathName());

    hostRestores ({ { "Preset", restored } });
    waitForRefreshTick();

    // A missing file still shows its name without extension, as "Gone".
    EXPECT_EQ (p.presetBrowser.getLabelText(), GetParam().label);

    // Only a file that exists is checked as the browser's current path.
    if (juce::String (GetParam().chosen).isNotEmpty())
    {
        EXPECT_EQ (p.presetBrowser.getCurrentPresetPath(), presetRoot().getChildFile (GetParam().chosen).getFullPathName());
    }

    // The processor keeps the restored name as it was given.
    EXPECT_EQ (processor().getPresetName(), restored);
}

const RestoredPresetCase restoredPresetCases[] = {
    { "AnotherPresetFile", "ROOT/Bass.qxp", "Bass", "Bass.qxp" },
    { "Init", "Init", "Init", "" },
    { "FileThatIsGone", "ROOT/Gone.qxp", "Gone", "" },
};

INSTANTIATE_TEST_SUITE_P (Restores, HostRestoredPreset, ::testing::ValuesIn (restoredPresetCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
bool onHundredths (float value)
{
    // True when the value is a whole number of hundredths within 0.001: 0.37 gives 37.0, while
    // 0.995 gives 99.5 and fails.
    return std::abs (value * 100.0f - std::round (value * 100.0f)) < 1.0e-3f;
}

// The randomizer must write knobs on hundredths within their ranges while processing runs, and
// switches while it is suspended.
TEST_F (PanelBehaviour, RandomizerKeepsGainsAndNoiseInRangeAndWritesKnobsAfterResuming)
{
    auto& p = open();
    // A fixed seed gives the same draws on every run.
    p.random.setSeed (20240613); // the same draws on every run

    // The bypass button gets no ear; the test only checks that DSP Bypass stays at 0.
    std::vector<std::unique_ptr<HostEar>> knobEars, buttonEars;

    for (auto* knob : p.knobs)
        knobEars.push_back (std::make_unique<HostEar> (*knob->parameter, processor()));

    for (auto* button : p.buttons)
        if (button != &p.bypassButton)
            buttonEars.push_back (std::make_unique<HostEar> (*button->parameter, processor()));

    std::map<juce::String, std::set<float>> seen;

    for (int run = 0; run < 20; ++run)
    {
        SCOPED_TRACE ("run " + juce::String (run));

        // The first run comes from the top bar's button.
        if (run == 0)
            click (p.randomizeButton);
        else
            p.randomizeParameters();

        // Whatever the randomizer suspends, it has resumed by the time the call returns.
        EXPECT_FALSE (processor().isSuspended());
        deliverMessages();

        for (auto* knob : p.knobs)
        {
            const auto value = knob->parameter->getValue();
            const auto name = knob->getTitle();
            seen[name].insert (value);
            EXPECT_NEAR (knob->getValue(), value, tolerance) << name;

            // Input and Output between 0.15 and 0.5, Noise at most 0.33, and every value on
            // hundredths below 0.995.
            if (name == "Input" || name == "Output")
            {
                EXPECT_GE (value, 0.15f - tolerance) << name;
                EXPECT_LE (value, 0.5f + tolerance) << name;
            }
            else if (name == "Noise")
            {
                EXPECT_LE (value, 0.33f + tolerance) << name;
            }

            EXPECT_TRUE (onHundredths (value)) << name << " " << value;
            EXPECT_LT (value, 0.995f) << name;
        }

        // The randomizer never turns DSP Bypass on.
        EXPECT_EQ (processor().dspBypassParam->getValue(), 0.0f);
    }

    // Every knob took several values, each written with processing running and without
    // a gesture; the switches' writes fell inside the suspension.
    for (const auto& ear : knobEars)
    {
        // Each knob takes at least two values in twenty runs, none written while suspended and
        // none inside a gesture.
        EXPECT_GE (seen[ear->parameter.getName (50)].size(), 2u) << ear->parameter.getName (50);
        EXPECT_EQ (std::count (ear->suspendedAtValue.begin(), ear->suspendedAtValue.end(), true), 0) << ear->parameter.getName (50);
        EXPECT_EQ (ear->events.indexOf ("begin"), -1) << ear->parameter.getName (50);
    }

    size_t buttonWrites = 0;

    for (const auto& ear : buttonEars)
    {
        buttonWrites += ear->values.size();
        // Every switch write fell inside the suspension.
        EXPECT_EQ (std::count (ear->suspendedAtValue.begin(), ear->suspendedAtValue.end(), false), 0) << ear->parameter.getName (50);
    }

    // At least one switch was written, so the checks above are not empty.
    EXPECT_GT (buttonWrites, 0u);
}

// With every control locked, a run must change neither a parameter nor a knob.
TEST_F (PanelBehaviour, RandomizerWithEverythingLockedChangesNothing)
{
    auto& p = open();
    p.outputKnob.handlePopupMenuResult (quenzil::lockmenu::lockAllItem);
    deliverMessages();
    ASSERT_EQ (processor().getLockedParametersText(), everythingLocked);

    const auto before = parameterValues();
    std::vector<double> knobValues;

    for (auto* knob : p.knobs)
        knobValues.push_back (knob->getValue());

    p.randomizeParameters();
    EXPECT_FALSE (processor().isSuspended());
    deliverMessages();

    EXPECT_EQ (parameterValues(), before);

    for (int i = 0; i < p.knobs.size(); ++i)
        EXPECT_EQ (p.knobs[i]->getValue(), knobValues[(size_t) i]) << p.knobs[i]->getTitle();
}

// A refresh already queued before the randomizer runs must not put the old values back into the
// knobs.
TEST_F (PanelBehaviour, RefreshQueuedBeforeTheRandomizerCannotTakeBackItsKnobValues)
{
    auto& p = open();

    // Off the hundredths, so that every random value differs from the old one.
    for (auto* knob : p.knobs)
        knob->parameter->setValueNotifyingHost (0.995f);

    // 0.995 is shown first; no random value can equal it, since random values sit on hundredths
    // below 0.995.
    waitForRefreshTick();

    // A tick already queued when the randomizer runs, as the timer leaves it.
    juce::MessageManager::callAsync ([safePanel = juce::Component::SafePointer<ZarvexPluginWindow> (&p)]
    {
        // The safe pointer skips the tick if the panel is gone before the message arrives.
        if (safePanel != nullptr)
            safePanel->timerCallback (ZarvexPluginWindow::refreshTimerId);
    });

    // Knob values are read right after the call, before any queued message runs.
    p.randomizeParameters();

    std::vector<double> randomValues;

    for (auto* knob : p.knobs)
        randomValues.push_back (knob->getValue());

    // The queued tick runs here, then another; both must leave the random values in place.
    deliverMessages();
    waitForRefreshTick();

    for (int i = 0; i < p.knobs.size(); ++i)
    {
        const auto* knob = p.knobs[i];
        EXPECT_NE (randomValues[(size_t) i], 0.995) << knob->getTitle();
        EXPECT_NEAR (knob->parameter->getValue(), randomValues[(size_t) i], tolerance) << knob->getTitle();
        EXPECT_NEAR (knob->getValue(), randomValues[(size_t) i], tolerance) << knob->getTitle();
    }
}

//==============================================================================
TEST_F (PanelBehaviour, HotspotFadesTheSchematicInAndAClickAnywhereOnItFadesItOut)
{
    // The picture fades in when the hotspot is clicked, and any click on it fades it out.
    auto& p = open();
    ASSERT_FALSE (p.schematicOverlay.isVisible());

    // Taken before the click, so the fade must last at least 250 ms.
    const auto start = juce::Time::getMillisecondCounter();
    click (p.hotspot);
    EXPECT_TRUE (p.schematicOverlay.isVisible());
    EXPECT_LT (p.schematicOverlay.getAlpha(), 1.0f);
    ASSERT_TRUE (pumpUntil ([&] { return ! p.animator.isAnimating (&p.schematicOverlay); }));
    EXPECT_EQ (p.schematicOverlay.getAlpha(), 1.0f);
    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 250u);

    // It covers the controls: a click on the Direct lamp only takes it away.
    const auto direct = processor().directParam->getValue();
    // The click lands on the picture, not the lamp under it, so Direct keeps its value.
    click (p.directLamp);
    EXPECT_FALSE (p.schematicOverlay.isVisible());
    // Still fading out just after the click, while no longer counted as visible.
    EXPECT_TRUE (p.animator.isAnimating());
    ASSERT_TRUE (pumpUntil ([&] { return ! p.animator.isAnimating(); }));
    EXPECT_EQ (processor().directParam->getValue(), direct);

    // And it comes back.
    click (p.hotspot);
    ASSERT_TRUE (pumpUntil ([&] { return p.schematicOverlay.isVisible() && p.schematicOverlay.getAlpha() == 1.0f; }));
}

// A press on the panel's background closes an open edit box.
TEST_F (PanelBehaviour, BackgroundPressClosesTheOpenEditBox)
{
    auto& p = open();

    p.releaseKnob.showEditBox();
    ASSERT_NE (p.releaseKnob.editBubble, nullptr);
    auto& box = *p.releaseKnob.editBubble;
    // The box is open and still, and a tick has passed, before the press.
    ASSERT_TRUE (pumpUntil ([&] { return box.isVisible() && ! box.animator.isAnimating(); }));
    waitForRefreshTick();
    ASSERT_TRUE (box.isVisible());

    // Over the background, clear of every control; the label there lets the press through.
    mouse->click (mouse->centreOf (*p.darkLabels[10])); // "rel"
    // The press starts the box's timer, and the box is hidden once that has run.
    EXPECT_TRUE (box.isTimerRunning());
    ASSERT_TRUE (pumpUntil ([&] { return ! box.isVisible(); }));
}

/** A Shift-click on a knob of the panel in an editor of some size, whose pointer moves a
    few screen pixels between press and release. */
struct ShiftClickTrembleCase
{
    // A Shift-click on a knob whose pointer moves a little between press and release.
    const char* name;
    double scale;               // the editor's size: 1000 x 330 times this
    juce::Point<float> move;    // in screen pixels
    bool staysOpen;             // the edit box stays open: a click, not a drag
};

class ShiftClickTremble : public PanelBehaviour,
                          public ::testing::WithParamInterface<ShiftClickTrembleCase> {};

// The threshold for a click is measured on the screen, so 3 pixels stay a click at every size; at
// half size 3 screen pixels are 6 units on the panel.
TEST_P (ShiftClickTremble, KeepsTheEditBoxOpenBelowFourScreenPixelsAtEverySize)
{
    const auto& c = GetParam();
    auto& p = open();
    // Setting the editor's size sets the interface scale, and the panel is transformed by that
    // scale alone.
    fixture.editor->setSize ((int) (1000.0 * c.scale), (int) (330.0 * c.scale));
    ASSERT_NEAR (processor().interfaceScale, c.scale, 1.0e-3);
    ASSERT_EQ (p.getTransform(), juce::AffineTransform::scale ((float) processor().interfaceScale));

    auto& knob = p.attackKnob;
    const double before = knob.getValue();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto start = mouse->centreOf (knob);

    // Shift with a press opens the edit box at once.
    mouse->press (start, shift.withFlags (juce::ModifierKeys::leftButtonModifier));
    ASSERT_NE (knob.editBubble, nullptr);
    auto& box = *knob.editBubble;
    ASSERT_TRUE (box.isVisible());
    // Waits until the box has begun to fade in, so the moves come while it shows.
    ASSERT_TRUE (pumpUntil ([&] { return box.getAlpha() > 0.0f; }));

    // Two moves, halfway and then the full distance, before the release at the end point.
    mouse->drag (start + c.move * 0.5f, shift);
    mouse->drag (start + c.move, shift);
    mouse->release (start + c.move, shift);

    // Either way the knob keeps its value and is no longer held; a move of 4 pixels counts as a
    // drag and closes the box.
    EXPECT_EQ (box.isVisible(), c.staysOpen);
    EXPECT_DOUBLE_EQ (knob.getValue(), before);
    EXPECT_FALSE (knob.mouseHeld);

    if (c.staysOpen)
    {
        // A box that stays open has no timer running to close it.
        EXPECT_FALSE (box.isTimerRunning());
        ASSERT_TRUE (pumpUntil ([&] { return ! box.animator.isAnimating(); }));
        EXPECT_TRUE (box.isVisible());
    }
}

// Each size is tried with 3 and with 4 pixels, in different directions.
const ShiftClickTrembleCase shiftClickTrembleCases[] = {
    { "HalfSizeThreePixels", 0.5, { 0.0f, -3.0f }, true },
    { "HalfSizeFourPixels", 0.5, { 0.0f, -4.0f }, false },
    { "ThreeQuarterSizeThreePixels", 0.75, { 3.0f, 0.0f }, true },
    { "ThreeQuarterSizeFourPixels", 0.75, { 4.0f, 0.0f }, false },
    { "StandardSizeThreePixels", 1.0, { 0.0f, 3.0f }, true },
    { "StandardSizeFourPixels", 1.0, { 0.0f, 4.0f }, false },
    { "FiveQuarterSizeThreePixels", 1.25, { -3.0f, 0.0f }, true },
    { "FiveQuarterSizeFourPixels", 1.25, { -4.0f, 0.0f }, false },
    { "DoubleSizeThreePixels", 2.0, { 0.0f, 3.0f }, true },
    { "DoubleSizeFourPixels", 2.0, { 0.0f, 4.0f }, false },
};

INSTANTIATE_TEST_SUITE_P (Sizes, ShiftClickTremble, ::testing::ValuesIn (shiftClickTrembleCases),
                          [] (const auto& testCase) { return std::string (testCase.param.name); });
} // namespace
