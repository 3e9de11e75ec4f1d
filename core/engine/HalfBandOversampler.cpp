// SPDX-License-Identifier: GPL-3.0-or-later
// Built with -ffp-contract=off (see CMakeLists.txt): a fused multiply-add would round
// differently from the separate multiply and add of the scalar filters this must match.
#include "HalfBandOversampler.h"

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstring>
#include <type_traits>

// The vector helpers below are inlined into every caller; their argument passing never
// crosses a call boundary, so the ABI note about wide vectors does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zarvex
{
namespace
{
using v4f = float __attribute__ ((vector_size (16)));
using v8f = float __attribute__ ((vector_size (32)));
using v16f = float __attribute__ ((vector_size (64)));
using v4i = int __attribute__ ((vector_size (16)));
using v8i = int __attribute__ ((vector_size (32)));
using v16i = int __attribute__ ((vector_size (64)));

// Forced inlining gives each target-attributed wrapper below its own copy of the vector code,
// compiled for that wrapper's instruction set; a helper left out of line would be one function
// shared by builds with different vector conventions.
#define ZARVEX_OVERSAMPLER_INLINE inline __attribute__ ((always_inline))

template <typename V>
ZARVEX_OVERSAMPLER_INLINE V load (const float* p)
{
    V v;
    // memcpy reads the lanes without any alignment requirement on p and without breaking aliasing
    // rules; the compiler turns it into one unaligned vector load.
    std::memcpy (&v, p, sizeof v);
    return v;
}

template <typename V>
ZARVEX_OVERSAMPLER_INLINE void store (float* p, V v)
{
    std::memcpy (p, &v, sizeof v);
}

/** x in every lane, as one broadcast. */
template <typename V>
ZARVEX_OVERSAMPLER_INLINE V splat (float x)
{
    using Lanes = std::conditional_t<sizeof (V) == 16, v4i, std::conditional_t<sizeof (V) == 32, v8i, v16i>>;
    V v {};
    v[0] = x;
    // A shuffle whose index vector is all zeros copies lane 0 into every lane; Lanes is the
    // integer mask type with the same lane count as V.
    return __builtin_shuffle (v, Lanes {});
}

/** Stores even outputs e and odd outputs o alternately: e0 o0 e1 o1 ... */
template <typename V>
ZARVEX_OVERSAMPLER_INLINE void storeInterleaved (float* p, V e, V o)
{
    if constexpr (sizeof (V) == 16)
    {
        // Indices 0 to 3 pick from e and 4 to 7 from o, so the two stores write e0 o0 e1 o1 and
        // then e2 o2 e3 o3, 2W floats in all.
        store (p, __builtin_shuffle (e, o, v4i { 0, 4, 1, 5 }));
        store (p + 4, __builtin_shuffle (e, o, v4i { 2, 6, 3, 7 }));
    }
    else if constexpr (sizeof (V) == 32)
    {
        store (p, __builtin_shuffle (e, o, v8i { 0, 8, 1, 9, 2, 10, 3, 11 }));
        store (p + 8, __builtin_shuffle (e, o, v8i { 4, 12, 5, 13, 6, 14, 7, 15 }));
    }
    else
    {
        store (p, __builtin_shuffle (e, o, v16i { 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23 }));
        store (p + 16, __builtin_shuffle (e, o, v16i { 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31 }));
    }
}

/** Splits 2W alternating samples into the W even and the W odd ones. */
template <typename V>
ZARVEX_OVERSAMPLER_INLINE void loadDeinterleaved (const float* p, V& e, V& o)
{
    // The second load starts W floats after p, so 2W consecutive floats are read.
    const V a = load<V> (p), b = load<V> (p + sizeof (V) / sizeof (float));

    if constexpr (sizeof (V) == 16)
    {
        // Indices below W come from a and the rest from b, so the even picks are p[0], p[2], ...
        // p[2W - 2].
        e = __builtin_shuffle (a, b, v4i { 0, 2, 4, 6 });
        o = __builtin_shuffle (a, b, v4i { 1, 3, 5, 7 });
    }
    else if constexpr (sizeof (V) == 32)
    {
        e = __builtin_shuffle (a, b, v8i { 0, 2, 4, 6, 8, 10, 12, 14 });
        o = __builtin_shuffle (a, b, v8i { 1, 3, 5, 7, 9, 11, 13, 15 });
    }
    else
    {
        e = __builtin_shuffle (a, b, v16i { 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30 });
        o = __builtin_shuffle (a, b, v16i { 1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31 });
    }
}

/** The symmetric half-band sum for U x W neighbouring outputs starting at x[i]: for each
    lane, from j = 0 up, sum := sum + (x[i + j] + x[i + 2m + 1 - j]) c[2j]. The U sums are
    independent, so the processor overlaps their additions. */
template <typename V, int U>
ZARVEX_OVERSAMPLER_INLINE void symmetricSums (const float* x, int i, const float* taps, int m, V (&sum)[U])
{
    constexpr int W = (int) (sizeof (V) / sizeof (float));
    const int span = 2 * m + 1;

    for (int u = 0; u < U; ++u)
        sum[u] = splat<V> (0.0f);

    // Taps are added from j = 0 upward in every lane, the same order as symmetricSum, so the
    // vector and scalar paths round each output identically.
    for (int j = 0; j <= m; ++j)
    {
        const V c = splat<V> (taps[j]);

        for (int u = 0; u < U; ++u)
        {
            const int k = i + u * W;
            // For m = 1 (span 3), output k adds x[k] + x[k + 3] times c[0], then x[k + 1] + x[k +
            // 2] times c[2]; the pair is summed before the multiply, and with contraction off the
            // multiply and add round separately.
            sum[u] = sum[u] + (load<V> (x + k + j) + load<V> (x + k + span - j)) * c;
        }
    }
}

// The scalar form of the same sum, used for outputs left over after the vector loops.
ZARVEX_OVERSAMPLER_INLINE float symmetricSum (const float* x, int i, const float* taps, int m)
{
    const int span = 2 * m + 1;
    float sum = 0.0f;

    for (int j = 0; j <= m; ++j)
        sum = sum + (x[i + j] + x[i + span - j]) * taps[j];

    return sum;
}

/** One up stage: h holds 2m + 1 earlier doubled inputs, then the n doubled inputs of the
    block; writes 2n outputs. */
template <typename V>
ZARVEX_OVERSAMPLER_INLINE void upsampleStage (const float* h, int n, const float* taps, int m, float centre, float* out)
{
    constexpr int W = (int) (sizeof (V) / sizeof (float));
    constexpr int U = 4;
    const V c = splat<V> (centre);
    // Even output i reads h[i] to h[i + 2m + 1]; odd output i is the middle sample h[i + m + 1]
    // times the centre tap. The last read is h[n + 2m], inside the buffer of 2m + 1 + n that
    // prepare allocates.
    int i = 0;

    // Four independent vectors first, then one vector, then single samples: each output gets the
    // same arithmetic on every path, so the result does not depend on how n splits into lanes.
    for (; i + U * W <= n; i += U * W)
    {
        V even[U];
        symmetricSums<V, U> (h, i, taps, m, even);

        for (int u = 0; u < U; ++u)
            storeInterleaved (out + 2 * (i + u * W), even[u], load<V> (h + i + u * W + m + 1) * c);
    }

    for (; i + W <= n; i += W)
    {
        V even[1];
        symmetricSums<V, 1> (h, i, taps, m, even);
        storeInterleaved (out + 2 * i, even[0], load<V> (h + i + m + 1) * c);
    }

    for (; i < n; ++i)
    {
        out[2 * i] = symmetricSum (h, i, taps, m);
        out[2 * i + 1] = h[i + m + 1] * centre;
    }
}

/** One down stage: splits the 2n fast samples in u into e (after 2m + 1 earlier even
    samples) and o (after m + 1 earlier odd samples), then writes n outputs. */
template <typename V>
ZARVEX_OVERSAMPLER_INLINE void downsampleStage (const float* u, int n, float* e, float* o, const float* taps, int m,
                                                float centre, float* out)
{
    constexpr int W = (int) (sizeof (V) / sizeof (float));
    constexpr int U = 4;
    // New even samples go after the 2m + 1 kept even samples and new odd ones after the m + 1 kept
    // odd samples; prepare sizes downEven and downOdd for exactly that.
    float* const newEven = e + 2 * m + 1;
    float* const newOdd = o + m + 1;
    int i = 0;

    // All 2n fast samples are split into the even and odd tails first, so the filter loops below
    // read only e and o.
    for (; i + W <= n; i += W)
    {
        V even, odd;
        loadDeinterleaved (u + 2 * i, even, odd);
        store (newEven + i, even);
        store (newOdd + i, odd);
    }

    for (; i < n; ++i)
    {
        newEven[i] = u[2 * i];
        newOdd[i] = u[2 * i + 1];
    }

    // Output i is the symmetric sum over e[i] to e[i + 2m + 1] plus o[i], the odd sample m + 1
    // places behind newOdd[i], times the centre tap.
    const V c = splat<V> (centre);
    i = 0;

    for (; i + U * W <= n; i += U * W)
    {
        V sum[U];
        symmetricSums<V, U> (e, i, taps, m, sum);

        for (int k = 0; k < U; ++k)
            store (out + i + k * W, sum[k] + load<V> (o + i + k * W) * c);
    }

    for (; i + W <= n; i += W)
    {
        V sum[1];
        symmetricSums<V, 1> (e, i, taps, m, sum);
        store (out + i, sum[0] + load<V> (o + i) * c);
    }

    for (; i < n; ++i)
        out[i] = symmetricSum (e, i, taps, m) + o[i] * centre;
}

using UpFunction = void (*) (const float*, int, const float*, int, float, float*);
using DownFunction = void (*) (const float*, int, float*, float*, const float*, int, float, float*);

// One pointer selects both directions of a build, so one atomic store changes up and down
// together.
struct StageFunctions
{
    UpFunction up;
    DownFunction down;
};

void upBaseline (const float* h, int n, const float* taps, int m, float centre, float* out)
{
    // The four-float vector is the baseline width, one SSE2 register.
    upsampleStage<v4f> (h, n, taps, m, centre, out);
}

void downBaseline (const float* u, int n, float* e, float* o, const float* taps, int m, float centre, float* out)
{
    downsampleStage<v4f> (u, n, e, o, taps, m, centre, out);
}

constexpr StageFunctions baselineFunctions { upBaseline, downBaseline };

#if defined(__x86_64__) && defined(__GNUC__)
// Defined only on x86-64 with a GCC-compatible compiler; elsewhere the #if below sees an undefined
// macro as 0 and only the baseline build exists.
#define ZARVEX_OVERSAMPLER_DISPATCH 1
// Compiled for AVX2 so eight-float vectors fit one register; this code runs only after
// hasInstructionSet has confirmed the processor supports it.
__attribute__ ((target ("avx2")))
void upAvx2 (const float* h, int n, const float* taps, int m, float centre, float* out)
{
    upsampleStage<v8f> (h, n, taps, m, centre, out);
}

__attribute__ ((target ("avx2")))
void downAvx2 (const float* u, int n, float* e, float* o, const float* taps, int m, float centre, float* out)
{
    downsampleStage<v8f> (u, n, e, o, taps, m, centre, out);
}

// The sixteen-float build, one AVX-512 register per vector.
__attribute__ ((target ("avx512f,avx2")))
void upAvx512 (const float* h, int n, const float* taps, int m, float centre, float* out)
{
    upsampleStage<v16f> (h, n, taps, m, centre, out);
}

__attribute__ ((target ("avx512f,avx2")))
void downAvx512 (const float* u, int n, float* e, float* o, const float* taps, int m, float centre, float* out)
{
    downsampleStage<v16f> (u, n, e, o, taps, m, centre, out);
}

constexpr StageFunctions avx2Functions { upAvx2, downAvx2 };
constexpr StageFunctions avx512Functions { upAvx512, downAvx512 };
#endif

const StageFunctions* functionsFor (InstructionSet instructions) noexcept
{
#if ZARVEX_OVERSAMPLER_DISPATCH
    if (instructions == InstructionSet::avx512)
        return &avx512Functions;
    if (instructions == InstructionSet::avx2)
        return &avx2Functions;
#endif
    // Returns nullptr for a set with no build here, such as avx2 on a build without dispatch.
    return instructions == InstructionSet::baseline ? &baselineFunctions : nullptr;
}

// Initialised during static initialisation with the widest supported build. Relaxed ordering is
// enough because only the pointer itself must be read whole; processUp and processDown each load
// it, and since every build gives the same samples, a switch between them changes only speed.
std::atomic<const StageFunctions*> selectedFunctions { functionsFor (widestInstructionSet()) };

HalfBandOversampler::Filter design (int stage, bool up)
{
    // The stage parameters of juce::dsp::Oversampling's equiripple chain (not maximum
    // quality), computed in single precision as it does: the first stage has half the
    // transition width, each later one 8 dB less stop-band attenuation.
    const float transitionWidth = (up ? 0.12f : 0.15f) * (stage == 0 ? 0.5f : 1.0f);
    // Up stage 0: width 0.12 times 0.5 = 0.06 at -70 dB; up stage 3: 0.12 at -46 dB. Down stage 0:
    // 0.075 at -60 dB; down stage 3: 0.15 at -36 dB.
    const float stopBandDb = (up ? -70.0f : -60.0f) + 8.0f * (float) stage;
    const auto coefficients = juce::dsp::FilterDesign<float>::designFIRLowpassHalfBandEquirippleMethod (transitionWidth, stopBandDb);

    const int size = (int) coefficients->getFilterOrder() + 1;
    const float* c = coefficients->getRawCoefficients();
    // A half-band filter with 4m + 3 taps has zeros at every odd index except the centre, so only
    // c[0], c[2], ... c[2m] and c[2m + 1] are kept.
    jassert (size % 4 == 3);

    HalfBandOversampler::Filter f;
    f.order = size - 1;
    // For 11 taps, m = 2: evenTaps are c[0], c[2], c[4] and the centre is c[11 / 2] = c[5] = c[2m
    // + 1]. Only the first half is stored, because the filter is symmetric and symmetricSums pairs
    // the mirrored inputs.
    f.m = (size - 3) / 4;
    f.centreTap = c[size / 2];

    for (int j = 0; j <= f.m; ++j)
        f.evenTaps.push_back (c[2 * j]);

    return f;
}
} // namespace

const HalfBandOversampler::Filter& HalfBandOversampler::getFilter (int stage, bool up)
{
    // A function-local static, so C++ runs the designs once, on the first call, with thread-safe
    // initialisation; the first constructor pays for all eight designs.
    static const std::array<std::array<Filter, 2>, maximumStages> filters = []
    {
        std::array<std::array<Filter, 2>, maximumStages> f;
        for (int s = 0; s < maximumStages; ++s)
        {
            f[(size_t) s][0] = design (s, true);
            f[(size_t) s][1] = design (s, false);
        }
        return f;
    }();

    // Stages outside 0 to 3 are clamped to the nearest one; column 0 holds the up filters and
    // column 1 the down filters.
    return filters[(size_t) juce::jlimit (0, maximumStages - 1, stage)][up ? 0 : 1];
}

bool HalfBandOversampler::selectInstructions (InstructionSet instructions) noexcept
{
    // Support is checked before any swap, so a failed call leaves the current build in place.
    if (! hasInstructionSet (instructions))
        return false;

    const auto* functions = functionsFor (instructions);
    if (functions == nullptr)
        return false;

    // The pointer is global, so the change reaches every oversampler, including those in the
    // middle of a block.
    selectedFunctions.store (functions, std::memory_order_relaxed);
    return true;
}

// The stage count is clamped to 1 to 4. The filter pointers refer to the static table, which lives
// for the whole program, so copies of this object share them safely. prepare must run before any
// processing.
HalfBandOversampler::HalfBandOversampler (int stageCount)
    : numStages (juce::jlimit (1, maximumStages, stageCount))
{
    for (int s = 0; s < numStages; ++s)
    {
        upFilters[(size_t) s] = &getFilter (s, true);
        downFilters[(size_t) s] = &getFilter (s, false);
    }
}

void HalfBandOversampler::prepare (int newMaximumBlockSize)
{
    // At least one frame, so every buffer gets a size.
    maximumBlockSize = juce::jmax (1, newMaximumBlockSize);

    for (int s = 0; s < numStages; ++s)
    {
        // Stage s receives 2^s times the host block: with 512 frames, stage 2 takes 2048 samples
        // and produces 4096.
        const int slow = maximumBlockSize << s; // samples entering the stage's up filter
        const int upSpan = 2 * upFilters[(size_t) s]->m + 1;
        const int downM = downFilters[(size_t) s]->m;
        auto& b = stages[(size_t) s];

        for (size_t c = 0; c < 2; ++c)
        {
            // assign zero-fills, which clears every history as well as resizing. Down stage s
            // takes the 2 x slow samples that its up filter produced, so it gets slow even and
            // slow odd samples after its histories.
            b.upHistory[c].assign ((size_t) (upSpan + slow), 0.0f);
            b.output[c].assign ((size_t) (2 * slow), 0.0f);
            b.downEven[c].assign ((size_t) (2 * downM + 1 + slow), 0.0f);
            b.downOdd[c].assign ((size_t) (downM + 1 + slow), 0.0f);
        }
    }
}

float HalfBandOversampler::getLatencyInSamples() const noexcept
{
    // Each stage delays by half its two filter orders at its own rate; summed in host
    // frames in single precision, as juce::dsp::Oversampling reports it.
    float latency = 0.0f;
    int order = 1;

    for (int s = 0; s < numStages; ++s)
    {
        order *= 2;
        const float stageLatency = (float) (upFilters[(size_t) s]->order + downFilters[(size_t) s]->order) * 0.5f;
        // Stage s runs at 2^(s + 1) times the host rate, so its half-order delay is divided by
        // that factor to give host frames.
        latency += stageLatency / (float) order;
    }

    return latency;
}

HalfBandOversampler::Channels HalfBandOversampler::processUp (const float* left, const float* right, int n) noexcept
{
    // A longer block than prepared for would write past the buffers.
    jassert (n <= maximumBlockSize);
    // In release builds an oversized block is cut to the prepared size, and a negative n becomes
    // 0.
    n = juce::jlimit (0, maximumBlockSize, n);
    const auto* functions = selectedFunctions.load (std::memory_order_relaxed);
    const float* input[2] = { left, right };

    for (int s = 0; s < numStages; ++s)
    {
        const auto& filter = *upFilters[(size_t) s];
        const int span = 2 * filter.m + 1;
        // Stage s consumes n x 2^s samples and writes twice as many.
        const int count = n << s;
        auto& b = stages[(size_t) s];

        for (size_t c = 0; c < 2; ++c)
        {
            float* const h = b.upHistory[c].data();

            // The factor of 2 restores the level halved by doubling the rate; the doubled inputs
            // go straight after the history.
            for (int i = 0; i < count; ++i)
                h[span + i] = 2.0f * input[c][i];

            functions->up (h, count, filter.evenTaps.data(), filter.m, filter.centreTap, b.output[c].data());
            // The last 2m + 1 inputs become the next block's history. memmove, because the source
            // and destination overlap when count is less than span.
            std::memmove (h, h + count, sizeof (float) * (size_t) span);
            // This stage's output is the next stage's input, so the stages chain through the
            // output buffers.
            input[c] = b.output[c].data();
        }
    }

    auto& last = stages[(size_t) numStages - 1];
    // These are the last stage's buffers; processDown reads the same memory, which is why the
    // caller may change it in place.
    return { last.output[0].data(), last.output[1].data() };
}

void HalfBandOversampler::processDown (float* left, float* right, int n) noexcept
{
    jassert (n <= maximumBlockSize);
    n = juce::jlimit (0, maximumBlockSize, n);
    const auto* functions = selectedFunctions.load (std::memory_order_relaxed);
    float* const hostOutput[2] = { left, right };

    // Stages run from the fastest back to the host rate. Stage s reads its own output buffer and
    // overwrites the output buffer of stage s - 1 with the slower signal, so each processDown
    // needs a preceding processUp with the same n.
    for (int s = numStages - 1; s >= 0; --s)
    {
        const auto& filter = *downFilters[(size_t) s];
        // count outputs come from 2 x count fast samples.
        const int count = n << s; // outputs of this stage
        auto& b = stages[(size_t) s];

        for (size_t c = 0; c < 2; ++c)
        {
            float* const e = b.downEven[c].data();
            float* const o = b.downOdd[c].data();
            float* const out = s > 0 ? stages[(size_t) s - 1].output[c].data() : hostOutput[c];

            functions->down (b.output[c].data(), count, e, o, filter.evenTaps.data(), filter.m, filter.centreTap, out);
            // Keeps the last 2m + 1 even and m + 1 odd samples as the next block's history;
            // memmove because the ranges may overlap.
            std::memmove (e, e + count, sizeof (float) * (size_t) (2 * filter.m + 1));
            std::memmove (o, o + count, sizeof (float) * (size_t) (filter.m + 1));
        }
    }
}
} // namespace zarvex
