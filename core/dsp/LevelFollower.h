// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the filter branch lands: the interface and arithmetic the engine uses.
#pragma once

#include <algorithm>
#include <atomic>
#include <cmath>

/** Attack/release level follower of the meter. */
struct LevelFollower
{
    std::atomic<double> level { 0.0 };
    double attackCoefficient = 0.9793314582608171, releaseCoefficient = 0.9989562887678463;
    double attackMs = 5.0, releaseMs = 100.0, sampleRate = 44100.0;

    void prepare (int rate, double attack, double release, double)
    {
        sampleRate = rate;
        attackMs = attack > 0.0 ? attack : 0.01;
        releaseMs = release > 0.0 ? release : 0.01;
        attackCoefficient = std::pow (0.01, 1.0 / (attackMs * sampleRate * 0.001));
        releaseCoefficient = std::pow (0.01, 1.0 / (releaseMs * sampleRate * 0.001));
    }

    float process (float x) noexcept
    {
        const double a = std::abs ((double) x);
        const double l = level.load (std::memory_order_relaxed);
        const double next = a + (l - a) * (a > l ? attackCoefficient : releaseCoefficient);
        level.store (next, std::memory_order_relaxed);
        return (float) next;
    }

    float getLevel() noexcept { return std::min ((float) (0.5 * level.load (std::memory_order_relaxed)), 1.0f); }
};
