// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from the tests: Xlib's header defines macros (None, Bool, Status, True...)
// that must not meet JUCE's or GoogleTest's names.
#include "ScreenGrab.h"

#include <X11/Xlib.h>

#include <dlfcn.h>

namespace zarvex::test
{
namespace
{
/** The few Xlib calls needed, from the libX11 that JUCE loads at run time; the library
    stays loaded for the life of the program. */
struct Xlib
{
    using OpenDisplay = Display* (*) (const char*);
    using CloseDisplay = int (*) (Display*);
    using DefaultRoot = Window (*) (Display*);
    using GetImage = XImage* (*) (Display*, Drawable, int, int, unsigned int, unsigned int, unsigned long, int);
    using Sync = int (*) (Display*, int);

    Xlib()
    {
        if (auto* library = dlopen ("libX11.so.6", RTLD_LAZY))
        {
            openDisplay = reinterpret_cast<OpenDisplay> (dlsym (library, "XOpenDisplay"));
            closeDisplay = reinterpret_cast<CloseDisplay> (dlsym (library, "XCloseDisplay"));
            defaultRoot = reinterpret_cast<DefaultRoot> (dlsym (library, "XDefaultRootWindow"));
            getImage = reinterpret_cast<GetImage> (dlsym (library, "XGetImage"));
            sync = reinterpret_cast<Sync> (dlsym (library, "XSync"));
        }
    }

    bool isComplete() const noexcept
    {
        return openDisplay != nullptr && closeDisplay != nullptr && defaultRoot != nullptr
            && getImage != nullptr && sync != nullptr;
    }

    OpenDisplay openDisplay = nullptr;
    CloseDisplay closeDisplay = nullptr;
    DefaultRoot defaultRoot = nullptr;
    GetImage getImage = nullptr;
    Sync sync = nullptr;
};

/** Position of the lowest set bit and the width of a channel mask. */
void maskShape (unsigned long mask, int& shift, int& bits)
{
    shift = 0;
    bits = 0;

    if (mask == 0)
        return;

    while ((mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }

    while ((mask & 1) != 0)
    {
        mask >>= 1;
        ++bits;
    }
}

juce::uint8 channel (unsigned long pixel, int shift, int bits)
{
    if (bits <= 0)
        return 0;

    const auto value = (pixel >> shift) & ((1ul << bits) - 1);
    return (juce::uint8) (bits >= 8 ? value >> (bits - 8) : (value * 255) / ((1ul << bits) - 1));
}
} // namespace

juce::Image grabScreenArea (juce::Rectangle<int> screenArea)
{
    static const Xlib xlib;

    if (! xlib.isComplete() || screenArea.isEmpty())
        return {};

    // A connection of its own: it reads the screen as it is, after the server has done
    // everything other clients (JUCE's own connection, the OpenGL driver) sent it.
    auto* display = xlib.openDisplay (nullptr);

    if (display == nullptr)
        return {};

    xlib.sync (display, 0);
    auto* image = xlib.getImage (display, xlib.defaultRoot (display), screenArea.getX(), screenArea.getY(),
                                 (unsigned int) screenArea.getWidth(), (unsigned int) screenArea.getHeight(),
                                 AllPlanes, ZPixmap);
    juce::Image result;

    if (image != nullptr)
    {
        int redShift, redBits, greenShift, greenBits, blueShift, blueBits;
        maskShape (image->red_mask, redShift, redBits);
        maskShape (image->green_mask, greenShift, greenBits);
        maskShape (image->blue_mask, blueShift, blueBits);

        result = juce::Image (juce::Image::ARGB, image->width, image->height, false);
        const juce::Image::BitmapData pixels (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < image->height; ++y)
        {
            for (int x = 0; x < image->width; ++x)
            {
                const auto pixel = image->f.get_pixel (image, x, y);
                pixels.setPixelColour (x, y, juce::Colour (channel (pixel, redShift, redBits),
                                                           channel (pixel, greenShift, greenBits),
                                                           channel (pixel, blueShift, blueBits)));
            }
        }

        image->f.destroy_image (image);
    }

    xlib.closeDisplay (display);
    return result;
}
} // namespace zarvex::test
