// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <map>
#include <memory>
#include <mutex>

/** The panel's pictures (backgrounds, lamps, switches, shadows, top-bar buttons, the
    schematic), decoded once per process and shared.

    Holding one costs nothing; the first request for a picture in the process decodes it,
    and later requests from any holder (the editor opened again, another instance's
    editor) get the same image without decoding or copying, since juce::Image shares its
    pixels between copies. The pictures are freed when the last holder that asked goes.
    Each plug-in instance holds one, so that closing and opening its editor decodes
    nothing. Safe to use from any thread. */
class SharedPanelImages
{
public:
    SharedPanelImages();
    ~SharedPanelImages();

    /** The embedded picture with this file name; invalid when there is none. */
    juce::Image get (const juce::String& fileName) const;

    /** How many pictures are decoded in the process now. */
    static int getNumDecoded();

private:
    struct Decoded;

    mutable std::once_flag acquireOnce;                                   // guards decoded
    mutable std::unique_ptr<juce::SharedResourcePointer<Decoded>> decoded; // set on first use

    JUCE_DECLARE_NON_COPYABLE (SharedPanelImages)
};
