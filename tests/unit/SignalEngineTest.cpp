// SPDX-License-Identifier: GPL-3.0-or-later
#include "TestCaseNames.h"
#include "EngineTestSupport.h"
#include "ReferenceEngine.h"

#include "core/resources/EmbeddedResources.h"

using namespace zarvex::test;

namespace
{
// ---------------------------------------------------------------------------------------
// The optimised kernel against the plain formulas

struct ReferenceCase
{
    const char* name;
    EngineSettings settings;
};

// Starts from the default settings and applies one change, so each case lists only what it alters.
EngineSettings with (std::function<void (EngineSettings&)> change)
{
    EngineSettings s;
    change (s);
    return s;
}

using Instructions = zarvex::StereoKernel::Instructions;

std::string referenceCaseName (const ::testing::TestParamInfo<std::tuple<ReferenceCase, Instructions>>& testInfo)
{
    // The Instructions value cast to int picks the name, so this array must follow the order of
    // that enum's values.
    static const char* const instructionNames[] = { "baseline", "avx2", "avx512" };
    return std::string (std::get<0> (testInfo.param).name) + "_" + instructionNames[(int) std::get<1> (testInfo.param)];
}

class SignalEngineReference : public ::testing::TestWithParam<std::tuple<ReferenceCase, Instructions>>
{
protected:
    // The instruction choice is global and shared by every test. TearDown puts back avx512, or
    // avx2 where avx512 is refused, so later tests do not inherit a narrower build; the || stops
    // at the first call that succeeds.
    void TearDown() override { zarvex::StereoKernel::selectInstructions (Instructions::avx512) || zarvex::StereoKernel::selectInstructions (Instructions::avx2); }
};

TEST_P (SignalEngineReference, MatchesThePlainFormulasWithin1e6)
{
    const auto& settings = std::get<0> (GetParam()).settings;
    // selectInstructions returns false where this machine lacks the set, and the case is then
    // skipped rather than failed.
    if (! zarvex::StereoKernel::selectInstructions (std::get<1> (GetParam())))
        GTEST_SKIP() << "instructions not available here";

    // 12 blocks of 512 frames, 6144 frames in all at 48000 Hz.
    constexpr int blockSize = 512, blocks = 12;
    auto p = makeProcessor (settings, 48000.0, blockSize);
    // The reference is built from the same processor, so both start from the same settings.
    ReferenceEngine reference (*p, blockSize);

    auto input = makeSignal (blockSize * blocks);
    auto ours = input;
    auto theirs = input;
    juce::MidiBuffer midi;
    float worst = 0.0f;
    float loudest = 0.0f;

    for (int b = 0; b < blocks; ++b)
    {
        if (b == 4)
        {
            // Glides of the per-frame gains while the block runs.
            p->inputParam->setValue (0.8f);
            p->mixParam->setValue (0.9f);
            p->bandVolumeParams[2]->setValue (0.1f);
            // The reference is told of the new values so it glides the same per-frame gains;
            // without this call the two outputs would part from block 4 on.
            reference.followRamps (*p);
        }

        // This AudioBuffer refers to the channels of ours starting at frame b * 512 instead of
        // copying them, so processing writes straight into ours; r does the same for theirs.
        juce::AudioBuffer<float> a (ours.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        juce::AudioBuffer<float> r (theirs.getArrayOfWritePointers(), 2, b * blockSize, blockSize);
        p->processBlock (a, midi);
        reference.block (r, blockSize);
    }

    worst = maxAbsDifference (ours, theirs);
    loudest = ours.getMagnitude (0, ours.getNumSamples());
    // The whole 6144-frame output may differ from the plain formulas by at most 1e-6 at any
    // sample.
    EXPECT_LE (worst, 1e-6f);
    // A silent case would match trivially, so the output must also peak above 0.05.
    EXPECT_GT (loudest, 0.05f) << "the case should make sound";
}

INSTANTIATE_TEST_SUITE_P (
    Cases, SignalEngineReference,
    ::testing::Combine (::testing::Values (
        ReferenceCase { "defaultsLinked", EngineSettings {} },
        ReferenceCase { "defaultsUnlinked", with ([] (EngineSettings& s) { s.link = false; }) },
        ReferenceCase { "muteOddBandsDirectOff", with ([] (EngineSettings& s) { s.muted = { true, false, true, false }; s.direct = false; s.mix = 1.0f; }) },
        ReferenceCase { "gainsUnlinked", with ([] (EngineSettings& s) { s.link = false; s.input = 0.9f; s.output = 0.3f; s.volume = { 0.2f, 0.7f, 1.0f, 0.0f }; s.attack = 1.0f; s.release = 0.0f; }) },
        ReferenceCase { "softClipHot", with ([] (EngineSettings& s) { s.softClip = true; s.input = 1.0f; s.output = 1.0f; s.mix = 1.0f; }) },
        ReferenceCase { "twoTimesLinked", with ([] (EngineSettings& s) { s.factor = 2; }) },
        ReferenceCase { "fourTimesUnlinked", with ([] (EngineSettings& s) { s.factor = 4; s.link = false; }) },
        ReferenceCase { "sixteenTimesUnlinked", with ([] (EngineSettings& s) { s.factor = 16; s.link = false; s.mix = 1.0f; }) }),
                        ::testing::Values (Instructions::baseline, Instructions::avx2, Instructions::avx512)),
    referenceCaseName);

// The sound must not depend on the processor it runs on: every build of the kernel gives
// the very same samples as the baseline one.
TEST (SignalEngine, EveryInstructionSetSoundsBitForBitTheSame)
{
    struct Case { int factor; bool link; };
    const Case cases[] = { { 1, true }, { 1, false }, { 4, false } };

    for (const auto& c : cases)
    {
        EngineSettings settings;
        settings.factor = c.factor;
        settings.link = c.link;
        settings.noise = 0.0f;

        // Each render chooses the instruction set before building a fresh processor, so only the
        // kernel build differs between calls.
        auto render = [&] (Instructions instructions)
        {
            zarvex::StereoKernel::selectInstructions (instructions);
            auto p = makeProcessor (settings, 48000.0, 512);
            auto signal = makeSignal (512 * 8);
            juce::MidiBuffer midi;

            for (int b = 0; b < 8; ++b)
            {
                if (b == 3)
                {
                    // Glides of the per-frame gains while the blocks run.
                    p->inputParam->setValue (0.8f);
                    p->mixParam->setValue (0.9f);
                    p->bandVolumeParams[2]->setValue (0.1f);
                }

                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, b * 512, 512);
                p->processBlock (block, midi);
            }

            return signal;
        };

        const auto baseline = render (Instructions::baseline);

        for (auto wider : { Instructions::avx2, Instructions::avx512 })
        {
            // A set this machine refuses is skipped; one that is accepted is chosen here and again
            // inside render.
            if (! zarvex::StereoKernel::selectInstructions (wider))
                continue;

            const auto other = render (wider);

            // ASSERT_EQ on floats allows no tolerance, and the first differing sample ends the
            // test.
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < baseline.getNumSamples(); ++i)
                    ASSERT_EQ (other.getSample (ch, i), baseline.getSample (ch, i))
                        << c.factor << "x, linked " << c.link << ", build " << (int) wider << ", channel " << ch << ", sample " << i;
        }
    }

