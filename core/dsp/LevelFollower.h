// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/parameters/LinearRamp.h"

#include <atomic>
#include <cmath>

/** Attack/release follower of a signal's magnitude, read by the level meter.

    The audio thread feeds it one value per processed frame (the sum of the left and right
    samples); the panel reads it from its refresh timer. The followed level is one relaxed
    atomic word, so neither side waits and a reading may be one update old. The output
    gain glides over one millisecond's worth of readings when it changes.
*/
class LevelFollower
{
public:
    LevelFollower() noexcept;

    /** Sets the rate (truncated to an integer by the caller), the attack and release
        times (a time that is not above 0 becomes 0.01 ms) and the reading's gain. The
        followed level stays as it is. */
    void prepare (int newSampleRate, double newAttackMs, double newReleaseMs, double newGain) noexcept;

    /** Follows one value; returns the new level. Audio thread. */
    float process (float x) noexcept
    {
        const double a = (double) std::abs (x);
        const double current = level.load (std::memory_order_relaxed);
        const double c = a > current ? attackCoefficient : releaseCoefficient;
        const double next = a + (current - a) * c;
        level.store (next, std::memory_order_relaxed);
        return (float) next;
    }

    /** Half the followed level (it follows a sum of two channels) times the gain, capped
        at 1.0. Advances the gain's glide by one step per call. Reading thread. */
    float getLevel() noexcept;

    double getRawLevel() const noexcept          { return level.load (std::memory_order_relaxed); }
    /** For a caller that follows the level itself over a span of frames and hands it back. */
    void setRawLevel (double l) noexcept         { level.store (l, std::memory_order_relaxed); }
    double getAttackCoefficient() const noexcept  { return attackCoefficient; }
    double getReleaseCoefficient() const noexcept { return releaseCoefficient; }
    double getAttackMs() const noexcept           { return attackMs; }
    double getReleaseMs() const noexcept          { return releaseMs; }
    double getSampleRate() const noexcept         { return sampleRate; }
    const LinearRamp& getGainRamp() const noexcept { return gain; }

    /** Per-sample factor that closes 99 % of a step in ms at the given rate. */
    static double coefficientFor (double ms, double rate) noexcept
    {
        return std::pow (0.01, 1.0 / (ms * rate * 0.001));
    }

private:
    std::atomic<double> level { 0.0 };             // followed level
    double attackCoefficient = 0.9793314582608171;  // factor per sample while rising
    double releaseCoefficient = 0.9989562887678463; // factor per sample while falling
    double attackMs = 5.0;                          // attack time constant
    double releaseMs = 100.0;                       // release time constant
    double sampleRate = 44100.0;                    // rate of the coefficients
    LinearRamp gain;                                // output gain of the reading
};
