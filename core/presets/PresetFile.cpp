// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quenzil
{
namespace
{
/** The marker test's hexadecimal text of some bytes. */
juce::String hexOf (const char* bytes, int count)
{
    juce::String hex;
    hex.preallocateBytes ((size_t) juce::jmax (0, count) * 8);

    for (int i = 0; i < count; ++i)
        hex += juce::String::toHexString ((int) (juce::int8) bytes[i]);

    return hex;
}

/** A file of the given size at most could be one of ours; checked without opening it,
    so that nothing is ever opened that could block a read (a pipe or device reports a
    size of 0) or take long to read. */
bool hasPresetSize (const juce::File& file)
{
    if (! file.existsAsFile())
        return false;

    const auto size = file.getSize();
    return size > 0 && size <= PresetFile::maxFileSize;
}

/** Writes all bytes to a descriptor; false on any error. */
bool writeAll (int descriptor, const char* bytes, size_t count)
{
    while (count > 0)
    {
        const auto written = ::write (descriptor, bytes, count);

        if (written < 0)
        {
            if (errno == EINTR)
                continue;

            return false;
        }

        bytes += written;
        count -= (size_t) written;
    }

    return true;
}

/** Creates a new file with a short hidden name in the folder, open for writing; its
    name never ends in the preset extension, so a browser never lists it. -1 when no
    file can be made there. */
int createTemporaryFile (const juce::File& folder, juce::File& created)
{
    juce::Random random;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const auto name = ".preset-" + juce::String::toHexString ((juce::int64) random.nextInt64()).paddedLeft ('0', 16)
                        + ".tmp";
        created = folder.getChildFile (name);

        // The permissions a new file gets from JUCE's own streams.
        const auto descriptor = ::open (created.getFullPathName().toRawUTF8(),
                                        O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);

        if (descriptor >= 0 || errno != EEXIST)
            return descriptor;
    }

    return -1;
}
} // namespace

juce::String PresetFile::leadingBytesAsHex (const juce::File& file)
{
    // Checked in this order so that nothing is ever opened that could block a read
    // (a pipe or device reports a size of 0).
    if (! file.existsAsFile() || file.getSize() <= 0)
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    char bytes[markerSearchLength];
    return hexOf (bytes, in.read (bytes, markerSearchLength));
}

bool PresetFile::hasMarker (const juce::File& file, const char* marker)
{
    const auto hex = leadingBytesAsHex (file);
    return hex.isNotEmpty() && hex.contains (marker);
}

juce::String PresetFile::readForLoading (const juce::File& file)
{
    if (! hasPresetSize (file))
        return {};

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    // One byte beyond the limit tells a file that grew since its size was read.
    juce::MemoryBlock data;
    const auto count = (juce::int64) in.readIntoMemoryBlock (data, maxFileSize + 1);

    if (count <= 0 || count > maxFileSize)
        return {};

    const auto* bytes = static_cast<const char*> (data.getData());

    if (! hexOf (bytes, (int) juce::jmin (count, (juce::int64) markerSearchLength)).contains (loadMarker))
        return {};

    return juce::String::createStringFromData (bytes, (int) count);
}

bool PresetFile::writeDocument (const juce::XmlElement& element, const juce::File& file)
{
    juce::MemoryOutputStream text;
    element.writeTo (text, {});

    // JUCE's own temporary file adds a long suffix to the target's name, which fails
    // for names near the file system's limit.
    juce::File temporary;
    const auto descriptor = createTemporaryFile (file.getParentDirectory(), temporary);

    if (descriptor < 0)
        return false;

    const bool written = writeAll (descriptor, static_cast<const char*> (text.getData()), text.getDataSize())
                      && ::fsync (descriptor) == 0;
    const bool closed = ::close (descriptor) == 0;

    if (written && closed
        && std::rename (temporary.getFullPathName().toRawUTF8(), file.getFullPathName().toRawUTF8()) == 0)
        return true;

    ::unlink (temporary.getFullPathName().toRawUTF8());
    return false;
}
} // namespace quenzil
