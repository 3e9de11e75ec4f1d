// SPDX-License-Identifier: GPL-3.0-or-later
// The wrapper with its processor at hand: what the plug-in itself changes (editor,
// presets, latency, suspension) must reach the host the way CLAP wants it.
#include "ClapTestHost.h"
#include "ClapWrapperFixture.h"
#include "core/ZarvexAudioProcessor.h"
#include "formats/clap/ClapJuceWrapper.h"
#include "tests/unit/TestEnvironment.h"
#include "tests/unit/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <new>
#include <mutex>
#include <ostream>
#include <thread>
#include <tuple>
#include <vector>

namespace zarvex::test::clap
{
namespace
{
    /** A listener that counts the values it hears. */
    struct CountingListener : juce::AudioProcessorParameter::Listener
    {
        // Only value changes are counted. Gestures are ignored.
        void parameterValueChanged (int, float) override { ++changes; }
        void parameterGestureChanged (int, bool) override {}
        int changes = 0;
    };
} // namespace

TEST (ClapWrapper, EditorChangesReachTheHostThroughFlush)
{
    Fixture f;
    ASSERT_TRUE (f.ok);

    auto& mix = f.parameter (mixIndex);
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.3f);
    mix.endChangeGesture();
    // While not processing, a change has to prompt the host to flush, since no block will carry
    // it.
    EXPECT_GE (f.host.flushRequests, 1) << "not processing: the host is asked for a flush";

    OutputList out;
    f.params->flush (f.plugin, nullptr, out.get());
    const auto events = Fixture::decode (out);
    // One gesture around one value gives exactly begin, value, end.
    ASSERT_EQ (events.size(), 3u);
    EXPECT_EQ (std::get<0> (events[0]), abi::eventParamGestureBegin);
    EXPECT_EQ (std::get<0> (events[1]), abi::eventParamValue);
    EXPECT_NEAR (std::get<2> (events[1]), 0.3, 1e-6);
    EXPECT_EQ (std::get<0> (events[2]), abi::eventParamGestureEnd);

    for (const auto& e : events)
        EXPECT_EQ (std::get<1> (e), f.id (mixIndex));

    OutputList again;
    f.params->flush (f.plugin, nullptr, again.get());
    // A second flush with nothing new must push nothing, so nothing is resent.
    EXPECT_TRUE (again.events.empty()) << "each change is sent once";
}

namespace
{
    /** Takes what the plug-in pushes without allocating, as a host's event arena does. */
    class FixedOutputList
    {
    public:
        // room is capped at the 32 slots of the array. Smaller values stand in for a host queue
        // that is nearly full.
        explicit FixedOutputList (size_t room = 32)
            : capacity (std::min (room, events.size()))
        {
            list.ctx = this;
            // A captureless lambda, so it converts to the function pointer the event list needs.
            // It finds its object again through ctx.
            list.tryPush = [] (const abi::OutputEvents* l, const abi::EventHeader* e)
            {
                auto& me = *static_cast<FixedOutputList*> (l->ctx);

                // Answering false is how a host reports a full queue. Events outside the core
                // space are refused the same way.
                if (me.count == me.capacity || e->spaceId != abi::coreEventSpace)
                    return false;

                auto& event = me.events[me.count++];
                // The slot is filled with the type and zeros first, so an event of any other type
                // is still recorded in its place in the order.
                event = { e->type, 0, 0.0 };

                if (e->type == abi::eventParamValue)
                {
                    abi::EventParamValue v {};
                    // Copied out with memcpy rather than cast, because the header pointer need not
                    // be aligned for the full event.
                    std::memcpy (&v, e, sizeof (v));
                    event = { e->type, v.paramId, v.value };
                }
                else if (e->type == abi::eventParamGestureBegin || e->type == abi::eventParamGestureEnd)
                {
                    abi::EventParamGesture g {};
                    std::memcpy (&g, e, sizeof (g));
                    event = { e->type, g.paramId, 0.0 };
                }

                return true;
            };
        }

