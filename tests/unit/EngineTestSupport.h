// SPDX-License-Identifier: GPL-3.0-or-later
// Small fixtures for the signal engine tests: a processor with chosen settings, test
// signals and block-wise processing.
#pragma once

#include "core/ZarvexAudioProcessor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <memory>

namespace zarvex::test
{
// Settings for one engine test; the float fields are normalised 0 to 1 values and four bands get
// their own volume and mute.
struct EngineSettings
{
    float input = 0.5f, mix = 0.5f, output = 0.5f, noise = 0.0f;   // normalised
    std::array<float, 4> volume { 0.5f, 0.5f, 0.5f, 0.5f };
    std::array<bool, 4> muted {};
    bool direct = true;
    bool link = true;
    bool softClip = false;
    int factor = 1;
    float attack = 0.06f, release = 0.08f;
};

// Passes each setting to its parameter, with booleans as 0 or 1, and assigns the link and
// soft-clip flags directly; the oversampling factor is not applied here but by makeProcessor.
inline void applySettings (ZarvexAudioProcessor& p, const EngineSettings& s)
{
    p.inputParam->setValue (s.input);
    p.mixParam->setValue (s.mix);
    p.outputParam->setValue (s.output);
    p.noiseParam->setValue (s.noise);
    p.compAttackParam->setValue (s.attack);
    p.compReleaseParam->setValue (s.release);
    p.directParam->setValue (s.direct ? 1.0f : 0.0f);

    for (size_t band = 0; band < 4; ++band)
    {
        p.bandVolumeParams[band]->setValue (s.volume[band]);
        p.bandMuteParams[band]->setValue (s.muted[band] ? 1.0f : 0.0f);
    }

    p.stereoLink = s.link;
    p.softClipEnabled = s.softClip;
}

// Applies the settings, then the oversampling factor, and calls prepareToPlay last, so the
// processor is ready for processBlock when returned.
inline std::unique_ptr<ZarvexAudioProcessor> makeProcessor (const EngineSettings& s, double rate = 48000.0, int blockSize = 512)
{
    auto p = std::make_unique<ZarvexAudioProcessor>();
    applySettings (*p, s);
    p->setOversampling (s.factor);
    p->prepareToPlay (rate, blockSize);
    return p;
}

/** A stereo test signal with level changes that drive the compressors through attack
    and release: tones, a decaying burst and some noise, different on each side. */
inline juce::AudioBuffer<float> makeSignal (int n, double rate = 48000.0, int seed = 1)
{
    juce::AudioBuffer<float> b (2, n);
    juce::Random random (seed);

    for (int i = 0; i < n; ++i)
    {
        const double t = i / rate;
        // Swings between 0.05 and 0.95 seven times a second (sin squared of pi x 7t), pushing the
        // compressors into attack and release.
        const double envelope = 0.05 + 0.9 * std::pow (std::sin (3.14159 * t * 7.0), 2.0);
        // The noise is at most 0.025 either way; the same seed gives the same signal, since both
        // channels draw from one generator in turn.
        b.setSample (0, i, (float) (envelope * (0.6 * std::sin (6.2832 * 110.0 * t) + 0.3 * std::sin (6.2832 * 4200.0 * t))
                                    + 0.05 * (random.nextFloat() - 0.5f)));
        b.setSample (1, i, (float) (0.5 * envelope * std::sin (6.2832 * 1000.0 * t + 1.0) + 0.2 * std::sin (6.2832 * 11000.0 * t)
                                    + 0.05 * (random.nextFloat() - 0.5f)));
    }

    return b;
}

/** Runs the buffer through processBlock in blocks of at most blockSize. */
inline void processInBlocks (ZarvexAudioProcessor& p, juce::AudioBuffer<float>& buffer, int blockSize)
{
    juce::MidiBuffer midi;

    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        // This block points into the buffer's own memory from start, so processing is in place;
        // the last block may be shorter, e.g. 1000 samples in 512s gives 512 then 488.
        juce::AudioBuffer<float> block (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        p.processBlock (block, midi);
    }
}

// Walks a's sample count, so b must be at least as long.
inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channels = 2)
{
    float worst = 0.0f;

    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < a.getNumSamples(); ++i)
            worst = std::max (worst, std::abs (a.getSample (c, i) - b.getSample (c, i)));

    return worst;
}

// Compares the bytes of samples start up to end on both channels, so 0.0 and -0.0 count as
// different.
inline bool bitIdentical (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int start, int end)
{
    for (int c = 0; c < 2; ++c)
        if (std::memcmp (a.getReadPointer (c, start), b.getReadPointer (c, start), sizeof (float) * (size_t) (end - start)) != 0)
            return false;

    return true;
}
} // namespace zarvex::test
