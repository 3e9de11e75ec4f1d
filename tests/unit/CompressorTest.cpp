// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/chunkware_simple/SimpleCompRms.h"

#include <gtest/gtest.h>

#include <cmath>

using chunkware_simple::EnvelopeDetector;
using chunkware_simple::SimpleCompRms;

namespace
{
double toDb (double x) { return 20.0 * std::log10 (x); }
double fromDb (double db) { return std::pow (10.0, db / 20.0); }

/** A compressor set up as the engine sets up every band's. */
SimpleCompRms makeBandCompressor (double rate, double attackMs, double releaseMs)
{
    SimpleCompRms c;
    c.setAttack (attackMs);
    c.setRelease (releaseMs);
    c.setSampleRate (rate);
    c.setCurveFactor (0.5);
    c.setThreshold (-40.0);
    return c;
}

/** Runs a steady sidechain (a, b) for the given time; returns the last gain. */
double run (SimpleCompRms& c, double a, double b, double seconds, double rate)
{
    double g = 1.0;
    const auto frames = (long) (seconds * rate);
    for (long n = 0; n < frames; ++n)
        g = c.computeGain (a, b);
    return g;
}

/** The envelope in dB over the threshold that gives a reduction of r dB (r = o + o^2/80). */
double overFromReduction (double r)
{
    return (-80.0 + std::sqrt (6400.0 + 320.0 * r)) / 2.0;
}
} // namespace

TEST (CompressorTest, StaticCurve)
{
    // Steady level of the sidechain in dBFS, expected gain in dB.
    struct Row { double levelDb, gainDb; };
    const Row rows[] = {
        { -80.0, 0.0 },
        { -40.0, 0.0 },
        { -35.0, -5.3125 },
        { -30.0, -11.25 },
        { -20.0, -25.0 },
        { -10.0, -41.25 },
        { 0.0,   -60.0 },
        { 6.0,   -72.45 },
    };

    for (const double rate : { 44100.0, 705600.0 })
    {
        for (const auto& r : rows)
        {
            auto c = makeBandCompressor (rate, 1.0, 10.0);
            const double g = run (c, fromDb (r.levelDb), 0.0, 0.3, rate);
            EXPECT_NEAR (toDb (g), r.gainDb, 1e-6) << r.levelDb << " dBFS at " << rate << " Hz";
        }
    }
}

TEST (CompressorTest, OtherThresholdsAndCurveFactors)
{
    // gain = o x (o / threshold x curveFactor - 1) dB for a level o dB over the threshold.
    struct Row { double thresholdDb, curveFactor, levelDb, gainDb; };
    const Row rows[] = {
        { -20.0, 1.0,  -10.0, -15.0 },  // 10 x (10 / -20 - 1)
        { -20.0, 0.0,  -10.0, -10.0 },  // a factor of 0 removes all of the excess
        { -30.0, 0.25, 0.0,   -37.5 },  // 30 x (30 / -30 x 0.25 - 1)
        { -30.0, 0.25, -40.0, 0.0 },
    };

    for (const auto& r : rows)
    {
        SimpleCompRms c;
        c.setAttack (1.0);
        c.setRelease (10.0);
        c.setSampleRate (48000.0);
        c.setCurveFactor (r.curveFactor);
        c.setThreshold (r.thresholdDb);
        EXPECT_NEAR (toDb (run (c, fromDb (r.levelDb), 0.0, 0.3, 48000.0)), r.gainDb, 1e-6)
            << r.thresholdDb << " dB, factor " << r.curveFactor << ", level " << r.levelDb;
    }
}

TEST (CompressorTest, LinkedAndPerChannel)
{
    // Left and right sidechain levels (-inf for silence) and the resulting gains in dB.
    constexpr double silent = -HUGE_VAL;
    struct Row { double leftDb, rightDb, linkedDb, leftGainDb, rightGainDb; };
    const double each = -30.0 - 10.0 * std::log10 (2.0); // two of these sum to -30 dB
    const Row rows[] = {
        { 0.0,    silent, -60.0,      -60.0,      0.0 },
        { silent, -30.0,  -11.25,     0.0,        -11.25 },
        { each,   each,   -11.25,     -7.6003989, -7.6003989 },
        { -20.0,  -30.0,  -25.623032, -25.0,      -11.25 }, // linked key: 0.01 + 0.001 -> -19.586 dB
    };

    const double rate = 48000.0;
    for (const auto& r : rows)
    {
        auto linked = makeBandCompressor (rate, 1.0, 10.0);
        auto left = makeBandCompressor (rate, 1.0, 10.0);
        auto right = makeBandCompressor (rate, 1.0, 10.0);
        const double a = std::isinf (r.leftDb) ? 0.0 : fromDb (r.leftDb);
        const double b = std::isinf (r.rightDb) ? 0.0 : fromDb (r.rightDb);

        double gl = 1.0, gr = 1.0, gk = 1.0;
        for (int n = 0; n < (int) (0.3 * rate); ++n)
        {
            gk = linked.computeGain (a, b);
            gl = left.computeGain (a, 0.0);
            gr = right.computeGain (b, 0.0);
        }

        SCOPED_TRACE (testing::Message() << "left " << r.leftDb << " dB, right " << r.rightDb << " dB");
        EXPECT_NEAR (toDb (gk), r.linkedDb, 1e-5);
        EXPECT_NEAR (toDb (gl), r.leftGainDb, 1e-5);
        EXPECT_NEAR (toDb (gr), r.rightGainDb, 1e-5);
    }
}

