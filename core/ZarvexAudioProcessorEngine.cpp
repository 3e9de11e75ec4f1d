// SPDX-License-Identifier: GPL-3.0-or-later
// The signal engine of the processor: block-rate settings, oversampling, the
// per-sample chain and the bypass crossfade.
#include "ZarvexAudioProcessor.h"

void ZarvexAudioProcessor::setDSPBypass (bool shouldBypass)
{
    QuenzilProcessor::setDSPBypass (shouldBypass);
}

void ZarvexAudioProcessor::setOversampling (int factor)
{
    oversamplingFactor = factor;
}

void ZarvexAudioProcessor::updateDspParameters()
{
}

void ZarvexAudioProcessor::processStereoBlock (juce::AudioBuffer<float>&, int)
{
}

void ZarvexAudioProcessor::reset()
{
}
