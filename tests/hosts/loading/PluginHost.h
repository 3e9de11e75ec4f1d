// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the loading tests and their child program need to act as a host: load either
// plug-in library, make and delete its one instance, and unload it, through the same
// entry points a CLAP or VST2 host uses. Neither JUCE nor libcurl is linked.
#include "formats/clap/ClapAbi.h"
#include "tests/unit/support/ProcessThreads.h"

#include <cstdint>
#include <dirent.h>
#include <dlfcn.h>
#include <fstream>
#include <map>
#include <string>

namespace zarvex::loading
{
namespace clap = zarvex::clap;

enum class Format { vst2, clap };

inline std::string nameOf (Format format) { return format == Format::vst2 ? "VST2" : "CLAP"; }

// The few VST2 entries a host needs to make and close an effect.
struct Vst2Effect;
using Vst2HostCallback = std::intptr_t (*) (Vst2Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
using Vst2Dispatcher = std::intptr_t (*) (Vst2Effect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
struct Vst2Effect
{
    std::int32_t magic;
    Vst2Dispatcher dispatcher;
};
using Vst2Main = Vst2Effect* (*) (Vst2HostCallback);
constexpr std::int32_t effOpen = 0, effClose = 1, audioMasterVersion = 1;

inline std::intptr_t vst2HostCallback (Vst2Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

inline const clap::Host& clapHost()
{
    static const clap::Host host = []
    {
        clap::Host h {};
        h.clapVersion = clap::ourVersion;
        h.name = "Zarvex loading test";
        h.vendor = "Brindlewax";
        h.url = "";
        h.version = "1.0";
        h.getExtension = [] (const clap::Host*, const char*) -> const void* { return nullptr; };
        h.requestRestart = [] (const clap::Host*) {};
        h.requestProcess = [] (const clap::Host*) {};
        h.requestCallback = [] (const clap::Host*) {};
        return h;
    }();
    return host;
}

/** True while a file whose path is the given one is mapped into this process; with
    anywhere, one whose path merely contains it. */
inline bool isMapped (const std::string& path, bool anywhere = false)
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    while (std::getline (maps, line))
    {
        if (anywhere ? line.find (path) != std::string::npos
                     : line.size() >= path.size() && line.compare (line.size() - path.size(), path.size(), path) == 0)
            return true;
    }

    return false;
}

/** The number of entries of a folder of /proc (threads, descriptors). */
inline int countEntries (const char* folder)
{
    int count = 0;

    if (auto* entries = opendir (folder))
    {
        while (auto* entry = readdir (entries))
            count += entry->d_name[0] != '.' ? 1 : 0;

        closedir (entries);
    }

    return count;
}

/** The names of this process's threads, each with how many carry it: "name x count, ...". */
inline std::string describeThreads()
{
    std::map<std::string, int> names;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;

            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string threadName;
            std::getline (comm, threadName);
            ++names[threadName];
        }

        closedir (tasks);
    }

    std::string text;

    for (const auto& [name, count] : names)
        text += (text.empty() ? "" : ", ") + name + " x " + std::to_string (count);

    return text;
}

using zarvex::test::isThreadRunning;

/** One library and at most one instance of it. */
class LoadedPlugin
{
public:
    LoadedPlugin (Format f, const std::string& libraryPath) : format (f), path (libraryPath)
    {
        library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

        if (library != nullptr && format == Format::clap)
        {
            entry = static_cast<const clap::PluginEntry*> (dlsym (library, "clap_entry"));

            if (entry != nullptr && ! entry->init (path.c_str()))
                entry = nullptr;
        }
    }

    ~LoadedPlugin()
    {
        destroyInstance();
        unload();
    }

    LoadedPlugin (const LoadedPlugin&) = delete;
    LoadedPlugin& operator= (const LoadedPlugin&) = delete;

    bool isLoaded() const { return library != nullptr && (format == Format::vst2 || entry != nullptr); }

    /** The library's file as the loader maps it (symbolic links resolved). */
    std::string mappedPath() const
    {
        char resolved[4096];
        return realpath (path.c_str(), resolved) != nullptr ? std::string (resolved) : path;
    }

    bool createInstance()
    {
        if (format == Format::vst2)
        {
            if (auto main = reinterpret_cast<Vst2Main> (dlsym (library, "VSTPluginMain")))
                effect = main (&vst2HostCallback);

            if (effect != nullptr)
                effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);

            return effect != nullptr;
        }

        auto* factory = static_cast<const clap::PluginFactory*> (entry->getFactory (clap::pluginFactoryId));

        if (factory == nullptr || factory->getPluginCount (factory) != 1)
            return false;

        plugin = factory->createPlugin (factory, &clapHost(), factory->getPluginDescriptor (factory, 0)->id);

        if (plugin != nullptr && ! plugin->init (plugin))
        {
            plugin->destroy (plugin);
            plugin = nullptr;
        }

        return plugin != nullptr;
    }

    void destroyInstance()
    {
        if (effect != nullptr)
            effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);

        if (plugin != nullptr)
            plugin->destroy (plugin);

        effect = nullptr;
        plugin = nullptr;
    }

    void unload()
    {
        if (entry != nullptr)
            entry->deinit();

        if (library != nullptr)
            dlclose (library);

        entry = nullptr;
        library = nullptr;
    }

private:
    Format format;
    std::string path;
    void* library = nullptr;
    const clap::PluginEntry* entry = nullptr;
    Vst2Effect* effect = nullptr;
    const clap::Plugin* plugin = nullptr;
};
} // namespace zarvex::loading
