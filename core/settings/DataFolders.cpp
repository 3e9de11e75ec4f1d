// SPDX-License-Identifier: GPL-3.0-or-later
#include "DataFolders.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>

namespace quenzil
{
namespace
{
// An unset variable gives an empty String, which dataRootPath rejects like any other non-absolute
// value.
juce::String readEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr ? juce::String::fromUTF8 (value) : juce::String();
}
} // namespace

bool DataFolders::isAbsoluteFolder (const juce::String& path) noexcept
{
    // Only a leading slash counts, so "~/data", " /data" and "data" are all rejected.
    return path.startsWithChar ('/');
}

juce::String DataFolders::dataRootPath (const juce::String& xdgDataHome, const juce::String& home,
                                        const juce::String& accountHome, const juce::String& makerName)
{
    // With XDG_DATA_HOME "/d" and maker "Maker" the root is "/d/Maker". With only HOME "/home/u"
    // it is "/home/u/.local/share/Maker".
    if (isAbsoluteFolder (xdgDataHome))
        return xdgDataHome + "/" + makerName;

    if (isAbsoluteFolder (home))
        return home + "/.local/share/" + makerName;

    if (isAbsoluteFolder (accountHome))
        return accountHome + "/.local/share/" + makerName;

    // No home at all (a system account without an entry): keep the data somewhere
    // writable rather than at the top of the file system.
    return juce::File::getSpecialLocation (juce::File::tempDirectory).getFullPathName() + "/" + makerName;
}

juce::String DataFolders::dataRootPathFromEnvironment (const juce::String& makerName)
{
    return dataRootPath (readEnvironment ("XDG_DATA_HOME"), readEnvironment ("HOME"), getAccountHome(), makerName);
}

juce::String DataFolders::getAccountHome()
{
    // sysconf returns -1 when the system names no size; 16384 bytes is used then.
    const auto suggested = sysconf (_SC_GETPW_R_SIZE_MAX);
    const auto bufferSize = suggested > 0 ? (size_t) suggested : (size_t) 16384;
    juce::HeapBlock<char> buffer (bufferSize);
    passwd entry {};
    passwd* found = nullptr;

    // When the account has no entry, getpwuid_r returns 0 and leaves found null. The empty result
    // then sends dataRootPath on to the temporary folder.
    if (getpwuid_r (getuid(), &entry, buffer.get(), bufferSize, &found) == 0
        && found != nullptr && found->pw_dir != nullptr)
        return juce::String::fromUTF8 (found->pw_dir);

    return {};
}

juce::File DataFolders::resolveAndCreate (const juce::String& path)
{
    juce::File folder (path);

    // Only the link at path itself is replaced by its target.
    if (folder.isSymbolicLink())
        folder = folder.getLinkedTarget();

    // createDirectory also makes missing parents; its result is not checked.
    if (! folder.exists())
        folder.createDirectory();

    return folder;
}
} // namespace quenzil
