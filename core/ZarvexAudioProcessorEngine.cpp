// SPDX-License-Identifier: GPL-3.0-or-later
// The signal engine of the processor: block-rate settings, oversampling, the
// per-sample chain and the bypass crossfade.
#include "ZarvexAudioProcessor.h"

#include "core/engine/SoftClipper.h"
#include "core/resources/EmbeddedResources.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace
{
constexpr double bandFrequencies[4] = { 80.0, 1000.0, 3000.0, 9000.0 };
constexpr int bandFilterTypes[4] = { SmoothedBiquad::lowPass, SmoothedBiquad::bandPass, SmoothedBiquad::highPass, SmoothedBiquad::highPass };
constexpr double compressorThresholdDb = -40.0;
constexpr double compressorCurveFactor = 0.5;

/** Frames of ramp values and noise prepared at a time for the kernel. */
constexpr int kernelSpan = 256;

/** Reads n frames of a parameter ramp; a retarget made meanwhile starts with the next span. */
void readRamp (LinearRamp& ramp, float* destination, int n) noexcept
{
    ramp.fill (destination, n);
}

/** Applies one bypass ramp to channels 0 and 1 over n frames, one gain per frame. */
void applyFadeRamp (FadeRamp& ramp, juce::AudioBuffer<float>& buffer, int n) noexcept
{
    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);

    for (int i = 0; i < n; ++i)
    {
        if (ramp.falling == 0)
        {
            if (ramp.gain < 1.0f)
            {
                left[i] *= ramp.gain;
                right[i] *= ramp.gain;
            }

            ramp.gain += ramp.step;
        }
        else
        {
            if (ramp.gain < ramp.floor)
                ramp.gain = ramp.floor;

            left[i] *= ramp.gain;
            right[i] *= ramp.gain;
            ramp.gain -= ramp.step;
        }
    }
}

/** Replaces subnormal samples by a zero of the same sign, as the flush-to-zero
    arithmetic of the processed path does: a host or validator that sends subnormals gets
    none back from the bypass either, and nothing audible changes. An integer select
    that the compiler vectorises. */
void flushSubnormals (float* samples, int n) noexcept
{
    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        bits &= (bits & 0x7f800000u) == 0 ? 0x80000000u : 0xffffffffu;
        std::memcpy (samples + i, &bits, sizeof bits);
    }
}

/** Exponent field of 2^30 (about 1e9, 180 dB over full scale): no audio comes near it,
    and below it every stage of the chain, with its gains of up to 12 dB, stays far from
    the float limit (about 3.4e38). */
constexpr std::uint32_t absurdMagnitudeBits = (127u + 30u) << 23;

