// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/SmoothedBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

namespace
{
using Complex = std::complex<double>;
constexpr double pi = 3.14159265358979323846;

// Converts an amplitude ratio to decibels, so 0.5 gives about -6.02 dB and a ratio of 1 gives 0
// dB. A zero ratio gives minus infinity.
double toDb (double x) { return 20.0 * std::log10 (x); }

/** Impulse response of one channel, run until it has died away. */
std::vector<double> impulseResponse (SmoothedBiquad& f, int channel)
{
    // Holds every output sample, including the final run of near-zero samples that ends the loop.
    std::vector<double> h;
    int quietRun = 0;
    // Stops after 4096 samples in a row below 1e-15, or at 2^22 samples (4,194,304) if the
    // response never goes quiet.
    for (int n = 0; n < (1 << 22) && quietRun < 4096; ++n)
    {
        // Feeds a unit impulse on the first sample and zeros after it. The filter keeps the
        // channel's state between calls, so a channel that has already been used does not start
        // from rest.
        const double y = f.processSample (channel, n == 0 ? 1.0 : 0.0);
        h.push_back (y);
        // Any sample at or above the threshold sets the count back to zero, so a long ringing tail
        // is kept in full.
        quietRun = std::abs (y) < 1e-15 ? quietRun + 1 : 0;
    }
    return h;
}

/** The response at one frequency, as the DFT of an impulse response. */
Complex measure (const std::vector<double>& h, double hz, double rate)
{
    Complex sum = 0.0;
    // Converts the probe to radians per sample. For example, 1000 Hz at 48000 Hz gives w = 2π/48 ≈
    // 0.1309.
    const double w = 2.0 * pi * hz / rate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += h[n] * std::polar (1.0, -w * (double) n);
    return sum;
}

/** The analogue prototype of each shape taken through the bilinear transform with the
    corner prewarped: s = j tan(pi f / fs) / tan(pi f0 / fs). */
Complex analytic (int type, double f0, double q, double gainDb, double hz, double rate)
{
    // s is purely imaginary. At hz = f0 the two tangents cancel and s = j, so each shape's corner
    // lands exactly on f0 whatever the rate.
    const Complex s (0.0, std::tan (pi * hz / rate) / std::tan (pi * f0 / rate));
    // V is the linear gain of |gainDb|, for example 6 dB gives about 1.995. A cut uses the inverse
    // of the matching boost, so ±g dB are exact reciprocals.
    const double V = std::pow (10.0, std::abs (gainDb) / 20.0);
    const bool boost = gainDb >= 0.0;
    const double r2 = std::sqrt (2.0), r2v = std::sqrt (2.0 * V);
    // d is the denominator shared by the first five shapes. The shelves use their own fixed √2
    // denominator and ignore q.
    const Complex d = s * s + s / q + 1.0;

    switch (type)
    {
        case SmoothedBiquad::lowPass:  return 1.0 / d;
        case SmoothedBiquad::highPass: return s * s / d;
        case SmoothedBiquad::bandPass: return (s / q) / d;
        case SmoothedBiquad::notch:    return (s * s + 1.0) / d;
        case SmoothedBiquad::peak:
        {
            // At s = j this gives e/d = (jV/q)/(j/q) = V, so a boost reaches exactly gainDb at f0,
            // and a cut reaches exactly -gainDb.
            const Complex e = s * s + s * V / q + 1.0;
            return boost ? e / d : d / e;
        }
        case SmoothedBiquad::lowShelf:
        {
            // At s = 0 the ratio n/m is V, so a low-shelf boost gives +gainDb at very low
            // frequencies.
            const Complex n = s * s + r2v * s + V, m = s * s + r2 * s + 1.0;
            return boost ? n / m : m / n;
        }
        case SmoothedBiquad::highShelf:
        {
            // As |s| grows, n/m tends to V, so the high shelf reaches its full gain towards the
            // top of the band.
            const Complex n = V * s * s + r2v * s + 1.0, m = s * s + r2 * s + 1.0;
            return boost ? n / m : m / n;
        }
        // Any other type value is treated as a flat response of 1.
        default: return 1.0;
    }
}

// Sets the frequency before prepare. The request is therefore checked against the previous rate's
// limit: for a new filter that is 22000 Hz, as MaximumFrequencyFollowsTheRate shows. The requested
// value survives, and prepare then applies the limit of the new rate.
SmoothedBiquad makeFilter (int type, double hz, double q, double gainDb, double rate)
{
    SmoothedBiquad f;
    f.setType (type);
    f.setFrequency (hz);
    f.setQ (q);
    f.setGainDb (gainDb);
    f.prepare (rate);
    return f;
}

// One filter setting to compare against its prototype. gainDb only matters for the peak and shelf
// types.
struct ResponseCase
{
    int type;
    double f0, q, gainDb, rate;
};

// Covers every shape at rates from 44100 Hz up to 705600 Hz, where low corners sit very close to
// DC relative to the rate.
const ResponseCase responseCases[] = {
    { SmoothedBiquad::lowPass,   80.0,    0.707, 0.0,   44100.0 },
    { SmoothedBiquad::lowPass,   80.0,    0.707, 0.0,   705600.0 },
    { SmoothedBiquad::lowPass,   5000.0,  2.0,   0.0,   48000.0 },
    { SmoothedBiquad::highPass,  3000.0,  0.707, 0.0,   44100.0 },
    { SmoothedBiquad::highPass,  9000.0,  0.707, 0.0,   352800.0 },
    { SmoothedBiquad::highPass,  200.0,   0.5,   0.0,   96000.0 },
    { SmoothedBiquad::bandPass,  1000.0,  0.707, 0.0,   44100.0 },
    { SmoothedBiquad::bandPass,  2500.0,  4.0,   0.0,   96000.0 },
    { SmoothedBiquad::notch,     1000.0,  2.0,   0.0,   48000.0 },
    { SmoothedBiquad::notch,     6000.0,  0.707, 0.0,   176400.0 },
    { SmoothedBiquad::peak,      1000.0,  1.0,   9.0,   44100.0 },
    { SmoothedBiquad::peak,      1000.0,  1.0,   -9.0,  44100.0 },
    { SmoothedBiquad::peak,      4000.0,  3.0,   -15.0, 88200.0 },
    { SmoothedBiquad::lowShelf,  300.0,   0.707, 6.0,   44100.0 },
    { SmoothedBiquad::lowShelf,  300.0,   0.707, -6.0,  48000.0 },
    { SmoothedBiquad::highShelf, 5000.0,  0.707, 12.0,  44100.0 },
    { SmoothedBiquad::highShelf, 5000.0,  0.707, -12.0, 96000.0 },
};
} // namespace

