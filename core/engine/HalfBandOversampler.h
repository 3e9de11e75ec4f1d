// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/engine/InstructionSet.h"

#include <array>
#include <vector>

namespace zarvex
{
/** Stereo oversampling by 2, 4, 8 or 16 through a chain of 2x half-band FIR stages.

    The filters and the arithmetic are those of juce::dsp::Oversampling<float> with
    half-band equiripple stages (not maximum quality, fractional latency), so the result
    is bit for bit the same: each output is the same sum of the same products, added in
    the same order. What differs is the arrangement: neighbouring outputs are computed
    side by side in vector lanes, the polyphase branches skip the zero taps, and each
    stage keeps its history in front of the block in one array that is moved once per
    block instead of shifting a delay line every sample.

    Each stage, for 2m + 1 = N / 2 (N taps c, centre tap at index 2m + 1):
    - up: h = 2 x; even output i: the sum over j = 0 .. m of (h[i - 2m - 1 + j] + h[i - j]) c[2j],
      accumulated from j = 0; odd output i: h[i - m] c[2m + 1].
    - down, from even samples e and odd samples o of the fast signal: the same sum over e,
      then plus o[i - m - 1] c[2m + 1].

    prepare() allocates; processUp() and processDown() allocate nothing and take no lock.
*/
class HalfBandOversampler
{
public:
    /** numStages 1 to 4 gives the factors 2, 4, 8 and 16. */
    explicit HalfBandOversampler (int numStages);

    /** Sizes the buffers for blocks of up to maximumBlockSize host frames and clears
        the filter histories. */
    void prepare (int maximumBlockSize);

    int getFactor() const noexcept { return 1 << numStages; }
    int getMaximumBlockSize() const noexcept { return maximumBlockSize; }

    /** The delay of the whole chain in host frames (not rounded; 42.125 at 16x). */
    float getLatencyInSamples() const noexcept;

    struct Channels
    {
        float* left;
        float* right;
    };

    /** Upsamples n host frames (n at most the prepared size; beyond it only that many
        are taken); returns the n x factor frames, which the caller may change in place
        before processDown. */
    Channels processUp (const float* left, const float* right, int n) noexcept;

    /** Filters the n x factor frames last returned by processUp back down to n host
        frames. */
    void processDown (float* left, float* right, int n) noexcept;

    /** Chooses the build of the filter loops for all oversamplers (tests and benchmarks
        compare them); false when this processor lacks its instructions. */
    static bool selectInstructions (InstructionSet instructions) noexcept;

    /** One direction of one stage: the taps that are not zero, c[0], c[2], ... c[2m], and
        the centre tap c[2m + 1]. */
    struct Filter
    {
        std::vector<float> evenTaps; // c[2j] for j = 0 .. m
        float centreTap = 0.5f;      // c[2m + 1]
        int m = 0;                   // the filter has 4m + 3 taps
        int order = 0;               // 4m + 2
    };

    /** The filters of stage 0 (next to the host rate) to 3, designed once per process. */
    static const Filter& getFilter (int stage, bool up);

    static constexpr int maximumStages = 4;

private:
    struct StageBuffers
    {
        std::array<std::vector<float>, 2> upHistory;   // 2m + 1 doubled inputs, then the block
        std::array<std::vector<float>, 2> output;      // the stage's fast signal
        std::array<std::vector<float>, 2> downEven;    // 2m + 1 even samples, then the block's
        std::array<std::vector<float>, 2> downOdd;     // m + 1 odd samples, then the block's
    };

    int numStages = 1;                                  // 1 to 4
    int maximumBlockSize = 0;                           // host frames the buffers hold
    std::array<const Filter*, maximumStages> upFilters {};   // per stage, stage 0 next to the host rate
    std::array<const Filter*, maximumStages> downFilters {};
    std::array<StageBuffers, maximumStages> stages;     // per stage
};
} // namespace zarvex