bool isPlausibleAudio (const float* samples, int n) noexcept
{
    // Compares the exponent field alone: infinity and not-a-number (all exponent bits
    // set) fail it as well as absurd finite magnitudes. An integer test that the
    // compiler vectorises.
    std::uint32_t found = 0;

    for (int i = 0; i < n; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        found |= (bits & 0x7f800000u) >= absurdMagnitudeBits;
    }

    return found == 0;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Construction and reset

void ZarvexAudioProcessor::configureBandFilters()
{
    for (size_t i = 0; i < bandFilters.size(); ++i)
        bandFilters[i].setType (bandFilterTypes[i]);

    for (size_t i = 0; i < bandFilters.size(); ++i)
    {
        bandFilters[i].setFrequency (bandFrequencies[i]);
        bandFilters[i].calculateCoefficients();
    }
}

void ZarvexAudioProcessor::installNoiseRecording()
{
    const auto recording = zarvex::resources::findByIdentifier ("noiserecording_wav");

    if (recording.isValid())
    {
        // The stream reads the embedded bytes in place; the reader owns it, or deletes it
        // when the recording cannot be read.
        std::unique_ptr<juce::AudioFormatReader> reader (noisePlayer.getWavFormat().createReaderFor (
            new juce::MemoryInputStream (recording.data, (size_t) recording.size, false), true));

        if (reader != nullptr)
            noisePlayer.setReader (std::move (reader));
    }

    noisePlayer.requestStart();
    noisePlayer.setLooping (true);
}

void ZarvexAudioProcessor::reset()
{
    for (auto& filter : bandFilters)
        filter.reset();

    for (size_t band = 0; band < 4; ++band)
    {
        linkedCompressors[band].resetState();
        channelCompressors[band][0].resetState();
        channelCompressors[band][1].resetState();
    }
}

// ---------------------------------------------------------------------------------------
// Block-rate settings

void ZarvexAudioProcessor::updateDspParameters()
{
    const float attack = juce::jlimit (0.0f, 1.0f, compAttackParam->getValue());
    const float release = juce::jlimit (0.0f, 1.0f, compReleaseParam->getValue());
    const float attackMs = 0.1f + 29.9f * attack;
    const float releaseMs = 10.0f + 990.0f * release;

    for (size_t band = 0; band < 4; ++band)
    {
        for (auto* compressor : { &linkedCompressors[band], &channelCompressors[band][0], &channelCompressors[band][1] })
        {
            compressor->setAttack (attackMs);
            compressor->setRelease (releaseMs);
        }
    }

    const float noise = juce::jlimit (0.0f, 1.0f, noiseParam->getValue());
    noisePlayer.setGainTarget (5.0f * noise * noise);

    setDSPBypass (dspBypassParam->getValue() >= 0.5f);
}

void ZarvexAudioProcessor::setDSPBypass (bool shouldBypass)
{
    QuenzilProcessor::setDSPBypass (shouldBypass);

    if (shouldBypass == bypassActive)
        return;

    bypassActive = shouldBypass;
    fullyBypassed = false;

    if (shouldBypass)
    {
        wetFadeOut.start();
        dryFadeIn.start();
    }
    else
    {
        wetFadeIn.start();
        dryFadeOut.start();
    }
}

void ZarvexAudioProcessor::setOversampling (int factor)
{
    // Processing stays suspended while this or any other reconfiguration runs, and until
    // the host has heard of the new latency: a block that ran first would play with a
    // latency the host does not know yet.
    const ScopedSuspension suspension (*this);

    {
        // Keeps two reconfigurations (a state load on a host thread, the options menu)
        // apart.
        const juce::ScopedLock reconfiguring (getReconfigurationLock());
        configureOversampling (factor);
    }

    announceLatency();
}

void ZarvexAudioProcessor::configureOversampling (int factor)
{
    if (factor != 1 && factor != 2 && factor != 4 && factor != 8 && factor != 16)
        factor = 1;

    oversamplingFactor = factor;
    oversamplingActive = factor > 1;

    if (oversamplingActive)
    {
        oversamplerIndex = factor == 2 ? 0 : factor == 4 ? 1 : factor == 8 ? 2 : 3;
        oversamplers[(size_t) oversamplerIndex]->prepare (hostBlockSize);
        oversamplerBlockSize = hostBlockSize;
    }

    const double processingRate = factor * hostSampleRate;

    noisePlayer.prepare (processingRate);
    meter.prepare ((int) processingRate, 5.0, 250.0, 1.0);

    for (auto& filter : bandFilters)
        filter.prepare (processingRate);

    for (size_t band = 0; band < 4; ++band)
    {
        for (auto* compressor : { &linkedCompressors[band], &channelCompressors[band][0], &channelCompressors[band][1] })
        {
            compressor->setSampleRate (processingRate);
            compressor->setCurveFactor (compressorCurveFactor);
            compressor->setThreshold (compressorThresholdDb);
        }
    }
}

int ZarvexAudioProcessor::getEngineLatency() const
{
    const juce::ScopedLock reconfiguring (getReconfigurationLock());
    return oversamplingActive ? juce::roundToInt (oversamplers[(size_t) oversamplerIndex]->getLatencyInSamples()) : 0;
}

void ZarvexAudioProcessor::announceLatency()
{
    // Hosts read the latency when they activate the plug-in, before any block, and the
    // listeners it reaches may lock or post a message: told only by the thread that
    // reconfigured, while processing is still suspended and with no lock held (a host
    // may answer at once). Two threads reconfiguring side by side each check afterwards
    // that the value told is still the engine's, so the last word is the current one.
    for (;;)
    {
        const int latency = getEngineLatency();
        setLatencySamples (latency);

        if (getEngineLatency() == latency)
            break;
    }
}

// ---------------------------------------------------------------------------------------
// Audio

void ZarvexAudioProcessor::addBufferInto (juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int n)
{
    if (n < 1)
        return;

    destination.addFrom (0, 0, source, 0, 0, n);
    destination.addFrom (1, 0, source, 1, 0, n);
}

float ZarvexAudioProcessor::softClip (float x, float drive) noexcept
{
    return zarvex::SoftClipper::clip (x, drive);
}

void ZarvexAudioProcessor::sanitiseInput (juce::AudioBuffer<float>& buffer, int n) noexcept
{
    // One infinite or undefined sample would stay in the filter and compressor states
    // for good, and a huge finite one overflows to infinity on its way through the gains;
    // such a block is processed as silence instead.
    if (! isPlausibleAudio (buffer.getReadPointer (0), n) || ! isPlausibleAudio (buffer.getReadPointer (1), n))
    {
        buffer.clear (0, 0, n);
        buffer.clear (1, 0, n);
    }
}

void ZarvexAudioProcessor::runKernel (float* left, float* right, int numFrames)
{
    alignas (32) float inputGain[kernelSpan], direct[kernelSpan], volume[4][kernelSpan];
    alignas (32) float noise[kernelSpan], mix[kernelSpan], output[kernelSpan];

    zarvex::KernelControls controls;
    controls.inputGain = inputGain;
    controls.direct = direct;
    controls.noise = noise;
    controls.mix = mix;
    controls.output = output;

    for (size_t band = 0; band < 4; ++band)
    {
        controls.bandVolume[band] = volume[band];
        controls.bandMuted[band] = bandMuteParams[band]->getValue() >= 0.5f;
    }

    const bool directOn = directParam->getValue() >= 0.5f;
    controls.stereoLink = stereoLink.load (std::memory_order_relaxed);
    controls.meterOnInput = meterSource.load (std::memory_order_relaxed) == 0;
    controls.outputTrim = outputTrim;

    kernel.load (bandFilters, linkedCompressors, channelCompressors, meter);

    for (int start = 0; start < numFrames; start += kernelSpan)
    {
        const int n = std::min (kernelSpan, numFrames - start);

        readRamp (inputParam->getRamp(), inputGain, n);
        readRamp (directParam->getRamp(), direct, n);

        for (size_t band = 0; band < 4; ++band)
            readRamp (bandVolumeParams[band]->getRamp(), volume[band], n);

        readRamp (mixParam->getRamp(), mix, n);
        readRamp (outputParam->getRamp(), output, n);

        noisePlayer.readSamples (noise, n);

        // Without the direct signal the noise is raised a little to keep its level.
        if (! directOn)
            for (int i = 0; i < n; ++i)
                noise[i] = (float) (noise[i] * 1.11);

        kernel.process (left + start, right + start, n, controls);
    }

    kernel.store (bandFilters, linkedCompressors, channelCompressors, meter);
}

void ZarvexAudioProcessor::processStereoSample (float& left, float& right)
{
    runKernel (&left, &right, 1);
}

void ZarvexAudioProcessor::processStereoBlock (juce::AudioBuffer<float>& buffer, int n)
{
    juce::ScopedNoDenormals noDenormals;

    // A meter that ever followed a non-finite value would read so for the rest of the
    // session: it starts again from silence instead.
    const juce::ScopeGuard keepMeterFinite { [this] { if (! std::isfinite (meter.getRawLevel())) meter.setRawLevel (0.0); } };

    if (fullyBypassed)
    {
        for (int i = 0; i < n; ++i)
            meter.process (0.0f);

        flushSubnormals (buffer.getWritePointer (0), n);
        flushSubnormals (buffer.getWritePointer (1), n);
        return;
    }

    if (n > 0)
    {
        sanitiseInput (buffer, n);
        dryBuffer.copyFrom (0, 0, buffer, 0, 0, n);
        dryBuffer.copyFrom (1, 0, buffer, 1, 0, n);
    }

    auto* oversampler = oversamplers[(size_t) oversamplerIndex].get();

    // The latency is not reported from here: whoever changes the factor tells the host
    // before processing resumes, and listeners are never called on the audio thread.
    if (oversamplingActive && oversampler != nullptr && oversamplerBlockSize > 0)
    {
        // The oversampler's buffers hold oversamplerBlockSize host frames; a longer block
        // goes through in pieces, which gives the same result as one call.
        float* const left = buffer.getWritePointer (0);
        float* const right = buffer.getWritePointer (1);

        for (int start = 0; start < n; start += oversamplerBlockSize)
        {
            const int length = std::min (oversamplerBlockSize, n - start);
            const auto up = oversampler->processUp (left + start, right + start, length);
            runKernel (up.left, up.right, length * oversampler->getFactor());
            oversampler->processDown (left + start, right + start, length);
        }
    }
    else
    {
        if (n > 0)
            runKernel (buffer.getWritePointer (0), buffer.getWritePointer (1), n);
    }

    if (softClipEnabled.load (std::memory_order_relaxed) && n > 0)
    {
        zarvex::SoftClipper::clipBlock (buffer.getWritePointer (0), n, softClipDrive);
        zarvex::SoftClipper::clipBlock (buffer.getWritePointer (1), n, softClipDrive);
    }

    if (bypassActive)
    {
        if (! wetFadeOut.isFinished() || ! dryFadeIn.isFinished())
        {
            applyFadeRamp (wetFadeOut, buffer, n);
            applyFadeRamp (dryFadeIn, dryBuffer, n);
            addBufferInto (buffer, dryBuffer, n);
        }
        else
        {
            buffer.clear (0, 0, n);
            buffer.clear (1, 0, n);
            addBufferInto (buffer, dryBuffer, n);
            fullyBypassed = true;
        }
    }
    else if (! wetFadeIn.isFinished() || ! dryFadeOut.isFinished())
    {
        applyFadeRamp (wetFadeIn, buffer, n);
        applyFadeRamp (dryFadeOut, dryBuffer, n);
        addBufferInto (buffer, dryBuffer, n);
    }
}
