// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dsp/chunkware_simple/SimpleComp.h"

#include <cmath>

namespace chunkware_simple
{
/** SimpleComp keyed by a running root-mean-square level (5 ms averaging window).

    One instance per band when the channels are linked (fed left and right), or one per
    band and channel (fed its channel and 0). computeGain is the per-sample path: one
    sqrt, one log and one exp, no allocation.
*/
class SimpleCompRms : public SimpleComp
{
public:
    SimpleCompRms() noexcept : averager (5.0, 44100.0) {}
    ~SimpleCompRms() override = default;

    /** New rate for the attack, release and averaging detectors. */
    void setSampleRate (double rate) noexcept override;

    /** Releases the envelope and empties the average. */
    void resetState() noexcept override;

    /** Advances one frame whose sidechain inputs are a and b; returns the linear gain. */
    double computeGain (double a, double b) noexcept
    {
        const double p = a * a + b * b + dcOffset;
        averager.run (p, meanSquare);
        const double key = std::abs (std::sqrt (meanSquare)) + dcOffset;
        const double keyDb = std::log (key) * 8.685889638065037; // 20 / ln 10
        return computeGainFromKeyDb (keyDb);
    }

    const EnvelopeDetector& getAverager() const noexcept { return averager; }
    double getMeanSquare() const noexcept                { return meanSquare; }
    /** For a caller that runs several compressors side by side and hands the states back. */
    void setMeanSquare (double m) noexcept               { meanSquare = m; }

private:
    EnvelopeDetector averager;   // 5 ms window of the mean square
    double meanSquare = dcOffset; // running mean of a^2 + b^2
};
} // namespace chunkware_simple
