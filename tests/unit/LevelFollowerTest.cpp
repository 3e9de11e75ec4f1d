// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/LevelFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
/** Feeds x until the level passes the mark (upwards or downwards); returns the count. */
long framesUntil (LevelFollower& f, float x, double mark, bool rising)
{
    // The cap of 100000000 frames stops a follower that never reaches the mark from looping
    // forever, and -1 then reports that it never got there. Counting starts at 1, so the result
    // includes the frame that crossed the mark.
    for (long n = 1; n < 100000000; ++n)
    {
        // The level after this input is read as double. FollowsTheMagnitude checks that it equals
        // getRawLevel rounded to float.
        const double level = f.process (x);
        if (rising ? level >= mark : level <= mark)
            return n;
    }
    return -1;
}

// The outputs are ignored; this only feeds `frames` copies of x, bringing the level close to the
// magnitude of x.
void settle (LevelFollower& f, float x, long frames)
{
    for (long n = 0; n < frames; ++n)
        f.process (x);
}
} // namespace

TEST (LevelFollowerTest, ConstructionState)
{
    LevelFollower f;
    EXPECT_EQ (f.getRawLevel(), 0.0);
    // These are exact comparisons, so construction must yield bit for bit the coefficients that
    // prepare (44100, 5, 100) gives, which the second follower below checks to 1e-15.
    EXPECT_EQ (f.getAttackCoefficient(), 0.9793314582608171);
    EXPECT_EQ (f.getReleaseCoefficient(), 0.9989562887678463);
    EXPECT_EQ (f.getAttackMs(), 5.0);
    EXPECT_EQ (f.getReleaseMs(), 100.0);
    EXPECT_EQ (f.getSampleRate(), 44100.0);
    // The construction fade-in runs from 0.01 to 1.0 in 44 steps of 0.0225: 0.01 + 44 × 0.0225 =
    // 1.0.
    EXPECT_FLOAT_EQ (f.getGainRamp().getCurrent(), 0.01f);
    EXPECT_EQ (f.getGainRamp().getTarget(), 1.0f);
    EXPECT_FLOAT_EQ (f.getGainRamp().getStep(), 0.0225f);
    EXPECT_EQ (f.getGainRamp().getCountdown(), 44);
    EXPECT_EQ (f.getGainRamp().getSteps(), 44);

    // The construction coefficients are those of 5 ms and 100 ms at 44100 Hz.
    LevelFollower g;
    g.prepare (44100, 5.0, 100.0, 1.0);
    EXPECT_NEAR (g.getAttackCoefficient(), 0.9793314582608171, 1e-15);
    EXPECT_NEAR (g.getReleaseCoefficient(), 0.9989562887678463, 1e-15);
}

TEST (LevelFollowerTest, AttackAndReleaseCloseNinetyNinePercent)
{
    struct Row { int rate; double attackMs, releaseMs; };
    const Row rows[] = { { 44100, 5.0, 250.0 }, { 48000, 5.0, 250.0 }, { 705600, 5.0, 250.0 },
                         { 96000, 1.0, 1000.0 }, { 88200, 20.0, 50.0 } };

    for (const auto& r : rows)
    {
        LevelFollower f;
        f.prepare (r.rate, r.attackMs, r.releaseMs, 1.0);
        SCOPED_TRACE (testing::Message() << r.attackMs << " / " << r.releaseMs << " ms at " << r.rate << " Hz");

        // For example, 5 ms at 44100 Hz is 220.5 frames. The mark sits 1e-12 below 99%, so a level
        // that reaches 0.99 only up to rounding still counts, and the frame count is allowed to be
        // off by one.
        const double attackFrames = r.attackMs * r.rate / 1000.0;
        const long up = framesUntil (f, 1.0f, 0.99 - 1e-12, true);
        EXPECT_NEAR ((double) up, attackFrames, 1.0);

        // Twenty attack times leave about 0.01^20 of the gap, far below the 1e-12 checked next.
        settle (f, 1.0f, (long) (20.0 * attackFrames));
        EXPECT_NEAR (f.getRawLevel(), 1.0, 1e-12);

        const double releaseFrames = r.releaseMs * r.rate / 1000.0;
        const long down = framesUntil (f, 0.0f, 0.01 + 1e-12, false);
        EXPECT_NEAR ((double) down, releaseFrames, 1.0);
    }
}

TEST (LevelFollowerTest, FollowsTheMagnitude)
{
    LevelFollower f;
    f.prepare (44100, 5.0, 250.0, 1.0);
    // Fed -2, the follower settles at 2, so it tracks the magnitude of its input.
    settle (f, -2.0f, 44100);
    EXPECT_NEAR (f.getRawLevel(), 2.0, 1e-9);
    EXPECT_EQ (f.process (-2.0f), (float) f.getRawLevel());
}

