// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "ToolkitTestSupport.h"
#include "UiTestSupport.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/toolkit/QuenzilKnob.h"
#include "ui/toolkit/QuenzilKnobBubbles.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace zarvex::test
{
/** Sends mouse events into a window's peer the way JUCE's X11 layer does: the current
    modifiers are set first, then the peer dispatches to the component under the point.
    Event times advance on a clock of their own, so presses a second apart are never
    taken for a double-click and presses 20 ms apart are. */
class MouseDriver
{
public:
    explicit MouseDriver (juce::Component& windowToUse) : window (windowToUse) {}

    ~MouseDriver()
    {
        juce::ModifierKeys::currentModifiers = {};
    }

    /** Position of a component's centre in the window. */
    juce::Point<float> centreOf (const juce::Component& c) const
    {
        return window.getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    void move (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        send (p, keys, 10);
    }

    void press (juce::Point<float> p, juce::ModifierKeys buttonsAndKeys, bool startsNewClick = true)
    {
        move (p, buttonsAndKeys.withoutMouseButtons());
        send (p, buttonsAndKeys, startsNewClick ? 1000 : 20);
        pressedButtons = buttonsAndKeys.withOnlyMouseButtons();
    }

    void drag (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        send (p, keys.withFlags (pressedButtons.getRawFlags()), 10);
    }

    void release (juce::Point<float> p, juce::ModifierKeys keys = {})
    {
        send (p, keys.withoutMouseButtons(), 10);
        pressedButtons = {};
        juce::ModifierKeys::currentModifiers = {};
    }

    void click (juce::Point<float> p, juce::ModifierKeys buttonsAndKeys = juce::ModifierKeys::leftButtonModifier)
    {
        press (p, buttonsAndKeys);
        release (p, buttonsAndKeys.withoutMouseButtons());
    }

    void doubleClick (juce::Point<float> p, juce::ModifierKeys buttonsAndKeys = juce::ModifierKeys::leftButtonModifier)
    {
        click (p, buttonsAndKeys);
        press (p, buttonsAndKeys, false);
        release (p, buttonsAndKeys.withoutMouseButtons());
    }

    /** One wheel step; an X11 notch arrives as a delta of 50/256. */
    void wheel (juce::Point<float> p, float deltaY)
    {
        move (p);
        juce::MouseWheelDetails details {};
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        window.getPeer()->handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, p, advance (10), details);
    }

private:
    juce::int64 advance (juce::int64 ms)
    {
        clock = juce::jmax (clock + ms, juce::Time::currentTimeMillis());
        return clock;
    }

    void send (juce::Point<float> p, juce::ModifierKeys mods, juce::int64 ms)
    {
        juce::ModifierKeys::currentModifiers = mods;
        window.getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, p, mods,
                                            juce::MouseInputSource::defaultPressure,
                                            juce::MouseInputSource::defaultOrientation, advance (ms));
    }

    juce::Component& window;
    juce::ModifierKeys pressedButtons;   // held between press and release
    inline static juce::int64 clock = 0; // event time, shared so that it only ever grows
};

/** Types into whatever has the keyboard focus in a window, through its peer. */
inline void typeKeys (juce::Component& window, const juce::String& text)
{
    for (auto c : text)
        window.getPeer()->handleKeyPress (juce::KeyPress ((int) c, {}, c));
}

inline void pressKey (juce::Component& window, int keyCode)
{
    window.getPeer()->handleKeyPress (juce::KeyPress (keyCode));
}

/** What a knob's owner hears: slider callbacks in order, and action messages. */
struct KnobRecorder : public juce::Slider::Listener,
                      public juce::ActionListener
{
    void sliderValueChanged (juce::Slider* s) override
    {
        events.add ("value");
        values.push_back (s->getValue());
    }

    void sliderDragStarted (juce::Slider*) override { events.add ("start"); }
    void sliderDragEnded (juce::Slider*) override { events.add ("end"); }
    void actionListenerCallback (const juce::String& message) override { messages.add (message); }

    void clear()
    {
        events.clear();
        values.clear();
        messages.clear();
    }

    juce::StringArray events;   // "start", "value", "end" in the order they came
    std::vector<double> values; // slider value at each "value"
    juce::StringArray messages; // action messages in the order they came
};

