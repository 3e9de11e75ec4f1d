// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstring>

namespace zarvex::clap
{
/** Copies text into a C buffer of capacity bytes, always terminated, cut at a character
    boundary when it does not fit. */
inline void copyText (const juce::String& text, char* destination, std::size_t capacity) noexcept
{
    if (destination == nullptr || capacity == 0)
        return;

    const char* source = text.toRawUTF8();
    std::size_t length = std::strlen (source);

    if (length >= capacity)
    {
        length = capacity - 1;

        // Never leave half of a multi-byte character at the end.
        while (length > 0 && (static_cast<unsigned char> (source[length]) & 0xc0) == 0x80)
            --length;
    }

    std::memcpy (destination, source, length);
    destination[length] = '\0';
}
} // namespace zarvex::clap
