// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/engine/InstructionSet.h"

namespace zarvex
{
/** The output soft clipper: an odd curve with slope about 1.0043 at 0 that approaches
    plus or minus 1.0081 for large inputs. With u = x drive, a = |u| and q = u u in single
    precision, then in double precision:

        y = ((0.821226666969744 a + 0.893229853513558) q + (2.45550750702956 a + 2.45550750702956)) u
            / (|a (0.814642734961073 u) + u| (q + 2.44506634652299) + 2.44506634652299)

    rounded to single precision. Where u u overflows the curve is at its limit already.
*/
struct SoftClipper
{
    /** One sample. */
    static float clip (float x, float drive) noexcept;

    /** n samples in place, several side by side: the same values as clip, bit for bit. */
    static void clipBlock (float* samples, int n, float drive) noexcept;

    /** Chooses the build of the block loop (tests and benchmarks compare them); false when
        this processor lacks its instructions. */
    static bool selectInstructions (InstructionSet instructions) noexcept;
};
} // namespace zarvex
