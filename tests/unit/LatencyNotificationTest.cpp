// SPDX-License-Identifier: GPL-3.0-or-later
// When and from where the host hears of a new latency: from the thread that changed the
// oversampling, before processing resumes, with no lock of the processor held, and never
// from the audio thread.
#include <gtest/gtest.h>

#include "EngineTestSupport.h"

#include <mutex>
#include <thread>
#include <vector>

using namespace zarvex::test;

namespace
{
/** Records every latency notice: which thread gave it, whether processing was suspended
    then and whether another thread could have taken the reconfiguration lock. */
class LatencyRecorder : public juce::AudioProcessorListener
{
public:
    struct Notice
    {
        std::thread::id thread;
        int latency;
        bool suspended;
        bool lockFree;
    };

    explicit LatencyRecorder (ZarvexAudioProcessor& p) : processor (p) { processor.addListener (this); }
    ~LatencyRecorder() override { processor.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}

    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! details.latencyChanged)
            return;

        Notice notice { std::this_thread::get_id(), processor.getLatencySamples(), processor.isSuspended(), false };

        // Asked from another thread: the lock is re-entrant for the thread that holds it.
        std::thread probe ([&]
        {
            if (processor.getReconfigurationLock().tryEnter())
            {
                notice.lockFree = true;
                processor.getReconfigurationLock().exit();
            }
        });
        probe.join();

        const std::lock_guard<std::mutex> lock (mutex);
        notices.push_back (notice);
    }

    std::vector<Notice> getNotices() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return notices;
    }

private:
    ZarvexAudioProcessor& processor;
    mutable std::mutex mutex;
    std::vector<Notice> notices;
};

int latencyOf (int factor)
{
    return factor == 1 ? 0 : juce::roundToInt (zarvex::HalfBandOversampler (factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : 4)
                                                   .getLatencyInSamples());
}
} // namespace

TEST (LatencyNotification, SwitchingTellsTheHostBeforeProcessingResumesAndWithoutTheLock)
{
    auto p = makeProcessor ({}, 48000.0, 256);
    LatencyRecorder recorder (*p);
    const int factors[] = { 2, 4, 8, 16, 1, 16, 2, 1 };

    for (const int factor : factors)
    {
        p->setOversampling (factor);
        EXPECT_EQ (p->getLatencySamples(), latencyOf (factor)) << factor << "x: known when the switch returns";
        EXPECT_FALSE (p->isSuspended()) << factor << "x";
    }

    const auto notices = recorder.getNotices();
    ASSERT_EQ (notices.size(), std::size (factors));

    for (size_t i = 0; i < notices.size(); ++i)
    {
        SCOPED_TRACE (testing::Message() << "switch to " << factors[i] << "x");
        EXPECT_EQ (notices[i].thread, std::this_thread::get_id());
        EXPECT_EQ (notices[i].latency, latencyOf (factors[i]));
        EXPECT_TRUE (notices[i].suspended) << "told after processing resumed: a block may have run first";
        EXPECT_TRUE (notices[i].lockFree) << "told with the reconfiguration lock held";
    }
}

TEST (LatencyNotification, PrepareTellsWhileSuspendedWithoutHoldingTheLock)
{
    auto p = makeProcessor ({}, 48000.0, 256);
    p->setOversampling (8);

    // Whatever the host was told last, preparing tells it the engine's latency again.
    p->setLatencySamples (0);
    LatencyRecorder recorder (*p);
    p->prepareToPlay (44100.0, 512);

    const auto notices = recorder.getNotices();
    ASSERT_EQ (notices.size(), 1u);
    EXPECT_EQ (notices[0].latency, latencyOf (8));
    EXPECT_TRUE (notices[0].suspended);
    EXPECT_TRUE (notices[0].lockFree) << "prepareToPlay told the host while holding the reconfiguration lock";
    EXPECT_FALSE (p->isSuspended());
}

TEST (LatencyNotification, ProcessingNeverTellsTheHost)
{
    for (const int factor : { 1, 4, 16 })
    {
        SCOPED_TRACE (testing::Message() << factor << "x");
        auto p = makeProcessor ({}, 48000.0, 256);
        p->setOversampling (factor);

        // A value that differs from the engine's, as a block after a switch could find
        // it: the audio thread must leave it to the thread that reconfigures.
        const int stale = latencyOf (factor) + 7;
        p->setLatencySamples (stale);
        LatencyRecorder recorder (*p);

        std::thread audio ([&]
        {
            auto signal = makeSignal (256 * 8);
            processInBlocks (*p, signal, 256);
        });
        audio.join();

        EXPECT_TRUE (recorder.getNotices().empty());
        EXPECT_EQ (p->getLatencySamples(), stale);
    }
}
