// SPDX-License-Identifier: GPL-3.0-or-later
#include "X11Session.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace zarvex::test::vst2
{
namespace
{
// Atomic because, once XInitThreads has run, the handler may be called from any thread that uses
// Xlib.
std::atomic<int> xErrors { 0 };

int countXError (Display*, XErrorEvent* event)
{
    ++xErrors;
    std::fprintf (stderr, "X error %d for request %d.%d\n", (int) event->error_code, (int) event->request_code,
                  (int) event->minor_code);
    // Returning instead of exiting lets the process carry on after an X error; Xlib ignores the
    // returned value.
    return 0;
}
} // namespace

bool hasX11Display()
{
    const char* name = std::getenv ("DISPLAY");
    return name != nullptr && *name != '\0';
}

void startX11Session()
{
    // XInitThreads must be the first Xlib call in the process, so it comes before the handler and
    // the connection.
    XInitThreads();
    // The handler is installed even when no display is set, so later connections also count their
    // errors.
    XSetErrorHandler (countXError);

    if (! hasX11Display())
        return;

    // Atoms live until the last client disconnects, so this connection stays open.
    static Display* const session = XOpenDisplay (nullptr);

    if (session == nullptr)
        return;

    const char* windowManagerAtoms[] = {
        "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "WM_CHANGE_STATE", "WM_STATE",
        "_NET_WM_PING", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_COMBO",
        "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_STATE_SKIP_TASKBAR",
        "_NET_WM_ALLOWED_ACTIONS", "_NET_FRAME_EXTENTS", "_NET_WORKAREA", "_MOTIF_WM_HINTS",
        "_NET_WM_ACTION_MOVE", "_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_CLOSE", "_NET_WM_ACTION_MINIMIZE",
        "_NET_WM_ACTION_MAXIMIZE", "_NET_WM_ACTION_FULLSCREEN",
    };

    for (const char* name : windowManagerAtoms)
        XInternAtom (session, name, False);

    // XSync waits until the server has handled every intern request, so all the atoms exist when
    // this returns.
    XSync (session, False);
}

int getX11ErrorCount()
{
    return xErrors.load();
}
} // namespace zarvex::test::vst2
