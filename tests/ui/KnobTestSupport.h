// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UiTestSupport.h"

#include "core/ZarvexAudioProcessor.h"
#include "ui/toolkit/QuenzilKnob.h"
#include "ui/toolkit/QuenzilKnobBubbles.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <dlfcn.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <tuple>
#include <unistd.h>
#include <vector>

namespace zarvex::test
{
/** Keeps X errors from ending the test program.

    Outside a stand-alone application JUCE leaves Xlib's default error handler, which
    exits on the first error, and under a bare Xvfb there is no window manager: JUCE's
    window-manager properties then name atoms that do not exist and fail with BadAtom,
    which says nothing about the components under test. The handler goes into the libX11
    that JUCE loads at run time, which stays loaded. */
inline void ignoreWindowManagerXErrors()
{
    static const bool installed = []
    {
        using Handler = int (*) (void*, void*);
        using SetHandler = Handler (*) (Handler);

        auto* library = dlopen ("libX11.so.6", RTLD_LAZY);

        if (library == nullptr)
            return false;

        auto setHandler = reinterpret_cast<SetHandler> (dlsym (library, "XSetErrorHandler"));

        if (setHandler == nullptr)
            return false;

        setHandler ([] (void*, void*) { return 0; });
        return true;
    }();

    juce::ignoreUnused (installed);
}

/** This test process's turn with the X display's input focus, held while it lives.

    CTest runs test processes side by side on one display. A window that takes the input
    focus takes it from the others, and JUCE then ends their keyboard focus and closes
    their popup menus; so the processes that need the focus take turns through a lock on
    the test program's own file, which the system releases even if a process dies. */
class ScopedInputFocusTurn
{
public:
    ScopedInputFocusTurn() : descriptor (open ("/proc/self/exe", O_RDONLY | O_CLOEXEC))
    {
        if (descriptor >= 0)
            while (flock (descriptor, LOCK_EX) != 0 && errno == EINTR) {}
    }

    ~ScopedInputFocusTurn()
    {
        if (descriptor >= 0)
        {
            flock (descriptor, LOCK_UN);
            close (descriptor);
        }
    }

private:
    int descriptor; // the test program's file, locked during the turn

    JUCE_DECLARE_NON_COPYABLE (ScopedInputFocusTurn)
};

/** A plain top-level window on the X display that holds the components under test and
    receives their mouse and key events through its peer, as X input would arrive. */
class TestWindow : public juce::Component
{
public:
    TestWindow()
    {
        ignoreWindowManagerXErrors();
        setOpaque (true);
        // Top left of the screen, away from the X pointer (the screen's centre), so that
        // no real pointer event ever reaches the window.
        setBounds (0, 0, 420, 320);
        addToDesktop (0);
        setVisible (true);
    }

    ~TestWindow() override
    {
        removeFromDesktop();
    }

    void paint (juce::Graphics& g) override
    {
        g.fillAll (juce::Colour (0xff404040));
    }

    /** Gives the window the X input focus, as a click on it would; false if the X server
        never maps it. */
    bool takeInputFocus()
    {
        return pumpUntil ([this]
        {
            auto* peer = getPeer();

            if (peer == nullptr)
                return false;

            peer->grabFocus();
            return peer->isFocused();
        });
    }
};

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

    void doubleClick (juce::Point<float> p)
    {
        click (p);
        press (p, juce::ModifierKeys::leftButtonModifier, false);
        release (p);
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
    ScopedInputFocusTurn focusTurn; // first in, last out: the window lives inside the turn
    ZarvexAudioProcessor processor;
    TestWindow window;
    MouseDriver mouse { window };
    std::unique_ptr<quenzil::QuenzilKnob> knob;
    KnobRecorder recorder;

    // A plug-in window that is clicked has the input focus; menus close at once
    // without it.
    void SetUp() override
    {
        ASSERT_TRUE (window.takeInputFocus());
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
        return makeKnob (processor.inputParam, processor.bigKnobImage, displayMode, scale);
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

