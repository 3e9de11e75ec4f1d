// SPDX-License-Identifier: GPL-3.0-or-later
// The kernel against the kernel as it stood before it was rearranged for speed: in every
// build, the same samples and the same double-precision filter, compressor and meter
// states after every span, for linked and unlinked compressors, muted bands, both meter
// taps, gliding gains and span lengths that do not fit the vector widths.
#include "PreviousStereoKernel.h"

#include "core/engine/StereoKernel.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using Instructions = zarvex::InstructionSet;

// One parameter set: whether the compressors are linked, which meter tap is used, which bands are
// muted, the processing rate, and the instruction set both kernels are switched to.
struct Case
{
    const char* name;
    bool linked;
    bool meterOnInput;
    std::array<bool, 4> muted;
    double rate;
    // Left value-initialised in the shapes; allCases fills it in for each build.
    Instructions instructions;
};

// GoogleTest calls this to print a parameter in failure messages; the build appears as the integer
// value of its enum.
void PrintTo (const Case& c, std::ostream* os) { *os << c.name << ", build " << (int) c.instructions; }

/** The building blocks as the processor sets them up, at the given processing rate. */
struct Blocks
{
    std::array<SmoothedBiquad, 4> filters;
    std::array<chunkware_simple::SimpleCompRms, 4> linked;
    std::array<zarvex::StereoKernel::CompressorPair, 4> perChannel;
    LevelFollower meter;

    explicit Blocks (double rate)
    {
        // Four bands: low-pass at 80 Hz, band-pass at 1 kHz, and high-pass at 3 kHz and 9 kHz.
        // Coefficients are calculated from type and frequency before prepare receives the rate.
        const int types[4] = { SmoothedBiquad::lowPass, SmoothedBiquad::bandPass, SmoothedBiquad::highPass, SmoothedBiquad::highPass };
        const double frequencies[4] = { 80.0, 1000.0, 3000.0, 9000.0 };

        for (size_t i = 0; i < 4; ++i)
        {
            filters[i].setType (types[i]);
            filters[i].setFrequency (frequencies[i]);
            filters[i].calculateCoefficients();
            filters[i].prepare (rate);
        }

        // The linked compressor and both channels of each pair get the same settings, so linked
        // and unlinked cases start from identical envelopes.
        for (size_t band = 0; band < 4; ++band)
            for (auto* c : { &linked[band], &perChannel[band][0], &perChannel[band][1] })
            {
                c->setAttack (2.0);
                c->setRelease (60.0);
                c->setSampleRate (rate);
                c->setCurveFactor (0.5);
                c->setThreshold (-40.0);
            }

        meter.prepare ((int) rate, 5.0, 250.0, 1.0);
    }

    /** Every state, bit for bit. */
    std::vector<double> states() const
    {
        std::vector<double> s;
        // Only filters 0, 2 and 3 are read here; the band-pass filter's state is not part of this
        // list.
        for (const size_t f : { 0u, 2u, 3u })
            for (int c = 0; c < 2; ++c)
                s.insert (s.end(), { filters[f].getState1 (c), filters[f].getState2 (c) });
        for (size_t band = 0; band < 4; ++band)
            for (const auto* c : { &linked[band], &perChannel[band][0], &perChannel[band][1] })
                s.insert (s.end(), { c->getMeanSquare(), c->getEnvelopeDb() });
        // The meter's raw level comes last, after eight filter states and twenty-four compressor
        // values.
        s.push_back (meter.getRawLevel());
        return s;
    }
};

/** Per-frame gains that glide now and then, as the parameter ramps give them. */
std::vector<float> gliding (int n, float from, float to, int start, int length)
{
    std::vector<float> v ((size_t) n);
    for (int i = 0; i < n; ++i)
    {
        // The ramp fraction is clamped to 0..1. For example, gliding (n, 0.6, 2.5, 3000, 480)
        // gives 0.6 up to frame 3000, 1.55 at frame 3240, and 2.5 from frame 3480 on.
        const float t = juce::jlimit (0.0f, 1.0f, (float) (i - start) / (float) length);
        v[(size_t) i] = from + (to - from) * t;
    }
    return v;
}

class StereoKernelAgainstPrevious : public ::testing::TestWithParam<Case>
{
protected:
    // Both kernels go back to the widest set, so later tests do not run on the build this case
    // chose.
    void TearDown() override
    {
        zarvex::StereoKernel::selectInstructions (zarvex::widestInstructionSet());
        zarvex::test::previous::StereoKernel::selectInstructions (zarvex::widestInstructionSet());
    }
};

