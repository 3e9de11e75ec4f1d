// SPDX-License-Identifier: GPL-3.0-or-later
// The noise player against recordings made here in memory, so every output sample
// can be predicted from the source: loading, looping, interpolation, gain, rate
// changes during a load and destruction during a load.
#include "TestCaseNames.h"
#include "core/noise/Playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <set>
#include <thread>
#include <vector>

namespace
{
using quenzil::Playback;

constexpr int generousTimeoutMs = 20000;
constexpr double recordingRate = 44100.0;

/** A WAV file in memory holding `data` as one channel. */
juce::MemoryBlock makeWav (const std::vector<float>& data, double sampleRate = recordingRate, int bitsPerSample = 32)
{
    juce::MemoryBlock block;
    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (block, false), sampleRate, 1, bitsPerSample, {}, 0));
    EXPECT_NE (writer, nullptr);

    if (writer != nullptr)
    {
        juce::AudioBuffer<float> buffer (1, (int) data.size());
        std::copy (data.begin(), data.end(), buffer.getWritePointer (0));
        EXPECT_TRUE (writer->writeFromAudioSampleBuffer (buffer, 0, buffer.getNumSamples()));
    }

    writer.reset(); // writes the header sizes
    return block;
}

/** A reader over a WAV file in memory, made with the player's format as the processor
    makes its own; the stream keeps a copy, so the reader may outlive `wav`. */
std::unique_ptr<juce::AudioFormatReader> readerFor (Playback& player, const juce::MemoryBlock& wav)
{
    std::unique_ptr<juce::AudioFormatReader> reader (
        player.getWavFormat().createReaderFor (new juce::MemoryInputStream (wav, true), true));
    EXPECT_NE (reader, nullptr);
    return reader;
}

/** The source values k * 2^-13 (exact in 32-bit float) for k = 0 .. n - 1. */
std::vector<float> rampSource (int n)
{
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = (float) k / 8192.0f;
    return v;
}

/** A sine with a period that does not divide the length, so every loop point is a step. */
std::vector<float> sineSource (int n)
{
    std::vector<float> v ((size_t) n);
    for (int k = 0; k < n; ++k)
        v[(size_t) k] = (float) (0.8 * std::sin (2.0 * juce::MathConstants<double>::pi * 997.0 * k / recordingRate));
    return v;
}

/** What the player must return for a looped source, by linear interpolation between
    neighbours (the one after the last being the first). */
struct LoopModel
{
    const std::vector<float>& source;
    double rate;
    double position = 0.0;
    int outputsAtLoopPoint = 0; // outputs between the last sample and the first

    float next (float gain)
    {
        const int n = (int) source.size();
        const int i = (int) position;
        const int j = i + 1 < n ? i + 1 : 0;
        const float f = (float) (position - i);
        if (j == 0)
            ++outputsAtLoopPoint;
        const float y = ((1.0f - f) * source[(size_t) i] + f * source[(size_t) j]) * gain;
        position += rate;
        if (position >= n)
            position -= n;
        return y;
    }
};

/** Shared between a test and the GatedReader the player owns, so it outlives the reader. */
struct Gate
{
    juce::WaitableEvent entered { true };  // the loader is inside its first read
    juce::WaitableEvent open { true };     // lets the reads through
    std::atomic<int> reads { 0 };          // read calls that reached the reader
    std::atomic<bool> exitSignalled { false };
    std::atomic<bool> timedOut { false };
};

/** Wraps a reader; each read waits until the test opens the gate. Optionally opens it
    itself when the reading thread is asked to stop, which is how destruction is seen. */
class GatedReader : public juce::AudioFormatReader, private juce::Thread::Listener
{
public:
    GatedReader (std::unique_ptr<juce::AudioFormatReader> innerReader, std::shared_ptr<Gate> g, bool openOnExitSignal)
        : juce::AudioFormatReader (nullptr, "Gated"), inner (std::move (innerReader)), gate (std::move (g)),
          openOnExit (openOnExitSignal)
    {
        sampleRate = inner->sampleRate;
        bitsPerSample = inner->bitsPerSample;
        lengthInSamples = inner->lengthInSamples;
        numChannels = inner->numChannels;
        usesFloatingPointData = inner->usesFloatingPointData;
    }

