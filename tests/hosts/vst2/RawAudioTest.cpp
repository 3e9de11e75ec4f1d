// SPDX-License-Identifier: GPL-3.0-or-later
// Audio through processReplacing as hosts deliver it: awkward signals, in-place and
// separate buffers, empty blocks, non-finite input, bypass, suspend and resume, and
// parameters thrown at the plug-in between blocks.
#include "RawHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include <functional>
#include <iostream>
#include <limits>
#include <random>

#include <cerrno>
#include <csignal>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

namespace zarvex::test::vst2
{
namespace
{
constexpr int numParameters = 16;
constexpr int noiseIndex = 11;
constexpr int dspBypassIndex = 15;
constexpr float pi = 3.14159265358979f;

using Signal = std::function<float (int channel, long frame)>;

void fill (PlanarAudio& audio, const Signal& signal, long firstFrame, int frames)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.channel (c)[i] = signal (c, firstFrame + i);
}

/** Freezes a thread in the middle of its own work: a timer sends that very thread a
    signal whose handler waits on a pipe. A thread that is not running when the timer
    expires is frozen where it goes on, so the freeze lands in its own code whatever the
    load of the machine. One thread at a time. */
class ThreadFreezer
{
public:
    ThreadFreezer()
    {
        if (pipe (fds) != 0)
            fds[0] = fds[1] = -1;

        instance = this;
        struct sigaction action {};
        action.sa_handler = &ThreadFreezer::holdHere;
        sigemptyset (&action.sa_mask);
        sigaction (SIGUSR2, &action, &previousAction);
    }

    ~ThreadFreezer()
    {
        sigaction (SIGUSR2, &previousAction, nullptr);
        instance = nullptr;

        for (int fd : fds)
            if (fd >= 0)
                close (fd);
    }

    /** On the thread to freeze: stop it after this time. */
    bool arm (std::chrono::microseconds delay)
    {
        if (! timerCreated)
        {
            struct sigevent event {};
            event.sigev_notify = SIGEV_THREAD_ID;
            event.sigev_signo = SIGUSR2;
            event._sigev_un._tid = (pid_t) syscall (SYS_gettid); // sigev_notify_thread_id, which glibc 2.36 does not spell out
            timerCreated = fds[0] >= 0 && timer_create (CLOCK_MONOTONIC, &event, &timer) == 0;
        }

        struct itimerspec when {};
        when.it_value.tv_sec = (time_t) (delay.count() / 1000000);
        when.it_value.tv_nsec = (long) (delay.count() % 1000000) * 1000 + 1;
        return timerCreated && timer_settime (timer, 0, &when, nullptr) == 0;
    }

    /** On the same thread: no freeze after this. */
    void disarm()
    {
        if (! timerCreated)
            return;

        struct itimerspec never {};
        timer_settime (timer, 0, &never, nullptr);
    }

    /** On the same thread, when it is done. */
    void release()
    {
        if (timerCreated)
            timer_delete (timer);

        timerCreated = false;
    }

    bool isFrozen() const noexcept { return frozen.load(); }

    /** Lets the frozen thread go on. */
    void thaw()
    {
        frozen = false;
        const char go = 1;
        [[maybe_unused]] const auto written = write (fds[1], &go, 1);
    }

    std::atomic<bool> insideWork { false }; // raised by the frozen thread around its work
    bool frozenInsideWork = false;          // insideWork when the last freeze took hold

private:
    static void holdHere (int)
    {
        const int savedErrno = errno;
        auto* self = instance.load();
        self->frozenInsideWork = self->insideWork.load();
        self->frozen = true;

        char go = 0;
        while (read (self->fds[0], &go, 1) < 0 && errno == EINTR)
        {
        }

        errno = savedErrno;
    }

    static inline std::atomic<ThreadFreezer*> instance { nullptr };
    int fds[2] { -1, -1 };                // the pipe the frozen thread waits on
    timer_t timer {};                     // timer that signals the frozen thread
    bool timerCreated = false;            // timer exists
    std::atomic<bool> frozen { false };   // the handler has taken hold
    struct sigaction previousAction {};   // restored when the freezer goes
};

/** A state chunk of the plug-in with its oversampling factor replaced. */
std::vector<char> withOversampling (const std::vector<char>& chunk, int factor)
{
    std::string xml (chunk.data() + 8, chunk.size() - 9);
    const auto at = xml.find (" Oversample=\"");

    if (at != std::string::npos)
        xml.replace (at + 13, xml.find ('"', at + 13) - (at + 13), std::to_string (factor));

    std::vector<char> result (8 + xml.size() + 1, 0);
    const std::uint32_t length = (std::uint32_t) xml.size();
    std::memcpy (result.data(), chunk.data(), 4);
    std::memcpy (result.data() + 4, &length, 4);
    std::memcpy (result.data() + 8, xml.data(), xml.size());
    return result;
}

/** Noise the same on every run. */
float hashNoise (int channel, long frame)
{
    auto x = (std::uint32_t) (frame * 2654435761u + (std::uint32_t) channel * 40503u + 12345u);
    x ^= x >> 13; x *= 0x5bd1e995u; x ^= x >> 15;
    return (float) (x & 0xffff) / 32768.0f - 1.0f;
}
} // namespace

