// SPDX-License-Identifier: GPL-3.0-or-later
// The CLAP entry point: the library's one exported symbol, its plug-in factory and
// the descriptor of the one plug-in it offers.
#include "formats/clap/ClapAbi.h"
#include "formats/clap/ClapJuceWrapper.h"

#include "core/ProductInfo.h"

#include <atomic>
#include <cstring>
#include <new>

namespace zarvex::clap
{
namespace
{
    // Host calls to init and deinit come in pairs and may repeat; the factory is
    // served only between them.
    std::atomic<int> entryInitCount { 0 };

    const char* const features[] { "audio-effect", "stereo", nullptr };

    const PluginDescriptor descriptor {
        ourVersion,
        productInfo::clapPluginId,
        productInfo::productName,
        productInfo::makerName,
        productInfo::makerWebsite,
        productInfo::makerWebsite,
        productInfo::makerWebsite,
        productInfo::versionText,
        "",
        features,
    };

    bool isInitialised() noexcept { return entryInitCount.load() > 0; }

    const Plugin* createPlugin (const PluginFactory* factory, const Host* host, const char* pluginId) noexcept;

    const PluginFactory factory {
        [] (const PluginFactory* f) -> std::uint32_t { return f == &factory && isInitialised() ? 1u : 0u; },
        [] (const PluginFactory* f, std::uint32_t index) -> const PluginDescriptor*
        { return f == &factory && isInitialised() && index == 0 ? &descriptor : nullptr; },
        createPlugin,
    };

    const Plugin* createPlugin (const PluginFactory* f, const Host* host, const char* pluginId) noexcept
    {
        // Refused before anything of the product exists: wrong factory, missing or
        // incompatible host, or another plug-in's id.
        if (f != &factory || ! isInitialised() || host == nullptr || ! isCompatible (host->clapVersion)
            || pluginId == nullptr || std::strcmp (pluginId, descriptor.id) != 0)
            return nullptr;

        try
        {
            auto* wrapper = new ClapJuceWrapper (*host, descriptor);
            return wrapper->getClapPlugin();
        }
        catch (...)
        {
            return nullptr;
        }
    }

    bool entryInit (const char*) noexcept
    {
        entryInitCount.fetch_add (1);
        return true;
    }

    void entryDeinit() noexcept
    {
        int count = entryInitCount.load();

        // A deinit without a matching init changes nothing.
        while (count > 0 && ! entryInitCount.compare_exchange_weak (count, count - 1))
        {
        }
    }

    const void* entryGetFactory (const char* factoryId) noexcept
    {
        if (factoryId == nullptr || ! isInitialised() || std::strcmp (factoryId, pluginFactoryId) != 0)
            return nullptr;

        return &factory;
    }
} // namespace
} // namespace zarvex::clap

extern "C" __attribute__ ((visibility ("default"))) const zarvex::clap::PluginEntry clap_entry {
    zarvex::clap::ourVersion,
    zarvex::clap::entryInit,
    zarvex::clap::entryDeinit,
    zarvex::clap::entryGetFactory,
};