    ~GatedReader() override
    {
        if (listenedThread != nullptr)
            listenedThread->removeListener (this);
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        if (openOnExit && listenedThread == nullptr)
        {
            listenedThread = juce::Thread::getCurrentThread();
            if (listenedThread != nullptr)
                listenedThread->addListener (this);
        }

        ++gate->reads;
        gate->entered.signal();

        if (! gate->open.wait (generousTimeoutMs))
            gate->timedOut = true;

        return inner->readSamples (destChannels, numDestChannels, startOffsetInDestBuffer, startSampleInFile, numSamples);
    }

private:
    void exitSignalSent() override
    {
        gate->exitSignalled = true;
        gate->open.signal();
    }

    std::unique_ptr<juce::AudioFormatReader> inner;
    std::shared_ptr<Gate> gate;
    bool openOnExit;
    juce::Thread* listenedThread = nullptr;
};

/** Requests the load and waits for the loader to end. */
void loadAndWait (Playback& player)
{
    player.requestStart();
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));
}

/** A looping player at the given processing rate, loaded from source, at full gain. */
void setUpLooping (Playback& player, const std::vector<float>& source, double processingRate)
{
    const auto wav = makeWav (source);
    player.setReader (readerFor (player, wav));
    player.setLooping (true);
    player.prepare (processingRate);
    player.setGainTarget (1.0f);
    loadAndWait (player);
}

//==============================================================================
TEST (NoisePlayer, NewPlayerIsSilentAndNotLooping)
{
    Playback player;
    EXPECT_FALSE (player.isLooping());
    EXPECT_FALSE (player.isThreadRunning());
    EXPECT_EQ (player.getThreadName(), "FilePlaybackThread");

    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (player.readMonoSample(), 0.0f);
}

TEST (NoisePlayer, IsSilentUntilTheLoadCompletesThenStartsAtTheBeginning)
{
    const auto source = rampSource (5000);
    const auto wav = makeWav (source);
    auto gate = std::make_shared<Gate>();

    Playback player;
    player.setReader (std::make_unique<GatedReader> (readerFor (player, wav), gate, false));
    player.setLooping (true);
    player.prepare (recordingRate);
    player.setGainTarget (1.0f);
    player.requestStart();

    ASSERT_TRUE (gate->entered.wait (generousTimeoutMs));
    for (int k = 0; k < 10000; ++k)
        ASSERT_EQ (player.readMonoSample(), 0.0f) << k;
    EXPECT_FALSE (player.isPlaying());
    EXPECT_EQ (player.getPosition(), 0.0);

    gate->open.signal();
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));
    EXPECT_FALSE (gate->timedOut);

    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (player.readMonoSample(), source[(size_t) k]) << k;
    EXPECT_TRUE (player.isPlaying());
    EXPECT_TRUE (player.isLoaded());
    EXPECT_EQ (player.getLength(), 5000);
    EXPECT_EQ (player.getNumChannels(), 1);
}

TEST (NoisePlayer, WithoutAReaderStaysSilent)
{
    Playback player;
    player.setLooping (true);
    player.prepare (recordingRate);
    player.setGainTarget (1.0f);
    loadAndWait (player);

    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (player.readMonoSample(), 0.0f);
    EXPECT_FALSE (player.isPlaying());
    EXPECT_FALSE (player.isLoaded());
}

TEST (NoisePlayer, LoopsExactlyAtTheRecordingRate)
{
    const auto source = sineSource (1001);
    Playback player;
    setUpLooping (player, source, recordingRate);
    EXPECT_EQ (player.getRate(), 1.0);

    // Without a rate change every output is a source sample, the first after the
    // last is the first again, three times round.
    for (int k = 0; k < 3 * 1001 + 7; ++k)
        ASSERT_EQ (player.readMonoSample(), source[(size_t) (k % 1001)]) << k;
    EXPECT_FALSE (player.hasFinished());
}