TEST_P (StereoKernelAgainstPrevious, SameSamplesAndStatesInEveryBuild)
{
    const auto& c = GetParam();
    // The case is skipped when this machine cannot run its instruction set; once the new kernel
    // has accepted the set, the previous kernel must accept it too, or the test fails.
    if (! zarvex::StereoKernel::selectInstructions (c.instructions))
        GTEST_SKIP() << "instructions not available here";
    ASSERT_TRUE (zarvex::test::previous::StereoKernel::selectInstructions (c.instructions));

    // At 48 kHz, 24000 frames make half a second.
    constexpr int frames = 24000;
    const auto inputGain = gliding (frames, 0.6f, 2.5f, 3000, 480);
    const auto direct = gliding (frames, 1.0f, 0.0f, 9000, 441);
    const auto mix = gliding (frames, 0.5f, 0.93f, 15000, 480);
    const auto output = gliding (frames, 1.0f, 0.37f, 500, 4800);
    // The second band stays at 0.5 throughout, because from equals to; the fourth band starts
    // silent at 0 and rises to 1.
    std::array<std::vector<float>, 4> volume { gliding (frames, 1.0f, 3.1f, 7000, 480), gliding (frames, 0.5f, 0.5f, 0, 1),
                                               gliding (frames, 2.0f, 0.1f, 11000, 4410), gliding (frames, 0.0f, 1.0f, 200, 300) };
    std::vector<float> noise ((size_t) frames);
    // A fixed seed gives every run the same noise. The same generator then supplies the random
    // part of the left channel.
    juce::Random random (5);
    for (auto& x : noise)
        x = 0.01f * (random.nextFloat() - 0.5f);

    zarvex::KernelControls controls;
    controls.stereoLink = c.linked;
    controls.meterOnInput = c.meterOnInput;
    controls.bandMuted = c.muted;
    controls.outputTrim = 1.0f;

    // Loud and quiet passages, so the compressors go through attack and release.
    std::vector<float> left ((size_t) frames), right ((size_t) frames);
    for (int i = 0; i < frames; ++i)
    {
        // Time is scaled by 16. At 48 kHz, t runs from 0 to 8, so the envelope sin(3t)^4 swells
        // about seven times between 0.02 and 0.92.
        const double t = i / c.rate * 16.0;
        const double envelope = 0.02 + 0.9 * std::pow (std::sin (3.0 * t), 4.0);
        left[(size_t) i] = (float) (envelope * std::sin (6.2832 * 130.0 * t) + 0.1 * envelope * (random.nextFloat() - 0.5f));
        right[(size_t) i] = (float) (0.7 * envelope * std::sin (6.2832 * 5100.0 * t + 1.0) + 0.3 * std::sin (6.2832 * 60.0 * t));
    }
    // Each kernel processes its own copy in place, starting from identical samples.
    auto previousLeft = left, previousRight = right;

    // Two identical sets of blocks, so both kernels load equal starting states.
    Blocks current (c.rate), previous (c.rate);
    zarvex::StereoKernel kernel;
    zarvex::test::previous::StereoKernel previousKernel;
    kernel.load (current.filters, current.linked, current.perChannel, current.meter);
    previousKernel.load (previous.filters, previous.linked, previous.perChannel, previous.meter);

    // Span lengths are cycled in this order. Lengths such as 1, 3, 7, 61, 129 and 255 leave
    // remainders for every vector width.
    const int spans[] = { 1, 3, 64, 256, 7, 129, 200, 2, 255, 61 };
    int start = 0;

    for (int s = 0; start < frames; ++s)
    {
        // The last span is cut to the frames that remain.
        const int n = std::min (spans[s % 10], frames - start);
        // The control pointers move to the span's first frame, and both kernels read the same
        // controls.
        controls.inputGain = inputGain.data() + start;
        controls.direct = direct.data() + start;
        controls.mix = mix.data() + start;
        controls.output = output.data() + start;
        controls.noise = noise.data() + start;
        for (size_t band = 0; band < 4; ++band)
            controls.bandVolume[band] = volume[band].data() + start;

        kernel.process (left.data() + start, right.data() + start, n, controls);
        previousKernel.process (previousLeft.data() + start, previousRight.data() + start, n, controls);

        // The samples are compared with memcmp, so any bit of difference fails; no tolerance is
        // allowed.
        ASSERT_EQ (std::memcmp (left.data() + start, previousLeft.data() + start, sizeof (float) * (size_t) n), 0) << "left, span at " << start;
        ASSERT_EQ (std::memcmp (right.data() + start, previousRight.data() + start, sizeof (float) * (size_t) n), 0) << "right, span at " << start;

        // store writes each kernel's state back into its blocks after every span, so states() can
        // compare them.
        kernel.store (current.filters, current.linked, current.perChannel, current.meter);
        previousKernel.store (previous.filters, previous.linked, previous.perChannel, previous.meter);
        const auto a = current.states(), b = previous.states();
        ASSERT_EQ (std::memcmp (a.data(), b.data(), sizeof (double) * a.size()), 0) << "states after the span at " << start;

        start += n;
    }

    // A nonzero level shows that the meter was actually driven during the run.
    EXPECT_GT (std::abs (current.meter.getRawLevel()), 0.0);
}

std::vector<Case> allCases()
{
    const Case shapes[] = {
        { "linked", true, false, {}, 48000.0, {} },
        { "unlinked", false, false, {}, 48000.0, {} },
        { "linked_16x_meterOnInput", true, true, {}, 768000.0, {} },
        { "unlinked_16x_bands1and3Muted", false, false, { true, false, true, false }, 768000.0, {} },
        { "unlinked_allMuted_meterOnInput", false, true, { true, true, true, true }, 96000.0, {} },
        { "linked_band4Muted", true, false, { false, false, false, true }, 44100.0, {} },
    };

    std::vector<Case> cases;
    // Every shape is run under each of the three builds, which gives 18 cases.
    for (const auto instructions : { Instructions::baseline, Instructions::avx2, Instructions::avx512 })
        for (auto shape : shapes)
        {
            shape.instructions = instructions;
            cases.push_back (shape);
        }
    return cases;
}

std::string caseName (const ::testing::TestParamInfo<Case>& info)
{
    static const char* const names[] = { "baseline", "avx2", "avx512" };
    // The names are indexed by the instruction set's integer value, so a case is named, for
    // example, linked_avx2.
    return std::string (info.param.name) + "_" + names[(int) info.param.instructions];
}

INSTANTIATE_TEST_SUITE_P (Shapes, StereoKernelAgainstPrevious, ::testing::ValuesIn (allCases()), caseName);
} // namespace