        const abi::OutputEvents* get() const noexcept { return &list; }

        /** Events as (type, id, value) in push order. */
        std::vector<std::tuple<int, abi::Id, double>> taken() const
        {
            // Only the first count slots hold events. The rest of the array stays at its zeroed
            // defaults.
            return { events.begin(), events.begin() + (std::ptrdiff_t) count };
        }

    private:
        std::array<std::tuple<int, abi::Id, double>, 32> events {};
        // Never more than 32. Compared with count on every push.
        size_t capacity;  // events taken before the host's queue counts as full
        size_t count = 0;
        abi::OutputEvents list {};
    };

    /** How the host takes what the plug-in has for it. */
    struct Delivery
    {
        const char* name;
        // Delivery with a block happens on the audio thread; otherwise the host flushes from the
        // main thread.
        bool whileProcessing; // with a block (on the audio thread), else with a flush
    };

    void PrintTo (const Delivery& d, std::ostream* os) { *os << d.name; }

    using Expected = std::vector<std::tuple<int, double>>; // (type, value) of the mix events
} // namespace

class ClapWrapperGestures : public ::testing::TestWithParam<Delivery>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE (f.ok);

        // Delivery through process needs an instance that is active and processing. The flush
        // variant stays inactive.
        if (GetParam().whileProcessing)
        {
            ASSERT_TRUE (f.activate (48000.0, 64));
            ASSERT_TRUE (f.plugin->startProcessing (f.plugin));
        }
    }

    void TearDown() override
    {
        // Undoes SetUp in reverse order: stop processing, then deactivate.
        if (GetParam().whileProcessing)
        {
            f.plugin->stopProcessing (f.plugin);
            f.plugin->deactivate (f.plugin);
        }
    }

    /** What the host receives now, checked to concern the mix only, in a queue with
        room for that many events. A block takes it without allocating on the audio
        thread. */
    Expected deliver (size_t room = 32)
    {
        FixedOutputList out (room);

        if (GetParam().whileProcessing)
        {
            // The plug-in's pending output can only be taken while a block is being processed; the
            // signal is there just so the block has audio.
            AudioIo io (2, 2, 64, true);
            io.fillSignal (0);
            EventList in;
            decltype (processBlock (f.plugin, io, 64)) status {};
            {
                // Only the processBlock call is inside the counting scope, so setting up io, in
                // and out is not counted.
                CountAllocations counting;
                status = processBlock (f.plugin, io, 64, in.get(), out.get());
            }

            EXPECT_EQ (status, abi::processContinue);
            EXPECT_EQ (zarvex::test::allocationsWhileCounting.load(), 0) << "the block allocated";
        }
        else
        {
            f.params->flush (f.plugin, nullptr, out.get());
        }

        Expected events;

        for (const auto& [type, id, value] : out.taken())
        {
            EXPECT_EQ (id, f.id (mixIndex));
            // Values are rounded to three decimals, so a float parameter read back as 0.2500001
            // still compares equal to 0.25.
            events.emplace_back (type, type == abi::eventParamValue ? std::round (value * 1000.0) / 1000.0 : 0.0);
        }

        return events;
    }

    Fixture f;
};

TEST_P (ClapWrapperGestures, TwoGesturesBeforeOneDeliveryArriveWholeAndInOrder)
{
    // A knob turned, let go, turned again and let go before the host takes anything
    // (a host that flushes from its idle loop, or two gestures within one block).
    auto& mix = f.parameter (mixIndex);
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.25f);
    mix.endChangeGesture();
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.75f);
    mix.endChangeGesture();

    const Expected expected { { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.25 }, { abi::eventParamGestureEnd, 0.0 },
                              { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.75 }, { abi::eventParamGestureEnd, 0.0 } };
    // Both gestures must arrive whole and in the order they happened, even though nothing was
    // delivered between them.
    EXPECT_EQ (deliver(), expected);
    EXPECT_TRUE (deliver().empty()) << "each event is sent once";
}

