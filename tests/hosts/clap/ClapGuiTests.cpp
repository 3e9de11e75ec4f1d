// SPDX-License-Identifier: GPL-3.0-or-later
// The editor embedded into a real X11 window of the host.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>

namespace zarvex::test::clap
{
namespace
{
    // Shared by every connection in the process, since countXError is installed process-wide and
    // all connections report to it.
    int xErrors = 0;          // errors any connection of this process received
    // Tests read it before and after a step and compare; earlier tests in the same process have
    // already added to it, so only the difference counts.
    int xBadWindowErrors = 0; // of those, about windows that do not exist

    // Like every host with X11 windows, the test keeps X errors from ending the
    // process: Xlib's default handler exits, and the handler is one per process.
    int countXError (Display*, XErrorEvent* event)
    {
        ++xErrors;

        // BadWindow is counted apart because the destroyed-window test checks exactly this count.
        if (event->error_code == BadWindow)
            ++xBadWindowErrors;

        std::fprintf (stderr, "X error %d for request %d.%d\n", (int) event->error_code, (int) event->request_code, (int) event->minor_code);
        // Returning lets the process go on; Xlib ignores the handler's return value.
        return 0;
    }

    /** Waits for an X event matching accept, serving the plug-in's main-thread work
        meanwhile. The deadline only guards against a hang; the event is the signal. */
    template <typename Accept>
    bool waitForEvent (Display* display, TestHost& host, const abi::Plugin* plugin, Accept&& accept)
    {
        // Ten seconds; each idle round waits at most 20 ms in poll, so the display is checked
        // again many times within it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

        while (std::chrono::steady_clock::now() < deadline)
        {
            // Every queued event is offered to accept in arrival order before the plug-in's work
            // runs again, so an event already received is never waited for.
            while (XPending (display) > 0)
            {
                XEvent event {};
                XNextEvent (display, &event);

                if (accept (event))
                    return true;
            }

            // Runs the work the plug-in gave the host for the main thread on this thread, as a
            // host's event loop would between batches of X events.
            host.pumpMainThread (plugin);
            // Polling the connection's descriptor returns as soon as the server sends something,
            // and after 20 ms otherwise.
            pollfd fd { ConnectionNumber (display), POLLIN, 0 };
            poll (&fd, 1, 20);
        }

        // False after ten seconds without a match; events read meanwhile are gone from the queue.
        return false;
    }

    /** The window the plug-in maps inside parent, or 0 when none appears in time. */
    Window waitForMappedChild (Display* display, TestHost& host, const abi::Plugin* plugin, Window parent)
    {
        Window child = 0;

        waitForEvent (display, host, plugin, [&] (const XEvent& e)
        {
            // With SubstructureNotifyMask on parent, mapping any child of it is reported with
            // xmap.event set to parent and xmap.window to the child; maps elsewhere are skipped.
            if (e.type == MapNotify && e.xmap.event == parent)
                child = e.xmap.window;

            // True ends the wait as soon as a child is known; on timeout child stays 0.
            return child != 0;
        });

        return child;
    }

    /** The product settings file in the data folder the test program gave the plug-in. */
    std::filesystem::path productSettingsFile()
    {
        // When XDG_DATA_HOME is unset the path lies under /nonexistent instead of a data folder.
        const char* data = std::getenv ("XDG_DATA_HOME");
        return std::filesystem::path (data != nullptr ? data : "/nonexistent") / "Brindlewax" / "Settings" / "Zarvex.qxs";
    }

    /** Stores an interface scale as an earlier session would have, or none; removed again
        by the destructor. */
    struct StoredScale
    {
        explicit StoredScale (const char* value)
        {
            std::error_code ignored;
            // Removed first so a file left from an earlier case cannot set this case's starting
            // scale; the error_code overload keeps an absent file from throwing.
            std::filesystem::remove (productSettingsFile(), ignored);

            // No value: the case runs with no settings file at all.
            if (value == nullptr)
                return;

            std::filesystem::create_directories (productSettingsFile().parent_path());
            // The value goes verbatim into the attribute, "1.25" giving QX-UiScale="1.25"; the
            // stream is a temporary, so the file is closed and complete at the end of this
            // statement.
            std::ofstream (productSettingsFile()) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                                  << "<Zarvex_GLOBAL_SETTINGS QX-UiScale=\"" << value << "\"/>\n";
        }

