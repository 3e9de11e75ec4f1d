// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <string>
#include <unistd.h>

namespace zarvex::test
{
/** Points XDG_DATA_HOME and HOME at a new temporary folder for its lifetime, then
    restores both and deletes the folder.

    Every processor checks the maker's news when it is made, and tests must never reach
    outside the machine: unless asked for an empty folder, the maker-wide settings in it
    switch the news check off and point the service at a closed loopback port. */
class ScopedDataFolder
{
public:
    enum class Contents
    {
        newsSwitchedOff, // maker-wide settings that keep processors off the network
        empty            // nothing at all, for tests of the settings and the news service
    };

    explicit ScopedDataFolder (Contents contents = Contents::newsSwitchedOff)
        : folder (makeUniqueFolder())
    {
        remember ("XDG_DATA_HOME", oldXdg, hadXdg);
        remember ("HOME", oldHome, hadHome);
        setenv ("XDG_DATA_HOME", folder.getChildFile ("data").getFullPathName().toRawUTF8(), 1);
        setenv ("HOME", folder.getChildFile ("home").getFullPathName().toRawUTF8(), 1);
        folder.getChildFile ("home").createDirectory();
        if (contents == Contents::newsSwitchedOff)
            keepNewsOffTheNetwork();
    }

    ~ScopedDataFolder()
    {
        restore ("XDG_DATA_HOME", oldXdg, hadXdg);
        restore ("HOME", oldHome, hadHome);
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept { return folder; }
    juce::File getDataRoot() const { return folder.getChildFile ("data"); }

private:
    // mkdtemp picks and creates the folder in one step, so test processes that CTest
    // runs side by side never share a folder.
    static juce::File makeUniqueFolder()
    {
        auto pattern = juce::File::getSpecialLocation (juce::File::tempDirectory)
                           .getChildFile ("zarvex-test-XXXXXX").getFullPathName().toStdString();
        if (mkdtemp (pattern.data()) != nullptr)
            return juce::File (juce::String (pattern));

        auto fallback = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getNonexistentChildFile ("zarvex-test-", "", false);
        fallback.createDirectory();
        return fallback;
    }

    void keepNewsOffTheNetwork() const
    {
        const auto settingsFolder = getDataRoot().getChildFile ("Brindlewax").getChildFile ("Settings");
        settingsFolder.createDirectory();
        settingsFolder.getChildFile ("Brindlewax.qxs")
            .replaceWithText ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<BRINDLEWAX_GLOBAL_SETTINGS QX-pn1=\"0\" QX-pnUrl=\"http://127.0.0.1:9/\"/>\n");
    }

    static void remember (const char* name, juce::String& value, bool& had)
    {
        const char* v = std::getenv (name);
        had = v != nullptr;
        value = had ? juce::String (v) : juce::String();
    }

    static void restore (const char* name, const juce::String& value, bool had)
    {
        if (had)
            setenv (name, value.toRawUTF8(), 1);
        else
            unsetenv (name);
    }

    juce::File folder;
    juce::String oldXdg, oldHome;
    bool hadXdg = false, hadHome = false;
};
/** Holds the X display's clipboard for the test that creates it. CTest runs the test
    programs side by side on one display, and the clipboard is one for all of them: tests
    that write it and read it back take turns through a lock on one file, which the system
    releases even if a test process dies. */
class ScopedClipboardTurn
{
public:
    ScopedClipboardTurn()
        : descriptor (open (juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("zarvex-tests-clipboard.lock").getFullPathName().toRawUTF8(),
                            O_RDWR | O_CREAT | O_CLOEXEC, 0666))
    {
        if (descriptor >= 0)
            while (flock (descriptor, LOCK_EX) != 0 && errno == EINTR) {}
    }

    ~ScopedClipboardTurn()
    {
        if (descriptor >= 0)
            close (descriptor);
    }

    ScopedClipboardTurn (const ScopedClipboardTurn&) = delete;
    ScopedClipboardTurn& operator= (const ScopedClipboardTurn&) = delete;

private:
    int descriptor; // the lock file, locked while this turn lasts
};
} // namespace zarvex::test
