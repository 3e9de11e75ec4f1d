// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <functional>
#include <memory>

namespace zarvex::clap
{
/** Runs JUCE's pending work on the calling thread, which becomes JUCE's message thread:
    queued messages, asynchronous updates, timer callbacks and window-system events.

    A CLAP plug-in has no event loop of its own; the host's main thread is its message
    thread, and the host lends it time through a timer and through file-descriptor
    callbacks. Re-entrant calls (a message that ends up pumping again) return at once. */
void dispatchPendingJuceMessages();

/** Sends any window-system requests that JUCE has buffered to the display server, so
    that the host sees a newly embedded window before it moves or sizes it. */
void flushWindowSystem();

/** True when an X11 display can be opened, so that an editor window can exist. */
bool isWindowSystemAvailable();

/** True when the X11 window exists on JUCE's display. Asking about a window that is
    gone raises an X error; it is caught here and reaches no error handler of the host.
    Main thread. */
bool isExistingWindow (unsigned long x11Window);

/** Hands JUCE's file descriptors (the message queue's socket, the X11 connection) to the
    host's main-thread reactor, so their callbacks run as soon as data arrives rather
    than at the next timer tick.

    Created and destroyed on the main thread while JUCE is initialised. JUCE may add or
    remove descriptors on other threads; the bridge then asks for a main-thread callback
    through requestMainThread and updates the host's registrations in sync(). */
class HostFdBridge
{
public:
    HostFdBridge (const Host& host, const HostPosixFdSupport& fdSupport, std::function<void()> requestMainThread);
    ~HostFdBridge();

    /** Registers new descriptors with the host and withdraws vanished ones. Main thread. */
    void sync();

    /** True when JUCE's set of descriptors changed since the last sync(). */
    bool needsSync() const noexcept;

    /** The host reports activity on fd. Main thread. */
    void onFd (int fd);

private:
    struct Impl;
    std::unique_ptr<Impl> impl; // the JUCE listener and the registered descriptors
};
} // namespace zarvex::clap