TEST (CompressorTest, SilenceGivesUnityGainAndRestingState)
{
    auto c = makeBandCompressor (44100.0, 1.0, 10.0);
    EXPECT_EQ (run (c, 0.0, 0.0, 0.1, 44100.0), 1.0);
    EXPECT_EQ (c.getMeanSquare(), 1e-25);

    // Loud, then silent long enough for the release to come all the way back.
    EXPECT_LT (run (c, 1.0, 1.0, 0.1, 44100.0), 0.01);
    EXPECT_EQ (run (c, 0.0, 0.0, 3.0, 44100.0), 1.0);
    EXPECT_NEAR (c.getMeanSquare(), 1e-25, 1e-38);
    EXPECT_NEAR (c.getEnvelopeDb(), 1e-25, 1e-36); // within rounding of its floor
}

TEST (CompressorTest, DetectorTimeConstants)
{
    // After its time constant a detector has followed a step to 1 - 1/e.
    struct Row { double ms, rate; };
    const Row rows[] = { { 0.1, 44100.0 }, { 1.0, 48000.0 }, { 5.0, 44100.0 },
                         { 30.0, 44100.0 }, { 10.0, 705600.0 }, { 1000.0, 96000.0 } };
    const double mark = 1.0 - std::exp (-1.0);

    for (const auto& r : rows)
    {
        EnvelopeDetector d (r.ms, r.rate);
        const double samples = r.ms * r.rate / 1000.0;
        double state = 0.0;
        const auto whole = (long) std::floor (samples);
        for (long n = 0; n < whole; ++n)
            d.run (1.0, state);
        SCOPED_TRACE (testing::Message() << r.ms << " ms at " << r.rate << " Hz");
        if ((double) whole == samples)
        {
            EXPECT_NEAR (state, mark, 1e-9);
        }
        else
        {
            EXPECT_LT (state, mark);
            d.run (1.0, state);
            EXPECT_GT (state, mark);
        }
    }
}

TEST (CompressorTest, AttackTimeOfTheGain)
{
    // From silence to 0 dBFS (40 dB over): once the 5 ms average has settled, the
    // remaining distance of the envelope shrinks by e per attack time.
    struct Row { double attackMs, rate, t1Ms, t2Ms; };
    const Row rows[] = { { 10.0, 44100.0, 45.0, 75.0 },
                         { 30.0, 705600.0, 60.0, 120.0 },
                         { 20.0, 96000.0, 50.0, 100.0 } };

    for (const auto& r : rows)
    {
        auto c = makeBandCompressor (r.rate, r.attackMs, 1000.0);
        double d1 = 0.0, d2 = 0.0;
        const auto n1 = (long) std::lround (r.t1Ms * r.rate / 1000.0);
        const auto n2 = (long) std::lround (r.t2Ms * r.rate / 1000.0);
        for (long n = 1; n <= n2; ++n)
        {
            const double reduction = -toDb (c.computeGain (1.0, 0.0));
            if (n == n1) d1 = 40.0 - overFromReduction (reduction);
            if (n == n2) d2 = 40.0 - overFromReduction (reduction);
        }
        const double tauMs = (r.t2Ms - r.t1Ms) / std::log (d1 / d2);
        EXPECT_NEAR (tauMs, r.attackMs, 0.02 * r.attackMs) << "attack " << r.attackMs << " ms at " << r.rate;
    }
}

TEST (CompressorTest, ReleaseTimeOfTheGain)
{
    // From 0 dBFS (40 dB over) down to -20 dBFS (20 dB over).
    struct Row { double releaseMs, rate, t1Ms, t2Ms; };
    const Row rows[] = { { 100.0, 44100.0, 80.0, 250.0 },
                         { 1000.0, 705600.0, 200.0, 1200.0 },
                         { 300.0, 48000.0, 100.0, 500.0 } };

    for (const auto& r : rows)
    {
        auto c = makeBandCompressor (r.rate, 0.1, r.releaseMs);
        run (c, 1.0, 0.0, 0.2, r.rate);
        ASSERT_NEAR (toDb (c.computeGain (1.0, 0.0)), -60.0, 1e-6);

        double d1 = 0.0, d2 = 0.0;
        const auto n1 = (long) std::lround (r.t1Ms * r.rate / 1000.0);
        const auto n2 = (long) std::lround (r.t2Ms * r.rate / 1000.0);
        for (long n = 1; n <= n2; ++n)
        {
            const double reduction = -toDb (c.computeGain (0.1, 0.0));
            if (n == n1) d1 = overFromReduction (reduction) - 20.0;
            if (n == n2) d2 = overFromReduction (reduction) - 20.0;
        }
        const double tauMs = (r.t2Ms - r.t1Ms) / std::log (d1 / d2);
        EXPECT_NEAR (tauMs, r.releaseMs, 0.02 * r.releaseMs) << "release " << r.releaseMs << " ms at " << r.rate;
    }
}