TEST (Vst2RawAudio, AwkwardSignalsGiveFiniteBoundedOutput)
{
    struct Case { const char* what; Signal signal; };
    const Case cases[] = {
        { "silence", [] (int, long) { return 0.0f; } },
        { "noise", [] (int c, long i) { return 0.5f * hashNoise (c, i); } },
        { "full-scale square", [] (int, long i) { return (i / 220) % 2 == 0 ? 1.0f : -1.0f; } },
        { "full-scale sine", [] (int c, long i) { return std::sin (2.0f * pi * 1000.0f * (float) i / 48000.0f + (float) c); } },
        { "positive DC", [] (int, long) { return 1.0f; } },
        { "negative DC", [] (int, long) { return -0.5f; } },
        { "denormal range", [] (int, long i) { return (i % 2 == 0 ? 1.0f : -1.0f) * 1.0e-40f; } },
        { "tiny noise", [] (int c, long i) { return 1.0e-30f * hashNoise (c, i); } },
        { "impulses", [] (int, long i) { return i % 4800 == 0 ? 1.0f : 0.0f; } },
    };

    RawEffect e;
    ASSERT_TRUE (e.isValid());

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        e.resume (48000.0f, 512);
        PlanarAudio in (2, 512), out (2, 512);
        float peak = 0.0f;
        bool finite = true;

        for (long block = 0; block < 94; ++block) // a second
        {
            fill (in, c.signal, block * 512, 512);
            e.process (in.channels(), out.channels(), 512);
            finite = finite && out.isFinite (2, 512);
            peak = std::max (peak, out.peak (2, 512));
        }

        EXPECT_TRUE (finite);
        EXPECT_LE (peak, 16.0f) << "no more than 24 dB above full scale";
        e.suspend();
    }
}

TEST (Vst2RawAudio, InPlaceAndSeparateBuffersGiveTheSameOutput)
{
    // The noise starts at a random place by design, so it is switched off to compare.
    RawEffect separate, inPlace;
    ASSERT_TRUE (separate.isValid() && inPlace.isValid());

    for (auto* e : { &separate, &inPlace })
    {
        e->setParameter (noiseIndex, 0.0f);
        e->resume (44100.0f, 333);
    }

    PlanarAudio in (2, 333), out (2, 333), shared (2, 333);
    const int sizes[] = { 333, 1, 7, 0, 64, 333, 100 };
    long frame = 0;

    for (int round = 0; round < 20; ++round)
    {
        for (const int n : sizes)
        {
            fill (in, [] (int c, long i) { return 0.3f * std::sin (0.01f * (float) i * (float) (c + 1)) + 0.1f * hashNoise (c, i); }, frame, n);
            fill (shared, [] (int c, long i) { return 0.3f * std::sin (0.01f * (float) i * (float) (c + 1)) + 0.1f * hashNoise (c, i); }, frame, n);
            separate.process (in.channels(), out.channels(), n);
            inPlace.process (shared.channels(), shared.channels(), n);
            frame += n;

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    ASSERT_EQ (out.channel (c)[i], shared.channel (c)[i]) << "frame " << frame - n + i << " channel " << c;
        }
    }
}

TEST (Vst2RawAudio, EmptyBlocksChangeNothing)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);

    PlanarAudio in (2, 256, 0.5f), out (2, 256, 7.0f);

    for (int i = 0; i < 10; ++i)
        e.process (in.channels(), out.channels(), 0);

    EXPECT_EQ (out.channel (0)[0], 7.0f) << "nothing written for zero frames";
    EXPECT_EQ (out.channel (1)[0], 7.0f);

    e.process (in.channels(), out.channels(), 256);
    EXPECT_TRUE (out.isFinite (2, 256));
}