TEST (SmoothedBiquadTest, EveryShapeMatchesItsBilinearPrototype)
{
    for (const auto& c : responseCases)
    {
        auto f = makeFilter (c.type, c.f0, c.q, c.gainDb, c.rate);
        const auto h = impulseResponse (f, 0);

        // Probes below, at and above the corner. At f0 the analytic s is exactly j.
        for (const double ratio : { 0.1, 0.5, 0.9, 1.0, 1.2, 2.0, 8.0 })
        {
            const double hz = c.f0 * ratio;
            // Skips probes too close to Nyquist. For example, a 5000 Hz high shelf at 44100 Hz
            // drops its 8× probe (40000 Hz), because the limit is 19845 Hz.
            if (hz >= 0.45 * c.rate)
                continue;

            const Complex got = measure (h, hz, c.rate);
            const Complex want = analytic (c.type, c.f0, c.q, c.gainDb, hz, c.rate);
            SCOPED_TRACE (testing::Message() << "type " << c.type << ", f0 " << c.f0 << " Hz, q " << c.q
                                             << ", " << c.gainDb << " dB at " << c.rate << " Hz, probe " << hz << " Hz");
            // The tolerance is absolute for small responses and relative once |want| exceeds 1, so
            // a +12 dB shelf (about 3.98) is allowed about 4e-7.
            EXPECT_LT (std::abs (got - want), 1e-7 * std::max (1.0, std::abs (want)));
        }
    }
}