        ~StoredScale()
        {
            std::error_code ignored;
            std::filesystem::remove (productSettingsFile(), ignored);
        }
    };

    /** Plays blocks on a thread of its own while it lives, as a host's audio thread does. */
    class AudioThread
    {
    public:
        explicit AudioThread (const abi::Plugin* p) : plugin (p)
        {
            // Started in the body, after stopRequested, clean and blocks are initialised, so the
            // thread never sees them unconstructed.
            thread = std::thread ([this]
            {
                AudioIo io (2, 2, 256, false);

                // The stop flag is checked once per block, so stop waits at most for the block in
                // progress.
                for (std::uint64_t block = 0; ! stopRequested.load(); ++block)
                {
                    // Passes the first sample position of this block: block 3 gives 768.
                    io.fillSignal (block * 256);

                    // A status other than continue marks the run unclean, but processing goes on.
                    if (processBlock (plugin, io, 256) != abi::processContinue)
                        clean = false;

                    // One NaN or infinity in any sample of either channel clears clean for good;
                    // nothing sets it back to true.
                    for (int ch = 0; ch < 2; ++ch)
                        for (float sample : io.output (ch))
                            if (! std::isfinite (sample))
                                clean = false;

                    ++blocks;
                }
            });
        }

        ~AudioThread() { stop(); }

        /** Stops the thread; true when every block was processed and came out finite. */
        bool stop()
        {
            stopRequested = true;

            // joinable is false after the first join, so the destructor's call after an explicit
            // stop does not join twice.
            if (thread.joinable())
                thread.join();

            // A thread that never got through a block also counts as a failure.
            return clean.load() && blocks.load() > 0;
        }

    private:
        const abi::Plugin* plugin;
        std::atomic<bool> stopRequested { false }, clean { true };
        std::atomic<int> blocks { 0 };
        std::thread thread;
    };

    /** The host's side of the X11 session of a test: its own connection with the
        counting error handler, and a mapped top-level window to embed into. */
    struct HostWindow
    {
        explicit HostWindow (int width = 1200, int height = 400)
        {
            // Installed before XOpenDisplay and restored in the destructor whether or not the
            // display opened.
            previousHandler = XSetErrorHandler (countXError);
            display = XOpenDisplay (nullptr);

            // Without a display window stays 0; tests check display before using the rest.
            if (display == nullptr)
                return;

            const auto screen = DefaultScreen (display);
            window = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, (unsigned) width, (unsigned) height, 0,
                                          BlackPixel (display, screen), BlackPixel (display, screen));
            // Selects the child notifications that waitForMappedChild and waitForEvent watch for.
            XSelectInput (display, window, SubstructureNotifyMask);
            XMapWindow (display, window);
            // Waits until the server has made and mapped the window, so its id is valid before
            // anyone is given it.
            XSync (display, False);
        }

        ~HostWindow()
        {
            if (display != nullptr)
            {
                // Closing the connection would also destroy the window under X's default
                // close-down mode; it is destroyed explicitly first.
                XDestroyWindow (display, window);
                XCloseDisplay (display);
            }

            // Restored last, so errors that arrive while the connection closes still reach the
            // counting handler.
            XSetErrorHandler (previousHandler);
        }

        /** The window as the gui extension takes it. */
        abi::Window forPlugin() const
        {
            // The api name "x11" with an empty union, whose x11 member is then set to the window
            // id.
            abi::Window w { "x11", {} };
            w.x11 = window;
            return w;
        }

        Display* display = nullptr;
        Window window = 0;
        XErrorHandler previousHandler = nullptr;
    };

    /** Ends the program when its scope is not left within the bound: threads that
        deadlock fail the test instead of hanging it. */
    class Watchdog
    {
    public:
        explicit Watchdog (std::chrono::seconds bound)
            : thread ([this, bound]
            {
                std::unique_lock<std::mutex> lock (mutex);

                // The predicate form returns at once if the destructor set scopeLeft before the
                // wait began, and ignores spurious wakeups; a timeout aborts since stuck threads
                // cannot be joined.
                if (! left.wait_for (lock, bound, [this] { return scopeLeft; }))
                {
                    std::fprintf (stderr, "still running after %d s: the threads are stuck\n", (int) bound.count());
                    std::abort();
                }
            })
        {
        }