TEST (NoisePlayer, StopsAtTheEndWhenNotLooping)
{
    const auto source = sineSource (500);
    const auto wav = makeWav (source);
    Playback player;
    player.setReader (readerFor (player, wav));
    player.prepare (recordingRate);
    player.setGainTarget (1.0f);
    loadAndWait (player);

    // The last sample has no neighbour to interpolate towards and is not played.
    for (int k = 0; k < 499; ++k)
        ASSERT_EQ (player.readMonoSample(), source[(size_t) k]) << k;
    EXPECT_FALSE (player.hasFinished());

    for (int k = 0; k < 100; ++k)
        ASSERT_EQ (player.readMonoSample(), 0.0f);
    EXPECT_TRUE (player.hasFinished());

    // Switching looping on afterwards plays on from the start without reading outside.
    player.setLooping (true);
    EXPECT_EQ (player.readMonoSample(), source[499]);
    EXPECT_EQ (player.readMonoSample(), source[0]);
    EXPECT_FALSE (player.hasFinished());
}

struct RateCase
{
    double processingRate;
    double expectedRate;
};

void PrintTo (const RateCase& c, std::ostream* os)
{
    *os << c.processingRate << " Hz";
}

class NoisePlayerRates : public ::testing::TestWithParam<RateCase>
{
};

TEST_P (NoisePlayerRates, InterpolatesARampExactly)
{
    // Linear interpolation of a straight line is the line itself: every output is the
    // source's value at the output's time, wherever it falls between two samples.
    const int n = 4096;
    const auto source = rampSource (n);
    Playback player;
    setUpLooping (player, source, GetParam().processingRate);
    EXPECT_EQ (player.getRate(), GetParam().expectedRate);

    int checked = 0;
    for (int k = 0; k < 20000; ++k)
    {
        const double t = std::fmod (k * GetParam().expectedRate, (double) n);
        const float y = player.readMonoSample();
        if (t < n - 1.001) // between the last sample and the first the line jumps
        {
            ASSERT_NEAR (y, t / 8192.0, 1e-6) << k;
            ++checked;
        }
    }
    EXPECT_GT (checked, 19000);
}

TEST_P (NoisePlayerRates, InterpolatesASineAcrossTheLoopPoint)
{
    const auto source = sineSource (3001);
    Playback player;
    setUpLooping (player, source, GetParam().processingRate);

    // Three times round the loop.
    LoopModel model { source, GetParam().expectedRate };
    const int outputs = (int) std::ceil (3.0 * (double) source.size() / GetParam().expectedRate);
    for (int k = 0; k < outputs; ++k)
        ASSERT_NEAR (player.readMonoSample(), model.next (1.0f), 1e-6) << k;
    EXPECT_GE (model.outputsAtLoopPoint, 2);
}

INSTANTIATE_TEST_SUITE_P (Playback, NoisePlayerRates,
                          ::testing::Values (RateCase { 48000.0, 44100.0 / 48000.0 },
                                             RateCase { 96000.0, 0.459375 },
                                             RateCase { 44100.0 * 16.0, 1.0 / 16.0 }),
                          [] (const auto& c) { return "Rate" + zarvex::test::caseName (c.param.processingRate); });

TEST (NoisePlayer, ReadsA24BitRecordingLikeTheEmbeddedOne)
{
    const auto source = sineSource (2000);
    const auto wav = makeWav (source, recordingRate, 24);
    Playback player;
    player.setReader (readerFor (player, wav));
    player.setLooping (true);
    player.prepare (96000.0);
    player.setGainTarget (1.0f);
    loadAndWait (player);

    LoopModel model { source, 0.459375 };
    for (int k = 0; k < 10000; ++k)
        ASSERT_NEAR (player.readMonoSample(), model.next (1.0f), 1e-6) << k;
}

