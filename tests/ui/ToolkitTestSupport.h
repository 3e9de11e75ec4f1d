// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "UiTestSupport.h"
#include "PanelSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zarvex::test
{
/** Keeps X protocol errors from ending the test program (see the snapshot library, whose
    picture code the interface tests share). */
inline void tolerateXErrors()
{
    snapshot::tolerateXErrors();
}

/** Holds the keyboard focus of the X display for this test program while it lives.
    JUCE closes an open popup menu as soon as its program loses the focus. Each test
    program normally runs on a display of its own (tests/run-on-own-display) and never
    waits here; programs that share a display take turns through a lock on the display's
    lock file, which its X server keeps while it runs (the lock is released by the system
    even if a process dies). */
class ScopedKeyboardFocusTurn
{
public:
    ScopedKeyboardFocusTurn() : descriptor (openLockFile())
    {
        if (descriptor >= 0)
            while (flock (descriptor, LOCK_EX) != 0 && errno == EINTR) {}
    }

    ~ScopedKeyboardFocusTurn()
    {
        if (descriptor >= 0)
        {
            flock (descriptor, LOCK_UN);
            close (descriptor);
        }
    }

private:
    /** The lock file of a local display (":N" or ":N.S"), else the test program's own file. */
    static int openLockFile()
    {
        const auto display = juce::SystemStats::getEnvironmentVariable ("DISPLAY", {});
        const auto number = display.fromFirstOccurrenceOf (":", false, false).upToFirstOccurrenceOf (".", false, false);

        if (display.startsWithChar (':') && number.isNotEmpty() && number.containsOnly ("0123456789"))
        {
            const auto descriptorOfDisplay = open (("/tmp/.X" + number + "-lock").toRawUTF8(), O_RDONLY | O_CLOEXEC);

            if (descriptorOfDisplay >= 0)
                return descriptorOfDisplay;
        }

        return open ("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    }

    int descriptor; // the lock file, locked while this turn lasts

    JUCE_DECLARE_NON_COPYABLE (ScopedKeyboardFocusTurn)
};

/** A top-level window on the X display, standing in for the panel: the toolkit's pieces
    are its children and receive JUCE's own mouse and key events through its peer. */
class DesktopHost : public juce::Component
{
public:
    enum class Focus
    {
        none,       // mouse events only
        keyboard    // takes the keyboard focus, which popup menus need to stay open
    };

    DesktopHost (int width, int height, Focus focus = Focus::none)
    {
        tolerateXErrors();

        if (focus == Focus::keyboard)
            focusTurn = std::make_unique<ScopedKeyboardFocusTurn>();

        setSize (width, height);
        addToDesktop (0);
        setVisible (true);

        // JUCE's popup menus close at once while the program is not the active one, which
        // it becomes when one of its windows has the keyboard focus. Without a window
        // manager nobody hands the focus over, so the window takes it once it is mapped.
        if (focus == Focus::keyboard)
        {
            pumpUntil ([this]
            {
                if (auto* peer = getPeer())
                    peer->grabFocus();

                return juce::Process::isForegroundProcess() && getPeer() != nullptr && getPeer()->isFocused();
            });
        }
    }

    ~DesktopHost() override
    {
        juce::PopupMenu::dismissAllActiveMenus();

        // JUCE's mouse keeps its last position after the window goes; a window that a later
        // test opens under it would get a mouse entry that the test never made.
        if (auto* peer = getPeer())
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse,
                                    peer->globalToLocal (juce::Point<float> (-10000.0f, -10000.0f)), {},
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                    juce::Time::currentTimeMillis());

        removeFromDesktop();
    }

    /** A mouse move to a point in the target's coordinates (enter and exit follow). */
    void moveMouse (juce::Component& target, juce::Point<int> position)
    {
        send (target, position, juce::ModifierKeys());
    }

    /** A left-button press and release at a point in the target's coordinates. */
    void click (juce::Component& target, juce::Point<int> position)
    {
        send (target, position, juce::ModifierKeys());
        send (target, position, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier));
        send (target, position, juce::ModifierKeys());
    }

    void click (juce::Point<int> position) { click (*this, position); }

private:
    void send (juce::Component& target, juce::Point<int> position, juce::ModifierKeys mods)
    {
        auto* peer = getPeer();

        if (peer == nullptr)
            return;

        const auto inHost = getLocalPoint (&target, position).toFloat();
        peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, inHost, mods,
                                juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                juce::Time::currentTimeMillis());
    }

    std::unique_ptr<ScopedKeyboardFocusTurn> focusTurn; // held while the window needs the focus
};

/** Waits until the fake program has finished recording at least `count` runs (each
    record ends with an empty line; a run still being written is not counted) and
    returns all recorded runs. */
inline juce::Array<juce::StringArray> waitForCompleteRuns (const ScopedFakeProgram& program, int count)
{
    pumpUntil ([&] { return program.getRuns().size() >= count; });
    return program.getRuns();
}

/** The popup menu that is open now (the modal component on top), or null. */
inline juce::Component* findOpenMenu()
{
    return juce::Component::getCurrentlyModalComponent();
}

/** A key press delivered to the open popup menu through its window's peer. */
inline bool pressKeyInOpenMenu (int keyCode)
{
    if (auto* menuWindow = findOpenMenu())
        if (auto* peer = menuWindow->getPeer())
            return peer->handleKeyPress (juce::KeyPress (keyCode));

    return false;
}

/** Counts the change messages a broadcaster delivers. */
struct ChangeCounter : public juce::ChangeListener
{
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }
    int count = 0;
};

/** True when every channel of two colours differs by at most the tolerance. */
inline bool coloursNear (juce::Colour a, juce::Colour b, int tolerance = 3)
{
    return std::abs (a.getRed() - b.getRed()) <= tolerance
        && std::abs (a.getGreen() - b.getGreen()) <= tolerance
        && std::abs (a.getBlue() - b.getBlue()) <= tolerance
        && std::abs (a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Snapshot of a component at its logical size, in ARGB. */
inline juce::Image snapshotOf (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f)
               .convertedToFormat (juce::Image::ARGB);
}

/** Sets an environment variable for its lifetime, then restores the old value. */
class ScopedEnvironmentVariable
{
public:
    ScopedEnvironmentVariable (const char* variableName, const juce::String& value)
        : name (variableName)
    {
        const char* old = std::getenv (name);
        hadValue = old != nullptr;
        oldValue = hadValue ? juce::String (old) : juce::String();
        setenv (name, value.toRawUTF8(), 1);
    }

    ~ScopedEnvironmentVariable()
    {
        if (hadValue)
            setenv (name, oldValue.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

private:
    const char* name;     // the variable
    juce::String oldValue; // its value before
    bool hadValue = false; // whether it was set before

    JUCE_DECLARE_NON_COPYABLE (ScopedEnvironmentVariable)
};
} // namespace zarvex::test
