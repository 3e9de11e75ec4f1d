// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace zarvex::test
{
/** What the X server shows in an area of the screen, read back from the server itself
    (XGetImage on the root window), as opaque ARGB. It holds whatever reached the screen,
    whichever way it was drawn: JUCE's software renderer or an OpenGL context. An invalid
    image when the display cannot be opened or the area lies off the screen. */
juce::Image grabScreenArea (juce::Rectangle<int> screenArea);
} // namespace zarvex::test