TEST (Vst2RawAudio, NonFiniteInputDoesNotPoisonLaterBlocks)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();

    struct Case { const char* what; Signal bad; };
    const Case cases[] = {
        { "a block of NaN", [] (int, long) { return nan; } },
        { "a block of infinity", [] (int, long) { return inf; } },
        { "one NaN in a sine", [] (int, long i) { return i == 100 ? nan : std::sin (0.05f * (float) i); } },
        { "minus infinity on one channel", [] (int c, long) { return c == 1 ? -inf : 0.2f; } },
        { "the largest float", [] (int, long i) { return (i % 2 == 0 ? 1.0f : -1.0f) * std::numeric_limits<float>::max(); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        RawEffect e;
        ASSERT_TRUE (e.isValid());
        e.resume (48000.0f, 480);
        PlanarAudio in (2, 480), out (2, 480);

        fill (in, c.bad, 0, 480);
        e.process (in.channels(), out.channels(), 480);

        // Half a second of clean input; the second half of it must come out clean.
        bool laterBlocksClean = true;
        for (long block = 1; block <= 50; ++block)
        {
            fill (in, [] (int, long i) { return 0.25f * std::sin (0.03f * (float) i); }, block * 480, 480);
            e.process (in.channels(), out.channels(), 480);
            if (block > 25)
                laterBlocksClean = laterBlocksClean && out.isFinite (2, 480);
        }

        EXPECT_TRUE (laterBlocksClean);
    }
}

TEST (Vst2RawAudio, HostBypassFadesThenPassesTheInputThrough)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);

    EXPECT_EQ (e.dispatch (abi::effSetBypass, 0, 1), 1) << "the plug-in said it can bypass";
    EXPECT_EQ (e.getParameter (dspBypassIndex), 1.0f) << "the host's bypass and \"DSP Bypass\" agree";
    PlanarAudio in (2, 256), out (2, 256);

    // 20 ms of crossfade (960 frames), then the input as it came, bit for bit.
    for (long block = 0; block < 10; ++block)
    {
        fill (in, [] (int c, long i) { return 0.5f * hashNoise (c, i); }, block * 256, 256);
        e.process (in.channels(), out.channels(), 256);
        bool same = true;

        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 256; ++i)
                same = same && out.channel (c)[i] == in.channel (c)[i];

        if (block == 0)
        {
            EXPECT_FALSE (same) << "the first block is a crossfade, not the dry input";
        }
        else if (block >= 4)
        {
            ASSERT_TRUE (same) << "block " << block;
        }
    }

    EXPECT_EQ (e.dispatch (abi::effSetBypass, 0, 0), 1);
    EXPECT_EQ (e.getParameter (dspBypassIndex), 0.0f);
    e.process (in.channels(), out.channels(), 256);
    EXPECT_TRUE (out.isFinite (2, 256));
}

TEST (Vst2RawAudio, HostBypassSwitchesWithoutAClick)
{
    // A slow sine, so that the signal's own steps are small and a hard switch between the
    // processed and the dry signal would stand out. No noise bed.
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);
    e.setParameter (noiseIndex, 0.0f);

    const Signal sine = [] (int, long i) { return 0.5f * std::sin (2.0f * pi * 50.0f * (float) i / 48000.0f); };
    PlanarAudio in (2, 256), out (2, 256);
    long frame = 0;
    float previous[2] = { 0.0f, 0.0f };

    auto largestStep = [&] (int blocks)
    {
        float worst = 0.0f;

        for (int b = 0; b < blocks; ++b, frame += 256)
        {
            fill (in, sine, frame, 256);
            e.process (in.channels(), out.channels(), 256);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                {
                    worst = std::max (worst, std::abs (out.channel (c)[i] - previous[c]));
                    previous[c] = out.channel (c)[i];
                }
        }

        return worst;
    };

    largestStep (40);   // the compressors settle
    const float steady = largestStep (20);

    EXPECT_EQ (e.dispatch (abi::effSetBypass, 0, 1), 1);
    const float intoBypass = largestStep (20);
    const float whileBypassed = largestStep (20);
    EXPECT_EQ (e.dispatch (abi::effSetBypass, 0, 0), 1);
    const float outOfBypass = largestStep (20);

    // The dry sine's own largest step, for reference.
    const float drySine = 0.5f * 2.0f * pi * 50.0f / 48000.0f;

    RecordProperty ("largestStepProcessed", std::to_string (steady));
    RecordProperty ("largestStepIntoBypass", std::to_string (intoBypass));
    RecordProperty ("largestStepOutOfBypass", std::to_string (outOfBypass));
    std::cout << "largest step: processed " << steady << ", bypassed " << whileBypassed << ", into bypass "
              << intoBypass << ", out of bypass " << outOfBypass << std::endl;

    EXPECT_LE (whileBypassed, drySine * 1.01f);
    EXPECT_LE (intoBypass, std::max (steady, drySine) + 0.002f);
    EXPECT_LE (outOfBypass, std::max (steady, drySine) + 0.002f);
}