/** Counts what reaches the host from a parameter: value changes and gesture edges. */
struct ParameterRecorder : public juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override { ++gestureEdges; }

    std::vector<float> values; // every value passed on
    int gestureEdges = 0;      // gesture begins and ends
};

/** The look-and-feel the window (standing in for the panel) gives the knob. */
enum class Look
{
    juceDefault, // none installed: JUCE's default look
    quenzil      // the processor's own look-and-feel, as the editor installs it
};

inline std::string lookName (Look look)
{
    return look == Look::quenzil ? "QuenzilLook" : "JuceLook";
}

inline const auto everyLook = ::testing::Values (Look::juceDefault, Look::quenzil);

/** A processor, a window and one knob in it, with its owner's ears attached. */
class KnobFixture : public ::testing::Test
{
protected:
    ZarvexAudioProcessor processor;
    DesktopHost window { 420, 320, DesktopHost::Focus::keyboard }; // stands in for the panel
    MouseDriver mouse { window };
    std::unique_ptr<quenzil::QuenzilKnob> knob;
    KnobRecorder recorder;

    // A plug-in window that is clicked has the input focus; menus close at once
    // without it, and the edit box cannot take the keyboard focus.
    void SetUp() override
    {
        ASSERT_NE (window.getPeer(), nullptr);
        ASSERT_TRUE (window.getPeer()->isFocused());
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpPending();
        knob.reset();
        window.setLookAndFeel (nullptr);
    }

    /** Installs a look on the window, which knobs made afterwards take for themselves,
        their bubbles, their label and their menu, as they do in the panel. */
    void useLook (Look look)
    {
        lookInUse = look == Look::quenzil ? processor.lookAndFeel.get() : nullptr;
        window.setLookAndFeel (lookInUse);
    }

    /** Makes the knob for a parameter and strip, adds it to the window at (100, 60) with
        the window as its bubble parent, and attaches the recorder. */
    quenzil::QuenzilKnob& makeKnob (juce::AudioProcessorParameter* parameter, const juce::Image& strip,
                                    int displayMode = quenzil::QuenzilKnob::popup, int scale = 1)
    {
        knob = std::make_unique<quenzil::QuenzilKnob> (parameter != nullptr ? parameter->getName (50) : juce::String ("Knob"));
        knob->displayMode = displayMode;
        knob->scale = scale;
        knob->initKnob (parameter, strip, resources::filmStripFrames, 100, 60);
        knob->bubbleParent = &window;
        window.addAndMakeVisible (*knob);

        if (lookInUse != nullptr)
            knob->setLabelAndMenuLookAndFeel (lookInUse);

        knob->addListener (&recorder);
        knob->addActionListener (&recorder);
        return *knob;
    }

    /** The Input knob with its parameter at 0.5 (0.0 dB). */
    quenzil::QuenzilKnob& makeInputKnob (int displayMode = quenzil::QuenzilKnob::popup, int scale = 1)
    {
        processor.inputParam->setValueNotifyingHost (0.5f);
        return makeKnob (processor.inputParam, processor.getBigKnobImage(), displayMode, scale);
    }

    juce::Point<float> knobCentre() const { return mouse.centreOf (*knob); }

    /** Action messages are posted: lets those already sent arrive. */
    void deliverMessages() { pumpPending(); }

    juce::LookAndFeel* lookInUse = nullptr; // installed by useLook, or none
};

/** The fixture run once with each look. */
class KnobLookFixture : public KnobFixture, public ::testing::WithParamInterface<Look>
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        useLook (GetParam());
    }
};

/** A table of cases, each run once with each look. */
template <typename Case>
class KnobCaseFixture : public KnobFixture, public ::testing::WithParamInterface<std::tuple<Case, Look>>
{
protected:
    void SetUp() override
    {
        KnobFixture::SetUp();
        useLook (std::get<1> (this->GetParam()));
    }

    const Case& testCase() const { return std::get<0> (this->GetParam()); }
};

/** Test names: the case's name, then the look's. */
struct CaseAndLookName
{
    template <typename Info>
    std::string operator() (const Info& info) const
    {
        return std::string (std::get<0> (info.param).name) + "_" + lookName (std::get<1> (info.param));
    }
};

struct LookName
{
    std::string operator() (const ::testing::TestParamInfo<Look>& info) const { return lookName (info.param); }
};
} // namespace zarvex::test

