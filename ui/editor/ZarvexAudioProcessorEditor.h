// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class ZarvexAudioProcessor;

/** The editor the host opens over the processor. */
class ZarvexAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    explicit ZarvexAudioProcessorEditor (ZarvexAudioProcessor& processor);
    ~ZarvexAudioProcessorEditor() override;

    void paint (juce::Graphics& g) override;

private:
    ZarvexAudioProcessor& zarvexProcessor; // the processor shown; outlives the editor

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZarvexAudioProcessorEditor)
};
