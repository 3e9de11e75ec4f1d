// SPDX-License-Identifier: GPL-3.0-or-later
// The plug-in as JUCE's VST2 hosting code finds and opens it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zarvex::test::vst2
{
struct LoadedPlugin
{
    std::unique_ptr<juce::PluginDescription> description;
    std::unique_ptr<juce::AudioPluginInstance> instance;
};

/** Scans the built plug-in and opens one instance of what the scan found. */
inline LoadedPlugin loadPlugin (double sampleRate = 44100.0, int blockSize = 512)
{
    juce::VSTPluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, ZARVEX_VST2_PATH);

    LoadedPlugin loaded;
    if (found.isEmpty())
        return loaded;

    loaded.description = std::make_unique<juce::PluginDescription> (*found[0]);
    juce::String error;
    loaded.instance = format.createInstanceFromDescription (*loaded.description, sampleRate, blockSize, error);
    return loaded;
}

inline bool isFinite (const juce::AudioBuffer<float>& b)
{
    for (int c = 0; c < b.getNumChannels(); ++c)
        for (int i = 0; i < b.getNumSamples(); ++i)
            if (! std::isfinite (b.getSample (c, i)))
                return false;

    return true;
}
} // namespace zarvex::test::vst2