        ~Watchdog()
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                // Set under the mutex so the watchdog cannot check the flag and then miss the
                // notify before it waits.
                scopeLeft = true;
            }

            left.notify_all();
            // Returns promptly: the watchdog wakes on the notify, sees the flag and ends.
            thread.join();
        }

    private:
        std::mutex mutex;
        std::condition_variable left;
        bool scopeLeft = false;
        // Must stay the last member: it starts in the initialiser list and its lambda uses mutex,
        // left and scopeLeft, which are constructed first only because they are declared before
        // it.
        std::thread thread;
    };

    bool hasDisplay()
    {
        const char* displayName = std::getenv ("DISPLAY");
        // Set but empty counts as no display.
        return displayName != nullptr && *displayName != '\0';
    }

    struct ScaleCase
    {
        const char* name;         // readable case name
        const char* storedScale;  // the stored interface scale, or none
        // The editor size expected at that scale.
        std::uint32_t width, height;
    };

    // Googletest prints a parameter through PrintTo, so failures name the case instead of dumping
    // its bytes.
    void PrintTo (const ScaleCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class ClapGuiPanel : public ::testing::TestWithParam<ScaleCase> {};

TEST_P (ClapGuiPanel, OpensAtTheStoredScaleResizesWithinTheLimitsAndClosesWhileProcessing)
{
    const char* displayName = std::getenv ("DISPLAY");

    if (displayName == nullptr || *displayName == '\0')
        GTEST_SKIP() << "no X server";

    const auto& c = GetParam();
    // Written before the instance is made and removed when the test returns.
    const StoredScale stored (c.storedScale);

    const auto previousHandler = XSetErrorHandler (countXError);
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);

    const auto screen = DefaultScreen (display);
    // 2100 by 700 holds the largest editor size tested, 2000 by 660.
    const Window parent = XCreateSimpleWindow (display, RootWindow (display, screen), 0, 0, 2100, 700, 0,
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
        // 256 frames, the block size the audio thread below plays.
        ASSERT_TRUE (instance.activate (48000.0, 256));
        // Processes from here through opening, resizing and closing; its destructor stops it if an
        // assertion returns early.
        AudioThread audio (plugin);

        ASSERT_TRUE (gui->create (plugin, "x11", false));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->getSize (plugin, &width, &height));
        EXPECT_EQ (width, c.width);
        EXPECT_EQ (height, c.height);

        ASSERT_TRUE (gui->canResize (plugin));
        abi::GuiResizeHints hints {};
        ASSERT_TRUE (gui->getResizeHints (plugin, &hints));
        EXPECT_TRUE (hints.canResizeHorizontally && hints.canResizeVertically);
        EXPECT_TRUE (hints.preserveAspectRatio);
        // 1000 / 330 is about 3.0303; the hints must give that ratio within 0.01.
        EXPECT_NEAR ((double) hints.aspectRatioWidth / hints.aspectRatioHeight, 1000.0 / 330.0, 0.01);

        // Sizes the host proposes come back within the limits, in proportion.
        struct Proposal { std::uint32_t width, height, adjustedWidth, adjustedHeight; };

        // 300 x 100 lies below the limits and comes back as 500 x 165; 5000 x 1650 above them
        // becomes 2000 x 660; 1500 x 495 already lies within them at the same ratio and is kept.
        for (const auto& proposal : { Proposal { 300, 100, 500, 165 }, Proposal { 5000, 1650, 2000, 660 },
                                      Proposal { 1500, 495, 1500, 495 } })
        {
            std::uint32_t w = proposal.width, h = proposal.height;
            ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
            EXPECT_EQ (w, proposal.adjustedWidth) << proposal.width << " x " << proposal.height;
            EXPECT_EQ (h, proposal.adjustedHeight) << proposal.width << " x " << proposal.height;
        }

        abi::Window window { "x11", {} };
        window.x11 = parent;
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));

        const Window child = waitForMappedChild (display, host, plugin, parent);
        ASSERT_NE (child, 0u) << "the panel appears inside the host window";

        XWindowAttributes attributes {};
        ASSERT_NE (XGetWindowAttributes (display, child, &attributes), 0);
        // At the stored scale: 1.25 gives 1000 x 1.25 = 1250 by 330 x 1.25 = 412.5, taken as 412.
        EXPECT_EQ ((std::uint32_t) attributes.width, c.width);
        EXPECT_EQ ((std::uint32_t) attributes.height, c.height);

        // The host resizes the window; a size outside the limits is taken at the limit.
        for (const auto& proposal : { Proposal { 1500, 495, 1500, 495 }, Proposal { 400, 132, 500, 165 },
                                      Proposal { 2400, 792, 2000, 660 } })
        {
            SCOPED_TRACE (std::to_string (proposal.width) + " x " + std::to_string (proposal.height));
            EXPECT_TRUE (gui->setSize (plugin, proposal.width, proposal.height));
            ASSERT_TRUE (gui->getSize (plugin, &width, &height));
            EXPECT_EQ (width, proposal.adjustedWidth);
            EXPECT_EQ (height, proposal.adjustedHeight);

            // getSize answers at once, but the X window's new size reaches the host only as a
            // ConfigureNotify, which is awaited.
            EXPECT_TRUE (waitForEvent (display, host, plugin, [&] (const XEvent& e)
            {
                return e.type == ConfigureNotify && e.xconfigure.window == child
                    && (std::uint32_t) e.xconfigure.width == proposal.adjustedWidth
                    && (std::uint32_t) e.xconfigure.height == proposal.adjustedHeight;
            })) << "the plug-in's window takes the size";
        }

        // Closed while the audio runs.
        gui->destroy (plugin);
        // Destroyed while the audio thread still processes; the parent's substructure events
        // report the child's DestroyNotify.
        EXPECT_TRUE (waitForEvent (display, host, plugin, [&] (const XEvent& e)
        {
            return e.type == DestroyNotify && e.xdestroywindow.window == child;
        })) << "closing the editor removes its window";

        // Stopped only after the close, so its result covers processing during it too.
        EXPECT_TRUE (audio.stop()) << "the audio ran and stayed clean";
    }

    // After the inner scope, once instance and host are gone.
    XDestroyWindow (display, parent);
    XCloseDisplay (display);
    XSetErrorHandler (previousHandler);
}

