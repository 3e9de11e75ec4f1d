// SPDX-License-Identifier: GPL-3.0-or-later
// Both plug-in libraries as a host loads them, seen from outside: what they export and
// what they pull in, and how creating and destroying instances behaves when the news
// service cannot be reached (a name lookup that hangs) or libcurl cannot be loaded.
// The program itself links neither JUCE nor libcurl, so whatever it finds mapped came
// with the plug-in.
#include "formats/clap/ClapAbi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
namespace clap = zarvex::clap;
using Clock = std::chrono::steady_clock;

const std::string vst2Path = ZARVEX_VST2_PATH;
const std::string clapPath = ZARVEX_CLAP_PATH;

double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Waits until the condition holds, at most the given time; true if it does. */
bool waitUntil (const std::function<bool()>& condition, double seconds = 10.0)
{
    const auto start = Clock::now();

    while (! condition())
    {
        if (secondsSince (start) > seconds)
            return false;

        std::this_thread::yield();
    }

    return true;
}

//==============================================================================
// The ELF view of a library file

struct ElfFacts
{
    bool valid = false;
    std::set<std::string> exported;  // defined symbols other libraries can bind to
    std::vector<std::string> needed; // DT_NEEDED entries
};

ElfFacts readElf (const std::string& path)
{
    ElfFacts facts;
    std::ifstream file (path, std::ios::binary);
    const std::string bytes ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());

    if (bytes.size() < sizeof (Elf64_Ehdr) || std::memcmp (bytes.data(), ELFMAG, SELFMAG) != 0
        || bytes[EI_CLASS] != ELFCLASS64)
        return facts;

    Elf64_Ehdr header;
    std::memcpy (&header, bytes.data(), sizeof header);
    std::vector<Elf64_Shdr> sections (header.e_shnum);

    if (header.e_shoff + (size_t) header.e_shnum * sizeof (Elf64_Shdr) > bytes.size())
        return facts;

    std::memcpy (sections.data(), bytes.data() + header.e_shoff, sections.size() * sizeof (Elf64_Shdr));

    auto stringAt = [&] (const Elf64_Shdr& table, size_t offset)
    {
        return std::string (bytes.data() + table.sh_offset + offset);
    };

    for (const auto& section : sections)
    {
        if (section.sh_type == SHT_DYNSYM)
        {
            const auto& names = sections.at (section.sh_link);

            for (size_t at = section.sh_offset; at + sizeof (Elf64_Sym) <= section.sh_offset + section.sh_size; at += sizeof (Elf64_Sym))
            {
                Elf64_Sym symbol;
                std::memcpy (&symbol, bytes.data() + at, sizeof symbol);
                const int binding = ELF64_ST_BIND (symbol.st_info);
                const bool bindable = binding == STB_GLOBAL || binding == STB_WEAK || binding == STB_GNU_UNIQUE;

                if (symbol.st_shndx != SHN_UNDEF && bindable && ELF64_ST_VISIBILITY (symbol.st_other) == STV_DEFAULT)
                    facts.exported.insert (stringAt (names, symbol.st_name));
            }
        }
        else if (section.sh_type == SHT_DYNAMIC)
        {
            const auto& names = sections.at (section.sh_link);

            for (size_t at = section.sh_offset; at + sizeof (Elf64_Dyn) <= section.sh_offset + section.sh_size; at += sizeof (Elf64_Dyn))
            {
                Elf64_Dyn entry;
                std::memcpy (&entry, bytes.data() + at, sizeof entry);

                if (entry.d_tag == DT_NEEDED)
                    facts.needed.push_back (stringAt (names, entry.d_un.d_val));
            }
        }
    }

    facts.valid = true;
    return facts;
}

bool libcurlIsMapped()
{
    std::ifstream maps ("/proc/self/maps");
    std::string line;

    // The file name of each mapping, after the last slash.
    while (std::getline (maps, line))
        if (line.find ("/libcurl") != std::string::npos)
            return true;

    return false;
}

/** True while a thread of this process carries the name. */
bool threadIsAlive (const std::string& name)
{
    bool found = false;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;

            std::ifstream comm (std::string ("/proc/self/task/") + entry->d_name + "/comm");
            std::string threadName;
            std::getline (comm, threadName);
            found = found || threadName == name;
        }

        closedir (tasks);
    }

    return found;
}

const std::string newsThreadName = "BrindlewaxPN";

