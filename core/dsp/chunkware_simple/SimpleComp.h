// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the filter branch lands: the interface and arithmetic the engine uses.
#pragma once

#include <cmath>

namespace chunkware_simple
{
class EnvelopeDetector
{
public:
    virtual ~EnvelopeDetector() = default;
    virtual void setSampleRate (double rate) { sampleRate = rate; update(); }
    void setTime (double ms) { timeMs = ms; update(); }
    double getCoefficient() const noexcept { return coefficient; }

private:
    void update() { coefficient = std::exp (-1000.0 / (timeMs * sampleRate)); }
    double sampleRate = 44100.0, timeMs = 1.0, coefficient = 0.0;
};

class AttRelEnvelope
{
public:
    AttRelEnvelope() { attack.setTime (0.05); release.setTime (500.0); }
    virtual ~AttRelEnvelope() = default;
    virtual void setAttack (double ms) { attack.setTime (ms); }
    virtual void setRelease (double ms) { release.setTime (ms); }
    virtual void setSampleRate (double rate) { attack.setSampleRate (rate); release.setSampleRate (rate); }

    EnvelopeDetector attack, release;
};

class SimpleComp : public AttRelEnvelope
{
public:
    virtual void setThreshold (double dB) { thresholdDb = dB; }
    virtual void setCurveFactor (double f) { curveFactor = f; }
    virtual void resetState() { envelopeDb = 1e-25; }

    double thresholdDb = 0.0, curveFactor = 1.0, envelopeDb = 1e-25;
};

class SimpleCompRms : public SimpleComp
{
public:
    SimpleCompRms() { averager.setTime (5.0); }
    void setSampleRate (double rate) override { SimpleComp::setSampleRate (rate); averager.setSampleRate (rate); }
    void resetState() override { SimpleComp::resetState(); meanSquare = 1e-25; }

    double computeGain (double a, double b) noexcept
    {
        const double p = a * a + b * b + 1e-25;
        meanSquare = p + averager.getCoefficient() * (meanSquare - p);
        const double key = std::abs (std::sqrt (meanSquare)) + 1e-25;
        const double keyDb = std::log (key) * 8.685889638065037;
        double over = keyDb - thresholdDb;
        if (over < 0.0) over = 0.0;
        over += 1e-25;
        const double c = over > envelopeDb ? attack.getCoefficient() : release.getCoefficient();
        envelopeDb = over + c * (envelopeDb - over);
        const double o = envelopeDb - 1e-25;
        const double gainDb = o * (o / thresholdDb * curveFactor - 1.0);
        return std::exp (gainDb * 0.11512925464970228);
    }

    EnvelopeDetector averager;
    double meanSquare = 1e-25;
};
} // namespace chunkware_simple
