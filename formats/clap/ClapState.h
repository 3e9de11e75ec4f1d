// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace zarvex::clap
{
class ClapParameterBridge;

/** The processor's state through the host's streams. Main thread. */
namespace ClapState
{
    /** Writes the processor's state blob, in as many pieces as the host takes at a time. */
    bool save (juce::AudioProcessor& processor, const OutputStream* stream);

    /** Reads a whole state blob and hands it to the processor, but only one the processor
        itself would read completely: a cut-short or foreign blob changes nothing. The
        host then reads the values again rather than receiving them as edits. */
    bool load (juce::AudioProcessor& processor, ClapParameterBridge& parameters, const InputStream* stream);
} // namespace ClapState
} // namespace zarvex::clap
