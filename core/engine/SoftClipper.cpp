// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -ffp-contract=off (see CMakeLists.txt): the vector builds must round every
// product and sum on their own, as the one-sample curve does.
#include "SoftClipper.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>

// The vector helpers below are inlined into every caller; their argument passing never
// crosses a call boundary, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zarvex
{
namespace
{
constexpr double limit = 0.821226666969744 / 0.814642734961073; // the curve's value for huge inputs

template <typename D>
inline __attribute__ ((always_inline)) D curve (D u, D a, D q)
{
    return ((0.821226666969744 * a + 0.893229853513558) * q + (2.45550750702956 * a + 2.45550750702956)) * u
           / (std::abs (a * (0.814642734961073 * u) + u) * (q + 2.44506634652299) + 2.44506634652299);
}

using v8f = float __attribute__ ((vector_size (32)));
using v8i = std::int32_t __attribute__ ((vector_size (32)));
using v8d = double __attribute__ ((vector_size (64)));
using v8l = long long __attribute__ ((vector_size (64)));

inline __attribute__ ((always_inline)) v8d vabs (v8d x) { return (v8d) ((v8l) x & 0x7fffffffffffffffLL); }

/** Eight samples at p. */
inline __attribute__ ((always_inline)) void clipEight (float* p, float drive)
{
    v8f x;
    std::memcpy (&x, p, sizeof x);

    const v8f u = x * drive;
    const v8f a = (v8f) ((v8i) u & 0x7fffffff);
    const v8f q = u * u;
    const v8d ud = __builtin_convertvector (u, v8d), ad = __builtin_convertvector (a, v8d), qd = __builtin_convertvector (q, v8d);
    const v8d y = ((0.821226666969744 * ad + 0.893229853513558) * qd + (2.45550750702956 * ad + 2.45550750702956)) * ud
                  / (vabs (ad * (0.814642734961073 * ud) + ud) * (qd + 2.44506634652299) + 2.44506634652299);
    v8f r = __builtin_convertvector (y, v8f);

    // Where u u overflowed: the limit with u's sign, or u itself when it is not a number.
    const v8i overflowed = ((v8i) q & 0x7f800000) == 0x7f800000;
    const v8i notANumber = u != u;
    const v8i bound = ((v8i) u & (std::int32_t) 0x80000000) | (v8i) ((float) limit - v8f {});
    const v8i special = (notANumber & (v8i) u) | (~notANumber & bound);
    r = (v8f) ((overflowed & special) | (~overflowed & (v8i) r));

    std::memcpy (p, &r, sizeof r);
}

inline __attribute__ ((always_inline)) void clipSamples (float* samples, int n, float drive)
{
    int i = 0;
    for (; i + 8 <= n; i += 8)
        clipEight (samples + i, drive);
    for (; i < n; ++i)
        samples[i] = SoftClipper::clip (samples[i], drive);
}

void clipBaseline (float* samples, int n, float drive) { clipSamples (samples, n, drive); }

#if defined(__x86_64__) && defined(__GNUC__)
#define ZARVEX_SOFTCLIP_DISPATCH 1
__attribute__ ((target ("avx2"))) void clipAvx2 (float* samples, int n, float drive) { clipSamples (samples, n, drive); }
__attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2"))) void clipAvx512 (float* samples, int n, float drive) { clipSamples (samples, n, drive); }
#endif

using ClipFunction = void (*) (float*, int, float);

ClipFunction clipFor (InstructionSet instructions) noexcept
{
#if ZARVEX_SOFTCLIP_DISPATCH
    if (instructions == InstructionSet::avx512)
        return clipAvx512;
    if (instructions == InstructionSet::avx2)
        return clipAvx2;
#endif
    return instructions == InstructionSet::baseline ? clipBaseline : nullptr;
}

std::atomic<ClipFunction> selectedClip { clipFor (widestInstructionSet()) };
} // namespace

float SoftClipper::clip (float x, float drive) noexcept
{
    const float u = x * drive;
    const float a = std::abs (u);
    const float q = u * u;

    // Beyond about 1.8e19 the square overflows; the curve is at its limit long before.
    if (! std::isfinite (q))
        return std::isnan (u) ? u : (float) std::copysign (limit, (double) u);

    return (float) curve<double> (u, a, q);
}

void SoftClipper::clipBlock (float* samples, int n, float drive) noexcept
{
    selectedClip.load (std::memory_order_relaxed) (samples, n, drive);
}

bool SoftClipper::selectInstructions (InstructionSet instructions) noexcept
{
    const auto function = clipFor (instructions);

    if (function == nullptr || ! hasInstructionSet (instructions))
        return false;

    selectedClip.store (function, std::memory_order_relaxed);
    return true;
}
} // namespace zarvex
