// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/chunkware_simple/EnvelopeDetector.h"

#include <cmath>

namespace chunkware_simple
{
EnvelopeDetector::EnvelopeDetector (double ms, double rate) noexcept
    : sampleRate (rate), timeMs (ms), coefficient (0.0)
{
    updateCoefficient();
}

void EnvelopeDetector::setSampleRate (double rate) noexcept
{
    sampleRate = rate;
    updateCoefficient();
}

void EnvelopeDetector::setTimeMs (double ms) noexcept
{
    timeMs = ms;
    updateCoefficient();
}

void EnvelopeDetector::updateCoefficient() noexcept
{
    const double samples = timeMs * sampleRate;

    // A time or rate that is not positive would give a factor of 1 or more and let the
    // envelope run away; such a detector follows its input at once instead.
    coefficient = samples > 0.0 ? std::exp (-1000.0 / samples) : 0.0;
}
} // namespace chunkware_simple
