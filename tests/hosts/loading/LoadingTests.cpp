// SPDX-License-Identifier: GPL-3.0-or-later
// Both plug-in libraries as a host loads them, seen from outside: what they export and
// what they pull in, that unloading them leaves nothing behind, and how creating and
// destroying instances behaves when the news service cannot be reached (a name lookup
// that hangs, a server that never answers) or libcurl cannot be loaded, also in host
// processes that exit right after.
// The program itself links neither JUCE nor libcurl, so whatever it finds mapped came
// with the plug-in.
#include "PluginHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{
using namespace zarvex::loading;
using Clock = std::chrono::steady_clock;

const std::string vst2Path = ZARVEX_VST2_PATH;
const std::string clapPath = ZARVEX_CLAP_PATH;
const std::string exitChildPath = ZARVEX_EXIT_CHILD_PATH;
const std::string fakeResolverPath = ZARVEX_FAKE_RESOLVER_PATH;
const std::string tlsServerPath = ZARVEX_TLS_SERVER_PATH;

std::string pathOf (Format format) { return format == Format::vst2 ? vst2Path : clapPath; }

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
    return isMapped ("/libcurl", true);
}

const std::string newsThreadName = "BrindlewaxPN";

int countThreads() { return countEntries ("/proc/self/task"); }

/** The ids of this process's threads that carry the name. */
std::set<std::string> threadIdsNamed (const std::string& name)
{
    std::set<std::string> ids;

    for (const auto& task : std::filesystem::directory_iterator ("/proc/self/task", std::filesystem::directory_options::skip_permission_denied))
    {
        std::ifstream comm (task.path() / "comm");
        std::string threadName;

        if (std::getline (comm, threadName) && threadName == name)
            ids.insert (task.path().filename().string());
    }

    return ids;
}

/** The id of a thread that carries the name and is not among the given ones, or "". */
std::string newThreadIdNamed (const std::string& name, const std::set<std::string>& known)
{
    for (const auto& id : threadIdsNamed (name))
        if (known.count (id) == 0)
            return id;

    return {};
}

bool threadIdExists (const std::string& id)
{
    std::error_code ignored;
    return std::filesystem::exists ("/proc/self/task/" + id, ignored);
}
int countDescriptors() { return countEntries ("/proc/self/fd"); }

//==============================================================================
// A data folder of the plug-in's own, with the news check set as a test needs it

class DataFolder
{
public:
    /** newsAddress empty: the news check is switched off. With useNow, the plug-ins of
        this process use the folder; else it is for child processes (see environment()). */
    explicit DataFolder (const std::string& newsAddress, bool useNow = true)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "zarvex-loading-XXXXXX").string();

        if (mkdtemp (pattern.data()) != nullptr)
            root = pattern;

        std::filesystem::create_directories (root / "data" / "Brindlewax" / "Settings");
        std::filesystem::create_directories (root / "home");
        setNews (newsAddress);

        if (useNow)
        {
            setenv ("XDG_DATA_HOME", (root / "data").c_str(), 1);
            setenv ("HOME", (root / "home").c_str(), 1);
        }
    }

    ~DataFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all (root, ignored);
    }

    bool isValid() const { return ! root.empty() && std::filesystem::is_directory (root); }

    /** Switches the news check on with the given service address, or off (empty). */
    void setNews (const std::string& newsAddress)
    {
        std::ofstream (root / "data" / "Brindlewax" / "Settings" / "Brindlewax.qxs")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\""
            << (newsAddress.empty() ? "0" : "1") << "\" QX-pnUrl=\""
            << (newsAddress.empty() ? "http://127.0.0.1:9/" : newsAddress) << "\"/>\n";
    }

    /** A news cache of the given age, so that every instance asks for news. */
    void writeNewsCache (const std::string& text, int ageHours)
    {
        std::filesystem::create_directories (newsCache().parent_path());
        std::ofstream (newsCache()) << text;
        std::filesystem::last_write_time (newsCache(), std::filesystem::file_time_type::clock::now() - std::chrono::hours (ageHours));
    }

    /** No news cache, so that the next instance asks for news. */
    void removeNewsCache()
    {
        std::error_code ignored;
        std::filesystem::remove (newsCache(), ignored);
    }

    /** The variables that point a child process at this folder. */
    std::vector<std::string> environment() const
    {
        return { "XDG_DATA_HOME=" + (root / "data").string(), "HOME=" + (root / "home").string() };
    }

