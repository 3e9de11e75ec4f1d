// SPDX-License-Identifier: GPL-3.0-or-later
// What every plug-in scanner does, once: load the library, make an instance, delete it and
// leave the process at once through exit(), with the library still loaded. The loading
// tests run it many times; the news settings come from the environment they set up.
//
//   zarvex_exit_child vst2|clap LIBRARY DELAY_US [alone]
//
// The instance is deleted DELAY_US after its news request has begun to load libcurl (or
// after a second, if it never does), so that runs with different delays meet the request
// at different points of its set-up. With "alone", the news thread must be gone once the
// instance is: use it only where no name lookup can be left running in libcurl's own
// thread, which inherits the news thread's name.
//
// Exit status 0 when all went well, 2 when the instance could not be made, 3 when a news
// thread outlived its instance; a crash on the way out shows as a signal.
#include "PluginHost.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <thread>

int main (int argc, char** argv)
{
    using namespace zarvex::loading;

    const bool validFormat = argc >= 4 && (std::strcmp (argv[1], "vst2") == 0 || std::strcmp (argv[1], "clap") == 0);
    const bool alone = argc == 5 && std::strcmp (argv[4], "alone") == 0;

    if (! validFormat || (argc == 5 && ! alone) || argc > 5)
    {
        std::cerr << "usage: zarvex_exit_child vst2|clap LIBRARY DELAY_US [alone]" << std::endl;
        return 2;
    }

    // Not destroyed on the way out: the host leaves its library loaded, as a scanner does.
    auto* plugin = new LoadedPlugin (std::strcmp (argv[1], "vst2") == 0 ? Format::vst2 : Format::clap, argv[2]);

    if (! plugin->isLoaded() || ! plugin->createInstance())
        return 2;

    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds (1);

    while (! isMapped ("/libcurl", true) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::yield();

    std::this_thread::sleep_for (std::chrono::microseconds (std::atol (argv[3])));
    plugin->destroyInstance();

    std::exit (alone && threadIsAlive ("BrindlewaxPN") ? 3 : 0);
}
