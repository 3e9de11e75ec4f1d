// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/dsp/chunkware_simple/AttRelEnvelope.h"

#include <cmath>

namespace chunkware_simple
{
/** Compressor settings and its gain-reduction envelope.

    Above the threshold a level o dB over it is reduced by o x (1 - o / threshold x
    curveFactor) dB; with threshold -40 and curve factor 0.5 that is o + o^2 / 80.
    The envelope runs in dB over the threshold and never rests at exact zero (it carries
    a 1e-25 offset) so its logarithmic neighbours stay finite.
*/
class SimpleComp : public AttRelEnvelope
{
public:
    /** Smallest value of the envelope and the RMS average; keeps every logarithm finite. */
    static constexpr double dcOffset = 1e-25;

    SimpleComp() noexcept : AttRelEnvelope (0.05, 500.0, 44100.0) {}
    ~SimpleComp() override = default;

    /** Threshold in dB (the curve needs it below 0). */
    virtual void setThreshold (double dB) noexcept   { thresholdDb = dB; }

    /** How fast the ratio grows with the level over the threshold. */
    virtual void setCurveFactor (double f) noexcept  { curveFactor = f; }

    /** Releases the envelope to its resting value. */
    virtual void resetState() noexcept               { envelopeDb = dcOffset; }

    double getThreshold() const noexcept   { return thresholdDb; }
    double getCurveFactor() const noexcept { return curveFactor; }
    double getEnvelopeDb() const noexcept  { return envelopeDb; }
    /** For a caller that runs several compressors side by side and hands the states back. */
    void setEnvelopeDb (double dB) noexcept { envelopeDb = dB; }

protected:
    /** Advances the envelope with a key level in dB and returns the linear gain. */
    double computeGainFromKeyDb (double keyDb) noexcept
    {
        double over = keyDb - thresholdDb;
        if (over < 0.0)
            over = 0.0;
        over += dcOffset;

        run (over, envelopeDb);

        const double o = envelopeDb - dcOffset;

        // A threshold of exactly 0 dB would divide by zero; the curve's steep limit there
        // is a hard ceiling (the whole excess is removed).
        const double curve = thresholdDb != 0.0 ? o / thresholdDb * curveFactor : 0.0;
        const double gainDb = o * (curve - 1.0);

        return std::exp (gainDb * 0.11512925464970228); // ln 10 / 20
    }

    double thresholdDb = 0.0;     // threshold in dB
    double curveFactor = 1.0;     // growth of the ratio with the level over the threshold
    double envelopeDb = dcOffset; // smoothed level over the threshold in dB
};
} // namespace chunkware_simple
