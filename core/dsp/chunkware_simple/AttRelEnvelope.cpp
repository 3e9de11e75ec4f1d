// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/chunkware_simple/AttRelEnvelope.h"

namespace chunkware_simple
{
AttRelEnvelope::AttRelEnvelope (double attackMs, double releaseMs, double rate) noexcept
    : attack (attackMs, rate), release (releaseMs, rate)
{
}

void AttRelEnvelope::setSampleRate (double rate) noexcept
{
    // Both detectors must get the same rate, since run switches between them sample by sample.
    attack.setSampleRate (rate);
    release.setSampleRate (rate);
}
} // namespace chunkware_simple
