// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapLatencyPolicy.h"

#include <algorithm>

namespace zarvex::clap
{
ClapLatencyPolicy::ClapLatencyPolicy (int initialLatency) noexcept
    : lastReported (initialLatency)
{
}

void ClapLatencyPolicy::activationStarted() noexcept
{
    phase.store (Phase::activating);
}

bool ClapLatencyPolicy::activationSucceeded (int latencyNow) noexcept
{
    restartRequested.store (false);
    phase.store (Phase::active);

    // Activation is the one time a changed latency may be told, whether it changed while
    // preparing, while deactivated or since a restart was asked for.
    return lastReported.exchange (latencyNow) != latencyNow;
}

void ClapLatencyPolicy::deactivated() noexcept
{
    phase.store (Phase::deactivated);
    restartRequested.store (false);
}

bool ClapLatencyPolicy::latencyChanged() noexcept
{
    // Only an active plug-in needs a restart; while activating or deactivated the next
    // activation reports the value anyway.
    if (phase.load() != Phase::active)
        return false;

    return ! restartRequested.exchange (true);
}

std::uint32_t ClapLatencyPolicy::reportedLatency() const noexcept
{
    return (std::uint32_t) std::max (0, lastReported.load());
}
} // namespace zarvex::clap
