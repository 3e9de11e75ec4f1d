// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapAudioPorts.h"

#include "formats/clap/ClapText.h"

#include <cstring>
#include <iterator>

namespace zarvex::clap::ClapAudioPorts
{
namespace
{
    // One entry of the layout table; id is what selectConfig matches against the host's choice,
    // and inputs and outputs are the main-bus channel counts of that layout.
    struct PortsConfig
    {
        Id id;
        const char* name;
        int inputs, outputs;
    };

    // The layouts the processor accepts, stereo first as it is the default.
    constexpr PortsConfig portsConfigs[] {
        { 0, "Stereo", 2, 2 },
        { 1, "Mono", 1, 1 },
        { 2, "Mono to Stereo", 1, 2 },
    };

    // Yields null for any width other than 1 or 2; every table entry has a width of 1 or 2, so
    // configInfo always gets a type.
    const char* portTypeFor (int channels) noexcept
    {
        return channels == 1 ? portMono : (channels == 2 ? portStereo : nullptr);
    }

    // Any count other than 1 becomes stereo, which covers the table's values of 1 and 2.
    juce::AudioChannelSet channelSetFor (int channels)
    {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }
} // namespace

// Reports at most one port per direction, and none when that main bus has no channels; for
// example, a layout without input channels reports 0 input ports.
std::uint32_t count (const juce::AudioProcessor& processor, bool isInput)
{
    const auto layout = processor.getBusesLayout();
    const int channels = isInput ? layout.getMainInputChannels() : layout.getMainOutputChannels();
    return channels > 0 ? 1u : 0u;
}

bool info (const juce::AudioProcessor& processor, std::uint32_t index, bool isInput, AudioPortInfo* info)
{
    // Only index 0 can pass, and only when that direction has channels; a refused call leaves info
    // untouched.
    if (info == nullptr || index >= count (processor, isInput))
        return false;

    const auto layout = processor.getBusesLayout();
    const int ins = layout.getMainInputChannels();
    const int outs = layout.getMainOutputChannels();
    const int channels = isInput ? ins : outs;

    // Zeroing first gives every field not set below a defined value.
    std::memset (info, 0, sizeof (AudioPortInfo));
    info->id = 0;
    copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
    info->flags = audioPortIsMain;
    info->channelCount = (std::uint32_t) channels;
    info->portType = portTypeFor (channels);
    // The host may hand one buffer for both directions only when their widths agree.
    info->inPlacePair = ins == outs ? 0 : invalidId;
    return true;
}

std::uint32_t configCount() noexcept
{
    return (std::uint32_t) std::size (portsConfigs);
}

bool configInfo (std::uint32_t index, AudioPortsConfig* config)
{
    if (config == nullptr || index >= configCount())
        return false;

    const auto& c = portsConfigs[index];
    // Each layout is described as exactly one main input and one main output port.
    std::memset (config, 0, sizeof (AudioPortsConfig));
    config->id = c.id;
    copyText (c.name, config->name, sizeof (config->name));
    config->inputPortCount = 1;
    config->outputPortCount = 1;
    config->hasMainInput = true;
    config->mainInputChannelCount = (std::uint32_t) c.inputs;
    config->mainInputPortType = portTypeFor (c.inputs);
    config->hasMainOutput = true;
    config->mainOutputChannelCount = (std::uint32_t) c.outputs;
    config->mainOutputPortType = portTypeFor (c.outputs);
    return true;
}

// An id that is not in the table returns false and leaves the processor's layout unchanged;
// otherwise the result is whatever setBusesLayout reports.
bool selectConfig (juce::AudioProcessor& processor, Id configId)
{
    for (const auto& c : portsConfigs)
    {
        if (c.id != configId)
            continue;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (c.inputs));
        layout.outputBuses.add (channelSetFor (c.outputs));
        return processor.setBusesLayout (layout);
    }

    return false;
}
} // namespace zarvex::clap::ClapAudioPorts
