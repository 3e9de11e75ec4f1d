// SPDX-License-Identifier: GPL-3.0-or-later
// The one place of the CLAP client that talks to X11 directly. JUCE declares its
// window-system classes only when asked to include the X headers, whose macros
// (None, Bool, Status ...) must not leak into the rest of the client.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "formats/clap/ClapMessageLoop.h"

namespace zarvex::clap
{
void flushWindowSystem()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr)
        return;

    if (auto* display = windowSystem->getDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (display);
    }
}
} // namespace zarvex::clap

namespace zarvex::clap
{
namespace
{
    // Xlib has one error handler per process, shared with the host. While a request of
    // ours may fail, errors of our connection are counted here; the host's own
    // connections keep going to the handler it installed.
    ::Display* trappedDisplay = nullptr;    // the connection whose errors are counted
    XErrorHandler hostErrorHandler = nullptr; // the handler that was installed before
    int trappedErrors = 0;                    // errors of trappedDisplay meanwhile

    int trapError (::Display* display, XErrorEvent* event)
    {
        if (display == trappedDisplay)
        {
            ++trappedErrors;
            return 0;
        }

        return hostErrorHandler != nullptr ? hostErrorHandler (display, event) : 0;
    }
} // namespace

bool isExistingWindow (unsigned long x11Window)
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;

    if (display == nullptr || x11Window == 0)
        return false;

    auto* x11 = juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;

    // Errors of requests sent before belong to them, not to this question.
    x11->xSync (display, False);

    trappedDisplay = display;
    trappedErrors = 0;
    hostErrorHandler = x11->xSetErrorHandler (trapError);

    // A round trip: the answer, or the error for a window that is gone, is in when it returns.
    XWindowAttributes attributes {};
    const bool answered = x11->xGetWindowAttributes (display, (::Window) x11Window, &attributes) != 0;

    x11->xSetErrorHandler (hostErrorHandler);
    trappedDisplay = nullptr;
    hostErrorHandler = nullptr;
    return answered && trappedErrors == 0;
}

bool isWindowSystemAvailable()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->getDisplay() != nullptr;
}
} // namespace zarvex::clap
