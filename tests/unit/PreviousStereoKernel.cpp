// SPDX-License-Identifier: GPL-3.0-or-later
// The engine's kernel before it was rearranged for speed (see PreviousStereoKernel.h).
#include "PreviousStereoKernel.h"

#include <atomic>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>

// The vector helpers below are inlined into every caller; their argument passing never
// crosses a call boundary, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zarvex::test::previous
{
namespace
{
// Four doubles side by side; on baseline x86-64 the compiler splits them into SSE2
// pairs, in the AVX2 build of the loop they fill one register.
using v4d = double __attribute__ ((vector_size (32)));
using v4l = long long __attribute__ ((vector_size (32)));
using v4u = unsigned long long __attribute__ ((vector_size (32)));
using v2d = double __attribute__ ((vector_size (16)));
using v2f = float __attribute__ ((vector_size (8)));

#define ZARVEX_KERNEL_INLINE inline __attribute__ ((always_inline))

ZARVEX_KERNEL_INLINE v4d splat (double x) { return v4d { x, x, x, x }; }
ZARVEX_KERNEL_INLINE v4d load4 (const double* p) { v4d v; std::memcpy (&v, p, sizeof v); return v; }
ZARVEX_KERNEL_INLINE void store4 (double* p, v4d v) { std::memcpy (p, &v, sizeof v); }
ZARVEX_KERNEL_INLINE v4d vabs (v4d x) { return (v4d) ((v4l) x & 0x7fffffffffffffffLL); }

/** a < b lane by lane as an all-ones mask. With sse2Only the two halves go through SSE2's
    own comparison; the compiler's generic lowering of this comparison for SSE2 is scalar. */
template <bool sse2Only>
ZARVEX_KERNEL_INLINE v4l less (v4d a, v4d b)
{
#if defined(__x86_64__)
    if constexpr (sse2Only)
    {
        __m128d a0, a1, b0, b1;
        std::memcpy (&a0, &a, 16); std::memcpy (&a1, reinterpret_cast<const char*> (&a) + 16, 16);
        std::memcpy (&b0, &b, 16); std::memcpy (&b1, reinterpret_cast<const char*> (&b) + 16, 16);
        const __m128d r0 = _mm_cmplt_pd (a0, b0), r1 = _mm_cmplt_pd (a1, b1);
        v4l r;
        std::memcpy (&r, &r0, 16); std::memcpy (reinterpret_cast<char*> (&r) + 16, &r1, 16);
        return r;
    }
#endif
    return a < b;
}

/** a where mask is all ones, b where it is 0. Bitwise, because SSE2 has no 64-bit integer
    comparison for the vector ?: operator and would fall back to scalar code. */
ZARVEX_KERNEL_INLINE v4d select (v4l mask, v4d a, v4d b) { return (v4d) (((v4l) a & mask) | ((v4l) b & ~mask)); }

/** Natural logarithm of positive normal numbers: exponent and mantissa split, then
    2 atanh((m - 1) / (m + 1)) as a series to the 11th power, absolute error below 3e-10
    (3e-9 dB after scaling, far below what reaches a float output). */
template <bool sse2Only>
ZARVEX_KERNEL_INLINE v4d vlog (v4d x)
{
    const v4l bits = (v4l) x;
    v4l exponent = (v4l) (((v4u) x >> 52) & 0x7ffULL); // logical shift: SSE2 has no 64-bit arithmetic one
    v4d m = (v4d) ((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const v4l above = less<sse2Only> (splat (1.4142135623730951), m);
    m = select (above, m * 0.5, m);
    exponent -= above; // "above" lanes are -1
    const v4d e = (v4d) (exponent | 0x4330000000000000LL) - splat (4503599627370496.0 + 1023.0);

    const v4d f = (m - 1.0) / (m + 1.0);
    const v4d f2 = f * f;
    v4d p = splat (1.0 / 11.0);
    p = p * f2 + 1.0 / 9.0;
    p = p * f2 + 1.0 / 7.0;
    p = p * f2 + 1.0 / 5.0;
    p = p * f2 + 1.0 / 3.0;
    p = p * f2 + 1.0;
    return e * 6.93147180369123816490e-01 + ((2.0 * f) * p + e * 1.90821492927058770002e-10);
}

/** e to the x for x in [-708, 709]: x = n ln 2 + r with |r| <= ln 2 / 2, then a Taylor
    polynomial of degree 10 in r, relative error below 1e-12. */
template <bool sse2Only>
ZARVEX_KERNEL_INLINE v4d vexp (v4d x)
{
    x = select (less<sse2Only> (x, splat (-708.0)), splat (-708.0), x);
    x = select (less<sse2Only> (splat (709.0), x), splat (709.0), x);

    const v4d shifter = splat (6755399441055744.0); // 1.5 x 2^52: adding it rounds to an integer
    const v4d t = x * 1.4426950408889634 + shifter;
    const v4d n = t - shifter;
    const v4d r = (x - n * 6.93147180369123816490e-01) - n * 1.90821492927058770002e-10;

    v4d p = splat (1.0 / 3628800.0);
    p = p * r + 1.0 / 362880.0;
    p = p * r + 1.0 / 40320.0;
    p = p * r + 1.0 / 5040.0;
    p = p * r + 1.0 / 720.0;
    p = p * r + 1.0 / 120.0;
    p = p * r + 1.0 / 24.0;
    p = p * r + 1.0 / 6.0;
    p = p * r + 0.5;
    p = p * r + 1.0;
    p = p * r + 1.0;

    const v4l k = (v4l) t - (v4l) shifter;
    return p * (v4d) ((k + 1023) << 52);
}

/** The saturation curve of a band, odd and bounded by 1. */
ZARVEX_KERNEL_INLINE v4d saturate (v4d s)
{
    const v4d a = vabs (s);
    const v4d q = s * s;
    const v4d z = s * (((0.215166815390934 * q) * a + 1.05622909486427) * q + (a + 1.0));
    return z / (vabs (z) + 1.02718982441289);
}

struct MeterLane
{
    double level, attack, release;

    ZARVEX_KERNEL_INLINE void feed (float x)
    {
        // Without branches: audio makes the attack/release choice unpredictable.
        const double a = std::fabs ((double) x);
        level = a + (level - a) * (a > level ? attack : release);
    }
};

template <bool linked, bool sse2Only>
ZARVEX_KERNEL_INLINE void runFrames (StereoKernel::State& s, float* left, float* right, int n, const KernelControls& k)
{
    // The chain runs in four passes over pieces of up to 64 frames. Each pass carries at
    // most one short recursion (filter states, mean square, envelope, meter) and
    // otherwise work that is independent from frame to frame, so the processor overlaps
    // many frames instead of waiting on one frame's long chain of divisions, logarithms
    // and exponentials.
    constexpr int piece = 64;
    v4d bands[piece][2];      // bands 1, 2 | bands 3, 4 (L, R each), then saturated in place
    v4d levels[piece][2];     // compressor power, then mean square, then envelope
    double inputs[piece][2];  // xL, xR

    const v4d b0a = load4 (s.fb0), b1a = load4 (s.fb1), b2a = load4 (s.fb2), a1a = load4 (s.fa1), a2a = load4 (s.fa2);
    const v4d b0b = load4 (s.fb0 + 4), b1b = load4 (s.fb1 + 4), b2b = load4 (s.fb2 + 4), a1b = load4 (s.fa1 + 4), a2b = load4 (s.fa2 + 4);
    v4d s1a = load4 (s.fs1), s2a = load4 (s.fs2), s1b = load4 (s.fs1 + 4), s2b = load4 (s.fs2 + 4);

    const auto mutedLane = [&k] (int band) { return k.bandMuted[(size_t) band] ? -1LL : 0LL; };
    const v4l mute12 = { mutedLane (0), mutedLane (0), mutedLane (1), mutedLane (1) };
    const v4l mute34 = { mutedLane (2), mutedLane (2), mutedLane (3), mutedLane (3) };

    // Compressor lanes: linked, one vector of bands 1 to 4; otherwise two vectors laid out
    // like the bands (band 1 L, R, band 2 L, R | band 3 L, R, band 4 L, R).
    constexpr int vectors = linked ? 1 : 2;
    const double* const average = linked ? s.lAverage : s.cAverage;
    const double* const attack = linked ? s.lAttack : s.cAttack;
    const double* const release = linked ? s.lRelease : s.cRelease;
    const double* const curve = linked ? s.lCurve : s.cCurve;
    const double* const threshold = linked ? s.lThreshold : s.cThreshold;
    double* const meanSquareState = linked ? s.lMeanSquare : s.cMeanSquare;
    double* const envelopeState = linked ? s.lEnvelope : s.cEnvelope;

    v4d cAverage[2], cAttack[2], cRelease[2], cCurve[2], cThreshold[2], meanSquare[2], envelope[2];
    v4l cMuted[2];

    for (int v = 0; v < vectors; ++v)
    {
        cAverage[v] = load4 (average + 4 * v);
        cAttack[v] = load4 (attack + 4 * v);
        cRelease[v] = load4 (release + 4 * v);
        cCurve[v] = load4 (curve + 4 * v);
        cThreshold[v] = load4 (threshold + 4 * v);
        meanSquare[v] = load4 (meanSquareState + 4 * v);
        envelope[v] = load4 (envelopeState + 4 * v);
    }

    if constexpr (linked)
        cMuted[0] = v4l { mutedLane (0), mutedLane (1), mutedLane (2), mutedLane (3) };
    else
        cMuted[0] = mute12, cMuted[1] = mute34;

    MeterLane meter { s.meterLevel, s.meterAttack, s.meterRelease };
    const bool meterOnInput = k.meterOnInput;
    const float trim = k.outputTrim;

    for (int base = 0; base < n; base += piece)
    {
        const int m = n - base < piece ? n - base : piece;
        float* const l = left + base;
        float* const r = right + base;

        // 1. Input gain and band split: three filters on both channels at once.
        for (int i = 0; i < m; ++i)
        {
            const double g = k.inputGain[base + i];
            const double xL = g * l[i], xR = g * r[i];
            inputs[i][0] = xL;
            inputs[i][1] = xR;

            if (meterOnInput)
                meter.feed ((float) (xL + xR));

            const v4d x = { xL, xR, xL, xR };
            const v4d y0 = b0a * x + s1a;
            s1a = b1a * x + s2a - a1a * y0;
            s2a = b2a * x - a2a * y0;
            const v4d y1 = b0b * x + s1b;
            s1b = b1b * x + s2b - a1b * y1;
            s2b = b2b * x - a2b * y1;

            const v4d rest = x - (y0 + __builtin_shuffle (y0, v4l { 2, 3, 0, 1 }));
            bands[i][0] = __builtin_shuffle (y0, rest, v4l { 0, 1, 4, 5 });
            bands[i][1] = __builtin_shuffle (y0, y1, v4l { 2, 3, 4, 5 });
        }

        // 2. Saturation (a muted band becomes 0 x its value) and the compressors' mean square.
        for (int i = 0; i < m; ++i)
        {
            const v4d s12 = select (mute12, bands[i][0] * 0.0, saturate (bands[i][0]));
            const v4d s34 = select (mute34, bands[i][1] * 0.0, saturate (bands[i][1]));
            bands[i][0] = s12;
            bands[i][1] = s34;

            v4d p[2];
            if constexpr (linked)
            {
                const v4d q12 = s12 * s12, q34 = s34 * s34;
                p[0] = (__builtin_shuffle (q12, q34, v4l { 0, 2, 4, 6 }) + __builtin_shuffle (q12, q34, v4l { 1, 3, 5, 7 })) + 1e-25;
            }
            else
            {
                p[0] = s12 * s12 + 1e-25;
                p[1] = s34 * s34 + 1e-25;
            }

            for (int v = 0; v < vectors; ++v)
            {
                const v4d next = p[v] + cAverage[v] * (meanSquare[v] - p[v]);
                meanSquare[v] = select (cMuted[v], meanSquare[v], next);
                levels[i][v] = meanSquare[v];
            }
        }

        // 3. Level over the threshold and the attack/release envelope.
        for (int i = 0; i < m; ++i)
        {
            for (int v = 0; v < vectors; ++v)
            {
                // 20 log10 (sqrt (ms)): the 1e-25 that the compressor adds to the root is
                // below double resolution next to a root of at least 3e-13.
                const v4d keyDb = vlog<sse2Only> (levels[i][v]) * 4.3429448190325182;
                v4d over = keyDb - cThreshold[v];
                over = select (less<sse2Only> (over, splat (0.0)), splat (0.0), over);
                over += 1e-25;
                const v4d c = select (less<sse2Only> (envelope[v], over), cAttack[v], cRelease[v]);
                const v4d next = over + c * (envelope[v] - over);
                envelope[v] = select (cMuted[v], envelope[v], next);
                levels[i][v] = envelope[v];
            }
        }

        // 4. Gains, band sum, noise, mix, output gain and the output meter.
        for (int i = 0; i < m; ++i)
        {
            v4d gain[2];
            for (int v = 0; v < vectors; ++v)
            {
                const v4d o = levels[i][v] - 1e-25;
                gain[v] = vexp<sse2Only> ((o * (o * cCurve[v] - 1.0)) * 0.11512925464970228);
            }

            v4d gain12, gain34;
            if constexpr (linked)
            {
                gain12 = __builtin_shuffle (gain[0], v4l { 0, 0, 1, 1 });
                gain34 = __builtin_shuffle (gain[0], v4l { 2, 2, 3, 3 });
            }
            else
            {
                gain12 = gain[0];
                gain34 = gain[1];
            }

            const v4d s12 = bands[i][0], s34 = bands[i][1];
            const v4d out12 = select (mute12, s12, ((s12 * 3.162278) * (gain12 * 2.16)) * 0.316228);
            const v4d out34 = select (mute34, s34, ((s34 * 3.162278) * (gain34 * 2.16)) * 0.316228);

            // Both channels side by side; every partial sum is rounded to float before
            // the next band is added.
            const auto toFloat = [] (v2d v) { return __builtin_convertvector (v, v2f); };
            const auto toDouble = [] (v2f v) { return __builtin_convertvector (v, v2d); };
            const int f = base + i;
            const v2d xLR = { inputs[i][0], inputs[i][1] };
            v2d sum = toDouble (toFloat ((double) k.direct[f] * xLR));
            sum = toDouble (toFloat ((double) k.bandVolume[0][f] * v2d { out12[0], out12[1] } + sum));
            sum = toDouble (toFloat ((double) k.bandVolume[1][f] * v2d { out12[2], out12[3] } + sum));
            sum = toDouble (toFloat ((double) k.bandVolume[2][f] * v2d { out34[0], out34[1] } + sum));
            v2f lr = toFloat ((double) k.bandVolume[3][f] * v2d { out34[2], out34[3] } + sum);

            const v2f dry = { l[i], r[i] };
            lr = lr + k.noise[f];
            // The mix is single precision, step by step: the product is kept from being
            // fused with the sum, so every processor rounds it alike.
            v2f wet = (lr - dry) * k.mix[f];
            asm ("" : "+x" (wet));
            lr = wet + dry;
            lr = (k.output[f] * trim) * lr;

            if (! meterOnInput)
                meter.feed (lr[1] + lr[0]);

            l[i] = lr[0];
            r[i] = lr[1];
        }
    }

    store4 (s.fs1, s1a); store4 (s.fs2, s2a); store4 (s.fs1 + 4, s1b); store4 (s.fs2 + 4, s2b);

    for (int v = 0; v < vectors; ++v)
    {
        store4 (meanSquareState + 4 * v, meanSquare[v]);
        store4 (envelopeState + 4 * v, envelope[v]);
    }

    s.meterLevel = meter.level;
}

void runBaseline (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, true> (s, l, r, n, k);
    else        runFrames<false, true> (s, l, r, n, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZARVEX_KERNEL_DISPATCH 1
__attribute__ ((target ("avx2,fma")))
void runAvx2 (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, false> (s, l, r, n, k);
    else        runFrames<false, false> (s, l, r, n, k);
}

// The same loop with 32 vector registers, so nothing spills.
__attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma")))
void runAvx512 (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, false> (s, l, r, n, k);
    else        runFrames<false, false> (s, l, r, n, k);
}

bool hasAvx512() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512dq");
}

bool hasAvx2() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
}
#endif

using KernelFunction = void (*) (StereoKernel::State&, float*, float*, int, const KernelControls&, bool);

KernelFunction widestKernel() noexcept
{
#if ZARVEX_KERNEL_DISPATCH
    if (hasAvx512())
        return runAvx512;
    if (hasAvx2())
        return runAvx2;
#endif
    return runBaseline;
}

std::atomic<KernelFunction> selectedKernel { widestKernel() };
} // namespace

bool StereoKernel::selectInstructions (Instructions instructions) noexcept
{
    KernelFunction kernel = runBaseline;

#if ZARVEX_KERNEL_DISPATCH
    if (instructions == Instructions::avx2)
    {
        if (! hasAvx2())
            return false;
        kernel = runAvx2;
    }
    else if (instructions == Instructions::avx512)
    {
        if (! hasAvx512())
            return false;
        kernel = runAvx512;
    }
#else
    if (instructions != Instructions::baseline)
        return false;
#endif

    selectedKernel.store (kernel, std::memory_order_relaxed);
    return true;
}

void StereoKernel::process (float* left, float* right, int n, const KernelControls& controls) noexcept
{
    selectedKernel.load (std::memory_order_relaxed) (state, left, right, n, controls, controls.stereoLink);
}

// ---------------------------------------------------------------------------------------
// State exchange with the building blocks.

namespace
{
void loadCompressor (const chunkware_simple::SimpleCompRms& c, double* average, double* attack, double* release,
                     double* curve, double* threshold, double* meanSquare, double* envelope, int lane) noexcept
{
    average[lane] = c.getAverager().getCoefficient();
    attack[lane] = c.getAttackDetector().getCoefficient();
    release[lane] = c.getReleaseDetector().getCoefficient();
    // A threshold of 0 dB removes the whole excess (curve term 0), as the compressor does.
    curve[lane] = c.getThreshold() != 0.0 ? c.getCurveFactor() / c.getThreshold() : 0.0;
    threshold[lane] = c.getThreshold();
    meanSquare[lane] = c.getMeanSquare();
    envelope[lane] = c.getEnvelopeDb();
}
} // namespace

void StereoKernel::load (const std::array<SmoothedBiquad, 4>& filters,
                         const std::array<chunkware_simple::SimpleCompRms, 4>& linked,
                         const std::array<CompressorPair, 4>& perChannel,
                         const LevelFollower& meter) noexcept
{
    auto& s = state;
    constexpr size_t processedFilters[] = { 0, 2, 3 }; // the band-pass is never run

    for (int lane = 0; lane < 8; ++lane)
    {
        const int f = lane / 2, c = lane % 2;

        if (f < 3)
        {
            const auto& filter = filters[processedFilters[f]];
            const auto k = filter.getCoefficients (c);
            s.fb0[lane] = k.b0; s.fb1[lane] = k.b1; s.fb2[lane] = k.b2;
            s.fa1[lane] = k.a1; s.fa2[lane] = k.a2;
            s.fs1[lane] = filter.getState1 (c); s.fs2[lane] = filter.getState2 (c);
        }
        else
        {
            s.fb0[lane] = s.fb1[lane] = s.fb2[lane] = s.fa1[lane] = s.fa2[lane] = 0.0;
            s.fs1[lane] = s.fs2[lane] = 0.0;
        }

        loadCompressor (perChannel[(size_t) f][(size_t) c], s.cAverage, s.cAttack, s.cRelease, s.cCurve, s.cThreshold,
                        s.cMeanSquare, s.cEnvelope, lane);
    }

    for (int band = 0; band < 4; ++band)
        loadCompressor (linked[(size_t) band], s.lAverage, s.lAttack, s.lRelease, s.lCurve, s.lThreshold,
                        s.lMeanSquare, s.lEnvelope, band);

    s.meterLevel = meter.getRawLevel();
    s.meterAttack = meter.getAttackCoefficient();
    s.meterRelease = meter.getReleaseCoefficient();
}

void StereoKernel::store (std::array<SmoothedBiquad, 4>& filters,
                          std::array<chunkware_simple::SimpleCompRms, 4>& linked,
                          std::array<CompressorPair, 4>& perChannel,
                          LevelFollower& meter) const noexcept
{
    const auto& s = state;
    constexpr size_t processedFilters[] = { 0, 2, 3 };

    for (int lane = 0; lane < 6; ++lane)
    {
        filters[processedFilters[lane / 2]].setState (lane % 2, s.fs1[lane], s.fs2[lane]);
    }

    for (int lane = 0; lane < 8; ++lane)
    {
        auto& c = perChannel[(size_t) lane / 2][(size_t) lane % 2];
        c.setMeanSquare (s.cMeanSquare[lane]);
        c.setEnvelopeDb (s.cEnvelope[lane]);
    }

    for (int band = 0; band < 4; ++band)
    {
        linked[(size_t) band].setMeanSquare (s.lMeanSquare[band]);
        linked[(size_t) band].setEnvelopeDb (s.lEnvelope[band]);
    }

    meter.setRawLevel (s.meterLevel);
}
} // namespace zarvex::test::previous
