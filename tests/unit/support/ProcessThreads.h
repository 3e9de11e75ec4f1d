// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The threads of the test's own process as the system lists them. Needs only the C++
// library, so that the programs that link no JUCE can use it too.
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

namespace zarvex::test
{
/** True while a thread of this process carries the name and is not on its way out.

    A thread that has been joined can still be listed for a moment, until the system has
    reaped it; by then the system marks it as exiting (PF_EXITING in the flags of its
    stat line), so it counts as gone, as it is for its joiner. */
inline bool isThreadRunning (const std::string& name)
{
    constexpr unsigned long exitingFlag = 0x4;  // PF_EXITING
    bool running = false;

    if (auto* tasks = opendir ("/proc/self/task"))
    {
        while (auto* entry = readdir (tasks))
        {
            if (entry->d_name[0] == '.')
                continue;

            // "tid (name) state ppid pgrp session tty tpgid flags ...": the name may hold
            // blanks and brackets, so the fields are counted from its last bracket.
            std::ifstream stat (std::string ("/proc/self/task/") + entry->d_name + "/stat");
            std::string line;
            std::getline (stat, line);
            const auto open = line.find ('('), close = line.rfind (')');

            if (open == std::string::npos || close == std::string::npos || close < open
                || line.compare (open + 1, close - open - 1, name) != 0)
                continue;

            std::istringstream fields (line.substr (close + 1));
            std::string skipped;
            unsigned long flags = 0;

            for (int i = 0; i < 6; ++i)
                fields >> skipped;

            if (fields >> flags && (flags & exitingFlag) == 0)
                running = true;
        }

        closedir (tasks);
    }

    return running;
}
} // namespace zarvex::test
