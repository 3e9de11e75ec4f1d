// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/SmoothedBiquad.h"

#include <algorithm>
#include <cmath>

namespace
{
// Limits x to lo..hi; a NaN (from a nonsensical rate) lands on lo, so the result is
// always a usable value.
double clampOrLow (double x, double lo, double hi) noexcept
{
    // A NaN fails every comparison, so the negated test sends it to lo along with values below the
    // range.
    if (! (x >= lo))
        return lo;
    return x > hi ? hi : x;
}

constexpr double pi = 3.14159265358979323846;
} // namespace

// Leaves pass-through coefficients rather than computing the low-pass ones, so a new or
// reinitialised filter returns its input unchanged until setType, prepare or reset computes
// coefficients.
void SmoothedBiquad::initialise() noexcept
{
    type = lowPass;
    setPassThrough();
    frequencyRatio = 0.4999;
    q = 0.707;
    gainDb = 0.0;
    clearState();
    frequency = 20000.0;
    qSetting = 0.707;
    gainSetting = 0.0;
    maxFrequency = 22000.0;
    sampleRate = 44100.0;
}

void SmoothedBiquad::setType (int newType) noexcept
{
    // Recomputes from the ratio, q and gain last used, not from the requested frequency, q and
    // gain, which only take effect at prepare.
    type = newType;
    calculateCoefficients();
}

void SmoothedBiquad::setFrequency (double hz) noexcept
{
    // The limit is that of the last prepared rate and stays after a rate change: after prepare
    // (32000) a request of 20000 stores 15998, and a later prepare (48000) keeps 15998.
    frequency = std::min (hz, maxFrequency);
}

void SmoothedBiquad::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // Coefficients go to pass-through first, so with an unknown type, where calculateCoefficients
    // changes nothing, the prepared filter passes its input unchanged.
    setPassThrough();
    clearState();
    // Four hertz below Nyquist and never above 22000: a rate of 48000 gives 22000, and 32000 gives
    // 15998.
    maxFrequency = std::min (22000.0, (sampleRate - 4.0) * 0.5);
    q = qSetting;
    gainDb = gainSetting;
    // At absurdly low rates maxFrequency is negative; the ratio then takes its floor.
    frequencyRatio = std::max (0.0, std::min (frequency, maxFrequency)) / sampleRate;
    calculateCoefficients();
}

void SmoothedBiquad::reset() noexcept
{
    clearState();
    calculateCoefficients();
}