private:
    std::filesystem::path newsCache() const { return root / "data" / "Brindlewax" / "Temp" / "News" / "Zarvex.qxn"; }

    std::filesystem::path root;
};

//==============================================================================
// A loopback port that counts the connections made to it and answers none

class LoopbackListener
{
public:
    enum class Mode
    {
        closeAtOnce,    // a service that hangs up
        keepOpen        // a service that never answers: connections stay open until the end
    };

    explicit LoopbackListener (Mode m = Mode::closeAtOnce) : mode (m)
    {
        socketHandle = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t length = sizeof address;

        if (socketHandle < 0 || bind (socketHandle, reinterpret_cast<sockaddr*> (&address), sizeof address) != 0
            || listen (socketHandle, 64) != 0 || getsockname (socketHandle, reinterpret_cast<sockaddr*> (&address), &length) != 0)
            return;

        port = ntohs (address.sin_port);
        acceptor = std::thread ([this]
        {
            std::vector<int> open;

            while (! stopping.load())
            {
                pollfd waiting { socketHandle, POLLIN, 0 };

                if (poll (&waiting, 1, 50) == 1)
                {
                    const int connection = accept (socketHandle, nullptr, nullptr);

                    if (connection >= 0)
                    {
                        ++connections;

                        if (mode == Mode::keepOpen)
                            open.push_back (connection);
                        else
                            close (connection);
                    }
                }
            }

            for (const int connection : open)
                close (connection);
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

    /** Connects once itself and waits until that connection is counted: connections are
        taken in the order they were made, so every earlier one is counted then too. */
    bool countEarlierConnections()
    {
        const int counted = connections.load();
        const int handle = socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in target {};
        target.sin_family = AF_INET;
        target.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        target.sin_port = htons ((uint16_t) port);
        const bool connected = handle >= 0 && connect (handle, reinterpret_cast<sockaddr*> (&target), sizeof target) == 0;
        const bool seen = connected && waitUntil ([&] { return connections.load() > counted; });

        if (handle >= 0)
            close (handle);

        return seen;
    }

private:
    Mode mode;
    int socketHandle = -1;
    int port = 0;
    std::atomic<bool> stopping { false };
    std::atomic<int> connections { 0 };
    std::thread acceptor;
};

/** A news service that never answers, and a data folder that points the plug-ins at it. */
struct SilentNewsService
{
    LoopbackListener server { LoopbackListener::Mode::keepOpen };
    DataFolder data { server.address() };

    bool isReady() const { return server.isListening() && data.isValid(); }
};

template <typename Function>
Function preloaded (const char* name)
{
    return reinterpret_cast<Function> (dlsym (RTLD_DEFAULT, name));
}

//==============================================================================
// Child processes

/** The environment of a child: this process's, in which the given variables are set and
    LD_PRELOAD is left out unless given. */
std::vector<std::string> childEnvironment (const std::vector<std::string>& variables)
{
    std::vector<std::string> environment;

    for (char** variable = environ; *variable != nullptr; ++variable)
    {
        const std::string entry (*variable);
        const auto name = entry.substr (0, entry.find ('=') + 1);
        const bool replaced = name == "LD_PRELOAD="
                           || std::any_of (variables.begin(), variables.end(), [&] (const std::string& v) { return v.rfind (name, 0) == 0; });

        if (! replaced)
            environment.push_back (entry);
    }

    environment.insert (environment.end(), variables.begin(), variables.end());
    return environment;
}

/** Starts a program with the given arguments and the environment of childEnvironment();
    its id, or -1. With actions, its descriptors are set up by them. */
pid_t startProcess (const std::vector<std::string>& arguments, const std::vector<std::string>& variables,
                    const posix_spawn_file_actions_t* actions = nullptr)
{
    const auto environment = childEnvironment (variables);
    std::vector<char*> argv, envp;

    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));

    for (const auto& entry : environment)
        envp.push_back (const_cast<char*> (entry.c_str()));

    argv.push_back (nullptr);
    envp.push_back (nullptr);

    pid_t child = -1;
    return posix_spawn (&child, argv[0], actions, nullptr, argv.data(), envp.data()) == 0 ? child : -1;
}

/** How a child process ended, in words. */
std::string describeEnd (int status)
{
    if (WIFSIGNALED (status))
        return std::string ("killed by ") + strsignal (WTERMSIG (status));

    if (WIFEXITED (status))
        return "exit status " + std::to_string (WEXITSTATUS (status));

    return "ended oddly";
}

/** The loopback TLS server (TlsServer.c), in a process of its own, which leaves with this
    object. */
class TlsServerProcess
{
public:
    TlsServerProcess()
    {
        int input[2], output[2];

        if (pipe2 (input, O_CLOEXEC) != 0)
            return;

        if (pipe2 (output, O_CLOEXEC) != 0)
        {
            close (input[0]);
            close (input[1]);
            return;
        }

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init (&actions);
        posix_spawn_file_actions_adddup2 (&actions, input[0], STDIN_FILENO);
        posix_spawn_file_actions_adddup2 (&actions, output[1], STDOUT_FILENO);
        process = startProcess ({ tlsServerPath }, {}, &actions);
        posix_spawn_file_actions_destroy (&actions);

        close (input[0]);
        close (output[1]);
        toServer = input[1];

        // Its first line is the port it listens on.
        std::string line;
        char c = 0;
        pollfd readable { output[0], POLLIN, 0 };

        while (process > 0 && poll (&readable, 1, 10000) == 1 && read (output[0], &c, 1) == 1 && c != '\n')
            line += c;

        close (output[0]);
        port = std::atoi (line.c_str());
    }