    // Restores the widest build, as SignalEngineReference's TearDown does.
    zarvex::StereoKernel::selectInstructions (Instructions::avx512) || zarvex::StereoKernel::selectInstructions (Instructions::avx2);
}

TEST (SignalEngine, SampleBySampleEqualsBlock)
{
    EngineSettings s;
    s.link = false;
    auto a = makeProcessor (s);
    auto b = makeProcessor (s);
    auto input = makeSignal (512);
    auto blockOut = input, sampleOut = input;

    // The same 512 frames go through a in one call and through b one frame at a time; both
    // processors start from the same settings.
    a->processStereoBlock (blockOut, 512);
    for (int i = 0; i < 512; ++i)
        b->processStereoSample (*sampleOut.getWritePointer (0, i), *sampleOut.getWritePointer (1, i));

    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 512; ++i)
            ASSERT_EQ (blockOut.getSample (c, i), sampleOut.getSample (c, i)) << c << " " << i;
}

// ---------------------------------------------------------------------------------------
// Identities

struct IdentityCase
{
    int factor;
    float mix;
    float output;
};

class SignalEngineIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P (SignalEngineIdentity, MixZeroGivesInputTimesOutputGain)
{
    const auto c = GetParam();
    EngineSettings s;
    // With mix 0 only the direct path reaches the output, so the input gain and noise set below
    // must leave no trace.
    s.mix = 0.0f;
    s.output = c.output;
    s.input = 0.9f;      // must not matter
    s.noise = 0.3f;      // must not matter
    s.factor = 1;
    auto p = makeProcessor (s);
    // The output gain in plain units, read back from the parameter.
    const float gain = p->outputParam->getPlainValue();

    auto input = makeSignal (2048);
    auto out = input;
    // 2048 frames as four blocks of 512.
    processInBlocks (*p, out, 512);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 2048; ++i)
            ASSERT_EQ (out.getSample (ch, i), gain * input.getSample (ch, i)) << ch << " " << i;
}

