// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zarvex::clap
{
/** The audio ports the host sees (one main port each way, as wide as the processor's
    main bus) and the three layouts it may choose between: stereo, mono, mono to stereo.
    Main thread. */
namespace ClapAudioPorts
{
    std::uint32_t count (const juce::AudioProcessor& processor, bool isInput);
    bool info (const juce::AudioProcessor& processor, std::uint32_t index, bool isInput, AudioPortInfo* info);

    std::uint32_t configCount() noexcept;
    bool configInfo (std::uint32_t index, AudioPortsConfig* config);

    /** Gives the processor the layout; only while the plug-in is deactivated. */
    bool selectConfig (juce::AudioProcessor& processor, Id configId);
} // namespace ClapAudioPorts
} // namespace zarvex::clap