TEST (NoisePlayer, GainGlidesOverAHundredthOfASecond)
{
    const std::vector<float> source (1000, 0.5f);
    Playback player;
    setUpLooping (player, source, 48000.0);
    EXPECT_EQ (player.getGainSteps(), 480);
    EXPECT_FLOAT_EQ (player.readMonoSample(), 0.5f); // the first target is taken at once

    player.setGainTarget (0.25f);
    const float step = (0.25f - 1.0f) / 480.0f;
    float expectedGain = 1.0f;
    for (int k = 1; k < 480; ++k)
    {
        expectedGain += step;
        ASSERT_NEAR (player.readMonoSample(), 0.5f * expectedGain, 1e-6) << k;
    }
    EXPECT_FLOAT_EQ (player.readMonoSample(), 0.5f * 0.25f); // lands on the target exactly
    EXPECT_FLOAT_EQ (player.readMonoSample(), 0.5f * 0.25f);

    // The same target again does not restart the glide.
    player.setGainTarget (1.0f);
    for (int k = 0; k < 10; ++k)
        player.readMonoSample();
    const float midway = player.getGain();
    player.setGainTarget (1.0f);
    EXPECT_NEAR (player.readMonoSample(), 0.5f * (midway + (1.0f - 0.25f) / 480.0f), 1e-6);

    // A prepare settles the gain on its target at once.
    player.prepare (48000.0);
    EXPECT_FLOAT_EQ (player.readMonoSample(), 0.5f);
}

TEST (NoisePlayer, GainGlidesDownThenHoldsThePositionAndResumesThere)
{
    const auto source = rampSource (5000);
    Playback player;
    setUpLooping (player, source, recordingRate);

    for (int k = 0; k < 100; ++k)
        player.readMonoSample();

    player.setGainTarget (0.0f);
    for (int k = 0; k < 441; ++k)
        player.readMonoSample();
    const double held = player.getPosition();
    EXPECT_EQ (held, 100.0 + 440.0); // the last glide frame returns 0 and stops

    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (player.readMonoSample(), 0.0f);
    EXPECT_EQ (player.getPosition(), held);

    player.setGainTarget (1.0f);
    EXPECT_NEAR (player.readMonoSample(), source[(size_t) held] * (1.0f / 441.0f), 1e-7);
}

TEST (NoisePlayer, GainZeroIsSilentFromTheFirstSample)
{
    // Never set, and set to 0: both silent from the first sample after the load,
    // with the position held at the start.
    for (const bool setZero : { false, true })
    {
        SCOPED_TRACE (setZero ? "target 0" : "no target");
        const auto source = sineSource (3000);
        const auto wav = makeWav (source);
        Playback player;
        player.setReader (readerFor (player, wav));
        player.setLooping (true);
        player.prepare (48000.0);
        if (setZero)
            player.setGainTarget (0.0f);
        loadAndWait (player);

        for (int k = 0; k < 2000; ++k)
            ASSERT_EQ (player.readMonoSample(), 0.0f) << k;
        EXPECT_TRUE (player.isPlaying());
        EXPECT_EQ (player.getPosition(), 0.0);
    }
}

TEST (NoisePlayer, FirstTargetAppliesFromTheFirstSampleAfterTheLoad)
{
    // As the engine does it: prepare, then the first target from the "Noise" value.
    const auto source = sineSource (3000);
    const auto wav = makeWav (source);
    Playback player;
    player.setReader (readerFor (player, wav));
    player.setLooping (true);
    player.requestStart();
    player.prepare (recordingRate);
    player.setGainTarget (0.05f);
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));

    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ (player.readMonoSample(), source[(size_t) k] * 0.05f) << k;
}

TEST (NoisePlayer, PrepareMovesALoadedRecordingToARandomStart)
{
    const int n = 10000;
    const auto source = rampSource (n);
    Playback player;
    setUpLooping (player, source, recordingRate);
    EXPECT_EQ (player.readMonoSample(), source[0]);

    std::set<int> starts;
    int jumps = 0;
    for (int round = 0; round < 20; ++round)
    {
        const int continuing = (int) player.getPosition();
        player.prepare (recordingRate);
        const int start = (int) (player.readMonoSample() * 8192.0f);
        EXPECT_GE (start, 1);
        EXPECT_LT (start, n - 100);
        EXPECT_EQ (player.readMonoSample(), source[(size_t) start + 1]);
        starts.insert (start);
        jumps += start != continuing ? 1 : 0;
    }
    EXPECT_GT (starts.size(), 1u);
    EXPECT_GT (jumps, 10); // by chance, at most a rare one lands where playback was
}

