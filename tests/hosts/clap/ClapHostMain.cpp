// SPDX-License-Identifier: GPL-3.0-or-later
// Loads the plug-in named on the command line, then runs the host tests against it.
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);

    if (argc < 2)
    {
        std::cerr << "usage: " << argv[0] << " path/to/Zarvex.clap [gtest options]\n";
        return 2;
    }

    namespace fs = std::filesystem;
    using namespace zarvex::test::clap;

    // The plug-in keeps settings and caches under the user's data folder: give it a
    // fresh one and remove it afterwards.
    char folderTemplate[] = "/tmp/zarvex-clap-host-XXXXXX";
    const char* folder = mkdtemp (folderTemplate);

    if (folder == nullptr)
        return 2;

    fs::create_directories (fs::path (folder) / "home");
    setenv ("XDG_DATA_HOME", (fs::path (folder) / "data").c_str(), 1);
    setenv ("HOME", (fs::path (folder) / "home").c_str(), 1);

    int result = 2;

    if (Library::load (argv[1]))
    {
        result = RUN_ALL_TESTS();
        Library::unload();
    }

    std::error_code ignored;
    fs::remove_all (folder, ignored);
    return result;
}
