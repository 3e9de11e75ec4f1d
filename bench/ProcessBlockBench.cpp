// SPDX-License-Identifier: GPL-3.0-or-later
// Cost of the signal engine: processBlock at 48 kHz, stereo, 512-frame blocks, for each
// oversampling factor, linked and unlinked; reported as percent of one core in real time
// (time per block / duration of a block). Also the cost of a second plug-in instance.
#include "core/ZarvexAudioProcessor.h"
#include "core/engine/SoftClipper.h"

#include <benchmark/benchmark.h>
#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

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

/** One build of the kernel, oversampler and soft clipper loops for the whole engine. */
bool selectEverywhere (zarvex::InstructionSet instructions)
{
    return zarvex::StereoKernel::selectInstructions (instructions)
        && zarvex::HalfBandOversampler::selectInstructions (instructions)
        && zarvex::SoftClipper::selectInstructions (instructions);
}

const char* const instructionNames[] = { "baseline", "avx2", "avx512" };

void ProcessBlock (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    const bool linked = state.range (1) != 0;
    const auto instructions = (zarvex::StereoKernel::Instructions) state.range (2);

    if (! selectEverywhere (instructions))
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
    state.SetLabel (std::to_string (factor) + "x " + (linked ? "linked " : "unlinked ") + instructionNames[(int) instructions]);
    selectEverywhere (zarvex::widestInstructionSet());
}

// Instructions: 0 baseline x86-64 (SSE2), 1 AVX2 + FMA, 2 AVX-512 (the widest available is
// what the plug-in uses).
BENCHMARK (ProcessBlock)
    ->ArgsProduct ({ { 1, 16 }, { 1, 0 }, { 2, 1, 0 } })
    ->ArgsProduct ({ { 2, 4, 8 }, { 1, 0 }, { 2 } })
    ->ArgNames ({ "factor", "linked", "instructions" })
    ->Unit (benchmark::kMicrosecond);

/** The oversampler alone: up and down over a 512-frame stereo block, ours in the given
    build (instructions 0 to 2) or JUCE's (3), as percent of one core in real time. */
void Oversampler (benchmark::State& state)
{
    const int factor = (int) state.range (0);
    const int stages = factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : 4;
    const bool juces = state.range (1) == 3;
    juce::ScopedNoDenormals noDenormals;

    if (! juces && ! zarvex::HalfBandOversampler::selectInstructions ((zarvex::InstructionSet) state.range (1)))
    {
        state.SkipWithError ("instructions not available on this processor");
        return;
    }

    zarvex::HalfBandOversampler ours (stages);
    juce::dsp::Oversampling<float> theirs (2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false);
    ours.prepare (blockSize);
    theirs.initProcessing ((size_t) blockSize);

    const auto programme = makeProgramme (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);

    for (auto _ : state)
    {
        buffer.makeCopyOf (programme, true);

        if (juces)
        {
            juce::dsp::AudioBlock<float> block (buffer);
            benchmark::DoNotOptimize (theirs.processSamplesUp (block).getChannelPointer (0));
            theirs.processSamplesDown (block);
        }
        else
        {
            benchmark::DoNotOptimize (ours.processUp (buffer.getReadPointer (0), buffer.getReadPointer (1), blockSize).left);
            ours.processDown (buffer.getWritePointer (0), buffer.getWritePointer (1), blockSize);
        }

        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["core_percent"] = benchmark::Counter (blockSize / sampleRate * 0.01,
                                                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel (std::to_string (factor) + "x " + (juces ? "juce::dsp::Oversampling" : instructionNames[state.range (1)]));
    zarvex::HalfBandOversampler::selectInstructions (zarvex::widestInstructionSet());
}

// Implementation: 0 to 2 our builds (baseline, AVX2, AVX-512), 3 juce::dsp::Oversampling.
BENCHMARK (Oversampler)
    ->ArgsProduct ({ { 2, 16 }, { 0, 1, 2, 3 } })
    ->ArgNames ({ "factor", "implementation" })
    ->Unit (benchmark::kMicrosecond);

/** The noise player alone, nanoseconds per sample at 16 x 48 kHz: spans of 256 samples as
    the engine reads them (1) or one sample at a time (0). */
void NoiseSamples (benchmark::State& state)
{
    ZarvexAudioProcessor p;
    p.setOversampling (16);
    p.prepareToPlay (sampleRate, blockSize);
    waitForNoise (p);
    const bool spans = state.range (0) != 0;
    std::vector<float> samples (256);

    for (auto _ : state)
    {
        if (spans)
            p.noisePlayer.readSamples (samples.data(), 256);
        else
            for (auto& x : samples)
                x = p.noisePlayer.readMonoSample();

        benchmark::DoNotOptimize (samples.data());
    }

    state.counters["ns_per_sample"] = benchmark::Counter (256.0 * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetLabel (spans ? "spans of 256" : "one by one");
}

BENCHMARK (NoiseSamples)->Arg (0)->Arg (1)->ArgName ("spans")->Unit (benchmark::kNanosecond);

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
