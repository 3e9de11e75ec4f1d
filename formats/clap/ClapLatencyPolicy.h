// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>

namespace zarvex::clap
{
/** When the host hears of a latency change.

    A host may be told of a new latency only while it activates the plug-in, and reads
    the value once then. So:
    - a change while active asks the host, once per activation, to restart the plug-in
      (deactivate and activate it again); until then the host keeps the value it was told;
    - a change while deactivated waits: the next activation tells it;
    - a change while activating (prepareToPlay announces it) is told when activation ends;
    - an activation tells the host only a value that differs from the one it was told.

    The policy calls no host itself: it answers what to do, and the wrapper does it.
    latencyChanged may come from any thread; everything else is for the main thread. */
class ClapLatencyPolicy
{
public:
    explicit ClapLatencyPolicy (int initialLatency) noexcept;

    /** An activation begins (before the processor prepares). */
    void activationStarted() noexcept;

    /** The activation succeeded with this latency; true when the host must be told that
        the latency changed. */
    bool activationSucceeded (int latencyNow) noexcept;

    /** The plug-in was deactivated, or an activation failed. */
    void deactivated() noexcept;

    /** The processor announced a latency change; true when the host should be asked now
        to restart the plug-in. */
    bool latencyChanged() noexcept;

    /** The latency the host was last told, in samples. */
    std::uint32_t reportedLatency() const noexcept;

private:
    enum class Phase { deactivated, activating, active };

    std::atomic<Phase> phase { Phase::deactivated }; // where the plug-in stands
    std::atomic<bool> restartRequested { false };    // asked for a restart in this activation
    std::atomic<int> lastReported;                   // what the host was last told
};
} // namespace zarvex::clap
