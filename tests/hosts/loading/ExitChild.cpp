// SPDX-License-Identifier: GPL-3.0-or-later
// What every plug-in scanner does, once: load the library, make an instance, delete it and
// leave the process at once through exit(), with the library still loaded. The loading
// tests run it many times; the news settings come from the environment they set up.
//
//   zarvex_exit_child vst2|clap LIBRARY DELAY_US [alone | live PORT | unload kept|elsewhere]
//
// The instance is deleted DELAY_US after its news request has begun to load libcurl (or
// after a second, if it never does), so that runs with different delays meet the request
// at different points of its set-up. With "alone", the news thread must be gone once the
// instance is: use it only where no name lookup can be left running in libcurl's own
// thread, which inherits the news thread's name.
//
// With "live PORT" the instance is never deleted: the process calls exit() DELAY_US after
// its news request has connected to PORT on 127.0.0.1 (or after the request has ended, if
// the connection was too short to be seen), as a host does that leaves on an error path or
// a scanner that quits without cleaning up.
//
// With "unload", the host unloads the library DELAY_US after making the instance, which it
// leaves alive: it never deletes it ("kept"), or it deletes it from a thread of its own, a
// CLAP call that an instance refuses from any thread but its main thread ("elsewhere",
// CLAP only). The unload must return; a CLAP host then leaves through exit(), a VST2 host
// through _exit() (JUCE's own message thread of an instance never closed is the host's
// fault, not the plug-in's).
//
// Exit status 0 when all went well, 2 when the instance could not be made, 3 when a news
// thread outlived its instance, 4 when no news request began, 5 when the unload did not
// return within 10 seconds; a crash on the way out shows as a signal.
#include "PluginHost.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iostream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{
/** True while a TCP connection of this process to 127.0.0.1:port is established. */
bool isConnectedTo (int port)
{
    std::set<std::string> sockets;

    if (auto* descriptors = opendir ("/proc/self/fd"))
    {
        while (auto* entry = readdir (descriptors))
        {
            char target[128];
            const auto path = std::string ("/proc/self/fd/") + entry->d_name;
            const auto length = readlink (path.c_str(), target, sizeof target - 1);

            // "socket:[inode]"
            if (length > 9 && std::strncmp (target, "socket:[", 8) == 0)
                sockets.insert (std::string (target + 8, (size_t) length - 9));
        }

        closedir (descriptors);
    }

    // Lines of "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid timeout inode".
    std::ifstream table ("/proc/net/tcp");
    std::string line;
    std::getline (table, line);
    char wanted[16];
    std::snprintf (wanted, sizeof wanted, "0100007F:%04X", port);

    while (std::getline (table, line))
    {
        std::istringstream fields (line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;

        if (remote == wanted && state == "01" && sockets.count (inode) != 0)
            return true;
    }

    return false;
}

bool waitFor (bool (*condition) (int), int argument, std::chrono::steady_clock::duration limit)
{
    const auto giveUp = std::chrono::steady_clock::now() + limit;

    while (! condition (argument))
    {
        if (std::chrono::steady_clock::now() > giveUp)
            return false;

        std::this_thread::yield();
    }

    return true;
}

/** Unloads the library, leaving the process with status 5 should that not return in time. */
void unloadWithinBound (zarvex::loading::LoadedPlugin& plugin)
{
    std::mutex lock;
    std::condition_variable returned;
    bool done = false;

    std::thread watchdog ([&]
    {
        std::unique_lock<std::mutex> guard (lock);

        if (! returned.wait_for (guard, std::chrono::seconds (10), [&] { return done; }))
        {
            std::cerr << "the unload has not returned after 10 s" << std::endl;
            std::_Exit (5);
        }
    });

    plugin.unload();

    {
        const std::lock_guard<std::mutex> guard (lock);
        done = true;
    }

    returned.notify_all();
    watchdog.join();
}

// The host's hold on the library, reachable to the end for the leak check at exit.
zarvex::loading::LoadedPlugin* plugin = nullptr;
} // namespace

int main (int argc, char** argv)
{
    using namespace zarvex::loading;

    const bool validFormat = argc >= 4 && (std::strcmp (argv[1], "vst2") == 0 || std::strcmp (argv[1], "clap") == 0);
    const bool alone = argc == 5 && std::strcmp (argv[4], "alone") == 0;
    const bool live = argc == 6 && std::strcmp (argv[4], "live") == 0 && std::atoi (argv[5]) > 0;
    const bool unload = argc == 6 && std::strcmp (argv[4], "unload") == 0;
    const bool destroyElsewhere = unload && std::strcmp (argv[5], "elsewhere") == 0;
    const bool isVst2 = validFormat && std::strcmp (argv[1], "vst2") == 0;

    if (! validFormat || (argc == 5 && ! alone) || (argc == 6 && ! live && ! unload) || argc > 6
        || (unload && ! destroyElsewhere && std::strcmp (argv[5], "kept") != 0) || (destroyElsewhere && isVst2))
    {
        std::cerr << "usage: zarvex_exit_child vst2|clap LIBRARY DELAY_US [alone | live PORT | unload kept|elsewhere]" << std::endl;
        return 2;
    }

    // Not destroyed on the way out: the host leaves its library loaded, as a scanner does.
    plugin = new LoadedPlugin (isVst2 ? Format::vst2 : Format::clap, argv[2]);

    if (! plugin->isLoaded() || ! plugin->createInstance())
        return 2;

    const auto delay = std::chrono::microseconds (std::atol (argv[3]));

    if (unload)
    {
        std::this_thread::sleep_for (delay);

        // The instance refuses a destroy from a thread other than its main thread and
        // lives on; the host, not knowing, goes on to unload.
        if (destroyElsewhere)
            std::thread ([] { plugin->destroyInstance(); }).join();

        unloadWithinBound (*plugin);

        if (isVst2)
            std::_Exit (0);

        std::exit (0);
    }

    if (live)
    {
        const auto newsThreadIsAlive = [] (int) { return isThreadRunning ("BrindlewaxPN"); };

        if (! waitFor (newsThreadIsAlive, 0, std::chrono::seconds (20)))
            return 4;

        const auto connectedOrEnded = [] (int port) { return isConnectedTo (port) || ! isThreadRunning ("BrindlewaxPN"); };
        waitFor (connectedOrEnded, std::atoi (argv[5]), std::chrono::seconds (30));
        std::this_thread::sleep_for (delay);
        std::exit (0);
    }

    waitFor ([] (int) { return isMapped ("/libcurl", true); }, 0, std::chrono::seconds (1));
    std::this_thread::sleep_for (delay);
    plugin->destroyInstance();

    std::exit (alone && isThreadRunning ("BrindlewaxPN") ? 3 : 0);
}