    ~TlsServerProcess()
    {
        // The end of its input tells the server to leave.
        if (toServer >= 0)
            close (toServer);

        if (process > 0)
            waitpid (process, nullptr, 0);
    }

    bool isRunning() const { return process > 0 && port > 0; }
    int getPort() const { return port; }
    std::string address() const { return "https://127.0.0.1:" + std::to_string (port) + "/news"; }

private:
    pid_t process = -1;
    int toServer = -1;
    int port = 0;
};

/** One short-lived host process: zarvex_exit_child with its arguments after the program's
    name, the news service it is pointed at, and variables of its own. */
struct HostRun
{
    std::string name;
    std::vector<std::string> arguments;
    std::string newsAddress;
    std::vector<std::string> variables;
};

/** Runs the host processes, some side by side, each with a data folder of its own without a
    news cache, so that its instance asks for news; what went wrong, in words. */
std::vector<std::string> runHostProcesses (const std::vector<HostRun>& runs, size_t atOnce = 4)
{
    std::vector<std::unique_ptr<DataFolder>> folders;
    std::vector<std::string> failures;

    for (size_t i = 0; i < atOnce; ++i)
    {
        folders.push_back (std::make_unique<DataFolder> (std::string(), false));

        if (! folders.back()->isValid())
            return { "no data folder" };
    }

    const auto start = Clock::now();

    for (size_t first = 0; first < runs.size(); first += atOnce)
    {
        std::vector<std::pair<pid_t, std::string>> children;

        for (size_t slot = 0; slot < atOnce && first + slot < runs.size(); ++slot)
        {
            const auto& run = runs[first + slot];
            auto& folder = *folders[slot];
            folder.setNews (run.newsAddress);
            folder.removeNewsCache();

            auto arguments = run.arguments;
            arguments.insert (arguments.begin(), exitChildPath);
            auto variables = folder.environment();
            variables.insert (variables.end(), run.variables.begin(), run.variables.end());

            const auto child = startProcess (arguments, variables);

            if (child > 0)
                children.emplace_back (child, run.name);
            else
                failures.push_back (run.name + ": could not be started");
        }

        for (const auto& [child, name] : children)
        {
            int status = 0;

            if (waitpid (child, &status, 0) != child)
                failures.push_back (name + ": lost");
            else if (! WIFEXITED (status) || WEXITSTATUS (status) != 0)
                failures.push_back (name + ": " + describeEnd (status)
                                    + (WIFEXITED (status) && WEXITSTATUS (status) == 3 ? " (a news thread outlived its instance)" : "")
                                    + (WIFEXITED (status) && WEXITSTATUS (status) == 4 ? " (the request never connected)" : "")
                                    + (WIFEXITED (status) && WEXITSTATUS (status) == 5 ? " (the unload never returned)" : ""));
        }
    }

    std::cout << runs.size() << " host processes in " << secondsSince (start) << " s" << std::endl;
    return failures;
}

std::string describeFailures (const std::vector<std::string>& failures, size_t runs)
{
    std::string report = std::to_string (failures.size()) + " of " + std::to_string (runs) + " processes went wrong:";

    for (const auto& failure : failures)
        report += "\n  " + failure;

    return report;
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
        LoadedPlugin plugin (format, pathOf (format));
        ASSERT_TRUE (plugin.isLoaded());
        EXPECT_FALSE (libcurlIsMapped()) << "after loading";
        ASSERT_TRUE (plugin.createInstance());
        EXPECT_FALSE (libcurlIsMapped()) << "with an instance";
    }
}

