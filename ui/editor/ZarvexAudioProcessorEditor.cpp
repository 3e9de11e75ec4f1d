// SPDX-License-Identifier: GPL-3.0-or-later
#include "ZarvexAudioProcessorEditor.h"

#include "core/ZarvexAudioProcessor.h"

ZarvexAudioProcessorEditor::ZarvexAudioProcessorEditor (ZarvexAudioProcessor& p)
    : juce::AudioProcessorEditor (p), zarvexProcessor (p)
{
    setSize (1000, 330);
}

ZarvexAudioProcessorEditor::~ZarvexAudioProcessorEditor() = default;

void ZarvexAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff202020));
    g.setColour (juce::Colour (0xffd2d2d2));
    g.setFont (40.0f);
    g.drawText (zarvexProcessor.getName(), getLocalBounds(), juce::Justification::centred);
}
