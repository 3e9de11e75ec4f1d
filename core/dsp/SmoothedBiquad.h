// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the filter branch lands: the interface and arithmetic the engine uses.
#pragma once

#include <algorithm>
#include <cmath>

/** A two-channel second-order filter in transposed direct form II. */
struct SmoothedBiquad
{
    enum Type { lowPass = 0, highPass, bandPass, notch, peak, lowShelf, highShelf };

    int type = 0;
    double b0[2] { 1.0, 1.0 }, b1[2] {}, b2[2] {}, a1[2] {}, a2[2] {};
    double frequencyRatio = 0.4999, q = 0.707, gainDb = 0.0;
    double s1[2] {}, s2[2] {};
    double frequency = 20000.0, qSetting = 0.707, gainSetting = 0.0;
    double maxFrequency = 22000.0, sampleRate = 44100.0;

    void setType (int newType) { type = newType; calculateCoefficients(); }
    void setFrequency (double hz) { frequency = std::min (hz, maxFrequency); }

    void prepare (double newSampleRate)
    {
        sampleRate = newSampleRate;
        for (int c = 0; c < 2; ++c) { b0[c] = 1.0; b1[c] = b2[c] = a1[c] = a2[c] = 0.0; s1[c] = s2[c] = 0.0; }
        maxFrequency = std::min (22000.0, (sampleRate - 4.0) * 0.5);
        q = qSetting;
        gainDb = gainSetting;
        frequencyRatio = std::clamp (frequency, 0.0, maxFrequency) / sampleRate;
        calculateCoefficients();
    }

    void reset()
    {
        for (int c = 0; c < 2; ++c) s1[c] = s2[c] = 0.0;
        calculateCoefficients();
    }

    void calculateCoefficients()
    {
        frequencyRatio = std::clamp (frequencyRatio, 4e-8, 0.49999999);
        q = std::clamp (q, 0.1, 10.0);
        const double K = std::tan (3.141592653589793 * frequencyRatio);
        const double norm = 1.0 / (1.0 + K / q + K * K);
        double c0 = b0[0], c1 = b1[0], c2 = b2[0], d1 = a1[0], d2 = a2[0];

        if (type == lowPass)       { c0 = K * K * norm; c1 = 2.0 * c0; c2 = c0; }
        else if (type == highPass) { c0 = norm; c1 = -2.0 * c0; c2 = c0; }
        else if (type == bandPass) { c0 = K / q * norm; c1 = 0.0; c2 = -c0; }
        else return;

        d1 = 2.0 * (K * K - 1.0) * norm;
        d2 = (1.0 - K / q + K * K) * norm;
        for (int c = 0; c < 2; ++c) { b0[c] = c0; b1[c] = c1; b2[c] = c2; a1[c] = d1; a2[c] = d2; }
    }

    double processSample (int channel, double x) noexcept
    {
        const double y = b0[channel] * x + s1[channel];
        s1[channel] = b1[channel] * x + s2[channel] - a1[channel] * y;
        s2[channel] = b2[channel] * x - a2[channel] * y;
        return y;
    }
};