TEST (NoisePlayer, PrepareKeepsThePositionOfAShortRecording)
{
    const auto source = rampSource (100);
    Playback player;
    setUpLooping (player, source, recordingRate);
    for (int k = 0; k < 37; ++k)
        player.readMonoSample();

    player.prepare (recordingRate);
    EXPECT_EQ (player.readMonoSample(), source[37]);
}

TEST (NoisePlayer, PrepareDuringTheLoadSetsTheRateOfTheNewProcessingRate)
{
    for (const auto& [first, second] : { std::pair { 48000.0, 96000.0 }, std::pair { 96000.0, 48000.0 } })
    {
        SCOPED_TRACE (juce::String (first) + " then " + juce::String (second));
        const auto source = sineSource (3001);
        const auto wav = makeWav (source);
        auto gate = std::make_shared<Gate>();
        Playback player;
        player.setReader (std::make_unique<GatedReader> (readerFor (player, wav), gate, false));
        player.setLooping (true);
        player.prepare (first);
        player.setGainTarget (1.0f);
        player.requestStart();

        ASSERT_TRUE (gate->entered.wait (generousTimeoutMs));
        player.prepare (second); // the loader is inside its read
        gate->open.signal();
        ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));

        LoopModel model { source, recordingRate / second };
        for (int k = 0; k < 10000; ++k)
            ASSERT_NEAR (player.readMonoSample(), model.next (1.0f), 1e-6) << k;
        EXPECT_EQ (player.getRate(), recordingRate / second);
        EXPECT_EQ (player.getProcessingRate(), second);
    }
}

TEST (NoisePlayer, DestructionDuringTheLoadStopsTheLoaderCleanly)
{
    // A recording of several load blocks; the loader is held inside its first read
    // until it is asked to stop, then must not read any further.
    const auto source = rampSource (Playback::loadBlockSize * 4);
    const auto wav = makeWav (source);
    auto gate = std::make_shared<Gate>();

    auto player = std::make_unique<Playback>();
    player->setReader (std::make_unique<GatedReader> (readerFor (*player, wav), gate, true));
    player->requestStart();
    ASSERT_TRUE (gate->entered.wait (generousTimeoutMs));

    juce::WaitableEvent destroyed;
    std::thread destroyer ([&] {
        player.reset();
        destroyed.signal();
    });
    const bool returned = destroyed.wait (generousTimeoutMs);
    if (! returned)
        gate->open.signal(); // let the destructor finish so the test can report
    destroyer.join();

    EXPECT_TRUE (returned);
    EXPECT_TRUE (gate->exitSignalled);
    EXPECT_FALSE (gate->timedOut);
    EXPECT_EQ (gate->reads.load(), 1);
}

TEST (NoisePlayer, DestructionRightAfterTheRequestReturns)
{
    const auto source = sineSource (Playback::loadBlockSize * 8);
    const auto wav = makeWav (source);
    for (int round = 0; round < 20; ++round)
    {
        Playback player;
        player.setReader (readerFor (player, wav));
        player.setLooping (true);
        player.requestStart();
    }
    SUCCEED();
}

TEST (NoisePlayer, NewReaderDuringTheLoadIsLoadedInstead)
{
    const auto oldSource = rampSource (3000);
    const auto newSource = sineSource (2000);
    const auto oldWav = makeWav (oldSource);
    const auto newWav = makeWav (newSource);
    auto gate = std::make_shared<Gate>();

    Playback player;
    player.setReader (std::make_unique<GatedReader> (readerFor (player, oldWav), gate, true));
    player.setLooping (true);
    player.prepare (recordingRate);
    player.setGainTarget (1.0f);
    player.requestStart();
    ASSERT_TRUE (gate->entered.wait (generousTimeoutMs));

    player.setReader (readerFor (player, newWav));
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));
    EXPECT_TRUE (gate->exitSignalled);

    for (int k = 0; k < 4000; ++k)
        ASSERT_EQ (player.readMonoSample(), newSource[(size_t) (k % 2000)]) << k;
    EXPECT_EQ (player.getLength(), 2000);
}

