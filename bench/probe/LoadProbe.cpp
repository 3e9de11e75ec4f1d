// SPDX-License-Identifier: GPL-3.0-or-later
// Loads one plug-in library the way a host's scan does and prints how long it took, in
// nanoseconds: first the dlopen alone, then the whole load, from dlopen to the VST2 effect
// (VSTPluginMain, which makes an instance) or to the CLAP descriptor (clap_entry init,
// factory, descriptor). A process of its own, so that nothing is loaded before.
// Usage: zarvex_load_probe vst2|clap <library>
#include "formats/clap/ClapAbi.h"

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace
{
struct Vst2Effect;
using Vst2HostCallback = std::intptr_t (*) (Vst2Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
struct Vst2Effect
{
    std::int32_t magic;
    std::intptr_t (*dispatcher) (Vst2Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
};
using Vst2Main = Vst2Effect* (*) (Vst2HostCallback);
constexpr std::int32_t effClose = 1, audioMasterVersion = 1;

std::intptr_t hostCallback (Vst2Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
        return 2;

    const bool vst2 = std::strcmp (argv[1], "vst2") == 0;
    const char* path = argv[2];
    const auto start = std::chrono::steady_clock::now();

    void* library = dlopen (path, RTLD_NOW | RTLD_LOCAL);
    const auto opened = std::chrono::steady_clock::now();

    if (library == nullptr)
        return 3;

    Vst2Effect* effect = nullptr;
    const zarvex::clap::PluginEntry* entry = nullptr;

    if (vst2)
    {
        if (auto main = reinterpret_cast<Vst2Main> (dlsym (library, "VSTPluginMain")))
            effect = main (&hostCallback);

        if (effect == nullptr)
            return 4;
    }
    else
    {
        entry = static_cast<const zarvex::clap::PluginEntry*> (dlsym (library, "clap_entry"));

        if (entry == nullptr || ! entry->init (path))
            return 4;

        auto* factory = static_cast<const zarvex::clap::PluginFactory*> (entry->getFactory (zarvex::clap::pluginFactoryId));

        if (factory == nullptr || factory->getPluginDescriptor (factory, 0) == nullptr)
            return 5;
    }

    const auto end = std::chrono::steady_clock::now();
    const auto ns = [start] (auto t) { return (long long) std::chrono::duration_cast<std::chrono::nanoseconds> (t - start).count(); };
    std::printf ("%lld %lld\n", ns (opened), ns (end));
    std::fflush (stdout);

    if (effect != nullptr)
        effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);

    if (entry != nullptr)
        entry->deinit();

    dlclose (library);
    return 0;
}