TEST (SmoothedBiquadTest, LandmarkLevelsInDb)
{
    struct Landmark { int type; double f0, q, gainDb, rate, probeHz, expectDb; };
    const Landmark marks[] = {
        { SmoothedBiquad::lowPass,   1000.0, 0.707, 0.0,   48000.0, 1000.0,  -3.0116 },
        { SmoothedBiquad::lowPass,   1000.0, 0.707, 0.0,   48000.0, 20.0,    0.0 },
        { SmoothedBiquad::highPass,  1000.0, 0.707, 0.0,   48000.0, 1000.0,  -3.0116 },
        { SmoothedBiquad::bandPass,  1000.0, 2.0,   0.0,   48000.0, 1000.0,  0.0 },
        { SmoothedBiquad::peak,      1000.0, 1.0,   12.0,  48000.0, 1000.0,  12.0 },
        { SmoothedBiquad::peak,      1000.0, 1.0,   -12.0, 48000.0, 1000.0,  -12.0 },
        { SmoothedBiquad::lowShelf,  1000.0, 0.707, 6.0,   48000.0, 5.0,     6.0 },
        { SmoothedBiquad::lowShelf,  1000.0, 0.707, -6.0,  48000.0, 5.0,     -6.0 },
        { SmoothedBiquad::highShelf, 1000.0, 0.707, 6.0,   48000.0, 20000.0, 6.0 },
        { SmoothedBiquad::highShelf, 1000.0, 0.707, -6.0,  48000.0, 20000.0, -6.0 },
    };

    for (const auto& m : marks)
    {
        auto f = makeFilter (m.type, m.f0, m.q, m.gainDb, m.rate);
        const double db = toDb (std::abs (measure (impulseResponse (f, 0), m.probeHz, m.rate)));
        EXPECT_NEAR (db, m.expectDb, 0.01) << "type " << m.type << " at " << m.probeHz << " Hz";
    }

    auto notch = makeFilter (SmoothedBiquad::notch, 1000.0, 2.0, 0.0, 48000.0);
    // The notch numerator s² + 1 is exactly zero at s = j, so only rounding is left, and it must
    // be below -120 dB.
    EXPECT_LT (toDb (std::abs (measure (impulseResponse (notch, 0), 1000.0, 48000.0))), -120.0);
}

