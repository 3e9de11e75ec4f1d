// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the signal engine: processBlock at 48 kHz, stereo, 512-frame blocks, for each
// oversampling factor, linked and unlinked; reported as percent of one core in real time
// (time per block / duration of a block). Also the cost of a second plug-in instance.
#include "core/ZarvexAudioProcessor.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

juce::AudioBuffer<float> makeProgramme (int n)
{
    // Music-like level changes so the compressors move between attack and release.
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (7);
    for (int i = 0; i < n; ++i)
    {
        const double t = i / sampleRate;
        const double envelope = 0.1 + 0.8 * std::abs (std::sin (3.0 * t));
        for (int c = 0; c < 2; ++c)
            b.setSample (c, i, (float) (envelope * (0.5 * std::sin (6.2832 * (110.0 + 50 * c) * t) + 0.3 * (random.nextFloat() - 0.5f))));
    }
    return b;
}

void waitForNoise (ZarvexAudioProcessor& p)
{
    // The recording decodes on the player's own thread; measure with it playing.
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds (2);
    while (! p.noisePlayer.isPlaying() && p.noisePlayer.getLength() >= 0 && std::chrono::steady_clock::now() < until)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
}

void ProcessBlock (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    const bool linked = state.range (1) != 0;
    const auto instructions = (zarvex::StereoKernel::Instructions) state.range (2);

    if (! zarvex::StereoKernel::selectInstructions (instructions))
    {
        state.SkipWithError ("instructions not available on this processor");
        return;
    }

    ZarvexAudioProcessor p;
    p.stereoLink = linked;
    p.setOversampling (factor);
    p.prepareToPlay (sampleRate, blockSize);
    waitForNoise (p);

    constexpr int programmeBlocks = 64;
    const auto programme = makeProgramme (blockSize * programmeBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        buffer.copyFrom (0, 0, programme, 0, block * blockSize, blockSize);
        buffer.copyFrom (1, 0, programme, 1, block * blockSize, blockSize);
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        block = (block + 1) % programmeBlocks;
    }

    // time per block / block duration, in percent
    state.counters["core_percent"] = benchmark::Counter (blockSize / sampleRate * 0.01,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    static const char* const instructionNames[] = { "baseline", "avx2", "avx512" };
    state.SetLabel (std::to_string (factor) + "x " + (linked ? "linked " : "unlinked ") + instructionNames[(int) instructions]);
    zarvex::StereoKernel::selectInstructions (zarvex::StereoKernel::Instructions::avx512)
        || zarvex::StereoKernel::selectInstructions (zarvex::StereoKernel::Instructions::avx2);
}

// Instructions: 0 baseline x86-64 (SSE2), 1 AVX2 + FMA, 2 AVX-512 (the widest available is
// what the plug-in uses).
BENCHMARK (ProcessBlock)
    ->ArgsProduct ({ { 1, 2, 4, 8, 16 }, { 1, 0 }, { 2 } })
    ->ArgsProduct ({ { 1, 16 }, { 0 }, { 0, 1 } })
    ->ArgNames ({ "factor", "linked", "instructions" })
    ->Unit (benchmark::kMicrosecond);

double residentMegabytes()
{
    std::ifstream statm ("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return (double) resident * (double) sysconf (_SC_PAGESIZE) / (1024.0 * 1024.0);
}

/** Construction (and preparation) of a second instance while a first one exists, and
    the resident memory it adds once its noise recording is decoded. */
void SecondInstance (benchmark::State& state)
{
    auto first = std::make_unique<ZarvexAudioProcessor>();
    first->prepareToPlay (sampleRate, blockSize);
    waitForNoise (*first);

    double extraMegabytes = 0.0;
    int measured = 0;

    for (auto _ : state)
    {
        const double before = residentMegabytes();
        auto second = std::make_unique<ZarvexAudioProcessor>();

        state.PauseTiming();
        second->prepareToPlay (sampleRate, blockSize);
        waitForNoise (*second);
        // Only the first one counts: later ones reuse the memory the allocator kept
        // from the one before.
        if (measured++ == 0)
            extraMegabytes = residentMegabytes() - before;
        second.reset();
        state.ResumeTiming();
    }

    state.counters["extra_MB"] = extraMegabytes;
}

BENCHMARK (SecondInstance)->Unit (benchmark::kMillisecond)->Iterations (5);
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
