// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/LevelFollower.h"

#include <algorithm>

LevelFollower::LevelFollower() noexcept
    : gain (0.01f)
{
    // A new follower fades its reading in from 0.01 to 1.0 over 44 readings.
    gain.reset (44100.0, 44);
    gain.setTarget (1.0f);
}

void LevelFollower::prepare (int newSampleRate, double newAttackMs, double newReleaseMs, double newGain) noexcept
{
    sampleRate = (double) newSampleRate;

    attackMs = newAttackMs > 0.0 ? newAttackMs : 0.01;
    attackCoefficient = coefficientFor (attackMs, sampleRate);

    releaseMs = newReleaseMs > 0.0 ? newReleaseMs : 0.01;
    releaseCoefficient = coefficientFor (releaseMs, sampleRate);

    // One millisecond of readings for a gain change; any glide in progress ends now.
    gain.reset (sampleRate, (int) std::floor (sampleRate * 0.001));

    const float g = (float) newGain;
    if (g != gain.getTarget())
        gain.setTarget (g);
}

float LevelFollower::getLevel() noexcept
{
    const double s = 0.5 * level.load (std::memory_order_relaxed);
    const float r = (float) ((double) gain.getNext() * s);
    return std::min (r, 1.0f);
}
