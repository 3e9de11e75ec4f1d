// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace quenzil
{
/** Reads, writes and recognises preset files of this product.

    A preset file is the settings XML; it counts as one of ours when the hexadecimal
    text of its first bytes (each byte as a signed 8-bit number widened to 32 bits, in
    lower-case hexadecimal without leading zeros, without separators) contains a marker.
    The markers are taken from the name of the first parameter attribute, which every
    preset we write carries right after the root tag, so they hold whatever letter case
    a user later gives the tag: the load marker is the text of "Band1Mut", the save
    marker that of "Band1Mu".
*/
struct PresetFile
{
    static constexpr const char* loadMarker = "42616e64314d7574";           // 16 characters
    static constexpr const char* saveMarker = "42616e64314d75";             // 14 characters
    static constexpr const char* saveFailureText = "The preset was not saved"; // shown when a save fails
    static constexpr int markerSearchLength = 4096;                        // bytes searched from the start
    static constexpr juce::int64 maxFileSize = 1 << 20;                    // larger files are not presets

    /** The hexadecimal text of the first bytes of a file (at most markerSearchLength);
        empty when the file is missing, empty or cannot be read. */
    static juce::String leadingBytesAsHex (const juce::File& file);

    /** True when the file is a non-empty readable file whose leading bytes hold the marker. */
    static bool hasMarker (const juce::File& file, const char* marker);

    /** The text of a preset file to load: empty when the file is missing, empty, larger
        than maxFileSize, unreadable or without the load marker. The size is checked
        before anything is read, and the file is read once, never beyond the limit, so a
        file that grows meanwhile is refused as well. */
    static juce::String readForLoading (const juce::File& file);

    /** Writes the element as an XML document (JUCE's default text format) to the file.
        The text goes first to a new file with a short hidden name in the same folder,
        which then replaces the target, so that any name the folder takes can be saved
        and a failed write leaves the old file as it was and nothing else behind. */
    static bool writeDocument (const juce::XmlElement& element, const juce::File& file);
};
} // namespace quenzil
