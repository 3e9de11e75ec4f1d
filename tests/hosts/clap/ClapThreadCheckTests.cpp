// SPDX-License-Identifier: GPL-3.0-or-later
// Where the CLAP layer's debug assertions are compiled in (the sanitizer build of these
// tests), a main-thread entry point called from another thread is caught, while the
// calls the other tests make from the test host's own threads pass them.
#include "ClapTestHost.h"
#include "ClapWrapperFixture.h"

#include <gtest/gtest.h>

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
#endif
} // namespace zarvex::test::clap
