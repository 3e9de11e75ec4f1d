// SPDX-License-Identifier: GPL-3.0-or-later
// The VST2 entry points, the library's only exported symbols: VSTPluginMain, and main
// for hosts that look for that name. Each makes one instance (Vst2Client.cpp).
#include <cstdint>

namespace Vst2
{
#include <pluginterfaces/vst2.x/aeffectx.h>
}

#include "formats/vst2/Vst2Client.h"

#define ZARVEX_VST2_ENTRY extern "C" __attribute__ ((visibility ("default")))

ZARVEX_VST2_ENTRY Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host);
ZARVEX_VST2_ENTRY Vst2::AEffect* VSTPluginMain (Vst2::audioMasterCallback host)
{
    return zarvex::vst2::createEffect (host);
}

ZARVEX_VST2_ENTRY Vst2::AEffect* zarvexVst2Main (Vst2::audioMasterCallback host) asm ("main");
ZARVEX_VST2_ENTRY Vst2::AEffect* zarvexVst2Main (Vst2::audioMasterCallback host)
{
    return VSTPluginMain (host);
}
