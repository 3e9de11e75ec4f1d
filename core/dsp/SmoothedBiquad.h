// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

/** A two-channel second-order filter (transposed direct form II, double precision).

    Give it its role with setType and setFrequency (setQ and setGainDb for the peak and
    shelf shapes), then prepare it for the rate it will run at; prepare recomputes the
    coefficients and clears the state, reset clears the state between playbacks.
    processSample is the per-sample path and allocates nothing.
*/
class SmoothedBiquad
{
public:
    /** Response shapes, in the order of their numbers. */
    enum Type
    {
        lowPass = 0,
        highPass,
        bandPass,
        notch,
        peak,
        lowShelf,
        highShelf
    };

    SmoothedBiquad() noexcept { initialise(); }

    /** Puts every field back to its construction value. */
    void initialise() noexcept;

    /** Selects the response (0 to 6) and recomputes the coefficients; any other number
        keeps the coefficients as they are. */
    void setType (int newType) noexcept;

    /** Requests a centre or corner frequency, limited to the highest usable frequency at
        the current rate; it takes effect at the next prepare. */
    void setFrequency (double hz) noexcept;

    /** Quality factor applied at each prepare (limited to 0.1..10 there). */
    void setQ (double newQ) noexcept { qSetting = newQ; }

    /** Gain in dB of the peak and shelf shapes, applied at each prepare. */
    void setGainDb (double newGainDb) noexcept { gainSetting = newGainDb; }

    /** Makes the filter usable at the given rate: clears the state and recomputes the
        coefficients from the requested frequency, q and gain. */
    void prepare (double newSampleRate) noexcept;

    /** Clears both channels' state and recomputes the coefficients. */
    void reset() noexcept;

    /** Computes the coefficients of the current type from frequencyRatio, q and gainDb,
        after limiting the ratio to 4e-8..0.49999999 and q to 0.1..10. */
    void calculateCoefficients() noexcept;

    /** Filters one sample of one channel (0 left, 1 right). */
    double processSample (int channel, double x) noexcept
    {
        const int c = channel != 0 ? 1 : 0;
        const double y = b0[c] * x + s1[c];
        s1[c] = b1[c] * x + s2[c] - a1[c] * y;
        s2[c] = b2[c] * x - a2[c] * y;
        return y;
    }

    int getType() const noexcept                { return type; }
    double getFrequency() const noexcept        { return frequency; }
    double getMaxFrequency() const noexcept     { return maxFrequency; }
    double getFrequencyRatio() const noexcept   { return frequencyRatio; }
    double getQ() const noexcept                { return q; }
    double getGainDb() const noexcept           { return gainDb; }
    double getSampleRate() const noexcept       { return sampleRate; }

    /** The five coefficients of one channel (a0 normalised to 1). */
    struct Coefficients { double b0, b1, b2, a1, a2; };
    Coefficients getCoefficients (int channel) const noexcept
    {
        const int c = channel != 0 ? 1 : 0;
        return { b0[c], b1[c], b2[c], a1[c], a2[c] };
    }

    /** The state of one channel, for a caller that runs several filters side by side
        and hands their states back afterwards. */
    double getState1 (int channel) const noexcept { return s1[channel != 0 ? 1 : 0]; }
    double getState2 (int channel) const noexcept { return s2[channel != 0 ? 1 : 0]; }
    void setState (int channel, double state1, double state2) noexcept
    {
        s1[channel != 0 ? 1 : 0] = state1;
        s2[channel != 0 ? 1 : 0] = state2;
    }

private:
    void setPassThrough() noexcept;
    void clearState() noexcept;

    int type = lowPass;              // response shape, see Type
    double b0[2] {}, b1[2] {}, b2[2] {}; // feed-forward coefficients, left and right copy
    double a1[2] {}, a2[2] {};       // feedback coefficients, left and right copy
    double frequencyRatio = 0.4999;  // frequency / rate, as last used for the coefficients
    double q = 0.707;                // quality factor, as last used for the coefficients
    double gainDb = 0.0;             // gain of the peak and shelf shapes
    double s1[2] {}, s2[2] {};       // filter state, left and right
    double frequency = 20000.0;      // requested frequency in Hz
    double qSetting = 0.707;         // quality factor applied at each prepare
    double gainSetting = 0.0;        // gain in dB applied at each prepare
    double maxFrequency = 22000.0;   // highest usable frequency at the current rate
    double sampleRate = 44100.0;     // current rate
};