TEST_P (SignalEngineIdentity, AllBandsMutedWithDirectGivesTheInput)
{
    const auto c = GetParam();
    EngineSettings s;
    s.muted = { true, true, true, true };
    s.mix = c.mix;
    s.factor = c.factor;
    auto p = makeProcessor (s);
    // Read before processing; the oversampled branch compares against the input delayed by it.
    const int latency = p->getLatencySamples();

    auto input = makeSignal (4096);
    auto out = input;
    processInBlocks (*p, out, 512);

    if (c.factor == 1)
    {
        // Without the oversampler nothing touches the samples.
        EXPECT_TRUE (bitIdentical (out, input, 0, 4096));
    }
    else
    {
        // Through the oversampler: the input, delayed by the reported latency, within
        // the filters' ripple.
        float worst = 0.0f;
        // The first 1000 frames are skipped while the filters settle, and i - latency stays
        // non-negative only while the latency is at most 1000.
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 1000; i < 4096; ++i)
                worst = std::max (worst, std::abs (out.getSample (ch, i) - input.getSample (ch, i - latency)));
        EXPECT_LT (worst, 0.02f);
    }
}

TEST_P (SignalEngineIdentity, SilentInputWithoutNoiseGivesExactZeros)
{
    const auto c = GetParam();
    EngineSettings s;
    s.mix = c.mix;
    s.factor = c.factor;
    s.softClip = true;
    // Factor 8 runs linked (8 % 4 == 0) and factors 1 and 2 unlinked, so both compressor modes
    // meet silence.
    s.link = c.factor % 4 == 0;
    auto p = makeProcessor (s);

    juce::AudioBuffer<float> out (2, 4096);
    out.clear();
    processInBlocks (*p, out, 512);
    // Four blocks of exact zeros in, and the whole output must be exactly zero, with no residue
    // from filters or clipping.
    EXPECT_EQ (out.getMagnitude (0, 4096), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Cases, SignalEngineIdentity,
                          ::testing::Values (IdentityCase { 1, 0.0f, 0.5f }, IdentityCase { 1, 0.5f, 0.2f },
                                             IdentityCase { 1, 1.0f, 1.0f }, IdentityCase { 2, 0.7f, 0.0f },
                                             IdentityCase { 8, 1.0f, 0.5f }),
                          [] (const auto& c)
                          {
                              // For example, factor 2 with mix 0.7 and output 0 gives "Factor2"
                              // followed by the case names of both floats.
                              return "Factor" + std::to_string (c.param.factor) + "Mix" + zarvex::test::caseName (c.param.mix)
                                     + "Output" + zarvex::test::caseName (c.param.output);
                          });

TEST (SignalEngine, DefaultsWithSilenceGiveHalfTheNoise)
{
    // The test needs the embedded recording and is skipped without it.
    if (! zarvex::resources::findByIdentifier ("noiserecording_wav").isValid())
        GTEST_SKIP() << "no noise recording embedded";

    // Both players start the recording at its beginning once loaded; the noise alone
    // (all bands muted, mix 1) is twice what the defaults give.
    EngineSettings defaults;
    defaults.noise = 0.1f;
    // A copy of the defaults with every band muted and mix 1, so noise is all that reaches the
    // output.
    EngineSettings noiseAlone = defaults;
    noiseAlone.muted = { true, true, true, true };
    noiseAlone.mix = 1.0f;
    auto a = makeProcessor (defaults);
    auto b = makeProcessor (noiseAlone);

    std::vector<float> halfNoise, noise;
    juce::MidiBuffer midi;

    // Blocks of 256 frames until both vectors hold 4096 samples; the cap of 20000 blocks ends the
    // loop if a processor never makes a sound.
    for (int block = 0; block < 20000 && (halfNoise.size() < 4096 || noise.size() < 4096); ++block)
    {
        // Each pass feeds one silent block to each processor in turn; the pairs hold raw pointers,
        // so copying them is cheap.
        for (auto [p, collected] : { std::pair { a.get(), &halfNoise }, std::pair { b.get(), &noise } })
        {
            juce::AudioBuffer<float> buffer (2, 256);
            buffer.clear();
            p->processBlock (buffer, midi);

            for (int i = 0; i < 256; ++i)
            {
                // The noise is identical in both channels.
                ASSERT_EQ (buffer.getSample (0, i), buffer.getSample (1, i));
                // Collection starts at each processor's first non-zero sample, so the two series
                // line up even if the recording starts in different blocks, and every sample from
                // then on is kept, zeros included.
                if (! collected->empty() || buffer.getSample (0, i) != 0.0f)
                    collected->push_back (buffer.getSample (0, i));
            }
        }
    }

    ASSERT_GE (halfNoise.size(), 4096u);
    ASSERT_GE (noise.size(), 4096u);

    // The defaults must give exactly half the noise alone at every sample.
    for (size_t i = 0; i < 4096; ++i)
        ASSERT_EQ (halfNoise[i], 0.5f * noise[i]) << i;
}

// ---------------------------------------------------------------------------------------
// Linked and unlinked compressors

TEST (SignalEngine, UnlinkedRightChannelIgnoresTheLeft)
{
    // A loud left channel and a quiet right one, against the same right channel alone.
    auto run = [] (bool link, float leftLevel)
    {
        EngineSettings s;
        s.link = link;
        s.mix = 1.0f;
        auto p = makeProcessor (s);
        juce::AudioBuffer<float> buffer (2, 8192);
        for (int i = 0; i < 8192; ++i)
        {
            // The left channel is a sine of level leftLevel and the right a quiet 0.01 sine at
            // another frequency.
            buffer.setSample (0, i, leftLevel * (float) std::sin (0.05 * i));
            buffer.setSample (1, i, 0.01f * (float) std::sin (0.031 * i));
        }
        processInBlocks (*p, buffer, 512);
        return buffer;
    };

    const auto unlinkedLoud = run (false, 0.9f);
    const auto unlinkedSilent = run (false, 0.0f);
    const auto linkedLoud = run (true, 0.9f);

    // Unlinked, the right channel is bit for bit the same whether the left is loud or silent.
    for (int i = 0; i < 8192; ++i)
        ASSERT_EQ (unlinkedLoud.getSample (1, i), unlinkedSilent.getSample (1, i)) << i;

    // Linked, the left channel's level pulls the right channel's gain down.
    EXPECT_LT (linkedLoud.getMagnitude (1, 4096, 4096), 0.5f * unlinkedLoud.getMagnitude (1, 4096, 4096));
}

// ---------------------------------------------------------------------------------------
// Bypass

juce::AudioBuffer<float> processed (ZarvexAudioProcessor& p, const juce::AudioBuffer<float>& input)
{
    // Processes a copy, leaving input untouched for the next call.
    auto out = input;
    juce::MidiBuffer midi;
    p.processBlock (out, midi);
    return out;
}

TEST (SignalEngineBypass, FadeLastsTwentyMillisecondsThenPassesInputBitForBit)
{
    for (const double rate : { 44100.0, 48000.0, 96000.0 })
    {
        EngineSettings s;
        s.softClip = true;
        // One 4096-frame block per call; the first call below runs the processor unbypassed.
        auto p = makeProcessor (s, rate, 4096);
        const auto input = makeSignal (4096, rate);
        processed (*p, input);

        p->dspBypassParam->setValue (1.0f);
        const auto out = processed (*p, input);
        // The per-frame step 1/(rate · 0.02) passes through float before its reciprocal is rounded
        // up, so fade is the frame count at float precision: about 882, 960 and 1920 frames for
        // the three rates.
        const int fade = (int) std::ceil (1.0 / (float) (1.0 / (rate * 0.02)));

        // Just before the fade ends the output still differs from the input, and from fade + 1 on
        // it is the input exactly.
        EXPECT_FALSE (bitIdentical (out, input, fade - 2, fade - 1)) << rate;
        EXPECT_TRUE (bitIdentical (out, input, fade + 1, 4096)) << rate;
        // The flag is set only from the next block on.
        EXPECT_FALSE (p->fullyBypassed);

        const auto next = processed (*p, input);
        EXPECT_TRUE (p->fullyBypassed);
        EXPECT_TRUE (bitIdentical (next, input, 0, 4096));
    }
}

TEST (SignalEngineBypass, SwitchingBackMidFadeRestartsTheOppositeFade)
{
    EngineSettings s;
    // 480-frame blocks at 48000 Hz, half of the 960-frame fade.
    auto p = makeProcessor (s, 48000.0, 480);
    auto twin = makeProcessor (s, 48000.0, 480);   // never bypassed
    const auto input = makeSignal (480);

    processed (*p, input);
    processed (*twin, input);
    p->dspBypassParam->setValue (1.0f);
    processed (*p, input);
    processed (*twin, input);
    // One 480-frame block into a 960-frame fade leaves the wet gain near 480 / 960 = 0.5.
    EXPECT_NEAR (p->wetFadeOut.gain, 0.5f, 1e-3f);

    p->dspBypassParam->setValue (0.0f);
    const auto fading = processed (*p, input);
    const auto reference = processed (*twin, input);
    EXPECT_FALSE (bitIdentical (fading, reference, 0, 480));
    EXPECT_NEAR (p->wetFadeIn.gain, 0.5f, 1e-3f);   // started again from 0, not from where the other fade was

    // The fade back ends within a frame or two of 960 frames; after it the output is the
    // processed signal alone, as if the bypass had never been touched.
    for (int block = 0; block < 2; ++block)
    {
        // Two more blocks, another 960 frames.
        processed (*p, input);
        processed (*twin, input);
    }
    ASSERT_TRUE (p->wetFadeIn.isFinished() && p->dryFadeOut.isFinished());
    EXPECT_TRUE (bitIdentical (processed (*p, input), processed (*twin, input), 0, 480));
}

TEST (SignalEngineBypass, SubnormalInputComesOutAsZeroInEveryLayout)
{
    struct Case { int factor, inputs, outputs; };

    // Stereo, oversampled stereo, mono, and mono in with stereo out at factor 2.
    for (const auto& c : { Case { 1, 2, 2 }, Case { 4, 2, 2 }, Case { 1, 1, 1 }, Case { 2, 1, 2 } })
    {
        SCOPED_TRACE (testing::Message() << c.factor << "x, " << c.inputs << " -> " << c.outputs);
        EngineSettings s;
        s.factor = c.factor;
        auto p = makeProcessor (s, 48000.0, 512);
        ASSERT_TRUE (p->setBusesLayout ({ { juce::AudioChannelSet::canonicalChannelSet (c.inputs) },
                                          { juce::AudioChannelSet::canonicalChannelSet (c.outputs) } }));

        // Subnormals of both signs among ordinary samples, as a validator's fuzzer sends.
        auto input = makeSignal (512);
        // All four lie below the smallest normal float, about 1.18e-38, and so are subnormal, with
        // both signs.
        const float subnormals[] = { std::numeric_limits<float>::denorm_min(), -1.0e-40f, 1.1e-38f, -5.0e-39f };
        // Every third frame holds one, and the index (i / 3 + ch) % 4 shifts by one per channel:
        // at i = 0 the left gets denorm_min and the right -1e-40, and at i = 3 the left gets
        // -1e-40.
        for (int i = 0; i < 512; i += 3)
            for (int ch = 0; ch < 2; ++ch)
                input.setSample (ch, i, subnormals[(size_t) (i / 3 + ch) % 4]);

        // Processing, the fade into bypass, and bypassed blocks.
        for (int block = 0; block < 6; ++block)
        {
            if (block == 1)
                p->dspBypassParam->setValue (1.0f);

            const auto out = processed (*p, input);

            for (int ch = 0; ch < c.outputs; ++ch)
                for (int i = 0; i < 512; ++i)
                    ASSERT_NE (std::fpclassify (out.getSample (ch, i)), FP_SUBNORMAL)
                        << "block " << block << ", channel " << ch << ", sample " << i;
        }

        // Six 512-frame blocks are more than the 960-frame fade needs.
        ASSERT_TRUE (p->fullyBypassed);

        // Every ordinary sample still passes the bypass bit for bit.
        const auto out = processed (*p, input);

        for (int ch = 0; ch < c.outputs; ++ch)
        {
            // With one input channel every output takes it, so in the mono-to-stereo case both
            // outputs compare against input channel 0.
            const int source = c.inputs == 1 ? 0 : ch;

            for (int i = 0; i < 512; ++i)
            {
                const float x = input.getSample (source, i);
                // Subnormals must come out as exact zero and every other sample as itself.
                const float expected = std::fpclassify (x) == FP_SUBNORMAL ? 0.0f : x;
                ASSERT_EQ (out.getSample (ch, i), expected) << ch << ", " << i;
            }
        }
    }
}

TEST (SignalEngineBypass, StateSurvivesPrepareToPlay)
{
    EngineSettings s;
    auto p = makeProcessor (s, 48000.0, 512);
    const auto input = makeSignal (512);

    p->dspBypassParam->setValue (1.0f);
    // Four 512-frame blocks, 2048 frames, are past the 960-frame fade.
    for (int i = 0; i < 4; ++i)
        processed (*p, input);
    ASSERT_TRUE (p->fullyBypassed);

    // A new rate and block size must leave the bypass state as it was.
    p->prepareToPlay (44100.0, 512);
    EXPECT_TRUE (p->bypassActive);
    EXPECT_TRUE (p->fullyBypassed);
    EXPECT_TRUE (bitIdentical (processed (*p, input), input, 0, 512));

    // A half-done fade ends with the first block after prepareToPlay: dry signal alone.
    auto q = makeProcessor (s, 48000.0, 256);
    processed (*q, input);
    q->dspBypassParam->setValue (1.0f);
    // makeCopyOf copies all 512 frames and setSize with keepExistingContent true cuts them to 256,
    // so shortBlock holds the first 256 frames of input.
    juce::AudioBuffer<float> shortBlock (2, 256);
    shortBlock.makeCopyOf (input);
    shortBlock.setSize (2, 256, true);
    // 256 frames into a 960-frame fade, so it is only partly done.
    processed (*q, shortBlock);
    ASSERT_FALSE (q->fullyBypassed);
    q->prepareToPlay (48000.0, 512);
    EXPECT_TRUE (bitIdentical (processed (*q, input), input, 0, 512));
    EXPECT_TRUE (q->fullyBypassed);
}

// ---------------------------------------------------------------------------------------
// Latency

class SignalEngineLatency : public ::testing::TestWithParam<int> {};

TEST_P (SignalEngineLatency, ImpulseArrivesAfterTheReportedLatency)
{
    const int factor = GetParam();
    EngineSettings s;
    // Mix 0, so the output is the direct path alone.
    s.mix = 0.0f;
    s.factor = factor;
    auto p = makeProcessor (s, 48000.0, 256);

    // Known before the first block.
    const int latency = p->getLatencySamples();
    if (factor == 1)
        EXPECT_EQ (latency, 0);
    else
        EXPECT_GT (latency, 0);

    juce::AudioBuffer<float> buffer (2, 1024);
    buffer.clear();
    // A unit impulse at frame 100 in both channels.
    buffer.setSample (0, 100, 1.0f);
    buffer.setSample (1, 100, 1.0f);
    processInBlocks (*p, buffer, 256);

    int peak = 0;
    // The comparison is strict, so the first frame of greatest magnitude wins.
    for (int i = 0; i < 1024; ++i)
        if (std::abs (buffer.getSample (0, i)) > std::abs (buffer.getSample (0, peak)))
            peak = i;

    // At factor 1 the latency is 0 and the peak must sit at frame 100 itself.
    EXPECT_EQ (peak, 100 + latency);
    EXPECT_EQ (p->getLatencySamples(), latency);

    // Kept while fully bypassed.
    p->dspBypassParam->setValue (1.0f);
    // Two more passes of 1024 frames in 256-frame blocks, past the fade into bypass.
    processInBlocks (*p, buffer, 256);
    processInBlocks (*p, buffer, 256);
    ASSERT_TRUE (p->fullyBypassed);
    EXPECT_EQ (p->getLatencySamples(), latency);
}

INSTANTIATE_TEST_SUITE_P (Factors, SignalEngineLatency, ::testing::Values (1, 2, 4, 8, 16),
                          [] (const auto& c) { return "Factor" + std::to_string (c.param); });

TEST (SignalEngineLatency, FollowsTheFactorBeforeTheNextBlock)
{
    EngineSettings s;
    auto p = makeProcessor (s);
    // The latency follows the factor at once, with no block processed in between.
    p->setOversampling (4);
    const int four = p->getLatencySamples();
    EXPECT_GT (four, 0);
    p->setOversampling (1);
    EXPECT_EQ (p->getLatencySamples(), 0);
    p->setOversampling (3);   // not a factor: taken as 1
    EXPECT_EQ (p->oversamplingFactor, 1);
    EXPECT_FALSE (p->oversamplingActive);
}

// ---------------------------------------------------------------------------------------
// Soft clip

TEST (SignalEngineSoftClip, KnownValuesAndBound)
{
    struct Case { float x, expected, tolerance; };
    // Known values for a drive of 1.0; infinity and 1e30 give the same bound as 1e6, and the
    // second check below requires softClip(-x) to equal -softClip(x) exactly.
    for (const auto& c : { Case { 0.0f, 0.0f, 0.0f }, Case { 1.0f, 0.7618f, 1e-4f }, Case { 2.0f, 0.9637f, 1e-4f },
                           Case { 1e6f, 1.0081f, 1e-4f }, Case { 1e30f, 1.0081f, 1e-4f },
                           Case { std::numeric_limits<float>::infinity(), 1.0081f, 1e-4f } })
    {
        EXPECT_NEAR (ZarvexAudioProcessor::softClip (c.x, 1.0f), c.expected, c.tolerance) << c.x;
        EXPECT_EQ (ZarvexAudioProcessor::softClip (-c.x, 1.0f), -ZarvexAudioProcessor::softClip (c.x, 1.0f)) << c.x;
    }

    // x grows by 1 % plus 1e-3 per step and reaches 1e30 after roughly 7000 steps, so every scale
    // from 0 to 1e30 is tried.
    for (float x = 0.0f; x < 1e30f; x = x * 1.01f + 1e-3f)
    {
        const float y = ZarvexAudioProcessor::softClip (x, 1.0f);
        ASSERT_LE (y, 1.00809f) << x;
        ASSERT_GE (y, 0.0f) << x;
    }

    // Near zero the slope is about 1.0043, not 1.
    EXPECT_NEAR (ZarvexAudioProcessor::softClip (1e-4f, 1.0f) / 1e-4f, 1.0043f, 1e-4f);
}

// ---------------------------------------------------------------------------------------
// Layouts, long blocks, bad input

TEST (SignalEngine, MonoToMonoEqualsLeftOfDuplicatedStereo)
{
    EngineSettings s;
    s.link = false;
    auto stereo = makeProcessor (s);
    auto mono = std::make_unique<ZarvexAudioProcessor>();
    applySettings (*mono, s);
    // The layout is set before prepareToPlay so the mono processor is prepared for one channel.
    ASSERT_TRUE (mono->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    mono->prepareToPlay (48000.0, 512);

    const auto signal = makeSignal (2048);
    juce::AudioBuffer<float> duplicated (2, 2048), single (1, 2048);
    duplicated.copyFrom (0, 0, signal, 0, 0, 2048);
    duplicated.copyFrom (1, 0, signal, 0, 0, 2048);
    single.copyFrom (0, 0, signal, 0, 0, 2048);

    processInBlocks (*stereo, duplicated, 512);
    processInBlocks (*mono, single, 512);

    // memcmp compares raw bytes: the mono output must equal the left of the duplicated stereo bit
    // for bit, which can only hold with unlinked compressors.
    EXPECT_EQ (std::memcmp (single.getReadPointer (0), duplicated.getReadPointer (0), sizeof (float) * 2048), 0);
}

TEST (SignalEngine, BlockLongerThanPreparedEqualsShortBlocksInEveryLayout)
{
    struct Case { int factor, inputs, outputs; };

    for (const auto& c : { Case { 1, 2, 2 }, Case { 2, 2, 2 }, Case { 16, 2, 2 }, Case { 1, 1, 1 }, Case { 8, 1, 2 } })
    {
        SCOPED_TRACE (testing::Message() << c.factor << "x, " << c.inputs << " -> " << c.outputs);
        EngineSettings s;
        s.factor = c.factor;
        const juce::AudioProcessor::BusesLayout layout { { juce::AudioChannelSet::canonicalChannelSet (c.inputs) },
                                                         { juce::AudioChannelSet::canonicalChannelSet (c.outputs) } };
        // Both prepared for blocks of 64 frames.
        auto longBlocks = makeProcessor (s, 48000.0, 64);
        auto shortBlocks = makeProcessor (s, 48000.0, 64);
        ASSERT_TRUE (longBlocks->setBusesLayout (layout));
        ASSERT_TRUE (shortBlocks->setBusesLayout (layout));

        // Recorded so the end of the test can show that long blocks did not resize the buffers.
        const int bufferSize = longBlocks->dryBuffer.getNumSamples();
        auto a = makeSignal (3000);
        if (c.inputs == 1)
            a.clear (1, 0, 3000);
        auto b = a;

        // Blocks of 1000, more than twice the 64 prepared, against each of them given in
        // blocks of 64; with a trip through the bypass crossfade.
        const auto processBoth = [&]
        {
            processInBlocks (*longBlocks, a, 1000);

            for (int start = 0; start < 3000; start += 1000)
            {
                // Each 1000-frame view of b is split into 15 blocks of 64 frames and one of 40 (15
                // × 64 = 960).
                juce::AudioBuffer<float> block (b.getArrayOfWritePointers(), 2, start, 1000);
                processInBlocks (*shortBlocks, block, 64);
            }
        };

        // Bypass goes on first, so this pass covers the fade into bypass; the second pass covers
        // the fade back.
        longBlocks->dspBypassParam->setValue (1.0f);
        shortBlocks->dspBypassParam->setValue (1.0f);
        processBoth();
        EXPECT_TRUE (bitIdentical (a, b, 0, 3000));
        EXPECT_TRUE (longBlocks->fullyBypassed);

        longBlocks->dspBypassParam->setValue (0.0f);
        shortBlocks->dspBypassParam->setValue (0.0f);
        processBoth();
        EXPECT_TRUE (bitIdentical (a, b, 0, 3000));
        EXPECT_EQ (longBlocks->dryBuffer.getNumSamples(), bufferSize) << "the buffers keep their prepared size";
    }
}

TEST (SignalEngine, NonFiniteInputDoesNotPoisonTheStates)
{
    // A huge finite sample is as harmful as a non-finite one: the gains take it past the
    // float limit.
    for (const float bad : { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), 1.0e38f })
    {
        for (const int factor : { 1, 4 })
        {
            EngineSettings s;
            s.factor = factor;
            s.softClip = true;
            auto p = makeProcessor (s);
            auto twin = makeProcessor (s);   // gets silence in place of the bad block
            auto input = makeSignal (512);

            processed (*p, input);
            processed (*twin, input);

            auto poisoned = input;
            // A single bad sample at frame 77 of the right channel.
            poisoned.setSample (1, 77, bad);
            juce::AudioBuffer<float> silence (2, 512);
            silence.clear();
            const auto badOut = processed (*p, poisoned);
            processed (*twin, silence);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (badOut.getSample (c, i)));

            // Three clean blocks later p matches the twin that got silence bit for bit, so the bad
            // block left the states as silence would.
            for (int block = 0; block < 3; ++block)
                EXPECT_TRUE (bitIdentical (processed (*p, input), processed (*twin, input), 0, 512)) << factor;
        }
    }
}

