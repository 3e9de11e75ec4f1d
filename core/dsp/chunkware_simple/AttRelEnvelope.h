// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dsp/chunkware_simple/EnvelopeDetector.h"

namespace chunkware_simple
{
/** A pair of detectors: one for rising values (attack), one for falling (release). */
class AttRelEnvelope
{
public:
    AttRelEnvelope (double attackMs = 10.0, double releaseMs = 100.0, double rate = 44100.0) noexcept;
    virtual ~AttRelEnvelope() = default;

    /** Attack time in ms, applied at the stored rate. */
    virtual void setAttack (double ms) noexcept   { attack.setTimeMs (ms); }

    /** Release time in ms, applied at the stored rate. */
    virtual void setRelease (double ms) noexcept  { release.setTimeMs (ms); }

    /** New rate for both detectors; their times stay. */
    virtual void setSampleRate (double rate) noexcept;

    const EnvelopeDetector& getAttackDetector() const noexcept  { return attack; }
    const EnvelopeDetector& getReleaseDetector() const noexcept { return release; }

    /** Moves state one sample towards input, with the attack detector when input is
        above state and the release detector otherwise. */
    void run (double input, double& state) const noexcept
    {
        if (input > state)
            attack.run (input, state);
        else
            release.run (input, state);
    }

private:
    EnvelopeDetector attack;  // used while the input rises above the state
    EnvelopeDetector release; // used otherwise
};
} // namespace chunkware_simple