//==============================================================================
// A data folder of the plug-in's own, with the news check set as a test needs it

class DataFolder
{
public:
    /** newsAddress empty: the news check is switched off. */
    explicit DataFolder (const std::string& newsAddress)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-loading-XXXXXX").string();

        if (mkdtemp (pattern.data()) != nullptr)
            root = pattern;

        const auto settings = root / "data" / "Brindlewax" / "Settings";
        std::filesystem::create_directories (settings);
        std::filesystem::create_directories (root / "home");
        std::ofstream (settings / "Brindlewax.qxs")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\""
            << (newsAddress.empty() ? "0" : "1") << "\" QX-pnUrl=\""
            << (newsAddress.empty() ? "http://127.0.0.1:9/" : newsAddress) << "\"/>\n";

        setenv ("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv ("HOME", (root / "home").c_str(), 1);
    }

    ~DataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    bool isValid() const { return ! root.empty() && std::filesystem::is_directory (root); }

private:
    std::filesystem::path root;
};

//==============================================================================
// A loopback port that counts the connections made to it and answers none

class LoopbackListener
{
public:
    LoopbackListener()
    {
        socketHandle = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof address;

        if (socketHandle < 0 || bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof address) != 0
            || listen (socketHandle, 8) != 0 || getsockname (socketHandle, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return;

        port = ntohs (address.sin_port);
        acceptor = std::thread ([this]
        {
            while (! stopping.load())
            {
                pollfd waiting { socketHandle, POLLIN, 0 };

                if (poll (&waiting, 1, 50) == 1)
                {
                    const int connection = accept (socketHandle, nullptr, nullptr);

                    if (connection >= 0)
                    {
                        ++connections;
                        close (connection);
                    }
                }
            }
        });
    }

    ~LoopbackListener()
    {
        stopping = true;

        if (acceptor.joinable())
            acceptor.join();

        if (socketHandle >= 0)
            close (socketHandle);
    }

    bool isListening() const { return port != 0; }
    std::string address() const { return "http://127.0.0.1:" + std::to_string (port) + "/news"; }
    int getConnections() const { return connections.load(); }

private:
    int socketHandle = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread acceptor;
};

//==============================================================================
// Loading and instances, as the two kinds of host do it

enum class Format { vst2, clap };

std::string nameOf (Format format) { return format == Format::vst2 ? "VST2" : "CLAP"; }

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

std::intptr_t vst2HostCallback (Vst2Effect*, std::int32_t opcode, std::int32_t, std::intptr_t, void*, float)
{
    return opcode == audioMasterVersion ? 2400 : 0;
}

const clap::Host& clapHost()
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

/** One library and at most one instance of it. */
class LoadedPlugin
{
public:
    LoadedPlugin (Format f) : format (f), path (f == Format::vst2 ? vst2Path : clapPath)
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

    bool isLoaded() const { return library != nullptr && (format == Format::vst2 || entry != nullptr); }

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

template <typename Function>
Function preloaded (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_DEFAULT, name));
}
} // namespace

//==============================================================================
TEST (PluginLibraries, ExportOnlyTheirEntryPoints)
{
    // Anything more (the resource tables, JUCE, the C++ library's template code) could
    // be bound by another plug-in in a host that loads libraries with global symbols, or
    // bind to that plug-in's copy instead of its own.
    const ElfFacts vst2 = readElf (vst2Path), clapLibrary = readElf (clapPath);
    ASSERT_TRUE (vst2.valid);
    ASSERT_TRUE (clapLibrary.valid);
    EXPECT_EQ (vst2.exported, (std::set<std::string> { "VSTPluginMain", "main" }));
    EXPECT_EQ (clapLibrary.exported, (std::set<std::string> { "clap_entry" }));
}

TEST (PluginLibraries, NeedNoLibcurl)
{
    for (const auto& path : { vst2Path, clapPath })
    {
        const ElfFacts facts = readElf (path);
        ASSERT_TRUE (facts.valid) << path;
        EXPECT_FALSE (facts.needed.empty()) << path;

        for (const auto& needed : facts.needed)
            EXPECT_EQ (needed.find ("curl"), std::string::npos) << path << " needs " << needed;
    }
}

