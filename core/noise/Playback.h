// SPDX-License-Identifier: GPL-3.0-or-later
// Placeholder until the noise branch lands: the interface and behaviour the engine uses.
#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace quenzil
{
class Playback : public juce::Thread
{
public:
    Playback() : juce::Thread ("FilePlaybackThread") {}
    ~Playback() override { stopThread (1000); }

    void setReader (std::unique_ptr<juce::AudioFormatReader> r) { reader = std::move (r); }
    void requestStart() { playing = false; loaded = false; requestState = 1; }
    void setLooping (bool shouldLoop) { looping = shouldLoop; }
    juce::WavAudioFormat& getWavFormat() noexcept { return wavFormat; }

    void setGainTarget (float v)
    {
        if (v == gainTarget)
            return;
        gainTarget = v;
        gainCountdown = gainSteps;
        if (gainSteps < 1) gainCurrent = v;
        else gainStep = (v - gainCurrent) / (float) gainSteps;
    }

    void prepare (double processingRate)
    {
        rate = juce::jmax (0.001, fileRate / processingRate);
        processingSampleRate = processingRate;
        gainSteps = (int) (0.01 * processingRate);
        gainCurrent = gainTarget;
        gainCountdown = -1;
        if (loaded && length > 100)
            position = random.nextInt (juce::Range<int> (1, length - 100));
    }

    float readMonoSample() noexcept
    {
        if (requestState == 1 && ! isThreadRunning())
        {
            startThread (juce::Thread::Priority::highest);
            requestState = 2;
        }
        else if (requestState == 2 && ! isThreadRunning())
        {
            if (loaded) playing = true;
            requestState = 0;
        }

        if (! playing || length == 0)
            return 0.0f;

        if (gainCountdown >= 1)
            gainCurrent = --gainCountdown == 0 ? gainTarget : gainCurrent + gainStep;
        const float gain = gainCountdown >= 0 ? gainCurrent : gainTarget;
        if (gain <= 0.0f)
            return 0.0f;

        const int i = (int) position;
        int j = i + 1;
        const float f = (float) (position - i);
        if (j >= length) j -= length;
        const float s0 = samples.getSample (0, i), s1 = samples.getSample (0, j);
        position += rate;
        if (position >= length) position -= length;
        return ((1.0f - f) * s0 + f * s1) * gain;
    }

    void run() override
    {
        if (reader == nullptr || threadShouldExit()) return;
        fileRate = reader->sampleRate;
        samples.setSize ((int) reader->numChannels, (int) reader->lengthInSamples);
        samples.clear();
        reader->read (&samples, 0, (int) reader->lengthInSamples, 0, true, true);
        length = (int) reader->lengthInSamples;
        rate = juce::jmax (0.001, fileRate / processingSampleRate);
        position = 0;
        loaded = true;
    }

private:
    juce::WavAudioFormat wavFormat;
    std::unique_ptr<juce::AudioFormatReader> reader;
    juce::AudioBuffer<float> samples;
    juce::Random random;
    double position = 0, rate = 1, fileRate = 44100, processingSampleRate = 44100;
    int length = 0;
    std::atomic<int> requestState { -1 };
    bool looping = false;
    std::atomic<bool> loaded { false };
    bool playing = false;
    float gainCurrent = 1, gainTarget = 1, gainStep = 0;
    int gainCountdown = -1, gainSteps = 441;
};
} // namespace quenzil