TEST_P (ClapWrapperGestures, AKnobLetGoAndGrabbedAgainBetweenDeliveriesEndsOneGestureAndBeginsTheNext)
{
    auto& mix = f.parameter (mixIndex);
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.25f);
    // The gesture is still open, so the first delivery carries its begin and value but no end.
    EXPECT_EQ (deliver(), (Expected { { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.25 } }));

    // While the host's gesture is open, the knob is let go and grabbed again.
    mix.setValueNotifyingHost (0.5f);
    mix.endChangeGesture();
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.75f);
    // The values in the host's open gesture come first, then its end, then the new gesture's begin
    // and value.
    EXPECT_EQ (deliver(), (Expected { { abi::eventParamValue, 0.5 }, { abi::eventParamGestureEnd, 0.0 },
                                      { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.75 } }));

    mix.endChangeGesture();
    EXPECT_EQ (deliver(), (Expected { { abi::eventParamGestureEnd, 0.0 } }));
}

TEST_P (ClapWrapperGestures, WhatAFullHostQueueRefusesFollowsInOrder)
{
    auto& mix = f.parameter (mixIndex);
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.25f);
    mix.endChangeGesture();
    mix.beginChangeGesture();
    mix.setValueNotifyingHost (0.75f);
    mix.endChangeGesture();
    mix.setValueNotifyingHost (0.5f);

    Expected events;

    // Rooms alternate 1, 2, 1, 2 and so on. For example: round 0 takes begin; round 1 takes 0.25
    // and end; round 2 takes begin; round 3 takes 0.75 and end; round 4 takes 0.5. Later rounds
    // get nothing, so refused events must not be lost or reordered.
    for (int round = 0; round < 10; ++round)
        for (const auto& event : deliver (round % 2 == 0 ? 1 : 2))
            events.push_back (event);

    const Expected expected { { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.25 }, { abi::eventParamGestureEnd, 0.0 },
                              { abi::eventParamGestureBegin, 0.0 }, { abi::eventParamValue, 0.75 }, { abi::eventParamGestureEnd, 0.0 },
                              { abi::eventParamValue, 0.5 } };
    EXPECT_EQ (events, expected);
}

TEST_P (ClapWrapperGestures, MoreGesturesThanAreKeptBeforeOneDeliveryStayPaired)
{
    // A host that takes nothing for a long while: whatever cannot be kept, each begin
    // it hears of has its end, and the last value arrives.
    auto& mix = f.parameter (mixIndex);

    // Twenty gestures with values 0.05, 0.10, … up to 20 / 20 = 1.0, more than are kept before a
    // delivery.
    for (int grab = 1; grab <= 20; ++grab)
    {
        mix.beginChangeGesture();
        mix.setValueNotifyingHost ((float) grab / 20.0f);
        mix.endChangeGesture();
    }

    const auto events = deliver();
    ASSERT_FALSE (events.empty());
    bool open = false;

    for (const auto& [type, value] : events)
    {
        if (type == abi::eventParamGestureBegin || type == abi::eventParamGestureEnd)
        {
            // An end is allowed only while a gesture is open, and a begin only when none is.
            EXPECT_EQ (type == abi::eventParamGestureEnd, open) << "gestures alternate";
            open = type == abi::eventParamGestureBegin;
        }
    }

    EXPECT_FALSE (open) << "the last gesture was ended";
    const auto lastValue = std::find_if (events.rbegin(), events.rend(), [] (const auto& e) { return std::get<0> (e) == abi::eventParamValue; });
    ASSERT_NE (lastValue, events.rend());
    // The last grab set 20 / 20, so the last value delivered must be exactly 1.0.
    EXPECT_EQ (std::get<1> (*lastValue), 1.0);
    EXPECT_TRUE (deliver().empty());
}

