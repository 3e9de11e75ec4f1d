// SPDX-License-Identifier: GPL-3.0-or-later
// A plain, frame-by-frame statement of the processor's signal chain, written straight
// from the formulas with the building blocks' own per-sample calls. The processor's
// optimised kernel is compared against it.
#pragma once

#include "core/ZarvexAudioProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace zarvex::test
{
// Runs the chain one stereo frame at a time: input gain, a three-filter split into four bands,
// per-band mute, saturation and RMS compression, the bands summed onto a direct path through their
// volume ramps, then dry/wet mix and output gain; block() wraps this in the oversampler and an
// optional soft clip.
class ReferenceEngine
{
public:
    /** Mirrors the processor's current settings; call right after its prepareToPlay
        (and before its first block) so that both start from the same state. */
    ReferenceEngine (ZarvexAudioProcessor& p, int maximumBlockSize)
        : factor (p.oversamplingFactor)
    {
        // Filters and compressors run at the oversampled rate because frame() sees upsampled
        // samples, e.g. factor 4 at 48000 Hz gives 192000 Hz.
        const double fs = factor * p.hostSampleRate;
        const int types[3] = { SmoothedBiquad::lowPass, SmoothedBiquad::highPass, SmoothedBiquad::highPass };
        const double frequencies[3] = { 80.0, 3000.0, 9000.0 };

        for (int i = 0; i < 3; ++i)
        {
            filters[i].setType (types[i]);
            filters[i].setFrequency (frequencies[i]);
            filters[i].calculateCoefficients();
            filters[i].prepare (fs);
        }

        // Maps the parameter value v linearly: v = 0 gives 0.1 ms attack and 10 ms release, v = 1
        // gives 30 ms and 1000 ms, and v = 0.5 gives 15.05 ms and 505 ms.
        const double attackMs = 0.1f + 29.9f * p.compAttackParam->getValue();
        const double releaseMs = 10.0f + 990.0f * p.compReleaseParam->getValue();

        // Every band gets one linked compressor and one per channel, all set alike and reset, so
        // either stereoLink setting starts from the same fresh state.
        for (int band = 0; band < 4; ++band)
            for (auto* c : { &linked[band], &perChannel[band][0], &perChannel[band][1] })
            {
                c->setAttack (attackMs);
                c->setRelease (releaseMs);
                c->setSampleRate (fs);
                c->setCurveFactor (0.5);
                c->setThreshold (-40.0);
                c->resetState();
            }

        // The members are LinearRamp values, so advancing them here leaves the processor's own
        // ramps untouched.
        input = p.inputParam->getRamp();
        direct = p.directParam->getRamp();
        for (int band = 0; band < 4; ++band)
        {
            volume[band] = p.bandVolumeParams[(size_t) band]->getRamp();
            // A band counts as muted when its parameter value is at least 0.5; mute, stereo link
            // and soft clip are read only here, and followRamps does not refresh them.
            muted[band] = p.bandMuteParams[(size_t) band]->getValue() >= 0.5f;
        }
        mix = p.mixParam->getRamp();
        output = p.outputParam->getRamp();
        stereoLink = p.stereoLink.load();
        softClipOn = p.softClipEnabled.load();

        if (factor > 1)
        {
            // The stage count is log2 of the factor: 2, 4 and 8 give 1, 2 and 3, and any other
            // factor gives 4.
            const int stages = factor == 2 ? 1 : factor == 4 ? 2 : factor == 8 ? 3 : 4;
            oversampler = std::make_unique<juce::dsp::Oversampling<float>> (
                2, (size_t) stages, juce::dsp::Oversampling<float>::filterHalfBandFIREquiripple, false, false);
            // Sizes the oversampler for blocks of up to maximumBlockSize host samples.
            oversampler->initProcessing ((size_t) maximumBlockSize);
        }
    }

    /** Takes over the parameter ramps again, e.g. after a parameter change between blocks. */
    void followRamps (ZarvexAudioProcessor& p)
    {
        input = p.inputParam->getRamp();
        direct = p.directParam->getRamp();
        for (int band = 0; band < 4; ++band)
            volume[band] = p.bandVolumeParams[(size_t) band]->getRamp();
        mix = p.mixParam->getRamp();
        output = p.outputParam->getRamp();
    }

    // Odd rational curve: softClip(-x) = -softClip(x) and softClip(0) = 0; near zero the slope is
    // about 2.4555 / 2.4451 ≈ 1.004, and the output tends to about ±1.008 as |x| grows.
    static float softClip (float x)
    {
        const float u = x, a = std::abs (u), q = u * u;
        return (float) (((0.821226666969744 * a + 0.893229853513558) * q + (2.45550750702956 * a + 2.45550750702956)) * u
                        / (std::abs (a * (0.814642734961073 * u) + u) * (q + 2.44506634652299) + 2.44506634652299));
    }

    /** One frame of the chain; noise is taken as 0 (the tests run with "Noise" at 0). */
    void frame (float& left, float& right)
    {
        // L and R are kept as the dry signal for the mix at the end.
        const float L = left, R = right;
        const float g = input.getNext();
        const double xL = (double) g * L, xR = (double) g * R;
        const double x[2] = { xL, xR };
        double band[4][2];

        // The channel index picks each filter's per-channel state. Band 1 is what remains after
        // the 80 Hz low band and the 3 kHz high band, so bands 0 to 2 add back to x; band 3, above
        // 9 kHz, is also contained in band 2.
        for (int c = 0; c < 2; ++c)
        {
            const double b1 = filters[0].processSample (c, x[c]);
            const double b3 = filters[1].processSample (c, x[c]);
            const double b4 = filters[2].processSample (c, x[c]);
            band[0][c] = b1;
            band[1][c] = x[c] - (b1 + b3);
            band[2][c] = b3;
            band[3][c] = b4;
        }

        for (int k = 0; k < 4; ++k)
        {
            double& sL = band[k][0];
            double& sR = band[k][1];

            // Multiplying by zero keeps a NaN or infinite sample as NaN; a muted band skips
            // saturation and compression, so its compressors do not advance.
            if (muted[k])
            {
                sL = 0.0 * sL;
                sR = 0.0 * sR;
                continue;
            }

            sL = saturate (sL);
            sR = saturate (sR);
            double gL, gR;

            // When linked, one gain computed from both channels drives both; when unlinked, each
            // channel's compressor sees only its own sample, with 0 as the second input.
            if (stereoLink)
                gL = gR = linked[k].computeGain (sL, sR);
            else
            {
                gL = perChannel[k][0].computeGain (sL, 0.0);
                gR = perChannel[k][1].computeGain (sR, 0.0);
            }

            // The net factor is about 2.16 × gain, since 3.162278 × 0.316228 ≈ 1.
            sL = ((sL * 3.162278) * (gL * 2.16)) * 0.316228;
            sR = ((sR * 3.162278) * (gR * 2.16)) * 0.316228;
        }

        // The direct path reuses the input-gained signal, rounded to float.
        const float d = direct.getNext();
        float l = (float) (d * xL), r = (float) (d * xR);

        for (int k = 0; k < 4; ++k)
        {
            const float w = volume[k].getNext();
            // Each band's sum is rounded to float before the next band is added.
            l = (float) (w * band[k][0] + l);
            r = (float) (w * band[k][1] + r);
        }

        const float m = mix.getNext();
        // m = 0 gives the dry input and m = 1 the wet sum; e.g. L = 0.2, l = 0.8 and m = 0.25 give
        // 0.35.
        l = (l - L) * m + L;
        r = (r - R) * m + R;
        const float o = output.getNext();
        left = o * l;
        right = o * r;
    }

    /** A block as the processor handles it outside the bypass crossfade. */
    void block (juce::AudioBuffer<float>& buffer, int n)
    {
        // With oversampling, every ramp advances factor × n times per block, once per upsampled
        // frame; the buffer needs two channels, and n must not exceed the block size given to the
        // constructor.
        if (oversampler != nullptr)
        {
            juce::dsp::AudioBlock<float> b (buffer.getArrayOfWritePointers(), 2, (size_t) n);
            auto up = oversampler->processSamplesUp (b);
            for (size_t i = 0; i < up.getNumSamples(); ++i)
                frame (up.getChannelPointer (0)[i], up.getChannelPointer (1)[i]);
            oversampler->processSamplesDown (b);
        }
        else
        {
            for (int i = 0; i < n; ++i)
                frame (buffer.getWritePointer (0)[i], buffer.getWritePointer (1)[i]);
        }

        // Soft clipping runs at the host rate, after downsampling.
        if (softClipOn)
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < n; ++i)
                    buffer.getWritePointer (c)[i] = softClip (buffer.getSample (c, i));
    }

private:
    // Bounded odd curve: z / (|z| + 1.0272) stays strictly between -1 and 1, and for small s, z ≈
    // s, so the slope at zero is about 0.974.
    static double saturate (double s)
    {
        const double q = s * s;
        const double z = s * (((0.215166815390934 * q) * std::abs (s) + 1.05622909486427) * q + (std::abs (s) + 1.0));
        return z / (std::abs (z) + 1.02718982441289);
    }

    // Oversampling factor; a factor of 1 leaves oversampler null, and frames then run at the host
    // rate.
    int factor = 1;
    SmoothedBiquad filters[3];                                   // 80 Hz low-pass, 3 kHz and 9 kHz high-pass
    // One compressor per band for linked mode; perChannel is indexed [band][channel].
    chunkware_simple::SimpleCompRms linked[4], perChannel[4][2];
    LinearRamp input, direct, volume[4], mix, output;
    bool muted[4] {};
    bool stereoLink = true, softClipOn = false;
    std::unique_ptr<juce::dsp::Oversampling<float>> oversampler;
};
} // namespace zarvex::test