TEST (PluginLibraries, AScanWithTheNewsOnLoadsNoLibcurl)
{
    // A scan deletes its instance right after making it. Its news request has not begun by
    // then, so it does not load libcurl (tens of milliseconds that no deletion could cut
    // short) and the deletion does not wait for it.
    ASSERT_FALSE (libcurlIsMapped()) << "run before anything in this process loads libcurl";
    SilentNewsService service;
    ASSERT_TRUE (service.isReady());

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        service.data.removeNewsCache();
        LoadedPlugin plugin (format, pathOf (format));
        ASSERT_TRUE (plugin.isLoaded());
        ASSERT_TRUE (plugin.createInstance());
        plugin.destroyInstance();
        EXPECT_FALSE (libcurlIsMapped());
        EXPECT_FALSE (isThreadRunning (newsThreadName));
    }

    EXPECT_EQ (service.server.getConnections(), 0);
}

TEST (PluginLibraries, UnloadingAfterTheLastInstanceUnmapsTheLibrary)
{
    // A host that is done with the plug-in unloads it, and then the library must be gone
    // from the process: nothing of it may be left to run, not even the news request of an
    // instance deleted while it was waiting for its answer.
    SilentNewsService service;
    ASSERT_TRUE (service.isReady());

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        service.data.removeNewsCache();
        const int connectionsBefore = service.server.getConnections();

        LoadedPlugin plugin (format, pathOf (format));
        const auto mappedPath = plugin.mappedPath();
        ASSERT_TRUE (plugin.isLoaded());
        ASSERT_TRUE (isMapped (mappedPath));
        ASSERT_TRUE (plugin.createInstance());
        ASSERT_TRUE (waitUntil ([&] { return service.server.getConnections() > connectionsBefore; })) << "the news request waits for its answer";

        plugin.destroyInstance();
        EXPECT_FALSE (isThreadRunning (newsThreadName)) << "the news request ended with its instance";
        plugin.unload();
        EXPECT_FALSE (isMapped (mappedPath)) << "the library is still mapped after the host unloaded it";
    }
}

