// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's oversampler against juce::dsp::Oversampling with the same half-band
// equiripple stages: the same fast signal and the same slow result, bit for bit, in every
// build of the filter loops, for every factor and for block sizes that do not fit the
// vector widths.
#include "core/engine/HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using zarvex::HalfBandOversampler;
using Instructions = zarvex::InstructionSet;

struct Case
{
    int stages;
    int blockSize;
    Instructions instructions;
};

void PrintTo (const Case& c, std::ostream* os)
{
    *os << (1 << c.stages) << "x, blocks of " << c.blockSize << ", build " << (int) c.instructions;
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    static const char* const names[] = { "baseline", "avx2", "avx512" };
    return std::to_string (1 << info.param.stages) + "x_block" + std::to_string (info.param.blockSize) + "_"
           + names[(int) info.param.instructions];
}

/** Loud and quiet passages, sharp steps, silence and a full-scale square: every branch
    of the sums gets both signs and exact zeros. */
float testSample (int channel, int i)
{
    const double t = i / 48000.0;
    if ((i / 700) % 5 == 3)
        return 0.0f;
    if ((i / 700) % 5 == 4)
        return (i / 3) % 2 == 0 ? 1.0f : -1.0f;

    juce::Random random ((juce::int64) i * 2 + channel);
    return (float) ((0.2 + 0.7 * std::abs (std::sin (9.0 * t))) * std::sin (6.2832 * (440.0 + 310.0 * channel) * t)
                    + 0.05 * (random.nextDouble() - 0.5));
}

/** What the engine's kernel does to the fast signal stands in here: something that
    depends on the sample, so that the down filters get more than the up filters' output. */
float bend (float x) { return x - 0.3f * x * x * x + 0.01f; }

class HalfBandOversamplerAgainstJuce : public ::testing::TestWithParam<Case>
{
protected:
    void TearDown() override { HalfBandOversampler::selectInstructions (zarvex::widestInstructionSet()); }
};

TEST_P (HalfBandOversamplerAgainstJuce, SameFastSignalSameResultSameLatency)
{
    const auto c = GetParam();
    if (! HalfBandOversampler::selectInstructions (c.instructions))
        GTEST_SKIP() << "instructions not available here";

    juce::ScopedNoDenormals noDenormals; // as the engine runs it
    juce::dsp::Oversampling<float> theirs (2, (size_t) c.stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false);
    HalfBandOversampler ours (c.stages);
    const int factor = 1 << c.stages;

    EXPECT_EQ (ours.getFactor(), (int) theirs.getOversamplingFactor());
    EXPECT_EQ (ours.getLatencyInSamples(), theirs.getLatencyInSamples());

    // Prepared twice with different sizes: the second preparation must start again from
    // silence, as JUCE's does.
    for (const int prepared : { c.blockSize + 5, c.blockSize })
    {
        theirs.initProcessing ((size_t) prepared);
        ours.prepare (prepared);

        const int blocks = juce::jmax (2, 6000 / c.blockSize);
        juce::AudioBuffer<float> a (2, c.blockSize), b (2, c.blockSize);

        for (int block = 0; block < blocks; ++block)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < c.blockSize; ++i)
                    a.setSample (ch, i, testSample (ch, block * c.blockSize + i));
            b.makeCopyOf (a);

            juce::dsp::AudioBlock<float> theirBlock (a);
            auto theirUp = theirs.processSamplesUp (theirBlock);
            const auto ourUp = ours.processUp (b.getReadPointer (0), b.getReadPointer (1), c.blockSize);
            ASSERT_EQ ((int) theirUp.getNumSamples(), c.blockSize * factor);

            for (int ch = 0; ch < 2; ++ch)
            {
                float* const theirFast = theirUp.getChannelPointer ((size_t) ch);
                float* const ourFast = ch == 0 ? ourUp.left : ourUp.right;

                for (int i = 0; i < c.blockSize * factor; ++i)
                {
                    ASSERT_EQ (std::memcmp (theirFast + i, ourFast + i, sizeof (float)), 0)
                        << "up, block " << block << ", channel " << ch << ", sample " << i << ": " << ourFast[i] << " vs " << theirFast[i];
                    theirFast[i] = bend (theirFast[i]);
                    ourFast[i] = bend (ourFast[i]);
                }
            }

            theirs.processSamplesDown (theirBlock);
            ours.processDown (b.getWritePointer (0), b.getWritePointer (1), c.blockSize);

            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (std::memcmp (a.getReadPointer (ch), b.getReadPointer (ch), sizeof (float) * (size_t) c.blockSize), 0)
                    << "down, block " << block << ", channel " << ch;
        }
    }
}

std::vector<Case> allCases()
{
    std::vector<Case> cases;
    for (const auto instructions : { Instructions::baseline, Instructions::avx2, Instructions::avx512 })
        for (int stages = 1; stages <= 4; ++stages)
            for (const int blockSize : { 1, 7, 511, 4096 })
                cases.push_back ({ stages, blockSize, instructions });
    return cases;
}

INSTANTIATE_TEST_SUITE_P (Factors, HalfBandOversamplerAgainstJuce, ::testing::ValuesIn (allCases()), caseName);

TEST (HalfBandOversampler, FiltersAreJucesHalfBandDesigns)
{
    // The first stage has the longest filters; the later, faster ones get shorter.
    const int expectedOrders[4][2] = { { 74, 50 }, { 34, 22 }, { 30, 18 }, { 22, 14 } };

    for (int s = 0; s < 4; ++s)
    {
        for (const bool up : { true, false })
        {
            const auto& f = HalfBandOversampler::getFilter (s, up);
            EXPECT_EQ (f.order, expectedOrders[s][up ? 0 : 1]) << s;
            EXPECT_EQ (f.order, 4 * f.m + 2);
            EXPECT_EQ ((int) f.evenTaps.size(), f.m + 1);
            EXPECT_EQ (f.centreTap, 0.5f);

            // A half-band low-pass passes DC with gain 1: twice the even taps plus the centre.
            double dc = f.centreTap;
            for (const float t : f.evenTaps)
                dc += 2.0 * t;
            EXPECT_NEAR (dc, 1.0, 0.01) << s;
        }
    }

    EXPECT_EQ (HalfBandOversampler (4).getLatencyInSamples(), 42.125f);
}
} // namespace