TEST (SmoothedBiquadTest, BandSplitLevelsAndSums)
{
    // The engine's split: band 1 low-pass 80 Hz, band 3 high-pass 3 kHz, band 4 high-pass
    // 9 kHz, band 2 what is left of the input after bands 1 and 3.
    struct Row { double hz, band1, band2, band3, band4; };
    // Expected dB per band at each probe. The 80 Hz and 3000 Hz rows show each crossover's own
    // -3.01 dB point. Band 2 rises about 1.76 dB there, because it is what the two neighbouring
    // bands leave behind.
    const Row at44100[] = {
        { 30.0,    -0.09,   -5.30,  -80.27,  -101.72 },
        { 80.0,    -3.01,   1.76,   -63.23,  -84.68 },
        { 300.0,   -22.99,  0.63,   -40.27,  -61.72 },
        { 1000.0,  -43.91,  0.85,   -19.37,  -40.78 },
        { 3000.0,  -63.23,  1.76,   -3.01,   -21.49 },
        { 5000.0,  -72.59,  -1.46,  -0.48,   -12.35 },
        { 9000.0,  -84.68,  -7.57,  -0.03,   -3.01 },
        { 15000.0, -100.18, -15.43, -0.00,   -0.12 },
    };
    const Row at705600[] = {
        { 30.0,    -0.09,   -5.30,  -80.00,  -99.09 },
        { 80.0,    -3.01,   1.76,   -62.96,  -82.06 },
        { 1000.0,  -43.88,  0.87,   -19.14,  -38.18 },
        { 3000.0,  -62.96,  1.76,   -3.01,   -19.15 },
        { 9000.0,  -82.06,  -6.35,  -0.05,   -3.01 },
        { 15000.0, -90.95,  -10.90, -0.01,   -0.53 },
    };

    // Builds the three filters at the given rate, then checks channel independence, the band
    // levels and the sums.
    auto check = [] (double rate, const Row* rows, size_t count)
    {
        auto low = makeFilter (SmoothedBiquad::lowPass, 80.0, 0.707, 0.0, rate);
        auto mid = makeFilter (SmoothedBiquad::highPass, 3000.0, 0.707, 0.0, rate);
        auto high = makeFilter (SmoothedBiquad::highPass, 9000.0, 0.707, 0.0, rate);

        // Run all three on both channels in the engine's order, with a different impulse
        // per channel so that crossed channel state would show.
        const size_t n = 1 << 17;
        // h1 to h4 are the left channel's four band impulse responses. r1 is the right channel's
        // low band, rescaled to compare with h1.
        std::vector<double> h1 (n), h2 (n), h3 (n), h4 (n), r1 (n);
        for (size_t i = 0; i < n; ++i)
        {
            for (int c = 0; c < 2; ++c)
            {
                // The right impulse is -0.5. For a linear filter that keeps its channels apart,
                // the right low band is exactly -0.5 times the left one.
                const double x = i == 0 ? (c == 0 ? 1.0 : -0.5) : 0.0;
                const double b1 = low.processSample (c, x);
                const double b3 = mid.processSample (c, x);
                const double b4 = high.processSample (c, x);
                // Band 2 is defined as the remainder, so bands 1 to 3 rebuild the input apart from
                // rounding.
                const double b2 = x - (b1 + b3);
                if (c == 0)
                {
                    h1[i] = b1; h2[i] = b2; h3[i] = b3; h4[i] = b4;
                    EXPECT_NEAR (b1 + b2 + b3, x, 1e-15);
                }
                else
                {
                    // Scaling by -2 undoes the -0.5 impulse, so r1 should equal h1 sample for
                    // sample.
                    r1[i] = -2.0 * b1;
                }
            }
        }
        double worst = 0.0;
        for (size_t i = 0; i < n; ++i)
            worst = std::max (worst, std::abs (h1[i] - r1[i]));
        EXPECT_LT (worst, 1e-15) << "the right channel must run the same filter independently";

        for (size_t k = 0; k < count; ++k)
        {
            const auto& r = rows[k];
            SCOPED_TRACE (testing::Message() << r.hz << " Hz at " << rate << " Hz");
            // Each band's level at the probe is read from its impulse response with the same DFT
            // as the other tests.
            EXPECT_NEAR (toDb (std::abs (measure (h1, r.hz, rate))), r.band1, 0.02);
            EXPECT_NEAR (toDb (std::abs (measure (h2, r.hz, rate))), r.band2, 0.02);
            EXPECT_NEAR (toDb (std::abs (measure (h3, r.hz, rate))), r.band3, 0.02);
            EXPECT_NEAR (toDb (std::abs (measure (h4, r.hz, rate))), r.band4, 0.02);
        }

        // Band 4 sits inside band 3: at 15 kHz both pass, so the four bands together are
        // about 6 dB above the input there while bands 1 to 3 alone are flat.
        std::vector<double> all (n), lowerThree (n);
        for (size_t i = 0; i < n; ++i)
        {
            lowerThree[i] = h1[i] + h2[i] + h3[i];
            all[i] = lowerThree[i] + h4[i];
        }
        // Bands 1 to 3 sum back to the impulse itself, so the level is 0 dB at any probe, within
        // rounding.
        EXPECT_NEAR (toDb (std::abs (measure (lowerThree, 15000.0, rate))), 0.0, 1e-9);
        // At 44100 Hz bands 3 and 4 are at -0.00 and -0.12 dB at 15 kHz, so adding band 4 lifts
        // the total well past 4.5 dB.
        EXPECT_GT (toDb (std::abs (measure (all, 15000.0, rate))), 4.5);
    };

    check (44100.0, at44100, std::size (at44100));
    check (705600.0, at705600, std::size (at705600));
}

TEST (SmoothedBiquadTest, ConstructionState)
{
    SmoothedBiquad f;
    EXPECT_EQ (f.getType(), SmoothedBiquad::lowPass);
    EXPECT_EQ (f.getFrequency(), 20000.0);
    EXPECT_EQ (f.getMaxFrequency(), 22000.0);
    EXPECT_EQ (f.getSampleRate(), 44100.0);
    // 0.4999 is not 20000/44100 (about 0.4535), so the construction ratio is a separate starting
    // value and does not come from the stored frequency and rate.
    EXPECT_EQ (f.getFrequencyRatio(), 0.4999);
    EXPECT_EQ (f.getQ(), 0.707);
    EXPECT_EQ (f.getGainDb(), 0.0);

    // Pass-through is exact on both channels before prepare, even though the stored type is a
    // 20000 Hz low-pass.
    for (int c = 0; c < 2; ++c)
        for (double x : { 0.3, -1.0, 0.7, 0.0 })
            EXPECT_EQ (f.processSample (c, x), x) << "a new filter passes its input";
}