TEST (PluginLibraries, AScanMakesNoRequestOnceLibcurlIsLoaded)
{
    // Once libcurl is in the process (a host that links it, or an earlier instance), a scan
    // still makes no request: every request first waits a moment, within which the scan
    // deletes its instance, so that the deletion never waits for a connection or its TLS
    // set-up and a scan of many plug-ins does not call the service once for each.
    LoopbackListener server;
    ASSERT_TRUE (server.isListening());
    DataFolder data (server.address());
    ASSERT_TRUE (data.isValid());
    constexpr int scans = 20;  // per format

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        LoadedPlugin plugin (format, pathOf (format));
        ASSERT_TRUE (plugin.isLoaded());

        // An instance that lives until its request is made brings libcurl in.
        data.removeNewsCache();
        const int connectionsBefore = server.getConnections();
        ASSERT_TRUE (plugin.createInstance());
        ASSERT_TRUE (waitUntil ([&] { return server.getConnections() > connectionsBefore; })) << "the first request is made";
        plugin.destroyInstance();
        ASSERT_TRUE (libcurlIsMapped());

        ASSERT_TRUE (server.countEarlierConnections());
        const int connectionsAfterFirst = server.getConnections();

        for (int i = 0; i < scans; ++i)
        {
            data.removeNewsCache();
            ASSERT_TRUE (plugin.createInstance());
            plugin.destroyInstance();
        }

        ASSERT_TRUE (server.countEarlierConnections());
        EXPECT_EQ (server.getConnections() - connectionsAfterFirst, 1) << "connections of the scans besides the test's own";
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

        LoadedPlugin plugin (format, pathOf (format));
        const auto mappedPath = plugin.mappedPath();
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
        EXPECT_FALSE (isMapped (mappedPath)) << "the library is still mapped after the host unloaded it";

        // The lookup fails at last, and the resolver thread that libcurl left waiting in it
        // (named after the news thread that started it) ends.
        release();
        EXPECT_TRUE (waitUntil ([] { return ! isThreadRunning (newsThreadName); }, 30.0)) << "the lookup's thread ends";
    }
}

