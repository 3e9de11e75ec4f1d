// SPDX-License-Identifier: GPL-3.0-or-later
// Blocks longer than the host prepared for, with a second output that is missing (a
// disabled channel) or the same buffer as the first, as hosts hand them over: nothing is
// written out of bounds (the sanitizer run checks every write), nothing is allocated on
// the audio thread, and the outputs the host gave get what they always got.
//
// This file replaces the program's allocation functions to count the allocations of the
// thread that plays the audio; the plug-in's library allocates through them too.
#include "RawHost.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace zarvex::test::vst2
{
namespace
{
constexpr int noiseIndex = 11;
constexpr int attackIndex = 5;

/** Block lengths after the prepare: long ones, one not a multiple of the prepared size,
    a single frame and an empty block among them. */
const std::vector<int> blockLengths { 4096, 4096, 4099, 1, 0, 4096, 333, 4096 };
constexpr int longestBlock = 4099;

float testSignal (int channel, long frame)
{
    const auto x = (std::uint32_t) (frame * 2654435761u + (std::uint32_t) channel * 40503u);
    return 0.4f * std::sin (0.013f * (float) frame * (float) (channel + 1)) + 0.1f * ((float) (x >> 16) / 32768.0f - 1.0f);
}

void fill (PlanarAudio& audio, long firstFrame, int frames)
{
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
            audio.channel (c)[i] = testSignal (c, firstFrame + i);
}

enum class SecondOutput
{
    missing,        // a null pointer: the host has switched that channel off
    sharedWithFirst // the first output's buffer once more
};

struct LongBlockCase
{
    const char* name;
    bool prepares;      // effSetBlockSize and effMainsChanged before the first block
    int blockSize;      // sent with effSetBlockSize
    SecondOutput second;
};

void PrintTo (const LongBlockCase& c, std::ostream* os)
{
    *os << c.name;
}

class Vst2RawLongBlockTest : public ::testing::TestWithParam<LongBlockCase> {};

TEST_P (Vst2RawLongBlockTest, StayInBoundsAndAllocateNothing)
{
    const auto& c = GetParam();

    // The same plug-in with two outputs of its own gives what the host's outputs must hold.
    RawEffect effect, reference;
    ASSERT_TRUE (effect.isValid() && reference.isValid());

    for (auto* e : { &effect, &reference })
    {
        e->setParameter (noiseIndex, 0.0f); // the noise starts at a random place by design

        if (c.prepares)
            e->resume (48000.0f, c.blockSize);
    }

    PlanarAudio in (2, longestBlock), out (2, longestBlock), expected (2, longestBlock);
    long frame = 0;
    int allocations = 0;

    for (size_t block = 0; block < blockLengths.size(); ++block)
    {
        SCOPED_TRACE (testing::Message() << "block " << block << " of " << blockLengths[block] << " frames");
        const int n = blockLengths[block];
        fill (in, frame, n);
        reference.process (in.channels(), expected.channels(), n);

        float* outputs[2] = { out.channel (0), c.second == SecondOutput::missing ? nullptr : out.channel (0) };

        {
            CountAllocations counting;
            effect.process (in.channels(), outputs, n);

            // A host that never switched processing on has it switched on at its first
            // block, on the audio thread, as JUCE has always done.
            if (c.prepares || block > 0)
                allocations += allocationsWhileCounting.load();
        }

        // A missing output gets nothing; a shared buffer ends up with the later channel.
        const float* wanted = expected.channel (c.second == SecondOutput::missing ? 0 : 1);

        for (int i = 0; i < n; ++i)
            ASSERT_EQ (out.channel (0)[i], wanted[i]) << "frame " << i;

        frame += n;
    }

    EXPECT_EQ (allocations, 0) << "allocations on the audio thread";
}

INSTANTIATE_TEST_SUITE_P (
    Vst2RawAudio, Vst2RawLongBlockTest,
    ::testing::Values (LongBlockCase { "MissingSecondOutputAfterA64FramePrepare", true, 64, SecondOutput::missing },
                       LongBlockCase { "SharedSecondOutputAfterA64FramePrepare", true, 64, SecondOutput::sharedWithFirst },
                       LongBlockCase { "MissingSecondOutputWithoutAnyPrepare", false, 0, SecondOutput::missing },
                       LongBlockCase { "SharedSecondOutputAfterAZeroFramePrepare", true, 0, SecondOutput::sharedWithFirst }),
    [] (const auto& c) { return std::string (c.param.name); });

TEST (Vst2RawAudio, TheAllocationCounterSeesThePlugInAllocate)
{
    RawEffect effect;
    ASSERT_TRUE (effect.isValid());

    CountAllocations counting;
    EXPECT_EQ (effect.text (abi::effGetParamDisplay, attackIndex), "1.9ms");
    EXPECT_GT (allocationsWhileCounting.load(), 0) << "the plug-in's text is made on this thread";
}

TEST (Vst2RawAudio, DoublePrecisionLongBlocksWithAMissingOrSharedOutputStayInBounds)
{
    // The plug-in does not offer double precision, but the call is there in the AEffect.
    // The processor does nothing with such blocks, so the first output holds the input
    // that reached it, as it always has.
    RawEffect effect;
    ASSERT_TRUE (effect.isValid());
    effect.resume (48000.0f, 64);

    for (const auto second : { SecondOutput::missing, SecondOutput::sharedWithFirst })
    {
        SCOPED_TRACE (second == SecondOutput::missing ? "missing second output" : "shared second output");
        std::vector<double> left (4096), right (4096), out (4096, 9.0);

        for (int i = 0; i < 4096; ++i)
        {
            left[(size_t) i] = testSignal (0, i);
            right[(size_t) i] = testSignal (1, i);
        }

        double* inputs[2] = { left.data(), right.data() };
        double* outputs[2] = { out.data(), second == SecondOutput::missing ? nullptr : out.data() };
        int allocations = 0;

        for (int block = 0; block < 3; ++block)
        {
            CountAllocations counting;
            effect.get()->processDoubleReplacing (effect.get(), inputs, outputs, 4096);
            allocations += allocationsWhileCounting.load();
        }

        EXPECT_EQ (out, second == SecondOutput::missing ? left : right);
        EXPECT_EQ (allocations, 0) << "allocations on the audio thread";
    }
}
} // namespace
} // namespace zarvex::test::vst2
