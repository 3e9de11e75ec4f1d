// SPDX-License-Identifier: GPL-3.0-or-later
// JUCE's VST2 client, compiled here rather than from its module, and the instances our
// entry points (Vst2Entry.cpp) make with it.

#include <juce_audio_plugin_client/juce_audio_plugin_client_VST2.cpp>

// JUCE's own entry points give way to ours, which make the instances below.
#pragma weak VSTPluginMain
#pragma weak main_plugin

#include "formats/vst2/Vst2Client.h"

namespace zarvex::vst2
{
Vst2::AEffect* createEffect (Vst2::audioMasterCallback host)
{
    // As JUCE's own entry point does.
    ScopedJuceInitialiser_GUI libraryInitialiser;
    SharedResourcePointer<HostDrivenEventLoop> hostDrivenEventLoop;

    try
    {
        if (host (nullptr, Vst2::audioMasterVersion, 0, 0, nullptr, 0) == 0)
            return nullptr;

        std::unique_ptr<AudioProcessor> processor { createPluginFilterOfType (AudioProcessor::wrapperType_VST) };
        auto* processorPtr = processor.get();

        if (processorPtr == nullptr)
            return nullptr;

        auto* effect = (new JuceVSTWrapper (host, std::move (processor)))->getAEffect();

        if (auto* callbackHandler = dynamic_cast<VSTCallbackHandler*> (processorPtr))
        {
            callbackHandler->handleVstHostCallbackAvailable ([host, effect] (int32 opcode, int32 index, pointer_sized_int value,
                                                                             void* ptr, float opt)
                                                             { return host (effect, opcode, index, value, ptr, opt); });
        }

        return effect;
    }
    catch (...)
    {
    }

    return nullptr;
}
} // namespace zarvex::vst2
