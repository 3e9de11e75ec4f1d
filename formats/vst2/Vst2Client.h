// SPDX-License-Identifier: GPL-3.0-or-later
// Between the VST2 entry points and JUCE's VST2 client. Include after the VST2 types,
// which JUCE declares in the namespace Vst2.
#pragma once

namespace zarvex::vst2
{
/** What VSTPluginMain answers: null when the host reports no VST version, otherwise a new
    instance (the processor in JUCE's VST2 wrapper), or null when making it failed. */
Vst2::AEffect* createEffect (Vst2::audioMasterCallback host);
} // namespace zarvex::vst2