TEST (CompressorTest, FirstLoudFrameAfterResetUsesTheAttack)
{
    const double rate = 44100.0;
    auto c = makeBandCompressor (rate, 10.0, 1000.0);
    run (c, 0.5, 0.5, 0.1, rate);
    c.resetState();
    EXPECT_EQ (c.getEnvelopeDb(), 1e-25);
    EXPECT_EQ (c.getMeanSquare(), 1e-25);

    const double g = c.computeGain (1.0, 0.0);

    const double averaged = 1.0 + std::exp (-1000.0 / (5.0 * rate)) * (1e-25 - 1.0);
    const double over = toDb (std::sqrt (averaged)) + 40.0;
    const double envelope = over + std::exp (-1000.0 / (10.0 * rate)) * (0.0 - over);
    const double expectDb = -(envelope + envelope * envelope / 80.0);
    EXPECT_NEAR (toDb (g), expectDb, 1e-9);
    EXPECT_LT (toDb (g), -0.01) << "the release coefficient would give next to no reduction";
}

TEST (CompressorTest, ConstructionDefaults)
{
    SimpleCompRms c;
    EXPECT_EQ (c.getAttackDetector().getTimeMs(), 0.05);
    EXPECT_EQ (c.getReleaseDetector().getTimeMs(), 500.0);
    EXPECT_EQ (c.getAverager().getTimeMs(), 5.0);
    for (const auto* d : { &c.getAttackDetector(), &c.getReleaseDetector(), &c.getAverager() })
    {
        EXPECT_EQ (d->getSampleRate(), 44100.0);
        EXPECT_DOUBLE_EQ (d->getCoefficient(), std::exp (-1000.0 / (d->getTimeMs() * 44100.0)));
    }
    EXPECT_EQ (c.getThreshold(), 0.0);
    EXPECT_EQ (c.getCurveFactor(), 1.0);
    EXPECT_EQ (c.getEnvelopeDb(), 1e-25);
    EXPECT_EQ (c.getMeanSquare(), 1e-25);
}

TEST (CompressorTest, ZeroDbThresholdIsAHardCeiling)
{
    // The curve divides by the threshold; at exactly 0 dB it removes the whole excess
    // instead of producing an infinite or undefined gain.
    SimpleCompRms c;
    c.setAttack (0.1);
    c.setRelease (10.0);
    EXPECT_EQ (run (c, 0.0, 0.0, 0.1, 44100.0), 1.0);
    EXPECT_NEAR (toDb (run (c, 0.5, 0.0, 0.2, 44100.0)), 0.0, 1e-9);
    EXPECT_NEAR (toDb (run (c, 4.0, 0.0, 0.2, 44100.0)), -toDb (4.0), 1e-6);
}

TEST (CompressorTest, RateAndTimeChangesRecomputeEveryCoefficient)
{
    SimpleCompRms c;
    c.setAttack (10.0);
    c.setRelease (100.0);
    c.setSampleRate (88200.0);
    EXPECT_DOUBLE_EQ (c.getAttackDetector().getCoefficient(), std::exp (-1000.0 / (10.0 * 88200.0)));
    EXPECT_DOUBLE_EQ (c.getReleaseDetector().getCoefficient(), std::exp (-1000.0 / (100.0 * 88200.0)));
    EXPECT_DOUBLE_EQ (c.getAverager().getCoefficient(), std::exp (-1000.0 / (5.0 * 88200.0)));

    // A time set after the rate is applied at that rate.
    c.setAttack (2.0);
    EXPECT_DOUBLE_EQ (c.getAttackDetector().getCoefficient(), std::exp (-1000.0 / (2.0 * 88200.0)));

    // The mean square follows a step with the 5 ms window at the new rate.
    c.resetState();
    for (int n = 0; n < 441; ++n)
        c.computeGain (1.0, 0.0);
    EXPECT_NEAR (c.getMeanSquare(), 1.0 - std::exp (-1.0), 1e-9);
}

TEST (CompressorTest, NonPositiveTimesFollowAtOnce)
{
    EnvelopeDetector d (0.0, 44100.0);
    EXPECT_EQ (d.getCoefficient(), 0.0);
    d.setTimeMs (-5.0);
    EXPECT_EQ (d.getCoefficient(), 0.0);
    double state = 0.0;
    d.run (0.7, state);
    EXPECT_EQ (state, 0.7);
}