TEST (HangingNameLookup, AtMostOneLookupIsLeftBehindAndItsThreadAndDescriptorComeBack)
{
    // A host that makes and deletes instance after instance (a scan, a project whose tracks
    // are added and removed) while the news server's name never resolves. Each instance
    // finds a stale cache and would ask for news; the first one's lookup hangs on a thread
    // of its own, which libcurl leaves behind when the instance goes. While it hangs, no
    // other instance begins a request, so the threads and descriptors left behind stay one
    // each, however many instances come and go.
    using Count = int (*)();
    using Release = void (*)();
    const auto lookups = preloaded<Count> ("zarvex_fake_resolver_calls");
    const auto waiting = preloaded<Count> ("zarvex_fake_resolver_waiting");
    const auto release = preloaded<Release> ("zarvex_fake_resolver_release");
    ASSERT_NE (lookups, nullptr) << "run with the fake resolver preloaded";
    ASSERT_NE (waiting, nullptr);
    ASSERT_NE (release, nullptr);

    constexpr int instances = 40;
    LoopbackListener refusingServer;
    ASSERT_TRUE (refusingServer.isListening());

    for (const auto format : { Format::vst2, Format::clap })
    {
        SCOPED_TRACE (nameOf (format));
        DataFolder data (refusingServer.address());
        ASSERT_TRUE (data.isValid());
        LoadedPlugin plugin (format, pathOf (format));
        ASSERT_TRUE (plugin.isLoaded());

        // First one instance whose request is turned away, so that what the library and
        // libcurl keep for the life of the process is there before counting.
        data.removeNewsCache();
        const int connectionsBefore = refusingServer.getConnections();
        ASSERT_TRUE (plugin.createInstance());
        ASSERT_TRUE (waitUntil ([&] { return refusingServer.getConnections() > connectionsBefore; })) << "the first request is made";
        plugin.destroyInstance();

        const int threadsBefore = countThreads(), descriptorsBefore = countDescriptors();
        const auto threadsBeforeByName = describeThreads();
        const int waitingBefore = waiting(), lookupsBefore = lookups();
        data.setNews ("https://news.zarvex.invalid/feed");

        // Each instance lives until its news thread has begun a lookup or ended without one.
        const auto makeAndDeleteAnInstance = [&] (int i)
        {
            data.writeNewsCache ("<BrindlewaxNewsFeed/>", 25);
            const auto newsThreadsBefore = threadIdsNamed (newsThreadName);
            const int lookupsNow = lookups();
            std::string newsThread;
            ASSERT_TRUE (plugin.createInstance());
            ASSERT_TRUE (waitUntil ([&] { newsThread = newThreadIdNamed (newsThreadName, newsThreadsBefore); return ! newsThread.empty(); }))
                << "instance " << i << " starts its news thread";
            EXPECT_TRUE (waitUntil ([&] { return lookups() > lookupsNow || ! threadIdExists (newsThread); }))
                << "instance " << i << " looks up its server or ends its news thread";
            plugin.destroyInstance();
        };

        for (int i = 0; i < instances; ++i)
            makeAndDeleteAnInstance (i);

        // With every instance gone, the one hanging lookup holds the one thread that waits in
        // it and its descriptor, which stay until the lookup returns; nothing else is left. (A
        // thread already joined can still be listed for a moment while the system reaps it.)
        const int hanging = waiting() - waitingBefore;
        EXPECT_EQ (lookups() - lookupsBefore, 1) << "lookups begun";
        EXPECT_EQ (hanging, 1);
        EXPECT_TRUE (waitUntil ([&] { return countThreads() == threadsBefore + 1; }))
            << countThreads() << " threads against " << threadsBefore << " + 1 hanging lookup: before "
            << threadsBeforeByName << "; now " << describeThreads();
        EXPECT_LE (countDescriptors(), descriptorsBefore + 1);

        // The lookup comes back at last: then everything is as it was before.
        release();
        EXPECT_TRUE (waitUntil ([&] { return countThreads() == threadsBefore && countDescriptors() == descriptorsBefore; }))
            << countThreads() << " threads and " << countDescriptors() << " descriptors, against " << threadsBefore
            << " and " << descriptorsBefore << " before; threads before " << threadsBeforeByName << "; now " << describeThreads();

        // And the next instance asks again, and its lookup hangs in turn.
        const int lookupsAfterRelease = lookups();
        makeAndDeleteAnInstance (instances);
        EXPECT_EQ (lookups(), lookupsAfterRelease + 1) << "a lookup is begun once none is left behind";
        release();
        EXPECT_TRUE (waitUntil ([&] { return countThreads() == threadsBefore && countDescriptors() == descriptorsBefore; }));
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

        LoadedPlugin plugin (format, pathOf (format));
        ASSERT_TRUE (plugin.isLoaded()) << "the library loads without libcurl";
        ASSERT_TRUE (plugin.createInstance());

        // The news request finds no libcurl and is skipped; the process lives on.
        EXPECT_TRUE (waitUntil ([&] { return refusals() > refusalsBefore; })) << "libcurl was asked for";
        EXPECT_TRUE (waitUntil ([] { return ! isThreadRunning (newsThreadName); })) << "the news thread ends";
        EXPECT_EQ (server.getConnections(), 0);
        EXPECT_FALSE (libcurlIsMapped());
    }
}

//==============================================================================
// Many short-lived host processes, as a host's scanner runs them.