TEST (PluginLibraries, LoadingMapsNoLibcurl)
{
    // A host's scan: load, make an instance, close it. None of it may map libcurl (nor
    // the libraries it pulls in); the news check is off here, so nothing asks for it.
    ASSERT_FALSE (libcurlIsMapped()) << "the test program itself maps no libcurl";
    DataFolder data ({});
    ASSERT_TRUE (data.isValid());

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        LoadedPlugin plugin (format);
        ASSERT_TRUE (plugin.isLoaded());
        EXPECT_FALSE (libcurlIsMapped()) << "after loading";
        ASSERT_TRUE (plugin.createInstance());
        EXPECT_FALSE (libcurlIsMapped()) << "with an instance";
    }
}

//==============================================================================
// Run with the stand-in resolver preloaded (FakeResolver.c): every name lookup hangs.

TEST (HangingNameLookup, InstancesAndLibrariesGoAwayPromptly)
{
    using Calls = int (*)();
    using Release = void (*)();
    const auto lookups = preloaded<Calls> ("zarvex_fake_resolver_calls");
    const auto release = preloaded<Release> ("zarvex_fake_resolver_release");

    // Without the stand-in a lookup could leave the machine: no instance is made then.
    ASSERT_NE (lookups, nullptr) << "run with the fake resolver preloaded";
    ASSERT_NE (release, nullptr);

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));

        // A name that must be looked up; nothing ever resolves it.
        DataFolder data ("https://news.zarvex.invalid/feed");
        ASSERT_TRUE (data.isValid());
        const int lookupsBefore = lookups();

        LoadedPlugin plugin (format);
        ASSERT_TRUE (plugin.isLoaded());
        ASSERT_TRUE (plugin.createInstance());
        ASSERT_TRUE (waitUntil ([&] { return lookups() > lookupsBefore; })) << "the news request is looking up its server";

        // Deleting the instance (closing a project, ending a scan) and unloading the
        // library must not wait for the lookup. Should they wait, a watchdog lets the
        // lookup fail after a while, so that the test fails rather than hangs.
        std::mutex watchdogLock;
        std::condition_variable watchdogWake;
        bool finished = false;
        std::thread watchdog ([&]
        {
            std::unique_lock<std::mutex> guard (watchdogLock);

            while (! watchdogWake.wait_for (guard, std::chrono::seconds (10), [&] { return finished; }))
                release();
        });

        auto start = Clock::now();
        plugin.destroyInstance();
        const double destroySeconds = secondsSince (start);

        start = Clock::now();
        plugin.unload();
        const double unloadSeconds = secondsSince (start);

        {
            const std::lock_guard<std::mutex> guard (watchdogLock);
            finished = true;
        }

        watchdogWake.notify_all();
        watchdog.join();

        RecordProperty (nameOf (format) + "DestroyMs", std::to_string (destroySeconds * 1000.0));
        std::cout << nameOf (format) << ": instance deleted in " << destroySeconds * 1000.0 << " ms, library unloaded in "
                  << unloadSeconds * 1000.0 << " ms while the lookup hangs" << std::endl;
        EXPECT_LT (destroySeconds, 1.0);
        EXPECT_LT (unloadSeconds, 1.0);

        // The lookup fails at last; the request ends on its own thread.
        release();
        EXPECT_TRUE (waitUntil ([] { return ! threadIsAlive (newsThreadName); }, 30.0)) << "the news thread ends";
    }
}

//==============================================================================
// Run with CurlBlocker.c preloaded: libcurl cannot be opened, as on a system without it.

TEST (MissingLibcurl, PluginsLoadAndSkipTheNews)
{
    using Refusals = int (*)();
    const auto refusals = preloaded<Refusals> ("zarvex_curl_blocker_refusals");
    ASSERT_NE (refusals, nullptr) << "run with the libcurl blocker preloaded";

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        LoopbackListener server;
        ASSERT_TRUE (server.isListening());
        DataFolder data (server.address());
        ASSERT_TRUE (data.isValid());
        const int refusalsBefore = refusals();

        LoadedPlugin plugin (format);
        ASSERT_TRUE (plugin.isLoaded()) << "the library loads without libcurl";
        ASSERT_TRUE (plugin.createInstance());

        // The news request finds no libcurl and is skipped; the process lives on.
        EXPECT_TRUE (waitUntil ([&] { return refusals() > refusalsBefore; })) << "libcurl was asked for";
        EXPECT_TRUE (waitUntil ([] { return ! threadIsAlive (newsThreadName); })) << "the news thread ends";
        EXPECT_EQ (server.getConnections(), 0);
        EXPECT_FALSE (libcurlIsMapped());
    }
}
