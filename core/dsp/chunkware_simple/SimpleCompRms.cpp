// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/dsp/chunkware_simple/SimpleCompRms.h"

namespace chunkware_simple
{
void SimpleCompRms::setSampleRate (double rate) noexcept
{
    SimpleComp::setSampleRate (rate);
    averager.setSampleRate (rate);
}

void SimpleCompRms::resetState() noexcept
{
    SimpleComp::resetState();
    // meanSquare restarts at dcOffset, the floor computeGain adds to every power, so the first key
    // after a reset comes from that floor alone.
    meanSquare = dcOffset;
}
} // namespace chunkware_simple
