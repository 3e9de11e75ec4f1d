// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dsp/LevelFollower.h"
#include "core/engine/InstructionSet.h"
#include "core/dsp/SmoothedBiquad.h"
#include "core/dsp/chunkware_simple/SimpleCompRms.h"

#include <array>

namespace zarvex
{
/** What the per-sample chain reads besides the audio, prepared for a span of frames:
    one value per frame from each parameter ramp and from the noise player, and the
    switches as they stand for the whole span. */
struct KernelControls
{
    const float* inputGain = nullptr;             // "Input" ramp, one value per frame
    const float* direct = nullptr;                // "Direct " ramp
    std::array<const float*, 4> bandVolume {};    // band 1 to 4 volume ramps
    const float* noise = nullptr;                 // noise samples, already raised when "Direct " is off
    const float* mix = nullptr;                   // "Mix" ramp
    const float* output = nullptr;                // "Output" ramp
    std::array<bool, 4> bandMuted {};             // band mute switches
    bool stereoLink = true;                       // one compressor per band for both channels
    bool meterOnInput = false;                    // meter fed before the bands instead of after the output
    float outputTrim = 1.0f;                      // extra output factor
};

/** The per-sample stereo chain (input gain, band split, saturation, RMS compressors,
    band sum, noise, mix, output gain, meter) over a span of frames.

    The filters, compressors and meter keep their state in their own objects; the kernel
    copies what it needs into lane-ordered arrays, runs the two channels and the four
    bands side by side in double precision, and writes the state back. The arithmetic is
    that of SmoothedBiquad::processSample and SimpleCompRms::computeGain; logarithm and
    exponential are evaluated with polynomials accurate to about 1e-14.
*/
class StereoKernel
{
public:
    using CompressorPair = std::array<chunkware_simple::SimpleCompRms, 2>;

    /** Copies coefficients and states in from the filters (low-pass, unused band-pass,
        high-pass, high-pass), the compressors and the meter. */
    void load (const std::array<SmoothedBiquad, 4>& filters,
               const std::array<chunkware_simple::SimpleCompRms, 4>& linked,
               const std::array<CompressorPair, 4>& perChannel,
               const LevelFollower& meter) noexcept;

    /** Writes the states back (coefficients are left as they are). */
    void store (std::array<SmoothedBiquad, 4>& filters,
                std::array<chunkware_simple::SimpleCompRms, 4>& linked,
                std::array<CompressorPair, 4>& perChannel,
                LevelFollower& meter) const noexcept;

    /** Builds of the kernel loop for different instruction sets; the widest one the
        processor offers is chosen at start-up. */
    using Instructions = InstructionSet;

    /** Chooses a build for all kernels (tests and benchmarks compare them); false when
        this processor lacks its instructions. */
    static bool selectInstructions (Instructions instructions) noexcept;

    /** Processes n frames of left and right in place. */
    void process (float* left, float* right, int n, const KernelControls& controls) noexcept;

    // Lane order of the filter arrays: low-pass L, R, 3 kHz high-pass L, R, 9 kHz high-pass L, R, two idle lanes.
    // Lane order of the per-channel compressor arrays: band 1 L, R, band 2 L, R, ... band 4 L, R.
    struct alignas (64) State
    {
        double fb0[8], fb1[8], fb2[8], fa1[8], fa2[8]; // filter coefficients
        double fs1[8], fs2[8];                          // filter states
        double cAverage[8], cAttack[8], cRelease[8];    // per-channel compressor coefficients
        double cCurve[8], cThreshold[8];                // curve factor / threshold, and threshold
        double cMeanSquare[8], cEnvelope[8];            // per-channel compressor states
        double lAverage[4], lAttack[4], lRelease[4];    // linked compressor coefficients
        double lCurve[4], lThreshold[4];
        double lMeanSquare[4], lEnvelope[4];            // linked compressor states
        double meterLevel, meterAttack, meterRelease;   // level follower
    };

    State state {};
};
} // namespace zarvex