TEST (SmoothedBiquadTest, MaximumFrequencyFollowsTheRate)
{
    struct Row { double rate, maxHz; };
    // The rows fit a limit of half the rate minus 2 Hz, capped at 22000 Hz: 8000 gives 3998, while
    // 44100 would give 22048 and is capped.
    for (const auto& r : { Row { 44100.0, 22000.0 }, Row { 8000.0, 3998.0 }, Row { 32000.0, 15998.0 },
                           Row { 96000.0, 22000.0 }, Row { 705600.0, 22000.0 } })
    {
        SmoothedBiquad f;
        f.prepare (r.rate);
        EXPECT_EQ (f.getMaxFrequency(), r.maxHz) << r.rate;
    }

    // A 9 kHz filter at 8 kHz works at 3998 Hz, and returns to 9 kHz at a higher rate.
    auto f = makeFilter (SmoothedBiquad::highPass, 9000.0, 0.707, 0.0, 8000.0);
    // The 9000 Hz request acts at 3998 Hz, a ratio of 0.49975.
    EXPECT_DOUBLE_EQ (f.getFrequencyRatio(), 3998.0 / 8000.0);
    const auto atLimit = makeFilter (SmoothedBiquad::highPass, 3998.0, 0.707, 0.0, 8000.0);
    // Identical coefficients show the limit is applied before the design, not after it.
    const auto a = f.getCoefficients (0), b = atLimit.getCoefficients (0);
    EXPECT_EQ (a.b0, b.b0);
    EXPECT_EQ (a.a1, b.a1);
    EXPECT_EQ (a.a2, b.a2);

    f.prepare (44100.0);
    // prepare at a higher rate brings back the remembered 9000 Hz request.
    EXPECT_DOUBLE_EQ (f.getFrequencyRatio(), 9000.0 / 44100.0);

    // A request above the limit is stored as the limit itself.
    SmoothedBiquad g;
    g.prepare (8000.0);
    // Set after prepare, the request is checked against 3998 Hz and stored clamped, so the 5000 Hz
    // request is lost.
    g.setFrequency (5000.0);
    EXPECT_EQ (g.getFrequency(), 3998.0);
    g.prepare (44100.0);
    EXPECT_DOUBLE_EQ (g.getFrequencyRatio(), 3998.0 / 44100.0);

    SmoothedBiquad fresh;
    // A filter that was never prepared already uses the 22000 Hz limit.
    fresh.setFrequency (30000.0);
    EXPECT_EQ (fresh.getFrequency(), 22000.0);
}

TEST (SmoothedBiquadTest, RatioAndQAreLimited)
{
    struct Row { double hz, q, rate, expectRatio, expectQ; };
    const Row rows[] = {
        { 0.0,    0.707, 44100.0, 4e-8,            0.707 },
        { -100.0, 0.707, 44100.0, 4e-8,            0.707 },
        { 1000.0, 20.0,  44100.0, 1000.0 / 44100.0, 10.0 },
        { 1000.0, 0.01,  44100.0, 1000.0 / 44100.0, 0.1 },
        { 1000.0, 1.0,   3.0,     4e-8,            1.0 },  // no usable band at all
        { 1000.0, 1.0,   0.0,     4e-8,            1.0 },  // nonsense rate still gives a filter
    };

    for (const auto& r : rows)
    {
        auto f = makeFilter (SmoothedBiquad::bandPass, r.hz, r.q, 0.0, r.rate);
        SCOPED_TRACE (testing::Message() << r.hz << " Hz, q " << r.q << " at " << r.rate);
        EXPECT_DOUBLE_EQ (f.getFrequencyRatio(), r.expectRatio);
        EXPECT_EQ (f.getQ(), r.expectQ);
        // Channel 1 coefficients must stay finite even for degenerate rates.
        const auto c = f.getCoefficients (1);
        EXPECT_TRUE (std::isfinite (c.b0) && std::isfinite (c.a1) && std::isfinite (c.a2));
    }

    // q 20 acts as q 10 for both the notch and the band-pass.
    for (int type : { (int) SmoothedBiquad::notch, (int) SmoothedBiquad::bandPass })
    {
        auto wide = makeFilter (type, 1000.0, 20.0, 0.0, 48000.0);
        auto ten = makeFilter (type, 1000.0, 10.0, 0.0, 48000.0);
        // The clamped q must give bit-identical impulse responses, not just close ones.
        EXPECT_EQ (impulseResponse (wide, 0), impulseResponse (ten, 0)) << "type " << type;
        // ten's channel 0 has already run, so this reads channel 1 from rest.
        auto at900Hz = measure (impulseResponse (ten, 1), 900.0, 48000.0);
        EXPECT_LT (std::abs (at900Hz - analytic (type, 1000.0, 10.0, 0.0, 900.0, 48000.0)), 1e-7);
    }
}

