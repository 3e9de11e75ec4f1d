// SPDX-License-Identifier: GPL-3.0-or-later
#include "StereoKernel.h"

#include <atomic>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif
#include <cmath>
#include <cstring>
#include <type_traits>

// The vector helpers below, lambdas included, are always inlined into every caller, also
// in unoptimised builds; their argument passing never crosses a call boundary, so the ABI
// note about wide vectors does not apply. A helper left out of line would be one function
// shared by the baseline, AVX2 and AVX-512 builds, called with another build's convention
// for wide vectors: every new helper or lambda needs ZARVEX_KERNEL_INLINE or always_inline.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zarvex
{
namespace
{
// Doubles side by side. Four: on baseline x86-64 the compiler splits them into SSE2
// pairs, in the AVX2 build they fill one register. Eight: one AVX-512 register.
using v8d = double __attribute__ ((vector_size (64)));
using v8l = long long __attribute__ ((vector_size (64)));
using v8u = unsigned long long __attribute__ ((vector_size (64)));
using v4d = double __attribute__ ((vector_size (32)));
using v4l = long long __attribute__ ((vector_size (32)));
using v4u = unsigned long long __attribute__ ((vector_size (32)));
using v2d = double __attribute__ ((vector_size (16)));
using v8f = float __attribute__ ((vector_size (32)));
using v4f = float __attribute__ ((vector_size (16)));
using v2f = float __attribute__ ((vector_size (8)));

#define ZARVEX_KERNEL_INLINE inline __attribute__ ((always_inline))

template <typename V> struct IntegerLanes;
template <> struct IntegerLanes<v4d> { using Signed = v4l; using Unsigned = v4u; };
template <> struct IntegerLanes<v8d> { using Signed = v8l; using Unsigned = v8u; };
template <typename V> using SignedLanes = typename IntegerLanes<V>::Signed;
template <typename V> using UnsignedLanes = typename IntegerLanes<V>::Unsigned;

template <typename V> constexpr int numLanes = (int) (sizeof (V) / sizeof (double));

/** x in every lane, as one broadcast. */
template <typename V>
ZARVEX_KERNEL_INLINE V splat (double x)
{
    V v {};
    v[0] = x;
    return __builtin_shuffle (v, SignedLanes<V> {});
}

template <typename V>
ZARVEX_KERNEL_INLINE V load (const double* p) { V v; std::memcpy (&v, p, sizeof v); return v; }

template <typename V>
ZARVEX_KERNEL_INLINE void store (double* p, V v) { std::memcpy (p, &v, sizeof v); }

template <typename V>
ZARVEX_KERNEL_INLINE V vabs (V x) { return (V) ((SignedLanes<V>) x & 0x7fffffffffffffffLL); }

/** a < b lane by lane as an all-ones mask. With sse2Only each pair of lanes goes through
    SSE2's own comparison; the compiler's generic lowering of this comparison for SSE2 is
    scalar. */
template <bool sse2Only, typename V>
ZARVEX_KERNEL_INLINE SignedLanes<V> less (V a, V b)
{
#if defined(__x86_64__)
    if constexpr (sse2Only)
    {
        SignedLanes<V> r;
        for (size_t i = 0; i < sizeof (V); i += 16)
        {
            __m128d x, y;
            std::memcpy (&x, reinterpret_cast<const char*> (&a) + i, 16);
            std::memcpy (&y, reinterpret_cast<const char*> (&b) + i, 16);
            const __m128d z = _mm_cmplt_pd (x, y);
            std::memcpy (reinterpret_cast<char*> (&r) + i, &z, 16);
        }
        return r;
    }
#endif
    return a < b;
}

/** a where mask is all ones, b where it is 0. Bitwise, because SSE2 has no 64-bit integer
    comparison for the vector ?: operator and would fall back to scalar code. */
template <typename V>
ZARVEX_KERNEL_INLINE V select (SignedLanes<V> mask, V a, V b)
{
    using I = SignedLanes<V>;
    return (V) (((I) a & mask) | ((I) b & ~mask));
}

/** Natural logarithm of positive normal numbers: exponent and mantissa split, then
    2 atanh((m - 1) / (m + 1)) as a series to the 11th power, absolute error below 3e-10
    (3e-9 dB after scaling, far below what reaches a float output). */
template <bool sse2Only, typename V>
ZARVEX_KERNEL_INLINE V vlog (V x)
{
    using I = SignedLanes<V>;
    using U = UnsignedLanes<V>;
    const I bits = (I) x;
    I exponent = (I) (((U) x >> 52) & 0x7ffULL); // logical shift: SSE2 has no 64-bit arithmetic one
    V m = (V) ((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const I above = less<sse2Only> (splat<V> (1.4142135623730951), m);
    m = select (above, m * 0.5, m);
    exponent -= above; // "above" lanes are -1
    const V e = (V) (exponent | 0x4330000000000000LL) - splat<V> (4503599627370496.0 + 1023.0);

    const V f = (m - 1.0) / (m + 1.0);
    const V f2 = f * f;
    V p = splat<V> (1.0 / 11.0);
    p = p * f2 + 1.0 / 9.0;
    p = p * f2 + 1.0 / 7.0;
    p = p * f2 + 1.0 / 5.0;
    p = p * f2 + 1.0 / 3.0;
    p = p * f2 + 1.0;
    return e * 6.93147180369123816490e-01 + ((2.0 * f) * p + e * 1.90821492927058770002e-10);
}

/** e to the x, in place, for N vectors side by side: step by step for all of them, so
    that the processor always has independent work while each one's long chain of
    multiply-adds runs. For x in [-708, 709]: x = n ln 2 + r with |r| <= ln 2 / 2, then a
    Taylor polynomial of degree 10 in r, relative error below 1e-12. */
template <bool sse2Only, typename V, int N>
ZARVEX_KERNEL_INLINE void vexpEach (V (&x)[N])
{
    using I = SignedLanes<V>;
    const V shifter = splat<V> (6755399441055744.0); // 1.5 x 2^52: adding it rounds to an integer
    V t[N], n[N], r[N], p[N];

    for (int j = 0; j < N; ++j)
    {
        x[j] = select (less<sse2Only> (x[j], splat<V> (-708.0)), splat<V> (-708.0), x[j]);
        x[j] = select (less<sse2Only> (splat<V> (709.0), x[j]), splat<V> (709.0), x[j]);
    }

    for (int j = 0; j < N; ++j) t[j] = x[j] * 1.4426950408889634 + shifter;
    for (int j = 0; j < N; ++j) n[j] = t[j] - shifter;
    for (int j = 0; j < N; ++j) r[j] = (x[j] - n[j] * 6.93147180369123816490e-01) - n[j] * 1.90821492927058770002e-10;

    const auto horner = [&] (double c) __attribute__ ((always_inline))
    {
        for (int j = 0; j < N; ++j)
            p[j] = p[j] * r[j] + c;
    };

    for (int j = 0; j < N; ++j) p[j] = splat<V> (1.0 / 3628800.0);
    horner (1.0 / 362880.0);
    horner (1.0 / 40320.0);
    horner (1.0 / 5040.0);
    horner (1.0 / 720.0);
    horner (1.0 / 120.0);
    horner (1.0 / 24.0);
    horner (1.0 / 6.0);
    horner (0.5);
    horner (1.0);
    horner (1.0);

    for (int j = 0; j < N; ++j)
    {
        const I k = (I) t[j] - (I) shifter;
        x[j] = p[j] * (V) ((k + 1023) << 52);
    }
}

/** The saturation curve of a band, odd and bounded by 1. */
template <typename V>
ZARVEX_KERNEL_INLINE V saturate (V s)
{
    const V a = vabs (s);
    const V q = s * s;
    const V z = s * (((0.215166815390934 * q) * a + 1.05622909486427) * q + (a + 1.0));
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

/** Frames per piece: each pass of the chain runs over a piece before the next begins. */
constexpr int piece = 64;

/** Frames side by side in the band-sum pass: both channels of F frames, in doubles and
    in floats, left and right alternating. */
template <int F> struct FrameLanes;
template <> struct FrameLanes<1> { using Doubles = v2d; using Floats = v2f; };
template <> struct FrameLanes<2> { using Doubles = v4d; using Floats = v4f; };
template <> struct FrameLanes<4> { using Doubles = v8d; using Floats = v8f; };

/** F per-frame values, each twice: once for the left and once for the right lane. */
template <int F>
ZARVEX_KERNEL_INLINE typename FrameLanes<F>::Floats twice (const float* p)
{
    if constexpr (F == 4)
    {
        v4f v;
        std::memcpy (&v, p, sizeof v);
        return __builtin_shufflevector (v, v, 0, 0, 1, 1, 2, 2, 3, 3);
    }
    else if constexpr (F == 2)
    {
        v2f v;
        std::memcpy (&v, p, sizeof v);
        return __builtin_shufflevector (v, v, 0, 0, 1, 1);
    }
    else
    {
        return v2f { p[0], p[0] };
    }
}

/** Left and right of F frames, alternating. */
template <int F>
ZARVEX_KERNEL_INLINE typename FrameLanes<F>::Floats interleave (const float* l, const float* r)
{
    if constexpr (F == 4)
    {
        v4f a, b;
        std::memcpy (&a, l, sizeof a);
        std::memcpy (&b, r, sizeof b);
        return __builtin_shufflevector (a, b, 0, 4, 1, 5, 2, 6, 3, 7);
    }
    else if constexpr (F == 2)
    {
        v2f a, b;
        std::memcpy (&a, l, sizeof a);
        std::memcpy (&b, r, sizeof b);
        return __builtin_shufflevector (a, b, 0, 2, 1, 3);
    }
    else
    {
        return v2f { l[0], r[0] };
    }
}

/** The last pass for F frames from frame i of the piece: band sum, noise, mix, output gain
    and what the output meter is fed. Per lane exactly the steps of one frame and one
    channel; every partial sum is rounded to float before the next band is added. */
template <int F>
ZARVEX_KERNEL_INLINE void mixFrames (int i, int f, float* l, float* r, const double (*inputs)[2],
                                     const double (*bandOut)[piece][2], const KernelControls& k, float trim,
                                     float* meterTaps)
{
    using D = typename FrameLanes<F>::Doubles;
    using S = typename FrameLanes<F>::Floats;
    const auto toFloat = [] (D v) __attribute__ ((always_inline)) { return __builtin_convertvector (v, S); };
    const auto toDouble = [] (S v) __attribute__ ((always_inline)) { return __builtin_convertvector (v, D); };
    const auto band = [&] (int b) __attribute__ ((always_inline)) { D v; std::memcpy (&v, &bandOut[b][i][0], sizeof v); return v; };

    D x;
    std::memcpy (&x, &inputs[i][0], sizeof x);
    D sum = toDouble (toFloat (toDouble (twice<F> (k.direct + f)) * x));
    sum = toDouble (toFloat (toDouble (twice<F> (k.bandVolume[0] + f)) * band (0) + sum));
    sum = toDouble (toFloat (toDouble (twice<F> (k.bandVolume[1] + f)) * band (1) + sum));
    sum = toDouble (toFloat (toDouble (twice<F> (k.bandVolume[2] + f)) * band (2) + sum));
    S lr = toFloat (toDouble (twice<F> (k.bandVolume[3] + f)) * band (3) + sum);

    const S dry = interleave<F> (l + i, r + i);
    lr = lr + twice<F> (k.noise + f);
    // The mix is single precision, step by step: the product is kept from being fused
    // with the sum, so every processor rounds it alike.
    S wet = (lr - dry) * twice<F> (k.mix + f);
    asm ("" : "+x" (wet));
    lr = wet + dry;
    lr = (twice<F> (k.output + f) * trim) * lr;

    for (int j = 0; j < F; ++j)
    {
        meterTaps[i + j] = lr[2 * j + 1] + lr[2 * j];
        l[i + j] = lr[2 * j];
        r[i + j] = lr[2 * j + 1];
    }
}

/** One build of the chain. wide: the eight filter lanes and the eight band lanes (and the
    unlinked compressors' lanes) in one vector of eight, else in two of four.
    framesPerVector: frames side by side in the band-sum pass. expFrames: frames whose
    gains are computed side by side. */
template <bool linked, bool sse2Only, bool wide, int framesPerVector, int expFrames>
ZARVEX_KERNEL_INLINE void runFrames (StereoKernel::State& s, float* left, float* right, int n, const KernelControls& k)
{
    // The chain runs in passes over pieces of up to 64 frames. Each pass carries at most
    // one short recursion (filter states, mean square, envelope, meter) and otherwise work
    // that is independent from frame to frame, so the processor overlaps many frames
    // instead of waiting on one frame's long chain of divisions, logarithms and
    // exponentials.
    using B = std::conditional_t<wide, v8d, v4d>;   // band lanes: band 1 L, R, band 2 L, R, ... band 4 L, R
    using BI = SignedLanes<B>;
    constexpr int bandVectors = wide ? 1 : 2;
    constexpr int bandLanes = numLanes<B>;

    // Compressor lanes: linked, one vector of bands 1 to 4; otherwise laid out like the bands.
    using C = std::conditional_t<linked, v4d, B>;
    using CI = SignedLanes<C>;
    constexpr int vectors = linked ? 1 : bandVectors;
    constexpr int compressorLanes = numLanes<C>;

    B bands[piece][bandVectors];      // band values, then saturated in place
    C levels[piece][vectors];         // compressor power, then mean square, then envelope
    double inputs[piece][2];          // xL, xR
    double bandOut[4][piece][2];      // per band, the compressed values of each frame (L, R)
    float meterTaps[piece];           // R + L of each output frame, for the output meter
    int pendingMeterTaps = 0;         // output frames of the previous piece the meter has not had yet

    B b0[bandVectors], b1[bandVectors], b2[bandVectors], a1[bandVectors], a2[bandVectors];
    B s1[bandVectors], s2[bandVectors];
    BI mute[bandVectors];

    for (int v = 0; v < bandVectors; ++v)
    {
        const int o = v * bandLanes;
        b0[v] = load<B> (s.fb0 + o); b1[v] = load<B> (s.fb1 + o); b2[v] = load<B> (s.fb2 + o);
        a1[v] = load<B> (s.fa1 + o); a2[v] = load<B> (s.fa2 + o);
        s1[v] = load<B> (s.fs1 + o); s2[v] = load<B> (s.fs2 + o);

        for (int lane = 0; lane < bandLanes; ++lane)
            mute[v][lane] = k.bandMuted[(size_t) (o + lane) / 2] ? -1LL : 0LL;
    }

    const double* const average = linked ? s.lAverage : s.cAverage;
    const double* const attack = linked ? s.lAttack : s.cAttack;
    const double* const release = linked ? s.lRelease : s.cRelease;
    const double* const curve = linked ? s.lCurve : s.cCurve;
    const double* const threshold = linked ? s.lThreshold : s.cThreshold;
    double* const meanSquareState = linked ? s.lMeanSquare : s.cMeanSquare;
    double* const envelopeState = linked ? s.lEnvelope : s.cEnvelope;

    C cAverage[vectors], cAttack[vectors], cRelease[vectors], cCurve[vectors], cThreshold[vectors];
    C meanSquare[vectors], envelope[vectors];
    CI cMuted[vectors];

    for (int v = 0; v < vectors; ++v)
    {
        const int o = v * compressorLanes;
        cAverage[v] = load<C> (average + o);
        cAttack[v] = load<C> (attack + o);
        cRelease[v] = load<C> (release + o);
        cCurve[v] = load<C> (curve + o);
        cThreshold[v] = load<C> (threshold + o);
        meanSquare[v] = load<C> (meanSquareState + o);
        envelope[v] = load<C> (envelopeState + o);

        for (int lane = 0; lane < compressorLanes; ++lane)
            cMuted[v][lane] = k.bandMuted[(size_t) (linked ? lane : (o + lane) / 2)] ? -1LL : 0LL;
    }

    MeterLane meter { s.meterLevel, s.meterAttack, s.meterRelease };
    const bool meterOnInput = k.meterOnInput;
    const float trim = k.outputTrim;

    for (int base = 0; base < n; base += piece)
    {
        const int m = n - base < piece ? n - base : piece;
        float* const l = left + base;
        float* const r = right + base;

        // 1. Input gain and band split: three filters on both channels at once. The output
        //    meter follows the previous piece here, so that its recursion overlaps the
        //    filters' instead of running on its own.
        const int meterFrames = meterOnInput ? 0 : pendingMeterTaps;

        for (int i = 0; i < m; ++i)
        {
            if (i < meterFrames)
                meter.feed (meterTaps[i]);

            const double g = k.inputGain[base + i];
            const double xL = g * l[i], xR = g * r[i];
            inputs[i][0] = xL;
            inputs[i][1] = xR;

            if (meterOnInput)
                meter.feed ((float) (xL + xR));

            B x;
            for (int lane = 0; lane < bandLanes; lane += 2)
            {
                x[lane] = xL;
                x[lane + 1] = xR;
            }

            B y[bandVectors];
            for (int v = 0; v < bandVectors; ++v)
            {
                y[v] = b0[v] * x + s1[v];
                s1[v] = b1[v] * x + s2[v] - a1[v] * y[v];
                s2[v] = b2[v] * x - a2[v] * y[v];
            }

            // Lanes of y: low-pass L, R, 3 kHz high-pass L, R, 9 kHz high-pass L, R (and two
            // idle lanes); band 2 is what the low-pass and the 3 kHz high-pass leave.
            if constexpr (wide)
            {
                const v8d rest = x - (y[0] + __builtin_shuffle (y[0], v8l { 2, 3, 0, 1, 6, 7, 4, 5 }));
                bands[i][0] = __builtin_shuffle (y[0], rest, v8l { 0, 1, 8, 9, 2, 3, 4, 5 });
            }
            else
            {
                const v4d rest = x - (y[0] + __builtin_shuffle (y[0], v4l { 2, 3, 0, 1 }));
                bands[i][0] = __builtin_shuffle (y[0], rest, v4l { 0, 1, 4, 5 });
                bands[i][1] = __builtin_shuffle (y[0], y[1], v4l { 2, 3, 4, 5 });
            }
        }

        for (int i = m; i < meterFrames; ++i)
            meter.feed (meterTaps[i]);

        // 2. Saturation (a muted band becomes 0 x its value) and the compressors' mean square.
        for (int i = 0; i < m; ++i)
        {
            B sat[bandVectors];
            for (int v = 0; v < bandVectors; ++v)
            {
                sat[v] = select (mute[v], bands[i][v] * 0.0, saturate (bands[i][v]));
                bands[i][v] = sat[v];
            }

            C p[vectors];
            if constexpr (linked && wide)
            {
                const v8d q = sat[0] * sat[0];
                p[0] = (__builtin_shufflevector (q, q, 0, 2, 4, 6) + __builtin_shufflevector (q, q, 1, 3, 5, 7)) + 1e-25;
            }
            else if constexpr (linked)
            {
                const v4d q12 = sat[0] * sat[0], q34 = sat[1] * sat[1];
                p[0] = (__builtin_shuffle (q12, q34, v4l { 0, 2, 4, 6 }) + __builtin_shuffle (q12, q34, v4l { 1, 3, 5, 7 })) + 1e-25;
            }
            else
            {
                for (int v = 0; v < vectors; ++v)
                    p[v] = sat[v] * sat[v] + 1e-25;
            }

            for (int v = 0; v < vectors; ++v)
            {
                const C next = p[v] + cAverage[v] * (meanSquare[v] - p[v]);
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
                const C keyDb = vlog<sse2Only> (levels[i][v]) * 4.3429448190325182;
                C over = keyDb - cThreshold[v];
                over = select (less<sse2Only> (over, splat<C> (0.0)), splat<C> (0.0), over);
                over += 1e-25;
                const C c = select (less<sse2Only> (envelope[v], over), cAttack[v], cRelease[v]);
                const C next = over + c * (envelope[v] - over);
                envelope[v] = select (cMuted[v], envelope[v], next);
                levels[i][v] = envelope[v];
            }
        }

        // 4. Gains, applied to the bands; the results are laid out band by band. The gains
        //    of expFrames frames are computed side by side.
        const auto applyGains = [&] (int i, const C* gain) __attribute__ ((always_inline))
        {
            B bandGain[bandVectors];
            if constexpr (linked && wide)
            {
                bandGain[0] = __builtin_shufflevector (gain[0], gain[0], 0, 0, 1, 1, 2, 2, 3, 3);
            }
            else if constexpr (linked)
            {
                bandGain[0] = __builtin_shuffle (gain[0], v4l { 0, 0, 1, 1 });
                bandGain[1] = __builtin_shuffle (gain[0], v4l { 2, 2, 3, 3 });
            }
            else
            {
                for (int v = 0; v < bandVectors; ++v)
                    bandGain[v] = gain[v];
            }

            for (int v = 0; v < bandVectors; ++v)
            {
                const B sv = bands[i][v];
                const B out = select (mute[v], sv, ((sv * 3.162278) * (bandGain[v] * 2.16)) * 0.316228);

                for (int b = 0; b < bandLanes / 2; ++b)
                    std::memcpy (&bandOut[v * bandLanes / 2 + b][i][0], reinterpret_cast<const char*> (&out) + 16 * b, 16);
            }
        };

        // The exponent of the gain: the level o over the threshold is reduced by
        // o + o^2 curve dB, as a natural exponent.
        const auto gainExponent = [&] (int i, int v) __attribute__ ((always_inline))
        {
            const C o = levels[i][v] - 1e-25;
            return (o * (o * cCurve[v] - 1.0)) * 0.11512925464970228;
        };

        int i = 0;
        for (; i + expFrames <= m; i += expFrames)
        {
            C gain[expFrames * vectors];
            for (int g = 0; g < expFrames; ++g)
                for (int v = 0; v < vectors; ++v)
                    gain[g * vectors + v] = gainExponent (i + g, v);

            vexpEach<sse2Only> (gain);

            for (int g = 0; g < expFrames; ++g)
                applyGains (i + g, gain + g * vectors);
        }

        for (; i < m; ++i)
        {
            C gain[vectors];
            for (int v = 0; v < vectors; ++v)
                gain[v] = gainExponent (i, v);

            vexpEach<sse2Only> (gain);
            applyGains (i, gain);
        }

        // 5. Band sum, noise, mix and output gain, several frames at a time; what the
        //    output meter is fed, for the next piece.
        i = 0;
        for (; i + framesPerVector <= m; i += framesPerVector)
            mixFrames<framesPerVector> (i, base + i, l, r, inputs, bandOut, k, trim, meterTaps);
        for (; i < m; ++i)
            mixFrames<1> (i, base + i, l, r, inputs, bandOut, k, trim, meterTaps);

        pendingMeterTaps = m;
    }

    if (! meterOnInput)
        for (int i = 0; i < pendingMeterTaps; ++i)
            meter.feed (meterTaps[i]);

    for (int v = 0; v < bandVectors; ++v)
    {
        store (s.fs1 + v * bandLanes, s1[v]);
        store (s.fs2 + v * bandLanes, s2[v]);
    }

    for (int v = 0; v < vectors; ++v)
    {
        store (meanSquareState + v * compressorLanes, meanSquare[v]);
        store (envelopeState + v * compressorLanes, envelope[v]);
    }

    s.meterLevel = meter.level;
}

void runBaseline (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, true, false, 2, 1> (s, l, r, n, k);
    else        runFrames<false, true, false, 2, 1> (s, l, r, n, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZARVEX_KERNEL_DISPATCH 1
__attribute__ ((target ("avx2,fma")))
void runAvx2 (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, false, false, 4, 2> (s, l, r, n, k);
    else        runFrames<false, false, false, 4, 2> (s, l, r, n, k);
}

// Eight lanes in one register, and 32 registers, so nothing spills.
__attribute__ ((target ("avx512f,avx512vl,avx512dq,avx2,fma")))
void runAvx512 (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true, false, true, 4, 4> (s, l, r, n, k);
    else        runFrames<false, false, true, 4, 4> (s, l, r, n, k);
}

#endif

using KernelFunction = void (*) (StereoKernel::State&, float*, float*, int, const KernelControls&, bool);

KernelFunction kernelFor (InstructionSet instructions) noexcept
{
#if ZARVEX_KERNEL_DISPATCH
    if (instructions == InstructionSet::avx512)
        return runAvx512;
    if (instructions == InstructionSet::avx2)
        return runAvx2;
#endif
    return instructions == InstructionSet::baseline ? runBaseline : nullptr;
}

std::atomic<KernelFunction> selectedKernel { kernelFor (widestInstructionSet()) };
} // namespace

bool StereoKernel::selectInstructions (Instructions instructions) noexcept
{
    const auto kernel = kernelFor (instructions);

    if (kernel == nullptr || ! hasInstructionSet (instructions))
        return false;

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
} // namespace zarvex