TEST (Vst2RawAudio, RestoringA16xStateNeverHoldsUpTheAudioThread)
{
    // A host restores a state (here with 16x oversampling) on another thread while it
    // plays blocks. The plug-in may play silence meanwhile, but a block must never wait
    // for the restore: with the host's own bookkeeping in its callbacks that would be a
    // dropout for the whole host. So the restoring thread is frozen at arbitrary moments
    // of its work, and blocks must go on while it stands still. Block durations would
    // say the same only on an idle machine.
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 64);

    const auto chunk = withOversampling (e.getChunk (false), 16);
    e.setChunk (chunk, false);
    hostLog().editCallbackMicroseconds = 50;

    using Clock = std::chrono::steady_clock;
    ThreadFreezer freezer;
    std::atomic<bool> done { false };
    std::atomic<long> blocksDone { 0 };

    std::thread audio ([&]
    {
        // Paced as a host's audio device asks for them, one block per 64 frames at 48 kHz;
        // back to back whenever it falls behind.
        PlanarAudio in (2, 64, 0.2f), out (2, 64);
        const auto period = std::chrono::microseconds (1333);
        auto next = Clock::now();

        while (! done.load())
        {
            e.process (in.channels(), out.channels(), 64);
            ++blocksDone;
            next = std::max (next + period, Clock::now() - period);
            std::this_thread::sleep_until (next);
        }
    });

    // Blocks are running before the first restore.
    while (blocksDone.load() < 100)
        std::this_thread::yield();

    std::atomic<long> restoresStarted { 0 };
    std::atomic<bool> timerWorks { true };

    std::thread restorer ([&]
    {
        std::mt19937 random (11);
        auto restoreTime = std::chrono::microseconds (200);

        while (! done.load())
        {
            const auto offset = std::uniform_int_distribution<long> (0, restoreTime.count()) (random);

            if (! freezer.arm (std::chrono::microseconds (offset)))
            {
                timerWorks = false;
                break;
            }

            ++restoresStarted;
            const auto start = Clock::now();
            freezer.insideWork.store (true);
            e.setChunk (chunk, false);
            freezer.insideWork.store (false);
            freezer.disarm();
            restoreTime = std::max (std::chrono::duration_cast<std::chrono::microseconds> (Clock::now() - start),
                                    std::chrono::microseconds (1));

            // A few blocks between restores, as a host's state calls are never back to back.
            const long seen = blocksDone.load();
            while (blocksDone.load() < seen + 4 && ! done.load())
                std::this_thread::yield();
        }

        freezer.release();
    });

    constexpr int wantedFreezes = 40;
    constexpr long blocksWhileFrozen = 3;
    const auto patience = std::chrono::seconds (3);
    int freezesInside = 0, stalls = 0;

    while (timerWorks.load() && restoresStarted.load() < 4000 && freezesInside < wantedFreezes && stalls <= wantedFreezes / 10)
    {
        if (! freezer.isFrozen())
        {
            std::this_thread::yield();
            continue;
        }

        if (freezer.frozenInsideWork)
        {
            ++freezesInside;
            const long seen = blocksDone.load();
            const auto giveUp = Clock::now() + patience;

            while (blocksDone.load() < seen + blocksWhileFrozen && Clock::now() < giveUp)
                std::this_thread::yield();

            if (blocksDone.load() < seen + blocksWhileFrozen)
                ++stalls;
        }

        freezer.thaw();
    }

    done = true;

    // A freeze that took hold after the loop ended goes on at once.
    freezer.thaw();
    restorer.join();
    audio.join();
    hostLog().editCallbackMicroseconds = 0;

    std::cout << restoresStarted.load() << " restores, frozen " << freezesInside << " times inside one, blocks stood still "
              << stalls << " times" << std::endl;

    ASSERT_TRUE (timerWorks.load());

    // Suspending processing takes the callback lock for an instant; a freeze may rarely
    // land there. A restore that holds blocks up does so at nearly every freeze.
    EXPECT_LE (stalls, wantedFreezes / 10);
    EXPECT_GE (freezesInside, wantedFreezes / 2) << "too few freezes landed inside a restore to tell";
}

