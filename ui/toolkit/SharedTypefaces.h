// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

namespace quenzil
{
/** The two Open Sans faces compiled into the plug-in, shared by every holder in the
    process.

    Each face is parsed from the embedded font file the first time a holder asks for it
    and then handed to every holder (every look-and-feel of every plug-in instance). The
    faces are released when the last holder goes, so none outlives the plug-in's last
    look-and-feel, and with it JUCE's shutdown when a host unloads the library. A font
    made from a face keeps that face alive for as long as the font itself exists.

    Creating and destroying holders is safe from any thread; the faces are asked for on
    the message thread, where look-and-feels draw. */
class SharedTypefaces
{
public:
    SharedTypefaces();
    ~SharedTypefaces();

    /** Open Sans Regular; null only if the embedded file cannot be read. */
    juce::Typeface::Ptr getRegular() const;

    /** Open Sans Bold; null only if the embedded file cannot be read. */
    juce::Typeface::Ptr getBold() const;

private:
    class Faces;

    juce::SharedResourcePointer<Faces> faces; // the process-wide pair, parsed on first use

    JUCE_DECLARE_NON_COPYABLE (SharedTypefaces)
};
} // namespace quenzil
