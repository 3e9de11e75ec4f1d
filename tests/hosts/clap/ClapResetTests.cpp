// SPDX-License-Identifier: GPL-3.0-or-later
// A host's reset arrives on its audio thread, possibly while a reconfiguration on the
// main thread rewrites the engine: the reset must not touch the engine meanwhile, and
// must not be lost either.
#include "ClapTestHost.h"
#include "ClapWrapperFixture.h"
#include "core/ZarvexAudioProcessor.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>

namespace zarvex::test::clap
{
namespace
{
    /** The compressors' running mean squares: large after a signal, at their floor
        right after a reset. */
    double compressorMemory (const ZarvexAudioProcessor& processor)
    {
        double sum = 0.0;

        for (size_t band = 0; band < 4; ++band)
        {
            sum += processor.linkedCompressors[band].getMeanSquare();

            for (const auto& compressor : processor.channelCompressors[band])
                sum += compressor.getMeanSquare();
        }

        return sum;
    }

    /** Activates, starts processing and plays a signal; the compressors' memory of it. */
    double playSignal (Fixture& f)
    {
        if (! f.activate (48000.0, 64) || ! f.plugin->startProcessing (f.plugin))
            return 0.0;

        AudioIo io (2, 2, 64, false);

        for (int block = 0; block < 16; ++block)
        {
            io.fillSignal ((std::uint64_t) block * 64);

            if (processBlock (f.plugin, io, 64) != abi::processContinue)
                return 0.0;
        }

        return compressorMemory (dynamic_cast<ZarvexAudioProcessor&> (f.processor()));
    }

    /** Holds the callback lock on a thread of its own while it lives. */
    class CallbackLockHolder
    {
    public:
        explicit CallbackLockHolder (juce::AudioProcessor& processor)
            : thread ([this, &processor]
            {
                const juce::ScopedLock lock (processor.getCallbackLock());
                std::unique_lock<std::mutex> l (m);
                locked = true;
                cv.notify_all();
                cv.wait (l, [this] { return released; });
            })
        {
            std::unique_lock<std::mutex> l (m);
            cv.wait (l, [this] { return locked; });
        }

        ~CallbackLockHolder()
        {
            {
                const std::lock_guard<std::mutex> l (m);
                released = true;
            }

            cv.notify_all();
            thread.join();
        }

    private:
        std::mutex m;
        std::condition_variable cv;
        bool locked = false, released = false;
        std::thread thread;
    };

    /** Something on the main thread that keeps the processor busy while it lives. */
    struct BusyCase
    {
        const char* name;
        std::function<std::shared_ptr<void> (ZarvexAudioProcessor&)> makeBusy;
    };

    void PrintTo (const BusyCase& busy, std::ostream* os) { *os << busy.name; }

    class ClapReset : public ::testing::TestWithParam<BusyCase>
    {
    };
} // namespace

TEST_P (ClapReset, WaitsForTheBusyProcessorAndHappensBeforeTheNextBlock)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    auto& zarvex = dynamic_cast<ZarvexAudioProcessor&> (f.processor());
    const double played = playSignal (f);
    ASSERT_GT (played, 1.0e-6) << "the signal reached the compressors";

    {
        const auto busy = GetParam().makeBusy (zarvex);
        f.plugin->reset (f.plugin);
        EXPECT_EQ (compressorMemory (zarvex), played) << "the engine was reset while busy";
    }

    // The next block starts from a cleared engine: silence in keeps the compressors at
    // their floor, where the memory of the signal would still be far above it.
    AudioIo silence (2, 2, 64, false);
    ASSERT_EQ (processBlock (f.plugin, silence, 64), abi::processContinue);
    EXPECT_LT (compressorMemory (zarvex), played * 1.0e-6) << "the reset was lost";

    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}

INSTANTIATE_TEST_SUITE_P (
    Busy,
    ClapReset,
    ::testing::Values (
        // A reconfiguration (oversampling change, state load) suspends processing and
        // rewrites the engine without holding the callback lock.
        BusyCase { "ReconfigurationRunning",
                   [] (ZarvexAudioProcessor& p) { return std::make_shared<QuenzilProcessor::ScopedSuspension> (p); } },
        BusyCase { "CallbackLockTaken",
                   [] (ZarvexAudioProcessor& p) { return std::make_shared<CallbackLockHolder> (p); } }),
    [] (const ::testing::TestParamInfo<BusyCase>& busy) { return std::string (busy.param.name); });

TEST (ClapResetWhileFree, ClearsTheEngineAtOnce)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    auto& zarvex = dynamic_cast<ZarvexAudioProcessor&> (f.processor());
    const double played = playSignal (f);
    ASSERT_GT (played, 1.0e-6);
    f.plugin->reset (f.plugin);
    EXPECT_LT (compressorMemory (zarvex), played * 1.0e-6);

    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}
} // namespace zarvex::test::clap