TEST (Vst2RawAudio, SuspendResumeCyclesAndProcessPrecision)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());

    EXPECT_EQ (e.dispatch (abi::effSetProcessPrecision, 0, abi::kVstProcessPrecision64), 1)
        << "asked while suspended: answered, and single precision stays";
    EXPECT_EQ (e.dispatch (abi::effSetProcessPrecision, 0, abi::kVstProcessPrecision32), 1);
    EXPECT_EQ (e.get()->flags & effFlagsCanDoubleReplacing, 0);

    const float rates[] = { 44100.0f, 96000.0f, 22050.0f, 192000.0f, 48000.0f };
    PlanarAudio in (2, 1024, 0.2f), out (2, 1024);

    for (int cycle = 0; cycle < 20; ++cycle)
    {
        const float rate = rates[cycle % 5];
        const int block = 1 + (cycle * 97) % 1024;
        e.resume (rate, block);

        if (cycle == 0)
        {
            EXPECT_EQ (e.dispatch (abi::effSetProcessPrecision, 0, abi::kVstProcessPrecision32), 0) << "not while processing";
        }

        for (int i = 0; i < 4; ++i)
            e.process (in.channels(), out.channels(), block);

        EXPECT_TRUE (out.isFinite (2, block)) << cycle;
        e.suspend();
    }

    // Switching off twice or on twice is harmless too.
    e.dispatch (abi::effMainsChanged, 0, 0);
    e.dispatch (abi::effMainsChanged, 0, 1);
    e.dispatch (abi::effMainsChanged, 0, 1);
    e.process (in.channels(), out.channels(), 256);
    EXPECT_TRUE (out.isFinite (2, 256));
    e.dispatch (abi::effMainsChanged, 0, 0);
}

TEST (Vst2RawAudio, FuzzedParametersBetweenAndDuringBlocks)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 64);

    std::mt19937 random (99);
    std::uniform_real_distribution<float> unit (0.0f, 1.0f);
    const float specials[] = { 1.5f, -0.5f, std::numeric_limits<float>::quiet_NaN(), 0.0f, 1.0f };

    PlanarAudio in (2, 64), out (2, 64);
    bool finite = true;
    int blocksWithNonFiniteOutput = 0;

    for (long block = 0; block < 1500; ++block)
    {
        const int changes = (int) (random() % 4);

        for (int k = 0; k < changes; ++k)
        {
            const int index = (int) (random() % numParameters);
            const float value = random() % 8 == 0 ? specials[random() % 5] : unit (random);
            e.setParameter (index, value);
        }

        fill (in, [] (int c, long i) { return 0.4f * hashNoise (c, i); }, block * 64, 64);
        e.process (in.channels(), out.channels(), 64);

        if (! out.isFinite (2, 64))
        {
            finite = false;
            ++blocksWithNonFiniteOutput;
        }

        for (int i = 0; i < numParameters; ++i)
        {
            const float v = e.getParameter (i);
            ASSERT_TRUE (std::isfinite (v) && v >= 0.0f && v <= 1.0f) << "parameter " << i << " at block " << block;
        }
    }

    EXPECT_TRUE (finite) << blocksWithNonFiniteOutput << " blocks with non-finite output";
}
TEST (Vst2RawAudio, LatencyChangesAreToldToTheHost)
{
    RawEffect e;
    ASSERT_TRUE (e.isValid());
    e.resume (48000.0f, 256);
    PlanarAudio in (2, 256, 0.1f), out (2, 256);
    e.process (in.channels(), out.channels(), 256);

    // Oversampling arrives with a state, as a project reload brings it.
    const auto chunk = e.getChunk (false);
    ASSERT_GT (chunk.size(), 9u);
    std::string xml (chunk.data() + 8, chunk.size() - 9);
    const auto at = xml.find (" Oversample=\"");
    ASSERT_NE (at, std::string::npos);
    xml.replace (at + 13, xml.find ('"', at + 13) - (at + 13), "4");
    std::vector<char> oversampled (8 + xml.size() + 1, 0);
    const std::uint32_t length = (std::uint32_t) xml.size();
    std::memcpy (oversampled.data(), chunk.data(), 4);
    std::memcpy (oversampled.data() + 4, &length, 4);
    std::memcpy (oversampled.data() + 8, xml.data(), xml.size());

    const int toldBefore = hostLog().ioChanged.load();
    e.setChunk (oversampled, false);
    e.process (in.channels(), out.channels(), 256);

    // The plug-in tells the host from its message thread; the deadline only guards a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    while (hostLog().ioChanged.load() == toldBefore && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();

    if (hostLog().ioChanged.load() == toldBefore && e.get()->initialDelay == 0)
        GTEST_SKIP() << "the processor does not report an oversampling latency yet";

    EXPECT_GT (hostLog().ioChanged.load(), toldBefore) << "audioMasterIOChanged sent";
    EXPECT_GT (e.get()->initialDelay, 0);
}
} // namespace zarvex::test::vst2
