// SPDX-License-Identifier: GPL-3.0-or-later
// The editor opened by a bare host into an X11 window of its own, through
// effEditGetRect, effEditOpen, effEditIdle and effEditClose.
#include "RawHost.h"
#include "ThreadStartHook.h"
#include "X11Session.h"

#include <gtest/gtest.h>

// Xlib defines macros that clash with GoogleTest: after it.
#include "RawEditorSupport.h"

#include <X11/Xlib.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace zarvex::test::vst2
{
namespace
{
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

/** Stores an interface scale as an earlier session would have, or none, in the data
    folder the test program gave the plug-in; removed again by the destructor. */
struct StoredScale
{
    static std::filesystem::path file()
    {
        const char* data = std::getenv ("XDG_DATA_HOME");
        return std::filesystem::path (data != nullptr ? data : "/nonexistent") / "Brindlewax" / "Settings" / "Zarvex.qxs";
    }

    explicit StoredScale (const char* value)
    {
        std::error_code ignored;
        std::filesystem::remove (file(), ignored);

        if (value == nullptr)
            return;

        std::filesystem::create_directories (file().parent_path());
        std::ofstream (file()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                               << "<Zarvex_GLOBAL_SETTINGS QX-UiScale=\"" << value << "\"/>\n";
    }

    ~StoredScale()
    {
        std::error_code ignored;
        std::filesystem::remove (file(), ignored);
    }
};

struct ScaleCase
{
    const char* name;         // readable case name
    const char* storedScale;  // the stored interface scale, or none
    int width, height;        // the size the editor opens at
};

void PrintTo (const ScaleCase& c, std::ostream* os) { *os << c.name; }

/** While it watches, counts the threads the process starts, and those of them started
    while the host window still held a window of the plug-in. It looks on the thread that
    starts them, before they exist, so the order it sees is the plug-in's own. */
class ThreadStartsBesidePluginWindow
{
public:
    explicit ThreadStartsBesidePluginWindow (const HostWindow& hostToWatch) : host (hostToWatch) {}
    ~ThreadStartsBesidePluginWindow() { stop(); }

    void start() { zarvex_set_thread_start_hook (&hook); }
    void stop() { zarvex_set_thread_start_hook (nullptr); }

    std::atomic<int> started { 0 };             // threads started while watching
    std::atomic<int> startedBesideWindow { 0 }; // of them, while the plug-in's window was there

private:
    static void check (void* context)
    {
        auto& self = *static_cast<ThreadStartsBesidePluginWindow*> (context);
        ++self.started;

        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;

        if (XQueryTree (self.host.display, self.host.window, &root, &parent, &children, &count) != 0 && children != nullptr)
            XFree (children);

        if (count > 0)
            ++self.startedBesideWindow;
    }

    const HostWindow& host;                                 // whose window is looked into
    const zarvex_thread_start_hook hook { &check, this };   // what the thread starts run
};
} // namespace

class Vst2RawEditorPanel : public ::testing::TestWithParam<ScaleCase> {};

TEST_P (Vst2RawEditorPanel, OpensAtTheStoredScaleResizesWithinTheLimitsAndClosesWhileProcessing)
{
    if (! hasX11Display())
        GTEST_SKIP() << "no X server";

    const auto& c = GetParam();
    const StoredScale stored (c.storedScale);
    const int xErrorsBefore = getX11ErrorCount();

    {
        HostWindow host;
        ASSERT_NE (host.display, nullptr);

        RawEffect e;
        ASSERT_TRUE (e.isValid());

        abi::Rect* rect = nullptr;
        ASSERT_NE (e.dispatch (abi::effEditGetRect, 0, 0, &rect), 0);
        ASSERT_NE (rect, nullptr);
        EXPECT_EQ (rect->right - rect->left, c.width);
        EXPECT_EQ (rect->bottom - rect->top, c.height);

        BackgroundAudio audio (e, true);
        ASSERT_NE (e.dispatch (abi::effEditOpen, 0, 0, (void*) host.window), 0);

        const Window child = idleUntilMappedChild (host.display, e, host.window);
        ASSERT_NE (child, 0u) << "the panel appears inside the host window";

        XWindowAttributes attributes {};
        ASSERT_NE (XGetWindowAttributes (host.display, child, &attributes), 0);
        EXPECT_EQ (attributes.width, c.width);
        EXPECT_EQ (attributes.height, c.height);

        // The user drags the panel's resize corner: towards 700 pixels wide, then far beyond
        // both limits. The host (which offers no sizeWindow) sees the window take each size.
        struct Drag
        {
            int targetWidth;          // where the corner is dragged, as a width
            int minWidth, maxWidth;   // where the width must end
        };

        int width = c.width, height = c.height;

        for (const auto& drag : { Drag { 700, 690, 710 }, Drag { 3000, 2000, 2000 }, Drag { 100, 500, 500 } })
        {
            SCOPED_TRACE (drag.targetWidth);
            const int fromX = width - 6, fromY = height - 6;
            const int toX = fromX + drag.targetWidth - width;
            const int toY = fromY + (int) ((drag.targetWidth - width) / 3.0303);
            WindowMouse (host.display, child).drag (fromX, fromY, toX, toY);

            ASSERT_TRUE (idleUntilEvent (host.display, e, [&] (const XEvent& ev)
            {
                return ev.type == ConfigureNotify && ev.xconfigure.window == child
                    && ev.xconfigure.width >= drag.minWidth && ev.xconfigure.width <= drag.maxWidth;
            })) << "the plug-in's window takes the new size";

            rect = nullptr;
            e.dispatch (abi::effEditGetRect, 0, 0, &rect);
            ASSERT_NE (rect, nullptr);
            width = rect->right - rect->left;
            height = rect->bottom - rect->top;
            EXPECT_GE (width, drag.minWidth);
            EXPECT_LE (width, drag.maxWidth);
            EXPECT_NEAR ((double) width / height, 1000.0 / 330.0, 0.02);
        }

        // Closed while the audio runs.
        e.dispatch (abi::effEditClose);
        EXPECT_TRUE (idleUntilEvent (host.display, e, [&] (const XEvent& ev)
        {
            return (ev.type == DestroyNotify && ev.xdestroywindow.window == child)
                || (ev.type == ReparentNotify && ev.xreparent.window == child && ev.xreparent.parent != host.window);
        })) << "the editor window leaves the host window";

        EXPECT_TRUE (audio.stop()) << "the audio stayed clean";
    }

    EXPECT_EQ (getX11ErrorCount(), xErrorsBefore);
}

INSTANTIATE_TEST_SUITE_P (Scales, Vst2RawEditorPanel,
                          ::testing::Values (ScaleCase { "noStoredScale", nullptr, 1000, 330 },
                                             ScaleCase { "storedOneAndAQuarter", "1.25", 1250, 412 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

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

            const Window child = idleUntilMappedChild (host.display, e, host.window);
            ASSERT_NE (child, 0u) << "the editor window appears inside the host window";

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

        // While the editor shows, the host's thread serves as the plug-in's message thread.
        // Closing, the plug-in hands that role back to a thread of its own, which runs the
        // window's timers: the window must be gone before that thread starts.
        ThreadStartsBesidePluginWindow threadStarts (host);

        {
            RawEffect e;
            ASSERT_TRUE (e.isValid());
            ASSERT_NE (e.dispatch (abi::effEditOpen, 0, 0, (void*) host.window), 0);
            e.dispatch (abi::effEditIdle);
            threadStarts.start();
        } // effClose with the editor still open, as a host does when its window is gone first

        threadStarts.stop();
        EXPECT_GT (threadStarts.started.load(), 0) << "the plug-in's own message thread starts again";
        EXPECT_EQ (threadStarts.startedBesideWindow.load(), 0)
            << "a thread of the plug-in started while its editor's window was still there";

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