void SmoothedBiquad::calculateCoefficients() noexcept
{
    // The limited values are written back, so the getters report what the coefficients use; as the
    // ratio nears 0.5, K = tan(pi * ratio) grows without bound.
    frequencyRatio = clampOrLow (frequencyRatio, 4e-8, 0.49999999);
    q = clampOrLow (q, 0.1, 10.0);

    // V comes from the gain's magnitude; the cut branches swap the boost's numerator and
    // denominator, so a cut gives the reciprocal response of a boost of the same size.
    const double V = std::pow (10.0, std::abs (gainDb) / 20.0);
    const double K = std::tan (pi * frequencyRatio);
    const double KK = K * K;
    const double sqrt2 = std::sqrt (2.0);
    const double sqrt2V = std::sqrt (2.0 * V);
    // A gain of exactly 0 dB takes the boost branch, where V is 1 and the numerator equals the
    // denominator, giving unity for the peak and shelf shapes.
    const bool boost = gainDb >= 0.0;

    double nb0, nb1, nb2, na1, na2;

    switch (type)
    {
        case lowPass:
        {
            // Example at 44100 Hz and 11025 Hz: ratio 0.25, K = 1, and q 0.707 give norm 0.2929,
            // b0 = b2 = 0.2929, b1 = 0.5858, a1 = 0 and a2 = 0.1716.
            const double norm = 1.0 / (1.0 + K / q + KK);
            nb0 = KK * norm;
            nb1 = 2.0 * nb0;
            nb2 = nb0;
            na1 = 2.0 * (KK - 1.0) * norm;
            na2 = (1.0 - K / q + KK) * norm;
            break;
        }
        case highPass:
        {
            const double norm = 1.0 / (1.0 + K / q + KK);
            nb0 = norm;
            nb1 = -2.0 * nb0;
            nb2 = nb0;
            na1 = 2.0 * (KK - 1.0) * norm;
            na2 = (1.0 - K / q + KK) * norm;
            break;
        }
        case bandPass:
        {
            const double norm = 1.0 / (1.0 + K / q + KK);
            nb0 = K / q * norm;
            nb1 = 0.0;
            nb2 = -nb0;
            na1 = 2.0 * (KK - 1.0) * norm;
            na2 = (1.0 - K / q + KK) * norm;
            break;
        }
        case notch:
        {
            const double norm = 1.0 / (1.0 + K / q + KK);
            nb0 = (1.0 + KK) * norm;
            nb1 = 2.0 * (KK - 1.0) * norm;
            nb2 = nb0;
            // a1 can reuse b1 because both are 2 (KK - 1) times norm.
            na1 = nb1;
            na2 = (1.0 - K / q + KK) * norm;
            break;
        }
        case peak:
        {
            if (boost)
            {
                const double norm = 1.0 / (1.0 + K / q + KK);
                nb0 = (1.0 + V / q * K + KK) * norm;
                nb1 = 2.0 * (KK - 1.0) * norm;
                nb2 = (1.0 - V / q * K + KK) * norm;
                na1 = nb1;
                na2 = (1.0 - K / q + KK) * norm;
            }
            else
            {
                const double norm = 1.0 / (1.0 + V / q * K + KK);
                nb0 = (1.0 + K / q + KK) * norm;
                nb1 = 2.0 * (KK - 1.0) * norm;
                nb2 = (1.0 - K / q + KK) * norm;
                na1 = nb1;
                na2 = (1.0 - V / q * K + KK) * norm;
            }
            break;
        }
        case lowShelf:
        {
            if (boost)
            {
                // Shelves use a fixed sqrt(2) in place of q, so setQ has no effect on them.
                const double norm = 1.0 / (1.0 + sqrt2 * K + KK);
                nb0 = (1.0 + sqrt2V * K + V * KK) * norm;
                nb1 = 2.0 * (V * KK - 1.0) * norm;
                nb2 = (1.0 - sqrt2V * K + V * KK) * norm;
                na1 = 2.0 * (KK - 1.0) * norm;
                na2 = (1.0 - sqrt2 * K + KK) * norm;
            }
            else
            {
                const double norm = 1.0 / (1.0 + sqrt2V * K + V * KK);
                nb0 = (1.0 + sqrt2 * K + KK) * norm;
                nb1 = 2.0 * (KK - 1.0) * norm;
                nb2 = (1.0 - sqrt2 * K + KK) * norm;
                na1 = 2.0 * (V * KK - 1.0) * norm;
                na2 = (1.0 - sqrt2V * K + V * KK) * norm;
            }
            break;
        }
        case highShelf:
        {
            if (boost)
            {
                const double norm = 1.0 / (1.0 + sqrt2 * K + KK);
                nb0 = (V + sqrt2V * K + KK) * norm;
                nb1 = 2.0 * (KK - V) * norm;
                nb2 = (V - sqrt2V * K + KK) * norm;
                na1 = 2.0 * (KK - 1.0) * norm;
                na2 = (1.0 - sqrt2 * K + KK) * norm;
            }
            else
            {
                const double norm = 1.0 / (V + sqrt2V * K + KK);
                nb0 = (1.0 + sqrt2 * K + KK) * norm;
                nb1 = 2.0 * (KK - 1.0) * norm;
                nb2 = (1.0 - sqrt2 * K + KK) * norm;
                na1 = 2.0 * (KK - V) * norm;
                na2 = (V - sqrt2V * K + KK) * norm;
            }
            break;
        }
        default:
            // Returns before the copy below, so both channels keep their previous coefficients.
            return; // unknown shape: keep what we have
    }

    for (int c = 0; c < 2; ++c)
    {
        b0[c] = nb0;
        b1[c] = nb1;
        b2[c] = nb2;
        a1[c] = na1;
        a2[c] = na2;
    }
}

void SmoothedBiquad::setPassThrough() noexcept
{
    for (int c = 0; c < 2; ++c)
    {
        b0[c] = 1.0;
        b1[c] = b2[c] = a1[c] = a2[c] = 0.0;
    }
}

void SmoothedBiquad::clearState() noexcept
{
    for (int c = 0; c < 2; ++c)
        s1[c] = s2[c] = 0.0;
}
