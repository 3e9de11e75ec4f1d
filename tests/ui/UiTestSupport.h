// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "PanelSnapshot.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <functional>

namespace juce
{
// JUCE's Linux event loop: runs the callbacks of pending messages, timers and X events;
// false when nothing was waiting.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace zarvex::test
{
/** Runs the message loop until the condition holds or the bound passes; returns the
    condition's last answer. The bound is generous: it only limits a failing test. */
inline bool pumpUntil (const std::function<bool()>& condition, int boundMs = 5000)
{
    return snapshot::pumpUntil (condition, boundMs);
}

/** Runs every message that is already waiting, and those they post, without waiting for
    timers that are not due. */
inline void pumpPending()
{
    for (int round = 0; round < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++round) {}
}

/** Puts a fake program in front of PATH for its lifetime: a shell script that appends
    its working folder and arguments (one per line, then an empty line) to a log file and
    prints `output` (if any), exiting with `exitCode`. */
class ScopedFakeProgram
{
public:
    ScopedFakeProgram (const juce::String& name, const juce::File& folder,
                       const juce::String& output = {}, int exitCode = 0)
        : binFolder (folder.getChildFile ("fake-bin")), log (folder.getChildFile (name + ".log"))
    {
        binFolder.createDirectory();
        log.deleteFile();
        const auto script = binFolder.getChildFile (name);
        script.replaceWithText ("#!/bin/sh\n"
                                "{ pwd; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; echo; } >> '"
                                + log.getFullPathName() + "'\n"
                                + (output.isNotEmpty() ? "printf '%s\\n' '" + output + "'\n" : juce::String())
                                + "exit " + juce::String (exitCode) + "\n",
                                false, false, "\n");
        script.setExecutePermission (true);

        const char* old = std::getenv ("PATH");
        oldPath = old != nullptr ? juce::String (old) : juce::String();
        setenv ("PATH", (binFolder.getFullPathName() + ":" + oldPath).toRawUTF8(), 1);
    }

    ~ScopedFakeProgram()
    {
        setenv ("PATH", oldPath.toRawUTF8(), 1);
        binFolder.deleteRecursively();
        log.deleteFile();
    }

    /** Each completely recorded run's lines: working folder first, then the arguments. A
        run still being written (no closing empty line yet) is left out. */
    juce::Array<juce::StringArray> getRuns() const
    {
        juce::Array<juce::StringArray> runs;
        const auto text = log.loadFileAsString();

        for (int start = 0, end = text.indexOf ("\n\n"); end >= 0; start = end + 2, end = text.indexOf (start, "\n\n"))
            runs.add (juce::StringArray::fromLines (text.substring (start, end)));

        return runs;
    }

    const juce::File& getLog() const noexcept { return log; }

private:
    juce::File binFolder;  // holds the fake, first in PATH
    juce::File log;        // what each run recorded
    juce::String oldPath;  // PATH before
};
} // namespace zarvex::test