TEST (SmoothedBiquadTest, ZeroDbPeakAndShelvesPassUnchanged)
{
    // At 0 dB, V = 1, so e = d and n = m, and each shape reduces to a single unit sample.
    for (int type : { (int) SmoothedBiquad::peak, (int) SmoothedBiquad::lowShelf, (int) SmoothedBiquad::highShelf })
    {
        auto f = makeFilter (type, 1000.0, 0.707, 0.0, 44100.0);
        const auto h = impulseResponse (f, 0);
        EXPECT_NEAR (h[0], 1.0, 1e-12) << "type " << type;
        for (size_t n = 1; n < h.size(); ++n)
            ASSERT_NEAR (h[n], 0.0, 1e-12) << "type " << type << " sample " << n;
    }
}

TEST (SmoothedBiquadTest, LowPassSettlesOnDc)
{
    auto f = makeFilter (SmoothedBiquad::lowPass, 80.0, 0.707, 0.0, 44100.0);
    double y = 0.0;
    // One second of DC at 44100 Hz. An 80 Hz low-pass has unity gain at s = 0 and settles far
    // within this time.
    for (int n = 0; n < 44100; ++n)
        y = f.processSample (0, 1.0);
    EXPECT_NEAR (y, 1.0, 1e-9);
}

TEST (SmoothedBiquadTest, UnknownTypeKeepsTheCoefficients)
{
    auto f = makeFilter (SmoothedBiquad::highPass, 3000.0, 0.707, 0.0, 44100.0);
    const auto before = f.getCoefficients (0);
    // Out-of-range type values must leave the coefficients exactly as they were.
    for (int bad : { 7, -1, 100 })
    {
        f.setType (bad);
        const auto after = f.getCoefficients (0);
        EXPECT_EQ (before.b0, after.b0);
        EXPECT_EQ (before.b1, after.b1);
        EXPECT_EQ (before.b2, after.b2);
        EXPECT_EQ (before.a1, after.a1);
        EXPECT_EQ (before.a2, after.a2);
    }
}

TEST (SmoothedBiquadTest, ResetAndPrepareClearTheState)
{
    auto reference = makeFilter (SmoothedBiquad::lowPass, 1000.0, 0.707, 0.0, 48000.0);
    // clean comes from channel 0, yet it is compared with channel 1 below, so both channels must
    // share one set of coefficients.
    const auto clean = impulseResponse (reference, 0);

    auto f = makeFilter (SmoothedBiquad::lowPass, 1000.0, 0.707, 0.0, 48000.0);
    // Leaves state on both channels, so reset has to clear each of them.
    for (int c = 0; c < 2; ++c)
        for (int n = 0; n < 100; ++n)
            f.processSample (c, 0.9);
    f.reset();
    EXPECT_EQ (impulseResponse (f, 1), clean);

    for (int n = 0; n < 100; ++n)
        f.processSample (0, -0.4);
    // prepare at the same rate must clear the state as well as recompute the coefficients.
    f.prepare (48000.0);
    EXPECT_EQ (impulseResponse (f, 0), clean);
}
