// SPDX-License-Identifier: GPL-3.0-or-later
#include "PresetFile.h"

namespace quenzil
{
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
    const int count = in.read (bytes, markerSearchLength);

    juce::String hex;
    hex.preallocateBytes ((size_t) juce::jmax (0, count) * 8);

    for (int i = 0; i < count; ++i)
        hex += juce::String::toHexString ((int) (juce::int8) bytes[i]);

    return hex;
}

bool PresetFile::hasMarker (const juce::File& file, const char* marker)
{
    const auto hex = leadingBytesAsHex (file);
    return hex.isNotEmpty() && hex.contains (marker);
}
} // namespace quenzil