// Without a stored scale the editor opens at the base 1000 x 330; with 1.25 at 1250 x 412.
INSTANTIATE_TEST_SUITE_P (ClapGuiScales, ClapGuiPanel,
                          ::testing::Values (ScaleCase { "noStoredScale", nullptr, 1000, 330 },
                                             ScaleCase { "storedOneAndAQuarter", "1.25", 1250, 412 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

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

        // Only embedded x11 is offered: floating, another api or a null api name is refused.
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
        // Its result is not checked; the size below is still the base 1000 x 330.
        gui->setScale (plugin, 1.0);
        ASSERT_TRUE (gui->getSize (plugin, &width, &height));
        EXPECT_EQ (width, 1000u);
        EXPECT_EQ (height, 330u);

        // Only for an editor that is not resizable: its own size is accepted and any other
        // refused.
        if (! gui->canResize (plugin))
        {
            EXPECT_TRUE (gui->setSize (plugin, width, height));
            EXPECT_FALSE (gui->setSize (plugin, width + 50, height));
        }

        abi::Window bad { "x11", {} };
        bad.x11 = 0;
        // A null window and the window id 0 are both refused before a real parent is given.
        EXPECT_FALSE (gui->setParent (plugin, nullptr));
        EXPECT_FALSE (gui->setParent (plugin, &bad));

        abi::Window window { "x11", {} };
        window.x11 = parent;
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));

        const Window child = waitForMappedChild (display, host, plugin, parent);
        ASSERT_NE (child, 0u) << "the editor window appears inside the host window";

        XWindowAttributes attributes {};
        ASSERT_NE (XGetWindowAttributes (display, child, &attributes), 0);
        EXPECT_EQ (attributes.width, 1000);
        EXPECT_EQ (attributes.height, 330);
        // IsViewable holds only when the child and all its ancestors are mapped.
        EXPECT_EQ (attributes.map_state, IsViewable);

        Window root = 0, reportedParent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        // Confirms the child sits directly in the host's window, not deeper inside a window of its
        // own.
        ASSERT_NE (XQueryTree (display, child, &root, &reportedParent, &children, &count), 0);
        EXPECT_EQ (reportedParent, parent);
        // XQueryTree allocates the child list; it is freed with XFree when there is one.
        if (children != nullptr)
            XFree (children);

        // Hiding and showing again must both succeed on a created editor.
        EXPECT_TRUE (gui->hide (plugin));
        EXPECT_TRUE (gui->show (plugin));
        gui->destroy (plugin);

        EXPECT_TRUE (waitForEvent (display, host, plugin, [&] (const XEvent& e)
        {
            return e.type == DestroyNotify && e.xdestroywindow.window == child;
        })) << "closing the editor removes its window";

        // After destroy nothing is created, so getSize fails again.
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

namespace zarvex::test::clap
{
TEST (ClapGui, EditorCallsFromAHostThreadAreRefusedWhileTheMainThreadServesTheLoop)
{
    // A host thread opens and closes the editor while the main thread serves the
    // plug-in's timers and descriptors. The window belongs to the main thread: every
    // one of those calls is refused, and nothing is made, painted or freed meanwhile.
    if (! hasDisplay())
        GTEST_SKIP() << "no X server";

    HostWindow host (2100, 700);
    ASSERT_NE (host.display, nullptr);

    {
        TestHost testHost;
        Instance instance (testHost);
        const auto* gui = instance.gui;
        const auto* plugin = instance.plugin;
        ASSERT_NE (gui, nullptr);
        const auto window = host.forPlugin();

        std::atomic<bool> finished { false };
        std::atomic<int> served { 0 };
        // 120 s, twice the 60 s deadline of the loop below: if the host thread never finishes, the
        // join after the loop would hang and the watchdog aborts instead.
        const Watchdog watchdog (std::chrono::seconds (120));

        std::thread hostThread ([&]
        {
            for (int cycle = 0; cycle < 40; ++cycle)
            {
                // Each call that reports success adds 1; none may, so served must stay 0.
                served += gui->create (plugin, "x11", false) ? 1 : 0;
                served += gui->setParent (plugin, &window) ? 1 : 0;
                served += gui->show (plugin) ? 1 : 0;
                served += gui->setSize (plugin, 1500, 495) ? 1 : 0;
                served += gui->hide (plugin) ? 1 : 0;
                // destroy reports nothing, so it cannot be counted.
                gui->destroy (plugin);
            }

            finished = true;
        });

        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (60);

        // The main thread keeps serving until the host thread is done or 60 s have passed.
        while (! finished.load() && std::chrono::steady_clock::now() < deadline)
        {
            testHost.pumpMainThread (plugin);

            // Events are read and dropped: nothing is awaited here, the queue is only kept from
            // growing.
            while (XPending (host.display) > 0)
            {
                XEvent event {};
                XNextEvent (host.display, &event);
            }

            pollfd fd { ConnectionNumber (host.display), POLLIN, 0 };
            // 2 ms, much shorter than waitForEvent's 20, so the loop comes round often while the
            // host thread calls.
            poll (&fd, 1, 2);
        }

        hostThread.join();
        EXPECT_EQ (served.load(), 0) << "editor calls carried out on a host thread";

        // The main thread still opens it.
        ASSERT_TRUE (gui->create (plugin, "x11", false));
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));
        const Window child = waitForMappedChild (host.display, testHost, plugin, host.window);
        EXPECT_NE (child, 0u) << "the panel appears inside the host window";
        gui->destroy (plugin);
    }
}

