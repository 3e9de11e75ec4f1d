// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace chunkware_simple
{
/** A one-pole smoother defined by a time constant: after timeMs a step has been
    followed to 1 - 1/e of its size. */
class EnvelopeDetector
{
public:
    explicit EnvelopeDetector (double ms = 1.0, double rate = 44100.0) noexcept;
    virtual ~EnvelopeDetector() = default;

    /** Changes the rate and recomputes the coefficient from the stored time. */
    virtual void setSampleRate (double rate) noexcept;

    /** Changes the time constant and recomputes the coefficient at the stored rate. */
    void setTimeMs (double ms) noexcept;

    double getSampleRate() const noexcept  { return sampleRate; }
    double getTimeMs() const noexcept      { return timeMs; }
    double getCoefficient() const noexcept { return coefficient; }

    /** Moves state one sample towards input. */
    void run (double input, double& state) const noexcept
    {
        state = input + coefficient * (state - input);
    }

private:
    void updateCoefficient() noexcept;

    double sampleRate;  // rate the coefficient is computed for
    double timeMs;      // time constant in milliseconds
    double coefficient; // exp(-1000 / (timeMs * sampleRate))
};
} // namespace chunkware_simple
