// SPDX-License-Identifier: GPL-3.0-or-later
// Where the CLAP layer's debug assertions are compiled in (the sanitizer build of these
// tests), a main-thread entry point called from another thread is caught, while the
// calls the other tests make from the test host's own threads pass them. Elsewhere such
// a call is refused, and JUCE's message thread stays where it is.
#include "ClapTestHost.h"
#include "ClapWrapperFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace zarvex::test::clap
{
#if JUCE_LOG_ASSERTIONS
TEST (ClapThreadCheckDeathTest, AMainThreadEntryCalledFromAnotherThreadIsCaught)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");

    EXPECT_DEATH (
        {
            Fixture f;
            std::thread other ([&f] { f.params->count (f.plugin); });
            other.join();
        },
        "assertion failed at .*ClapPluginCalls\\.cpp");
}

TEST (ClapThreadCheck, AudioThreadEntriesMayComeFromAnyThread)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.activate (48000.0, 64));

    std::thread audio ([&f]
    {
        AudioIo io (2, 2, 64, false);
        EXPECT_TRUE (f.plugin->startProcessing (f.plugin));
        EXPECT_EQ (processBlock (f.plugin, io, 64), abi::processContinue);
        f.plugin->reset (f.plugin);
        OutputList out;
        f.params->flush (f.plugin, nullptr, out.get());
        EXPECT_NE (f.plugin->getExtension (f.plugin, abi::extTail), nullptr);
        f.plugin->stopProcessing (f.plugin);
    });

    audio.join();
    f.plugin->deactivate (f.plugin);
}
#else
TEST (ClapThreadCheck, TimerDescriptorAndCallbackCallsFromAnotherThreadRunNothingOfJuce)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    const auto* timers = static_cast<const abi::PluginTimerSupport*> (f.plugin->getExtension (f.plugin, abi::extTimerSupport));
    const auto* fds = static_cast<const abi::PluginPosixFdSupport*> (f.plugin->getExtension (f.plugin, abi::extPosixFdSupport));
    ASSERT_FALSE (f.host.timers.empty());
    ASSERT_FALSE (f.host.fds.empty());

    std::atomic<bool> ran { false };
    std::thread::id ranOn;
    juce::MessageManager::callAsync ([&]
    {
        ranOn = std::this_thread::get_id();
        ran = true;
    });

    // A host thread hands out the main thread's time: timers, descriptors, callbacks.
    std::thread other ([&]
    {
        for (const auto& timer : f.host.timers)
            timers->onTimer (f.plugin, timer.first);

        for (int fd : f.host.fds)
            fds->onFd (f.plugin, fd, abi::posixFdRead);

        f.plugin->onMainThread (f.plugin);
    });
    other.join();

    EXPECT_FALSE (ran.load()) << "a message of JUCE's ran on a host thread";
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread()) << "JUCE's message thread moved";

    // On the main thread the same calls run it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);

    while (! ran.load() && std::chrono::steady_clock::now() < deadline)
        f.host.pumpMainThread (f.plugin);

    ASSERT_TRUE (ran.load());
    EXPECT_EQ (ranOn, std::this_thread::get_id());
}
#endif
} // namespace zarvex::test::clap