TEST (ClapGui, SetParentRefusesAWindowTheHostHasDestroyed)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X server";

    HostWindow host;
    ASSERT_NE (host.display, nullptr);

    // A window the host made and destroyed again before handing it over.
    const auto screen = DefaultScreen (host.display);
    // Made on the host's connection as a child of its window and destroyed at once.
    const Window gone = XCreateSimpleWindow (host.display, host.window, 0, 0, 1000, 330, 0,
                                             BlackPixel (host.display, screen), BlackPixel (host.display, screen));
    XDestroyWindow (host.display, gone);
    // The server has carried out both requests before the id is passed on, so the id names no
    // window.
    XSync (host.display, False);
    // Baseline taken after the host's own requests, so only BadWindow errors from what follows
    // count.
    const int errorsBefore = xBadWindowErrors;

    {
        TestHost testHost;
        Instance instance (testHost);
        const auto* gui = instance.gui;
        const auto* plugin = instance.plugin;
        ASSERT_NE (gui, nullptr);
        ASSERT_TRUE (gui->create (plugin, "x11", false));

        abi::Window destroyed { "x11", {} };
        destroyed.x11 = gone;
        EXPECT_FALSE (gui->setParent (plugin, &destroyed));

        // The editor still embeds into a window that exists. By the time it is mapped
        // there, whatever the plug-in sent before has been answered, errors included.
        const auto window = host.forPlugin();
        ASSERT_TRUE (gui->setParent (plugin, &window));
        ASSERT_TRUE (gui->show (plugin));
        EXPECT_NE (waitForMappedChild (host.display, testHost, plugin, host.window), 0u);
        // One more round of plug-in work, then XSync so every error already due on the host's
        // connection has reached the handler before counting.
        testHost.pumpMainThread (plugin);
        XSync (host.display, False);

        EXPECT_EQ (xBadWindowErrors, errorsBefore) << "X errors about the window reached the host's handler";
        // XSetErrorHandler installs countXError in any case and returns the handler that was in
        // place, which is what gets compared.
        const auto current = XSetErrorHandler (countXError);
        EXPECT_EQ (current, &countXError) << "the host's error handler was not given back";
        gui->destroy (plugin);
    }
}

