// SPDX-License-Identifier: GPL-3.0-or-later
// The soft clipper's block loop, in every build, against its one-sample curve: the same
// bits for every kind of float (zeros, subnormals, ordinary values, values whose square
// overflows, infinities, not-a-numbers), with denormals flushed or not, at odd lengths.
#include "core/engine/SoftClipper.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <vector>

namespace zarvex
{
// gtest finds this overload by argument-dependent lookup in the enum's namespace and uses it to
// print a parameter in failure messages, showing the enum's integer value.
void PrintTo (InstructionSet instructions, std::ostream* os) { *os << "build " << (int) instructions; }
} // namespace zarvex

namespace
{
using zarvex::SoftClipper;
using Instructions = zarvex::InstructionSet;

// Fixed edge cases come first, then 20000 pairs drawn from a fixed seed, so every run sees the
// same 15 + 40000 = 40015 inputs and a failure can be repeated.
std::vector<float> everyKindOfFloat()
{
    std::vector<float> v { 0.0f, -0.0f, 1.0f, -1.0f, 2.0f, 1e-4f, -3e-39f, 1e-45f, 1.8e19f, -1.9e19f, 3e38f,
                           std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN() };
    juce::Random random (3);

    for (int i = 0; i < 20000; ++i)
    {
        // Reinterpreting random bits as a float reaches every class of float, including subnormals
        // and NaNs with any sign and payload.
        const auto bits = (std::uint32_t) random.nextInt();
        float x;
        std::memcpy (&x, &bits, sizeof x);
        v.push_back (x);                                      // anything, NaN payloads included
        v.push_back ((random.nextFloat() - 0.5f) * 8.0f);     // the range audio lives in
    }

    return v;
}

class SoftClipperBuilds : public ::testing::TestWithParam<Instructions>
{
protected:
    // Choosing a build switches the clipper for the whole process, so each case puts back the
    // widest set and later tests do not run on a narrower build.
    void TearDown() override { SoftClipper::selectInstructions (zarvex::widestInstructionSet()); }
};

TEST_P (SoftClipperBuilds, BlockGivesTheBitsOfTheOneSampleCurve)
{
    // selectInstructions returns false when this machine cannot run the build, and the case is
    // skipped rather than failed.
    if (! SoftClipper::selectInstructions (GetParam()))
        GTEST_SKIP() << "instructions not available here";

    const auto input = everyKindOfFloat();

    for (const bool flushDenormals : { true, false })
    {
        // Holding the guard in a pointer engages it only on the flushed pass; it is released when
        // that loop iteration ends.
        std::unique_ptr<juce::ScopedNoDenormals> noDenormals;
        if (flushDenormals)
            noDenormals = std::make_unique<juce::ScopedNoDenormals>();

        for (const float drive : { 1.0f, 0.37f })
        {
            // Short and odd lengths check counts that do not fill whole blocks of work; the last
            // length runs the full input.
            for (const int length : { 1, 7, 8, 9, 63, (int) input.size() })
            {
                auto block = input;
                block.resize ((size_t) length);
                SoftClipper::clipBlock (block.data(), length, drive);

                for (int i = 0; i < length; ++i)
                {
                    const float expected = SoftClipper::clip (input[(size_t) i], drive);
                    // memcmp compares bits, so a NaN's sign and payload and the sign of zero must
                    // match too, none of which operator== checks.
                    ASSERT_EQ (std::memcmp (&block[(size_t) i], &expected, sizeof expected), 0)
                        << "input " << input[(size_t) i] << ", drive " << drive << ", flushed " << flushDenormals
                        << ": " << block[(size_t) i] << " instead of " << expected;
                }
            }
        }
    }
}

std::string buildName (const ::testing::TestParamInfo<Instructions>& info)
{
    // Indexed by the enum's value, so this order must follow the enumerators; the names become
    // part of each test's name.
    static const char* const names[] = { "baseline", "avx2", "avx512" };
    return names[(int) info.param];
}

INSTANTIATE_TEST_SUITE_P (Builds, SoftClipperBuilds,
                          ::testing::Values (Instructions::baseline, Instructions::avx2, Instructions::avx512), buildName);
} // namespace
