// SPDX-License-Identifier: GPL-3.0-or-later
// The editor embedded into a real X11 window of the host.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace zarvex::test::clap
{
namespace
{
    int xErrors = 0; // errors any connection of this process received

    // Like every host with X11 windows, the test keeps X errors from ending the
    // process: Xlib's default handler exits, and the handler is one per process.
    int countXError (Display*, XErrorEvent* event)
    {
        ++xErrors;
        std::fprintf (stderr, "X error %d for request %d.%d\n", (int) event->error_code, (int) event->request_code, (int) event->minor_code);
        return 0;
    }

    /** Waits for an X event matching accept, serving the plug-in's main-thread work
        meanwhile. The deadline only guards against a hang; the event is the signal. */
    template <typename Accept>
    bool waitForEvent (Display* display, TestHost& host, const abi::Plugin* plugin, Accept&& accept)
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

            host.pumpMainThread (plugin);
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            poll (&fd, 1, 20);
        }

        return false;
    }
} // namespace

TEST (ClapGui, EmbedsTheEditorIntoTheHostWindow)
{
    const char* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == '\0')
        GTEST_SKIP() << "no X server";

    const auto previousHandler = XSetErrorHandler (countXError);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    const auto screen = DefaultScreen (display);
    const Window parent = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 1200, 400, 0,
                                               BlackPixel (display, screen), BlackPixel (display, screen));
    XSelectInput (display, parent, SubstructureNotifyMask);
    XMapWindow (display, parent);
    XSync (display, False);

    {
        TestHost host;
        Instance instance (host);
        const auto* gui = instance.gui;
        const auto* plugin = instance.plugin;
        ASSERT_NE (gui, nullptr);

        EXPECT_TRUE (gui->isApiSupported (plugin, "x11", false));
        EXPECT_FALSE (gui->isApiSupported (plugin, "x11", true));
        EXPECT_FALSE (gui->isApiSupported (plugin, "win32", false));
        EXPECT_FALSE (gui->isApiSupported (plugin, nullptr, false));
        EXPECT_FALSE (gui->create (plugin, "cocoa", false));
        EXPECT_FALSE (gui->create (plugin, "x11", true));

        std::uint32_t width = 0, height = 0;
        EXPECT_FALSE (gui->getSize (plugin, &width, &height)) << "no size before create";

        ASSERT_TRUE (gui->create (plugin, "x11", false));
        EXPECT_FALSE (gui->create (plugin, "x11", false)) << "one editor at a time";
        gui->setScale (plugin, 1.0);
        ASSERT_TRUE (gui->getSize (plugin, &width, &height));
        EXPECT_EQ (width, 1000u);
        EXPECT_EQ (height, 330u);

        if (! gui->canResize (plugin))
        {
            EXPECT_TRUE (gui->setSize (plugin, width, height));
            EXPECT_FALSE (gui->setSize (plugin, width + 50, height));
        }

        abi::Window bad { "x11", {} };
        bad.x11 = 0;
        EXPECT_FALSE (gui->setParent (plugin, nullptr));
        EXPECT_FALSE (gui->setParent (plugin, &bad));

        abi::Window window { "x11", {} };
        window.x11 = parent;
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));

        Window child = 0;
        ASSERT_TRUE (waitForEvent (display, host, plugin, [&] (const XEvent& e)
        {
            if (e.type == MapNotify && e.xmap.event == parent)
            {
                child = e.xmap.window;
                return true;
            }

            return false;
        })) << "the editor window appears inside the host window";

        XWindowAttributes attributes {};
        ASSERT_NE (XGetWindowAttributes (display, child, &attributes), 0);
        EXPECT_EQ (attributes.width, 1000);
        EXPECT_EQ (attributes.height, 330);
        EXPECT_EQ (attributes.map_state, IsViewable);

        Window root = 0, reportedParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        ASSERT_NE (XQueryTree (display, child, &root, &reportedParent, &children, &count), 0);
        EXPECT_EQ (reportedParent, parent);
        if (children != nullptr)
            XFree (children);

        EXPECT_TRUE (gui->hide (plugin));
        EXPECT_TRUE (gui->show (plugin));
        gui->destroy (plugin);

        EXPECT_TRUE (waitForEvent (display, host, plugin, [&] (const XEvent& e)
        {
            return e.type == DestroyNotify && e.xdestroywindow.window == child;
        })) << "closing the editor removes its window";

        EXPECT_FALSE (gui->getSize (plugin, &width, &height));
        gui->destroy (plugin); // a second destroy is harmless

        // The editor can be opened again.
        ASSERT_TRUE (gui->create (plugin, "x11", false));
        ASSERT_TRUE (gui->setParent (plugin, &window));
        gui->destroy (plugin);
    }

    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
}
} // namespace zarvex::test::clap