//==============================================================================
namespace
{
    struct SizeCase
    {
        const char* name;                      // readable case name
        std::uint32_t width, height;           // what the host proposes
        std::uint32_t takenWidth, takenHeight; // the size the editor takes for it
    };

    void PrintTo (const SizeCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class ClapGuiSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P (ClapGuiSize, AdjustAnswersOneScaleThatItKeepsAndSetSizeTakesExactly)
{
    if (! hasDisplay())
        GTEST_SKIP() << "no X server";

    const auto& c = GetParam();
    TestHost host;
    Instance instance (host);
    const auto* gui = instance.gui;
    const auto* plugin = instance.plugin;
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin, "x11", false));

    std::uint32_t w = c.width, h = c.height;
    ASSERT_TRUE (gui->adjustSize (plugin, &w, &h));
    EXPECT_EQ (w, c.takenWidth);
    EXPECT_EQ (h, c.takenHeight);

    // Hosts that adjust until the answer stands still get it at once.
    std::uint32_t again = w, againHeight = h;
    ASSERT_TRUE (gui->adjustSize (plugin, &again, &againHeight));
    EXPECT_EQ (again, w);
    EXPECT_EQ (againHeight, h);

    // The adjusted size is taken exactly, and the proposal itself gives the same.
    for (const auto& [setWidth, setHeight] : { std::pair { w, h }, std::pair { c.width, c.height } })
    {
        SCOPED_TRACE ("set_size " + std::to_string (setWidth) + " x " + std::to_string (setHeight));
        EXPECT_TRUE (gui->setSize (plugin, setWidth, setHeight));
        std::uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->getSize (plugin, &width, &height));
        EXPECT_EQ (width, c.takenWidth);
        EXPECT_EQ (height, c.takenHeight);
    }

    gui->destroy (plugin);
}

