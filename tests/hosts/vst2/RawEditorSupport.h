// SPDX-License-Identifier: GPL-3.0-or-later
// What the bare host's editor tests share: a host window on the X server, idle calls
// until the X server reports something, the windows it shows, and mouse events sent to
// the plug-in's window.
#pragma once

#include "RawHost.h"

#include <juce_core/juce_core.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <chrono>
#include <vector>

namespace zarvex::test::vst2
{
/** Serves the editor through effEditIdle, as a host's idle timer does, until an X
    event accepted by accept arrives. The deadline only guards against a hang. */
template <typename Accept>
bool idleUntilEvent (Display* display, const RawEffect& e, Accept&& accept)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (std::chrono::steady_clock::now() < deadline)
    {
        while (XPending (display) > 0)
        {
            XEvent event {};
            XNextEvent (display, &event);

            if (accept (event))
                return true;
        }

        e.dispatch (abi::effEditIdle);
        pollfd fd { ConnectionNumber (display), POLLIN, 0 };
        poll (&fd, 1, 20);
    }

    return false;
}

/** The window the editor maps inside the host's window, or 0 when none appears in time. */
inline Window idleUntilMappedChild (Display* display, const RawEffect& e, Window parent)
{
    Window child = 0;

    idleUntilEvent (display, e, [&] (const XEvent& ev)
    {
        if (ev.type == MapNotify && ev.xmap.event == parent)
            child = ev.xmap.window;

        return child != 0;
    });

    return child;
}

/** The title of a top-level window (JUCE writes it as UTF-8), or the empty text. */
inline juce::String titleOf (Display* display, Window window)
{
    XTextProperty name {};

    if (XGetWMName (display, window, &name) == 0 || name.value == nullptr)
        return {};

    const auto title = juce::String::fromUTF8 (reinterpret_cast<const char*> (name.value), (int) name.nitems);
    XFree (name.value);
    return title;
}

/** The top-level windows of the display that show with this title. */
inline std::vector<Window> shownWindowsTitled (Display* display, const juce::String& title)
{
    XSync (display, False);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    std::vector<Window> shown;

    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &count) == 0)
        return shown;

    for (unsigned int i = 0; i < count; ++i)
    {
        XWindowAttributes attributes {};

        if (XGetWindowAttributes (display, children[i], &attributes) != 0 && attributes.map_state == IsViewable
            && titleOf (display, children[i]) == title)
            shown.push_back (children[i]);
    }

    if (children != nullptr)
        XFree (children);

    return shown;
}

/** How many windows lie inside a window. */
inline int childWindowsOf (Display* display, Window window)
{
    XSync (display, False);

    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;

    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return -1;

    if (children != nullptr)
        XFree (children);

    return (int) count;
}

/** The host's own top-level window, into which the editor opens. */
struct HostWindow
{
    HostWindow()
    {
        display = XOpenDisplay (nullptr);

        if (display == nullptr)
            return;

        const auto screen = DefaultScreen (display);
        window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 1200, 400, 0,
                                      BlackPixel (display, screen), BlackPixel (display, screen));
        XSelectInput (display, window, SubstructureNotifyMask);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display != nullptr)
        {
            XDestroyWindow (display, window);
            XCloseDisplay (display);
        }
    }

    Display* display = nullptr;
    Window window = 0;
};

/** Mouse events of the X server addressed to the plug-in's window (no real pointer
    moves, so tests side by side on the display are not disturbed). */
class WindowMouse
{
public:
    WindowMouse (Display* displayToUse, Window windowToUse) : display (displayToUse), window (windowToUse)
    {
        Window child = 0;
        XTranslateCoordinates (display, window, DefaultRootWindow (display), 0, 0, &rootX, &rootY, &child);
    }

    void move (int x, int y, unsigned int state = 0) const
    {
        XEvent event {};
        auto& m = event.xmotion;
        m.type = MotionNotify;
        fill (m, x, y, state);
        XSendEvent (display, window, False, PointerMotionMask | ButtonMotionMask, &event);
    }

    void press (int x, int y) const { sendButton (ButtonPress, x, y, 0); }
    void release (int x, int y) const { sendButton (ButtonRelease, x, y, Button1Mask); }

    /** A left click: the pointer arrives, the button goes down and up. */
    void click (int x, int y) const
    {
        move (x, y);
        press (x, y);
        release (x, y);
        XFlush (display);
    }

    /** A press of the left button at `from`, a drag to `to` and the release. */
    void drag (int fromX, int fromY, int toX, int toY) const
    {
        move (fromX, fromY);
        press (fromX, fromY);

        for (int step = 1; step <= 4; ++step)
            move (fromX + (toX - fromX) * step / 4, fromY + (toY - fromY) * step / 4, Button1Mask);

        release (toX, toY);
        XFlush (display);
    }

private:
    template <typename PointerEvent>
    void fill (PointerEvent& e, int x, int y, unsigned int state) const
    {
        e.display = display;
        e.window = window;
        e.root = DefaultRootWindow (display);
        e.x = x;
        e.y = y;
        e.x_root = rootX + x;
        e.y_root = rootY + y;
        e.state = state;
        e.same_screen = True;
    }

    void sendButton (int type, int x, int y, unsigned int state) const
    {
        XEvent event {};
        auto& b = event.xbutton;
        b.type = type;
        fill (b, x, y, state);
        b.button = Button1;
        XSendEvent (display, window, False, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
    }

    Display* display;   // the host's connection
    Window window;      // the plug-in's window
    int rootX = 0;      // the window's origin on the screen
    int rootY = 0;
};
} // namespace zarvex::test::vst2