TEST (NoisePlayer, SecondRequestReloadsAndRestartsAtTheBeginning)
{
    const auto source = rampSource (3000);
    Playback player;
    setUpLooping (player, source, recordingRate);
    for (int k = 0; k < 500; ++k)
        player.readMonoSample();

    player.requestStart();
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));
    for (int k = 0; k < 10; ++k)
        ASSERT_EQ (player.readMonoSample(), source[(size_t) k]) << k;
}
} // namespace

//==============================================================================
// Reading a span at a time must give exactly what reading sample by sample gives.

struct SpanStep
{
    const char* what;
    int frames;
    std::function<void (Playback&)> before; // applied to both players first
};

class NoisePlayerSpans : public ::testing::TestWithParam<double> {};

TEST_P (NoisePlayerSpans, GiveTheSamplesOfReadingOneByOne)
{
    const auto source = sineSource (3001);
    Playback spans, single;

    for (auto* player : { &spans, &single })
        setUpLooping (*player, source, GetParam());

    const auto target = [] (float g) { return [g] (Playback& p) { p.setGainTarget (g); }; };
    const SpanStep steps[] = {
        { "first samples", 1, {} },
        { "odd span", 7, {} },
        { "across the loop point", 7000, {} },
        { "glide down, then silent", 1500, target (0.0f) },
        { "held position while silent", 333, {} },
        { "glide up from the same place", 700, target (0.7f) },
        { "glide interrupted", 200, target (0.2f) },
        { "retargeted mid-glide", 900, target (1.3f) },
        { "one by one", 1, {} },
        { "not looping: runs into the end", 9000, [] (Playback& p) { p.setLooping (false); } },
        { "at the end", 64, {} },
        { "looping again: wraps round", 5000, [] (Playback& p) { p.setLooping (true); } },
    };

    std::vector<float> a, b;

    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.what);

        if (step.before)
        {
            step.before (spans);
            step.before (single);
        }

        a.assign ((size_t) step.frames, -1.0f);
        b.assign ((size_t) step.frames, -1.0f);
        spans.readSamples (a.data(), step.frames);
        for (auto& x : b)
            x = single.readMonoSample();

        for (int k = 0; k < step.frames; ++k)
            ASSERT_EQ (std::memcmp (&a[(size_t) k], &b[(size_t) k], sizeof (float)), 0) << k << ": " << a[(size_t) k] << " vs " << b[(size_t) k];

        ASSERT_EQ (spans.getPosition(), single.getPosition());
        ASSERT_EQ (spans.hasFinished(), single.hasFinished());
        ASSERT_EQ (spans.getGain(), single.getGain());
    }

    EXPECT_TRUE (spans.hasFinished() || spans.isLooping());
}

// Processing rates giving a position step below 1 (every output interpolates), of exactly
// 2 and of an awkward 1.47.
INSTANTIATE_TEST_SUITE_P (Rates, NoisePlayerSpans, ::testing::Values (96000.0, 22050.0, 30000.0),
                          [] (const auto& c) { return "Rate" + zarvex::test::caseName (c.param); });

TEST (NoisePlayer, SpansAreSilentUntilTheLoadIsTakenOver)
{
    const auto source = rampSource (5000);
    const auto wav = makeWav (source);
    auto gate = std::make_shared<Gate>();

    Playback player;
    player.setReader (std::make_unique<GatedReader> (readerFor (player, wav), gate, false));
    player.setLooping (true);
    player.prepare (recordingRate);
    player.setGainTarget (1.0f);
    player.requestStart();

    ASSERT_TRUE (gate->entered.wait (generousTimeoutMs));
    std::vector<float> out (512, -1.0f);
    player.readSamples (out.data(), 512);
    for (const float x : out)
        ASSERT_EQ (x, 0.0f);
    EXPECT_EQ (player.getPosition(), 0.0);

    gate->open.signal();
    ASSERT_TRUE (player.waitForThreadToExit (generousTimeoutMs));

    player.readSamples (out.data(), 512);
    for (int k = 0; k < 512; ++k)
        ASSERT_EQ (out[(size_t) k], source[(size_t) k]) << k;
    EXPECT_TRUE (player.isPlaying());
}
