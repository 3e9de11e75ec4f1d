// SPDX-License-Identifier: GPL-3.0-or-later
#include "StereoKernel.h"

#include <cstring>

// The vector helpers below are inlined into every caller; their argument passing never
// crosses a call boundary, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zarvex
{
namespace
{
// Four doubles side by side; on baseline x86-64 the compiler splits them into SSE2
// pairs, in the AVX2 build of the loop they fill one register.
using v4d = double __attribute__ ((vector_size (32)));
using v4l = long long __attribute__ ((vector_size (32)));

#define ZARVEX_KERNEL_INLINE inline __attribute__ ((always_inline))

ZARVEX_KERNEL_INLINE v4d splat (double x) { return v4d { x, x, x, x }; }
ZARVEX_KERNEL_INLINE v4d load4 (const double* p) { v4d v; std::memcpy (&v, p, sizeof v); return v; }
ZARVEX_KERNEL_INLINE void store4 (double* p, v4d v) { std::memcpy (p, &v, sizeof v); }
ZARVEX_KERNEL_INLINE v4d vabs (v4d x) { return (v4d) ((v4l) x & 0x7fffffffffffffffLL); }

/** Natural logarithm of positive normal numbers: exponent and mantissa split, then
    2 atanh((m - 1) / (m + 1)) as a series, relative error below 1e-14. */
ZARVEX_KERNEL_INLINE v4d vlog (v4d x)
{
    const v4l bits = (v4l) x;
    v4l exponent = (bits >> 52) & 0x7ffLL;
    v4d m = (v4d) ((bits & 0x000fffffffffffffLL) | 0x3ff0000000000000LL);
    const v4l above = m > splat (1.4142135623730951);
    m = above ? m * 0.5 : m;
    exponent -= above; // "above" lanes are -1
    const v4d e = (v4d) (exponent | 0x4330000000000000LL) - splat (4503599627370496.0 + 1023.0);

    const v4d f = (m - 1.0) / (m + 1.0);
    const v4d f2 = f * f;
    v4d p = splat (1.0 / 17.0);
    p = p * f2 + 1.0 / 15.0;
    p = p * f2 + 1.0 / 13.0;
    p = p * f2 + 1.0 / 11.0;
    p = p * f2 + 1.0 / 9.0;
    p = p * f2 + 1.0 / 7.0;
    p = p * f2 + 1.0 / 5.0;
    p = p * f2 + 1.0 / 3.0;
    p = p * f2 + 1.0;
    return e * 6.93147180369123816490e-01 + ((2.0 * f) * p + e * 1.90821492927058770002e-10);
}

/** e to the x for x in [-708, 709]: x = n ln 2 + r with |r| <= ln 2 / 2, then a Taylor
    polynomial of degree 12 in r, relative error below 1e-15. */
ZARVEX_KERNEL_INLINE v4d vexp (v4d x)
{
    x = x < splat (-708.0) ? splat (-708.0) : x;
    x = x > splat (709.0) ? splat (709.0) : x;

    const v4d shifter = splat (6755399441055744.0); // 1.5 x 2^52: adding it rounds to an integer
    const v4d t = x * 1.4426950408889634 + shifter;
    const v4d n = t - shifter;
    const v4d r = (x - n * 6.93147180369123816490e-01) - n * 1.90821492927058770002e-10;

    v4d p = splat (1.0 / 479001600.0);
    p = p * r + 1.0 / 39916800.0;
    p = p * r + 1.0 / 3628800.0;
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

/** One frame of four RMS compressors: power p in, linear gain out. Muted lanes keep
    their state. */
struct CompressorLanes
{
    v4d average, attack, release, curveOverThreshold, threshold; // coefficients
    v4d meanSquare, envelope;                                     // state
    v4l muted;                                                    // -1 where the band is muted

    ZARVEX_KERNEL_INLINE v4d gain (v4d p)
    {
        const v4d ms = p + average * (meanSquare - p);
        // 20 log10 (sqrt (ms)): the 1e-25 that the compressor adds to the root is
        // below double resolution next to a root of at least 3e-13.
        const v4d keyDb = vlog (ms) * 4.3429448190325182;
        v4d over = keyDb - threshold;
        over = over < splat (0.0) ? splat (0.0) : over;
        over += 1e-25;
        const v4d c = over > envelope ? attack : release;
        const v4d env = over + c * (envelope - over);
        const v4d o = env - 1e-25;
        const v4d gainDb = o * (o * curveOverThreshold - 1.0);

        meanSquare = muted ? meanSquare : ms;
        envelope = muted ? envelope : env;
        return vexp (gainDb * 0.11512925464970228);
    }
};

struct MeterLane
{
    double level, attack, release;

    ZARVEX_KERNEL_INLINE void feed (float x)
    {
        const double a = x < 0.0f ? -(double) x : (double) x;
        level = a + (level - a) * (a > level ? attack : release);
    }
};

template <bool linked>
ZARVEX_KERNEL_INLINE void runFrames (StereoKernel::State& s, float* left, float* right, int n, const KernelControls& k)
{
    const v4d b0a = load4 (s.fb0), b1a = load4 (s.fb1), b2a = load4 (s.fb2), a1a = load4 (s.fa1), a2a = load4 (s.fa2);
    const v4d b0b = load4 (s.fb0 + 4), b1b = load4 (s.fb1 + 4), b2b = load4 (s.fb2 + 4), a1b = load4 (s.fa1 + 4), a2b = load4 (s.fa2 + 4);
    v4d s1a = load4 (s.fs1), s2a = load4 (s.fs2), s1b = load4 (s.fs1 + 4), s2b = load4 (s.fs2 + 4);

    const auto mutedLane = [&k] (int band) { return k.bandMuted[(size_t) band] ? -1LL : 0LL; };
    const v4l mute0 = { mutedLane (0), mutedLane (0), mutedLane (1), mutedLane (1) };
    const v4l mute1 = { mutedLane (2), mutedLane (2), mutedLane (3), mutedLane (3) };

    CompressorLanes c0 {}, c1 {};
    if constexpr (linked)
    {
        c0 = { load4 (s.lAverage), load4 (s.lAttack), load4 (s.lRelease), load4 (s.lCurve), load4 (s.lThreshold),
               load4 (s.lMeanSquare), load4 (s.lEnvelope),
               v4l { mutedLane (0), mutedLane (1), mutedLane (2), mutedLane (3) } };
    }
    else
    {
        c0 = { load4 (s.cAverage), load4 (s.cAttack), load4 (s.cRelease), load4 (s.cCurve), load4 (s.cThreshold),
               load4 (s.cMeanSquare), load4 (s.cEnvelope), mute0 };
        c1 = { load4 (s.cAverage + 4), load4 (s.cAttack + 4), load4 (s.cRelease + 4), load4 (s.cCurve + 4), load4 (s.cThreshold + 4),
               load4 (s.cMeanSquare + 4), load4 (s.cEnvelope + 4), mute1 };
    }

    MeterLane meter { s.meterLevel, s.meterAttack, s.meterRelease };
    const bool meterOnInput = k.meterOnInput;
    const float trim = k.outputTrim;

    for (int i = 0; i < n; ++i)
    {
        const float L = left[i], R = right[i];
        const double g = k.inputGain[i];
        const double xL = g * L, xR = g * R;

        if (meterOnInput)
            meter.feed ((float) (xL + xR));

        // Band split: three filters on both channels at once.
        const v4d x = { xL, xR, xL, xR };
        const v4d y0 = b0a * x + s1a;
        s1a = b1a * x + s2a - a1a * y0;
        s2a = b2a * x - a2a * y0;
        const v4d y1 = b0b * x + s1b;
        s1b = b1b * x + s2b - a1b * y1;
        s2b = b2b * x - a2b * y1;

        // bands 1 and 2 | bands 3 and 4, each as L, R
        const v4d rest = x - (y0 + __builtin_shuffle (y0, v4l { 2, 3, 0, 1 }));
        const v4d band12 = __builtin_shuffle (y0, rest, v4l { 0, 1, 4, 5 });
        const v4d band34 = __builtin_shuffle (y0, y1, v4l { 2, 3, 4, 5 });

        const v4d sat12 = saturate (band12), sat34 = saturate (band34);
        v4d gain12, gain34;

        if constexpr (linked)
        {
            const v4d sq12 = sat12 * sat12, sq34 = sat34 * sat34;
            const v4d p = (__builtin_shuffle (sq12, sq34, v4l { 0, 2, 4, 6 }) + __builtin_shuffle (sq12, sq34, v4l { 1, 3, 5, 7 })) + 1e-25;
            const v4d g4 = c0.gain (p);
            gain12 = __builtin_shuffle (g4, v4l { 0, 0, 1, 1 });
            gain34 = __builtin_shuffle (g4, v4l { 2, 2, 3, 3 });
        }
        else
        {
            gain12 = c0.gain (sat12 * sat12 + 1e-25);
            gain34 = c1.gain (sat34 * sat34 + 1e-25);
        }

        v4d out12 = ((sat12 * 3.162278) * (gain12 * 2.16)) * 0.316228;
        v4d out34 = ((sat34 * 3.162278) * (gain34 * 2.16)) * 0.316228;
        out12 = mute0 ? band12 * 0.0 : out12;
        out34 = mute1 ? band34 * 0.0 : out34;

        const double d = k.direct[i];
        float l = (float) (d * xL), r = (float) (d * xR);
        const double w1 = k.bandVolume[0][i], w2 = k.bandVolume[1][i], w3 = k.bandVolume[2][i], w4 = k.bandVolume[3][i];
        l = (float) (w1 * out12[0] + l); r = (float) (w1 * out12[1] + r);
        l = (float) (w2 * out12[2] + l); r = (float) (w2 * out12[3] + r);
        l = (float) (w3 * out34[0] + l); r = (float) (w3 * out34[1] + r);
        l = (float) (w4 * out34[2] + l); r = (float) (w4 * out34[3] + r);

        const float nz = k.noise[i];
        l = l + nz;
        r = r + nz;

        const float m = k.mix[i];
        l = (l - L) * m + L;
        r = (r - R) * m + R;

        const float o = k.output[i] * trim;
        l = o * l;
        r = o * r;

        if (! meterOnInput)
            meter.feed (r + l);

        left[i] = l;
        right[i] = r;
    }

    store4 (s.fs1, s1a); store4 (s.fs2, s2a); store4 (s.fs1 + 4, s1b); store4 (s.fs2 + 4, s2b);

    if constexpr (linked)
    {
        store4 (s.lMeanSquare, c0.meanSquare); store4 (s.lEnvelope, c0.envelope);
    }
    else
    {
        store4 (s.cMeanSquare, c0.meanSquare); store4 (s.cEnvelope, c0.envelope);
        store4 (s.cMeanSquare + 4, c1.meanSquare); store4 (s.cEnvelope + 4, c1.envelope);
    }

    s.meterLevel = meter.level;
}

void runBaseline (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true> (s, l, r, n, k);
    else        runFrames<false> (s, l, r, n, k);
}

#if defined(__x86_64__) && defined(__GNUC__)
#define ZARVEX_KERNEL_DISPATCH 1
__attribute__ ((target ("avx2,fma")))
void runAvx2 (StereoKernel::State& s, float* l, float* r, int n, const KernelControls& k, bool linked)
{
    if (linked) runFrames<true> (s, l, r, n, k);
    else        runFrames<false> (s, l, r, n, k);
}

using KernelFunction = void (*) (StereoKernel::State&, float*, float*, int, const KernelControls&, bool);

KernelFunction chooseKernel()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma") ? runAvx2 : runBaseline;
}
#endif
} // namespace

void StereoKernel::process (float* left, float* right, int n, const KernelControls& controls) noexcept
{
#if ZARVEX_KERNEL_DISPATCH
    static const KernelFunction kernel = chooseKernel();
    kernel (state, left, right, n, controls, controls.stereoLink);
#else
    runBaseline (state, left, right, n, controls, controls.stereoLink);
#endif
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
