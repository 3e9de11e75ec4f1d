// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace quenzil
{
/** Pictures and icons from the files compiled into the plug-in, by original file name
    ("lock.png", "discord.svg"). */
struct EmbeddedArt
{
    /** Decodes an embedded PNG or JPEG; an invalid image when there is no such file or it
        cannot be decoded. */
    static juce::Image loadImage (const juce::String& fileName);

    /** Parses an embedded SVG into a new drawable with its black (0xff000000) replaced by
        the given colour; null when there is no such file or it does not parse. */
    static std::unique_ptr<juce::Drawable> loadIcon (const juce::String& fileName, juce::Colour replacingBlack);
};
} // namespace quenzil