INSTANTIATE_TEST_SUITE_P (ClapWrapper, ClapWrapperGestures,
                          ::testing::Values (Delivery { "throughFlush", false }, Delivery { "throughProcess", true }),
                          [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (ClapWrapper, ProcessingWithHostEventsAllocatesNothing)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 256));
    ASSERT_TRUE (f.plugin->startProcessing (f.plugin));

    // Every block is run both in place and out of place, since the two buffer layouts take
    // different paths.
    for (bool inPlace : { true, false })
        for (int block = 0; block < 20; ++block)
        {
            AudioIo io (2, 2, 256, inPlace);
            io.fillSignal ((std::uint64_t) block * 256);
            OutputList out;
            // Space is reserved ahead of time so that the test list's own vector growth is not
            // counted as the plug-in allocating.
            out.events.reserve (64);
            EventList in;
            // All events sit at sample offsets within the 256-frame block: a mix gesture from 0 to
            // 255, with value changes at 10, 100 and 200.
            in.addGesture (0, f.id (mixIndex), true);
            in.addValue (10, f.id (mixIndex), (block % 10) / 10.0);
            in.addValue (100, f.id (4), (block % 4) / 4.0);
            // The value is 1.0 for blocks 5 to 9 and 0.0 otherwise, so this parameter changes
            // twice during the run.
            in.addValue (200, f.id (14), block >= 5 && block < 10 ? 1.0 : 0.0);
            in.addGesture (255, f.id (mixIndex), false);

            decltype (processBlock (f.plugin, io, 256)) status {};
            {
                CountAllocations counting;
                status = processBlock (f.plugin, io, 256, in.get(), out.get());
            }

            ASSERT_EQ (status, abi::processContinue);
            EXPECT_EQ (zarvex::test::allocationsWhileCounting.load(), 0) << (inPlace ? "in place" : "out of place") << ", block " << block;
        }

    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, ChangesWhileProcessingTravelWithTheNextBlock)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 128));
    ASSERT_TRUE (f.plugin->startProcessing (f.plugin));
    const int flushesBefore = f.host.flushRequests;

    f.parameter (mixIndex).setValueNotifyingHost (0.8f);
    // While processing, a change waits for the next block, so the host is not asked to flush.
    EXPECT_EQ (f.host.flushRequests, flushesBefore);

    AudioIo io (2, 2, 128, true);
    io.fillSignal (0);
    OutputList out;
    EventList in;
    ASSERT_EQ (processBlock (f.plugin, io, 128, in.get(), out.get()), abi::processContinue);

    const auto events = Fixture::decode (out);
    // The change was made without a gesture, so one value event travels alone.
    ASSERT_EQ (events.size(), 1u);
    EXPECT_NEAR (std::get<2> (events[0]), 0.8, 1e-6);
    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, HostChangesAreHeardButNotEchoed)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    CountingListener listener;
    f.parameter (mixIndex).addListener (&listener);

    EventList in;
    in.addValue (0, f.id (mixIndex), 0.6);
    OutputList out;
    f.params->flush (f.plugin, in.get(), out.get());
    // A change that came from the host must not be pushed back to it.
    EXPECT_TRUE (out.events.empty());
    EXPECT_EQ (listener.changes, 1) << "inactive: listeners hear it at once";

    // From the audio thread the listeners hear it on the main thread's next tick.
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 64));
    EventList block;
    block.addValue (10, f.id (mixIndex), 0.2);
    AudioIo io (2, 2, 64, true);
    ASSERT_EQ (processBlock (f.plugin, io, 64, block.get(), out.get()), abi::processContinue);
    EXPECT_NEAR (f.parameter (mixIndex).getValue(), 0.2f, 1e-6f);
    // The value was applied during the block, but listeners are not told from the audio thread.
    EXPECT_EQ (listener.changes, 1);
    EXPECT_TRUE (out.events.empty());

    // On the main thread's next tick the listeners hear the block's change, and still nothing is
    // echoed.
    f.host.pumpMainThread (f.plugin);
    EXPECT_EQ (listener.changes, 2);
    EXPECT_TRUE (out.events.empty());

    f.parameter (mixIndex).removeListener (&listener);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, LatencyChangesFollowTheActivationRule)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    // A reference dynamic_cast throws if the processor is not a ZarvexAudioProcessor, which fails
    // the test.
    auto& zarvex = dynamic_cast<ZarvexAudioProcessor&> (f.processor());

    // Deactivated: nothing is told yet; the host learns it while activating.
    zarvex.setOversampling (2);
    const auto latencyAt2x = (std::uint32_t) zarvex.getLatencySamples();
    ASSERT_GT (latencyAt2x, 0u);
    f.host.pumpMainThread (f.plugin);
    // While inactive, pumping the main thread tells the host nothing, neither a latency change nor
    // a restart request.
    EXPECT_EQ (f.host.latencyChanges, 0);
    EXPECT_EQ (f.host.restartRequests, 0);

    ASSERT_TRUE (f.activate (48000.0, 64));
    // The latency that changed while inactive is reported exactly once, during activation.
    EXPECT_EQ (f.host.latencyChanges, 1);
    EXPECT_EQ (f.latency->get (f.plugin), latencyAt2x);

    // Active: one restart request, however often it changes, and the host keeps seeing
    // the value it was told until it restarts the plug-in.
    zarvex.setOversampling (8);
    zarvex.setOversampling (4);
    f.host.pumpMainThread (f.plugin);
    const auto latencyAt4x = (std::uint32_t) zarvex.getLatencySamples();
    EXPECT_NE (latencyAt4x, latencyAt2x);
    // Two changes while active lead to a single restart request.
    EXPECT_EQ (f.host.restartRequests, 1);
    EXPECT_EQ (f.host.latencyChanges, 1);
    // Until the restart, the latency extension keeps reporting the value the host was last told.
    EXPECT_EQ (f.latency->get (f.plugin), latencyAt2x);

    // Deactivated again and changed once more: still the told value until activation.
    f.plugin->deactivate (f.plugin);
    zarvex.setOversampling (16);
    zarvex.setOversampling (4);
    f.host.pumpMainThread (f.plugin);
    // Changes made after deactivating are not reported until the next activation either.
    EXPECT_EQ (f.host.latencyChanges, 1);

    // The restart: the new value is reported while activating.
    ASSERT_TRUE (f.activate (48000.0, 64));
    EXPECT_EQ (f.host.latencyChanges, 2);
    EXPECT_EQ (f.latency->get (f.plugin), latencyAt4x);
    // The host counted every latency change it heard. None may come outside the activate window
    // set up by Fixture::activate.
    EXPECT_EQ (f.host.latencyChangesOutsideActivation, 0);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, SuspendedOrBusyProcessorPlaysSilence)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 64));
    const auto* instance = f.plugin;

    auto rms = [] (const std::vector<float>& v)
    {
        double sum = 0.0;
        for (float s : v)
            sum += (double) s * s;
        return std::sqrt (sum / (double) v.size());
    };

    AudioIo io (2, 2, 64, false);
    io.fillSignal (0);
    // While suspended, a block still returns processContinue but writes silence.
    f.processor().suspendProcessing (true);
    ASSERT_EQ (processBlock (instance, io, 64), abi::processContinue);
    EXPECT_EQ (rms (io.output (0)), 0.0);
    f.processor().suspendProcessing (false);

    // Another thread holds the callback lock, as a reconfiguration does.
    std::mutex m;
    std::condition_variable cv;
    bool locked = false, done = false;
    // The holder takes the callback lock before it signals locked, so the block below is sure to
    // find the lock held.
    std::thread holder ([&]
    {
        const juce::ScopedLock lock (f.processor().getCallbackLock());
        std::unique_lock<std::mutex> l (m);
        locked = true;
        cv.notify_all();
        // The callback lock is held until the main thread sets done, after its block.
        cv.wait (l, [&] { return done; });
    });

    {
        std::unique_lock<std::mutex> l (m);
        // Waiting here until locked is set means the block cannot run before the holder has the
        // lock.
        cv.wait (l, [&] { return locked; });
    }

    io.fillSignal (64);
    ASSERT_EQ (processBlock (instance, io, 64), abi::processContinue);
    // A block that finds the lock taken plays silence rather than waiting for it.
    EXPECT_EQ (rms (io.output (0)), 0.0);

    {
        std::lock_guard<std::mutex> l (m);
        done = true;
    }
    cv.notify_all();
    // Joining ensures the callback lock has been released before the last block runs.
    holder.join();

    io.fillSignal (128);
    ASSERT_EQ (processBlock (instance, io, 64), abi::processContinue);
    EXPECT_GT (rms (io.output (0)), 0.0) << "a free processor is heard again";
    f.plugin->deactivate (f.plugin);
}
TEST (ClapWrapper, StateLoadsReachTheHostAsOneValuesRescan)
{
    // A host restoring state learns of the values by reading them again, not as edits
    // (gestures and values pushed to it) and not as changed parameter info.
    Fixture f;
    ASSERT_TRUE (f.ok);
    const auto* state = static_cast<const abi::PluginState*> (f.plugin->getExtension (f.plugin, abi::extState));
    // The state is saved with mix at 0.25 and then changed to 0.75, so loading it changes a value.
    f.parameter (mixIndex).setValueNotifyingHost (0.25f);
    MemoryOutputStream saved;
    ASSERT_TRUE (state->save (f.plugin, &saved.stream));
    f.parameter (mixIndex).setValueNotifyingHost (0.75f);

    ASSERT_TRUE (f.activate (48000.0, 64));
    ASSERT_TRUE (f.plugin->startProcessing (f.plugin));
    AudioIo io (2, 2, 64, true);
    OutputList before;
    // This block sends out the pending 0.75 change, and the pump plus clear drop any rescans from
    // before, so only the load's effects are counted after.
    ASSERT_EQ (processBlock (f.plugin, io, 64, nullptr, before.get()), abi::processContinue); // what was pending goes out
    f.host.pumpMainThread (f.plugin);
    f.host.rescans.clear();

    MemoryInputStream in (saved.bytes);
    ASSERT_TRUE (state->load (f.plugin, &in.stream));
    // The load's notice to the host is expected to reach it on the main thread's tick.
    f.host.pumpMainThread (f.plugin);

    OutputList out;
    io.fillSignal (64);
    ASSERT_EQ (processBlock (f.plugin, io, 64, nullptr, out.get()), abi::processContinue);
    EXPECT_TRUE (out.events.empty()) << out.events.size() << " events pushed";
    EXPECT_FLOAT_EQ (f.parameter (mixIndex).getValue(), 0.25f);
    ASSERT_EQ (f.host.rescans.size(), 1u);
    // Exactly one rescan, of values only, and no gestures or values pushed during the block.
    EXPECT_EQ (f.host.rescans[0], abi::paramRescanValues);

    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, StateSavesDuringPlaybackNeverSilenceABlock)
{
    // A host saves state while it plays (autosave, undo snapshots). Each save must leave
    // every block as it would have sounded: a block that found the processor busy would
    // be played as silence.
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.activate (48000.0, 64));
    ASSERT_TRUE (f.plugin->startProcessing (f.plugin));
    const auto* state = static_cast<const abi::PluginState*> (f.plugin->getExtension (f.plugin, abi::extState));

    constexpr int saves = 3000;
    std::atomic<int> savesDone { 0 }, blocks { 0 }, silentBlocks { 0 };

    std::thread audio ([&]
    {
        AudioIo io (2, 2, 64, false);

        // The loop keeps playing until every save is done and at least 500 blocks have run, so the
        // saves overlap playback.
        for (int block = 0; savesDone.load() < saves || block < 500; ++block)
        {
            io.fillSignal ((std::uint64_t) block * 64);

            // Blocks that did not return processContinue are skipped, counted neither as blocks
            // nor as silent.
            if (processBlock (f.plugin, io, 64) != abi::processContinue)
                continue;

            // A block counts as silent only if every sample of output channel 0 is exactly zero.
            bool silent = true;
            for (float s : io.output (0))
                silent = silent && s == 0.0f;

            if (silent)
                ++silentBlocks;

            ++blocks;
        }
    });

    for (int i = 0; i < saves; ++i)
    {
        MemoryOutputStream out;
        EXPECT_TRUE (state->save (f.plugin, &out.stream));
        ++savesDone;
    }

    audio.join();
    EXPECT_GE (blocks.load(), 500);
    EXPECT_EQ (silentBlocks.load(), 0) << "of " << blocks.load() << " blocks during " << saves << " saves";
    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}