TEST (SignalEngine, BlockOf1e38ThenCleanAudioKeepsOutputAndMeterFinite)
{
    // +12 dB of input gain takes 1e38 past the float limit on the direct path; the meter
    // following that infinity used to read not-a-number for the rest of the session.
    for (const int meterSource : { 0, 1 })
    {
        for (const int factor : { 1, 4 })
        {
            SCOPED_TRACE ("meter source " + std::to_string (meterSource) + ", factor " + std::to_string (factor));
            EngineSettings s;
            s.factor = factor;
            s.input = 1.0f;
            auto p = makeProcessor (s);
            // Both meter sources are tried.
            p->meterSource = meterSource;

            juce::AudioBuffer<float> huge (2, 512);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    huge.setSample (c, i, i % 2 == 0 ? 1.0e38f : -1.0e38f);

            processed (*p, huge);
            // The meter's raw level must stay finite right after the huge block.
            EXPECT_TRUE (std::isfinite (p->meter.getRawLevel()));

            const auto clean = makeSignal (512);
            juce::AudioBuffer<float> out;

            // Ten clean blocks; only the last output is kept and checked.
            for (int block = 0; block < 10; ++block)
                out = processed (*p, clean);

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 512; ++i)
                    ASSERT_TRUE (std::isfinite (out.getSample (c, i)));

            const float reading = p->meter.getLevel();
            EXPECT_TRUE (std::isfinite (reading));
            EXPECT_GT (reading, 0.0f) << "the meter follows the clean audio again";
        }
    }
}