TEST (LevelFollowerTest, ReadingIsHalfTheSumCappedAtOne)
{
    struct Row { float sum, reading; };
    for (const auto& r : { Row { 2.0f, 1.0f }, Row { 4.0f, 1.0f }, Row { 1.0f, 0.5f },
                           Row { -0.5f, 0.25f }, Row { 0.0f, 0.0f } })
    {
        LevelFollower f;
        f.prepare (48000, 5.0, 250.0, 1.0);
        // The reading is half the level times the gain, capped at 1. A sum of 1 reads 0.5, -0.5
        // reads 0.25, and 4 would read 2 but is capped at 1.
        settle (f, r.sum, 48000);
        EXPECT_NEAR (f.getLevel(), r.reading, 1e-6) << "sum " << r.sum;
    }
}

TEST (LevelFollowerTest, NewFollowerFadesItsReadingIn)
{
    LevelFollower f;
    // This follower is never prepared, so the construction fade-in is still running. The raw level
    // of 2 halves to 1, which leaves the ramp alone setting each reading.
    settle (f, 2.0f, 44100);

    // 44 readings from 0.01 up to 1.0, one step per reading, then 1.0 for good.
    for (int k = 1; k <= 50; ++k)
    {
        // Each getLevel steps the ramp before reading. Reading 1 is 0.0325, reading 43 is 0.9775,
        // and from reading 44 on the value is 1.0.
        const float expected = k < 44 ? 0.01f + 0.0225f * (float) k : 1.0f;
        EXPECT_NEAR (f.getLevel(), expected, 1e-5) << "reading " << k;
    }
}

TEST (LevelFollowerTest, PrepareRetargetsTheGainOnlyWhenItChanges)
{
    LevelFollower f;
    f.prepare (44100, 5.0, 250.0, 1.0);
    EXPECT_EQ (f.getGainRamp().getCurrent(), 1.0f) << "prepare ends the fade-in";
    f.prepare (44100, 5.0, 250.0, 1.0);
    EXPECT_FALSE (f.getGainRamp().isGliding()) << "an unchanged gain starts no glide";
    settle (f, 2.0f, 44100);
    EXPECT_EQ (f.getLevel(), 1.0f);

    // A new gain glides over one millisecond of readings (44 at 44100 Hz).
    f.prepare (44100, 5.0, 250.0, 0.5);
    EXPECT_EQ (f.getGainRamp().getSteps(), 44);
    float last = 1.0f;
    for (int k = 1; k < 44; ++k)
    {
        const float reading = f.getLevel();
        EXPECT_LT (reading, last);
        EXPECT_GT (reading, 0.5f);
        last = reading;
    }
    EXPECT_EQ (f.getLevel(), 0.5f);

    // Halfway through a glide, a prepare with the same gain ends it at its target.
    f.prepare (44100, 5.0, 250.0, 2.0);
    // A single reading moves the gain one step towards 2, which leaves the glide unfinished.
    f.getLevel();
    f.prepare (44100, 5.0, 250.0, 2.0);
    EXPECT_EQ (f.getGainRamp().getCurrent(), 2.0f);
    EXPECT_EQ (f.getLevel(), 1.0f) << "2.0 x 1.0 is capped";

    // The steps follow the rate.
    f.prepare (705600, 5.0, 250.0, 1.0);
    // 705600 Hz / 1000 is 705.6 readings per millisecond, and it gives 705 steps.
    EXPECT_EQ (f.getGainRamp().getSteps(), 705);
}

TEST (LevelFollowerTest, NonPositiveTimesBecomeOneHundredthOfAMillisecond)
{
    LevelFollower f;
    // Both times become 0.01 ms, which is 0.441 frames at 44100 Hz. One sample therefore takes the
    // level past 99% in either direction.
    f.prepare (44100, 0.0, -3.0, 1.0);
    EXPECT_EQ (f.getAttackMs(), 0.01);
    EXPECT_EQ (f.getReleaseMs(), 0.01);
    EXPECT_EQ (f.getAttackCoefficient(), f.getReleaseCoefficient());
    EXPECT_GT (f.process (1.0f), 0.99f);
    EXPECT_LT (f.process (0.0f), 0.01f);
}

TEST (LevelFollowerTest, PrepareKeepsTheLevel)
{
    LevelFollower f;
    f.prepare (44100, 5.0, 250.0, 1.0);
    settle (f, 1.5f, 44100);
    const double before = f.getRawLevel();
    // Only the rate changes here; the raw level is expected to come through the prepare exactly
    // unchanged.
    f.prepare (96000, 5.0, 250.0, 1.0);
    EXPECT_EQ (f.getRawLevel(), before);
}