TEST (HostExit, DeletingAnInstanceAndExitingAtOnceNeverCrashes)
{
    // Every scanner makes an instance, deletes it and exits. There is no news cache, so each
    // instance starts a request, and exit() then tears down libcurl's TLS library and the
    // plug-in's own statics under anything of the request still running. The moment of the
    // deletion moves through the request's set-up from run to run.
    LoopbackListener silentServer (LoopbackListener::Mode::keepOpen);
    ASSERT_TRUE (silentServer.isListening());

    const struct
    {
        const char* what;
        std::string address;
        bool hangingLookup;  // run with the stand-in resolver, whose lookups never return
    } services[] = {
        { "a service that never answers", silentServer.address(), false },
        { "a name lookup that hangs", "https://news.zarvex.invalid/feed", true },
    };

    constexpr int runsEach = 16;       // per service and format
    constexpr int delayStepUs = 1000;  // how much later each run deletes its instance
    std::vector<HostRun> runs;

    for (const auto& service : services)
    {
        for (const auto format : { Format::vst2, Format::clap })
        {
            for (int run = 0; run < runsEach; ++run)
            {
                HostRun host { nameOf (format) + ", " + service.what + ", run " + std::to_string (run),
                               { format == Format::vst2 ? "vst2" : "clap", pathOf (format), std::to_string (run * delayStepUs) },
                               service.address, {} };

                // Where no lookup can be left to libcurl's resolver thread (named after the
                // news thread that started it), the news thread must be gone with the instance.
                if (service.hangingLookup)
                    host.variables.push_back ("LD_PRELOAD=" + fakeResolverPath);
                else
                    host.arguments.push_back ("alone");

                runs.push_back (host);
            }
        }
    }

    const auto failures = runHostProcesses (runs);
    EXPECT_TRUE (failures.empty()) << describeFailures (failures, runs.size());
}

TEST (HostExit, ExitingWithALiveInstanceWhileItsRequestSetsUpTlsNeverCrashes)
{
    // A host that leaves through exit() while an instance is still alive (a scanner that quits
    // without deleting it, a host leaving on an error path). Its news request has just reached
    // a loopback TLS server and is setting up the connection inside the TLS library, whose own
    // clean-up exit() runs too. The moment of the exit moves through the set-up from run to run.
    TlsServerProcess server;
    ASSERT_TRUE (server.isRunning());

    constexpr int runsEach = 40;      // per format
    constexpr int delayStepUs = 1000;  // how much later after the connection each run exits
    std::vector<HostRun> runs;

    for (const auto format : { Format::vst2, Format::clap })
        for (int run = 0; run < runsEach; ++run)
            runs.push_back ({ nameOf (format) + ", run " + std::to_string (run),
                              { format == Format::vst2 ? "vst2" : "clap", pathOf (format), std::to_string (run * delayStepUs),
                                "live", std::to_string (server.getPort()) },
                              server.address(), {} });

    const auto failures = runHostProcesses (runs);
    EXPECT_TRUE (failures.empty()) << describeFailures (failures, runs.size());
}

//==============================================================================
// Hosts that unload the library while an instance of it is still alive.

TEST (HostUnload, UnloadingWithAnInstanceLeftAliveReturnsWhateverItsNewsRequestIsDoing)
{
    // A host that never deletes an instance (or whose deletion the instance refused: a CLAP
    // destroy from a thread other than its main thread) and then unloads the library. The
    // instance's news request is waiting to begin, loading libcurl or waiting for an answer
    // that never comes; whichever it is, the unload returns, and the CLAP host then leaves
    // the process normally. The moment of the unload moves through the request's first
    // second from run to run.
    LoopbackListener silentServer (LoopbackListener::Mode::keepOpen);
    ASSERT_TRUE (silentServer.isListening());

    const struct
    {
        Format format;
        const char* instance;  // what the host does with its instance before the unload
    } hosts[] = {
        { Format::clap, "kept" },
        { Format::clap, "elsewhere" },
        { Format::vst2, "kept" },
    };

    constexpr int runsEach = 20;         // per host
    constexpr int delayStepUs = 50000;   // how much later each run unloads
    std::vector<HostRun> runs;

    for (const auto& host : hosts)
        for (int run = 0; run < runsEach; ++run)
            runs.push_back ({ nameOf (host.format) + ", instance " + host.instance + ", unloaded after "
                                  + std::to_string (run * delayStepUs / 1000) + " ms",
                              { host.format == Format::vst2 ? "vst2" : "clap", pathOf (host.format),
                                std::to_string (run * delayStepUs), "unload", host.instance },
                              silentServer.address(), {} });

    const auto failures = runHostProcesses (runs);
    EXPECT_TRUE (failures.empty()) << describeFailures (failures, runs.size());
}