// narrowAndTall keeps its width 800 and takes 800 x 330 / 1000 = 264 as height;
// justOverTheSmallest keeps 501 and takes 165; tiny and huge, 4294967295 being the largest uint32,
// end at the smallest and the largest size.
INSTANTIATE_TEST_SUITE_P (ClapGuiSizes, ClapGuiSize,
                          ::testing::Values (SizeCase { "baseSize", 1000, 330, 1000, 330 },
                                             SizeCase { "justUnderTheLargest", 1999, 659, 1998, 659 },
                                             SizeCase { "largest", 2000, 660, 2000, 660 },
                                             SizeCase { "beyondTheLargest", 2001, 661, 2000, 660 },
                                             SizeCase { "smallest", 500, 165, 500, 165 },
                                             SizeCase { "justUnderTheSmallest", 499, 164, 500, 165 },
                                             SizeCase { "justOverTheSmallest", 501, 166, 501, 165 },
                                             SizeCase { "tiny", 1, 1, 500, 165 },
                                             SizeCase { "huge", 4294967295u, 4294967295u, 2000, 660 },
                                             SizeCase { "wideAndLow", 3000, 400, 1214, 400 },
                                             SizeCase { "narrowAndTall", 800, 2000, 800, 264 },
                                             SizeCase { "optionsThreeQuarters", 750, 247, 750, 247 },
                                             SizeCase { "optionsOneAndAQuarter", 1250, 412, 1250, 412 }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

//==============================================================================
namespace
{
    struct LoopCase
    {
        const char* name;
        bool bare;             // the host offers no extension at all, as a scanner's does
        bool timers, fds;      // else what it offers of these
        bool editorOpens;      // an editor is made for it
    };

    void PrintTo (const LoopCase& c, std::ostream* os) { *os << c.name; }
} // namespace

class ClapGuiOffer : public ::testing::TestWithParam<LoopCase> {};

TEST_P (ClapGuiOffer, EveryHostSeesTheEditorAndOnlyOneThatLendsTheMainThreadTimeOpensIt)
{
    // Scanners ask with a bare host whether there is an editor and note the answer for the
    // real host, which opens it later. Without timers or descriptors, though, JUCE's loop
    // never runs: such a panel would show but ignore every click, so none is made.
    const auto& c = GetParam();
    TestHost host;
    // Set before the instance exists, so every query the plug-in makes sees this offer.
    host.offersNothing = c.bare;
    host.offersTimers = c.timers;
    host.offersFds = c.fds;
    // init is called by hand below, after the gui extension has been fetched once.
    Instance instance (host, false);
    ASSERT_NE (instance.plugin, nullptr);
    const auto* earlyGui = instance.gui; // as a host that asked before init holds it
    ASSERT_NE (earlyGui, nullptr);
    ASSERT_TRUE (instance.plugin->init (instance.plugin));

    const auto* gui = static_cast<const abi::PluginGui*> (instance.plugin->getExtension (instance.plugin, abi::extGui));
    ASSERT_NE (gui, nullptr);
    // The same extension pointer before and after init, so a host that kept the early one calls
    // the same functions.
    EXPECT_EQ (gui, earlyGui);
    EXPECT_TRUE (gui->isApiSupported (instance.plugin, "x11", false));
    EXPECT_FALSE (gui->isApiSupported (instance.plugin, "x11", true));
    const char* api = nullptr;
    // Starts true so a plug-in that leaves it unwritten fails the check below.
    bool floating = true;
    ASSERT_TRUE (gui->getPreferredApi (instance.plugin, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);

    // No editor: create, getSize and show are all refused, and destroy is tolerated on nothing.
    if (! c.editorOpens)
    {
        EXPECT_FALSE (gui->create (instance.plugin, "x11", false));
        std::uint32_t width = 0, height = 0;
        EXPECT_FALSE (gui->getSize (instance.plugin, &width, &height)) << "nothing was made";
        EXPECT_FALSE (gui->show (instance.plugin));
        gui->destroy (instance.plugin);
        return;
    }

    // Without an X server the editor cases end here and pass.
    if (! hasDisplay())
        return;

    // Where it is made, it opens.
    HostWindow window;
    ASSERT_NE (window.display, nullptr);
    ASSERT_TRUE (gui->create (instance.plugin, "x11", false));
    const auto parent = window.forPlugin();
    ASSERT_TRUE (gui->setParent (instance.plugin, &parent));
    ASSERT_TRUE (gui->show (instance.plugin));
    EXPECT_NE (waitForMappedChild (window.display, host, instance.plugin, window.window), 0u);
    gui->destroy (instance.plugin);
}

// An editor opens whenever timers or descriptors are offered; with neither, and with a bare host,
// none is made.
INSTANTIATE_TEST_SUITE_P (ClapGuiOffers, ClapGuiOffer,
                          ::testing::Values (LoopCase { "timersAndDescriptors", false, true, true, true },
                                             LoopCase { "timersOnly", false, true, false, true },
                                             LoopCase { "descriptorsOnly", false, false, true, true },
                                             LoopCase { "neither", false, false, false, false },
                                             LoopCase { "bareHost", true, false, false, false }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });
} // namespace zarvex::test::clap