TEST (ClapWrapper, AudioThreadRunsBesideMainThreadWork)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    ASSERT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 128));
    ASSERT_TRUE (f.plugin->startProcessing (f.plugin));

    // A state is saved before the audio thread starts, to be reloaded every tenth round below.
    MemoryOutputStream saved;
    ASSERT_TRUE (static_cast<const abi::PluginState*> (f.plugin->getExtension (f.plugin, abi::extState))->save (f.plugin, &saved.stream));
    const auto* state = static_cast<const abi::PluginState*> (f.plugin->getExtension (f.plugin, abi::extState));

    constexpr int rounds = 300;
    std::atomic<int> blocksDone { 0 };
    std::atomic<bool> failed { false };

    std::thread audio ([&]
    {
        AudioIo io (2, 2, 128, true);

        for (int block = 0; block < rounds; ++block)
        {
            io.fillSignal ((std::uint64_t) block * 128);
            EventList in;
            // Each block carries one value at offset block % 128, within its 128 frames, for an id
            // that cycles with the block.
            in.addValue ((std::uint32_t) (block % 128), f.id (block % 16), (block % 7) / 6.0);
            OutputList out;

            if (processBlock (f.plugin, io, 128, in.get(), out.get()) != abi::processContinue)
                failed = true;

            // Any NaN or infinite sample in channel 0 fails the test, as does a status other than
            // processContinue.
            for (float s : io.output (0))
                if (! std::isfinite (s))
                    failed = true;

            ++blocksDone;
        }
    });

    // Meanwhile the main thread does what hosts and editors do.
    for (int round = 0; round < rounds; ++round)
    {
        // Cycles through processor indices 0 to 14 with values 0, 0.25, 0.5, 0.75, 1.
        f.parameter (round % 15).setValueNotifyingHost ((round % 5) / 4.0f);

        // Every tenth round reloads and re-saves the whole state while the audio thread keeps
        // processing.
        if (round % 10 == 0)
        {
            MemoryInputStream in (saved.bytes);
            EXPECT_TRUE (state->load (f.plugin, &in.stream));
            MemoryOutputStream out;
            EXPECT_TRUE (state->save (f.plugin, &out.stream));
        }

        // Pumping lets main-thread callbacks from the wrapper run between the edits.
        f.host.pumpMainThread (f.plugin);
    }

    audio.join();
    EXPECT_FALSE (failed.load());
    // All 300 blocks must have run, and none may fail.
    EXPECT_EQ (blocksDone.load(), rounds);
    f.plugin->stopProcessing (f.plugin);
    f.plugin->deactivate (f.plugin);
}
} // namespace zarvex::test::clap

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // The data folder is created before the tests run and stays in place until RUN_ALL_TESTS
    // returns.
    zarvex::test::ScopedDataFolder dataFolder;
    return RUN_ALL_TESTS();
}
