// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapMessageLoop.h"

#include <juce_events/juce_events.h>
#include <juce_events/native/juce_linux_EventLoopInternal.h>

#include <algorithm>
#include <atomic>
#include <vector>

namespace juce
{
// JUCE's Linux event loop: dispatches the callbacks of every descriptor with data
// waiting (without blocking when the argument is true); false when none had any.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zarvex::clap
{
namespace
{
    // Enough rounds to drain a burst of messages, few enough that a component posting
    // messages from its own callbacks cannot hold the host's main thread.
    constexpr int maxDispatchRoundsPerCall = 64;

    thread_local bool dispatching = false; // guards against re-entrant pumping
} // namespace

void dispatchPendingJuceMessages()
{
    if (dispatching)
        return;

    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr)
        return;

    dispatching = true;
    messageManager->setCurrentThreadAsMessageThread();

    for (int round = 0; round < maxDispatchRoundsPerCall; ++round)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            break;

    dispatching = false;
}

//==============================================================================
struct HostFdBridge::Impl final : private juce::LinuxEventLoopInternal::Listener
{
    Impl (const Host& h, const HostPosixFdSupport& s, std::function<void()> request)
        : host (h), support (s), requestMainThread (std::move (request))
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~Impl() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);

        if (support.unregisterFd != nullptr)
            for (int fd : registered)
                support.unregisterFd (&host, fd);
    }

    void sync()
    {
        changed.store (false);

        auto current = juce::LinuxEventLoopInternal::getRegisteredFds();
        std::sort (current.begin(), current.end());

        for (int fd : registered)
            if (! std::binary_search (current.begin(), current.end(), fd) && support.unregisterFd != nullptr)
                support.unregisterFd (&host, fd);

        std::vector<int> nowRegistered;

        for (int fd : current)
        {
            if (std::find (registered.begin(), registered.end(), fd) != registered.end())
                nowRegistered.push_back (fd);
            else if (support.registerFd != nullptr && support.registerFd (&host, fd, posixFdRead))
                nowRegistered.push_back (fd);
        }

        registered = std::move (nowRegistered);
    }

    void onFd (int fd)
    {
        if (std::find (registered.begin(), registered.end(), fd) == registered.end())
            return;

        if (auto* messageManager = juce::MessageManager::getInstanceWithoutCreating())
            messageManager->setCurrentThreadAsMessageThread();

        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
    }

    void fdCallbacksChanged() override
    {
        // JUCE tells us under no lock of its own, possibly on another thread; the host
        // may only be called on its main thread.
        if (juce::MessageManager::existsAndIsCurrentThread())
        {
            sync();
            return;
        }

        if (! changed.exchange (true) && requestMainThread)
            requestMainThread();
    }

    const Host& host;                          // the host that polls the descriptors
    const HostPosixFdSupport& support;         // its descriptor interface
    std::function<void()> requestMainThread;   // asks the host for a main-thread callback
    std::vector<int> registered;               // descriptors the host currently watches
    std::atomic<bool> changed { false };       // JUCE's set changed off the main thread
};

HostFdBridge::HostFdBridge (const Host& host, const HostPosixFdSupport& fdSupport, std::function<void()> requestMainThread)
    : impl (std::make_unique<Impl> (host, fdSupport, std::move (requestMainThread)))
{
    impl->sync();
}

HostFdBridge::~HostFdBridge() = default;

void HostFdBridge::sync() { impl->sync(); }
bool HostFdBridge::needsSync() const noexcept { return impl->changed.load(); }
void HostFdBridge::onFd (int fd) { impl->onFd (fd); }
} // namespace zarvex::clap
