// SPDX-License-Identifier: GPL-3.0-or-later
// The editor opened by a bare host into an X11 window of its own, through
// effEditGetRect, effEditOpen, effEditIdle and effEditClose.
#include "RawHost.h"
#include "X11Session.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zarvex::test::vst2
{
namespace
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

/** Plays blocks on a thread of its own while it lives, as a host's audio thread does;
    stopped and joined on every way out of a test, failed assertions included. */
class BackgroundAudio
{
public:
    BackgroundAudio (RawEffect& effectToPlay, bool shouldRun) : effect (effectToPlay)
    {
        if (! shouldRun)
            return;

        effect.resume (48000.0f, 256);
        thread = std::thread ([this]
        {
            PlanarAudio in (2, 256, 0.1f), out (2, 256);

            while (! stopRequested.load())
            {
                effect.process (in.channels(), out.channels(), 256);
                if (! out.isFinite (2, 256))
                    clean = false;
            }
        });
    }

    ~BackgroundAudio() { stop(); }

    /** Stops the thread; true when every block came out finite. */
    bool stop()
    {
        if (thread.joinable())
        {
            stopRequested = true;
            thread.join();
            effect.suspend();
        }

        return clean.load();
    }

private:
    RawEffect& effect;
    std::atomic<bool> stopRequested { false }, clean { true };
    std::thread thread;
};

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
} // namespace

TEST (Vst2RawEditor, OpensIntoTheHostWindowRepeatedly)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";

    const int xErrorsBefore = getX11ErrorCount();

    {
        HostWindow host;
        ASSERT_NE (host.display, nullptr);

        RawEffect e;
        ASSERT_TRUE (e.isValid());
        ASSERT_NE (e.get()->flags & effFlagsHasEditor, 0);

        abi::Rect* rect = nullptr;
        ASSERT_NE (e.dispatch (abi::effEditGetRect, 0, 0, &rect), 0);
        ASSERT_NE (rect, nullptr);
        EXPECT_EQ (rect->right - rect->left, 1000);
        EXPECT_EQ (rect->bottom - rect->top, 330);

        // The third time round the audio runs on its own thread meanwhile, and the
        // host automates a parameter while the editor shows.
        for (int round = 0; round < 4; ++round)
        {
            SCOPED_TRACE (round);
            const bool withAudio = round >= 2;
            BackgroundAudio audio (e, withAudio);

            ASSERT_NE (e.dispatch (abi::effEditOpen, 0, 0, (void*) host.window), 0);

            Window child = 0;
            ASSERT_TRUE (idleUntilEvent (host.display, e, [&] (const XEvent& ev)
            {
                if (ev.type == MapNotify && ev.xmap.event == host.window)
                {
                    child = ev.xmap.window;
                    return true;
                }
                return false;
            })) << "the editor window appears inside the host window";

            XWindowAttributes attributes {};
            ASSERT_NE (XGetWindowAttributes (host.display, child, &attributes), 0);
            EXPECT_EQ (attributes.width, 1000);
            EXPECT_EQ (attributes.height, 330);

            rect = nullptr;
            e.dispatch (abi::effEditGetRect, 0, 0, &rect);
            ASSERT_NE (rect, nullptr);
            EXPECT_EQ (rect->right - rect->left, 1000);
            EXPECT_EQ (rect->bottom - rect->top, 330);

            for (int idle = 0; idle < 5; ++idle)
            {
                if (withAudio)
                    e.setParameter (13, (float) idle / 4.0f);
                e.dispatch (abi::effEditIdle);
            }

            e.dispatch (abi::effEditClose);
            EXPECT_TRUE (idleUntilEvent (host.display, e, [&] (const XEvent& ev)
            {
                return (ev.type == DestroyNotify && ev.xdestroywindow.window == child)
                    || (ev.type == ReparentNotify && ev.xreparent.window == child && ev.xreparent.parent != host.window);
            })) << "the editor window leaves the host window";

            EXPECT_TRUE (audio.stop()) << "the audio stayed clean";
        }

        // Closing the editor again, or idling without one, is harmless.
        e.dispatch (abi::effEditClose);
        e.dispatch (abi::effEditIdle);
    }

    EXPECT_EQ (getX11ErrorCount(), xErrorsBefore);
}

TEST (Vst2RawEditor, ClosingThePluginWithItsEditorOpen)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";

    const int xErrorsBefore = getX11ErrorCount();

    {
        HostWindow host;
        ASSERT_NE (host.display, nullptr);

        {
            RawEffect e;
            ASSERT_TRUE (e.isValid());
            ASSERT_NE (e.dispatch (abi::effEditOpen, 0, 0, (void*) host.window), 0);
            e.dispatch (abi::effEditIdle);
        } // effClose with the editor still open, as a host does when its window is gone first

        XSync (host.display, False);
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        ASSERT_NE (XQueryTree (host.display, host.window, &root, &parent, &children, &count), 0);
        if (children != nullptr)
            XFree (children);
        EXPECT_EQ (count, 0u) << "the plug-in took its window away";
    }

    EXPECT_EQ (getX11ErrorCount(), xErrorsBefore);
}
} // namespace zarvex::test::vst2