TEST (SignalEngine, ANonFiniteMeterLevelStartsAgainFromSilence)
{
    auto p = makeProcessor ({});
    // Not-a-number is written into the meter directly.
    p->meter.setRawLevel (std::numeric_limits<double>::quiet_NaN());
    processed (*p, makeSignal (512));
    EXPECT_TRUE (std::isfinite (p->meter.getRawLevel())) << "reset by the end of the block";
    processed (*p, makeSignal (512));
    EXPECT_GT (p->meter.getRawLevel(), 0.0) << "and following the audio again";

    // Also while bypassed, when only zeros reach the meter.
    p->dspBypassParam->setValue (1.0f);
    // Four 512-frame blocks to get past the fade into bypass.
    for (int block = 0; block < 4; ++block)
        processed (*p, makeSignal (512));
    ASSERT_TRUE (p->fullyBypassed);
    p->meter.setRawLevel (std::numeric_limits<double>::infinity());
    processed (*p, makeSignal (512));
    EXPECT_TRUE (std::isfinite (p->meter.getRawLevel()));
}

// ---------------------------------------------------------------------------------------
// Zipper noise: every per-frame gain glides

TEST (SignalEngine, GainChangesGlide)
{
    using Getter = quenzil::QuenzilParameterFloat* (*) (ZarvexAudioProcessor&);
    // A constant input reaches the output through the direct path and band 1 only (the
    // other bands block it); their volumes glide through the same per-frame ramp reading,
    // which the comparison with the plain formulas covers while a band volume glides.
    const std::pair<const char*, Getter> parameters[] = {
        { "Input", [] (ZarvexAudioProcessor& p) { return p.inputParam; } },
        { "Band 1 Volume", [] (ZarvexAudioProcessor& p) { return p.bandVolumeParams[0]; } },
        { "Mix", [] (ZarvexAudioProcessor& p) { return p.mixParam; } },
        { "Output", [] (ZarvexAudioProcessor& p) { return p.outputParam; } },
    };

    // Each parameter gets a fresh processor with mix 1 at 64-frame blocks.
    for (const auto& [name, get] : parameters)
    {
        EngineSettings s;
        s.mix = 1.0f;
        auto p = makeProcessor (s, 48000.0, 64);
        juce::MidiBuffer midi;
        float largestStep = 0.0f, smallest = 1e9f, largest = -1e9f, previous = 0.0f;
        bool first = true;

        // Constant input; the parameter is swept from end to end, one new value per block,
        // after the filters and compressors have settled.
        for (int block = 0; block < 400; ++block)
        {
            // From block 200, after 12800 frames of settling, the value flips between the ends
            // every 8 blocks (512 frames): blocks 200 to 207 get 1 because 200 / 8 = 25 is odd,
            // and blocks 208 to 215 get 0.
            if (block >= 200)
                get (*p)->setValue ((block / 8) % 2 == 0 ? 0.0f : 1.0f);

            juce::AudioBuffer<float> buffer (2, 64);
            for (int i = 0; i < 64; ++i)
                buffer.setSample (0, i, 0.25f), buffer.setSample (1, i, 0.25f);
            p->processBlock (buffer, midi);

            for (int i = 0; i < 64; ++i)
            {
                const float y = buffer.getSample (0, i);
                if (block >= 200)
                {
                    // first keeps the step from the last settling sample out of the measurement.
                    if (! first)
                        largestStep = std::max (largestStep, std::abs (y - previous));
                    smallest = std::min (smallest, y);
                    largest = std::max (largest, y);
                    first = false;
                }
                previous = y;
            }
        }

        // The sweep must move the output by more than 0.003, or the step check would pass on a
        // flat line.
        ASSERT_GT (largest - smallest, 0.003f) << name;
        // A 480-frame glide: each frame moves a few hundredths of the whole swing at most.
        EXPECT_LT (largestStep, 0.02f * (largest - smallest)) << name << " swing " << largest - smallest;
    }
}
} // namespace
