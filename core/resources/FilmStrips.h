// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

namespace zarvex::resources
{
/** The four pre-rendered film strips: every frame of a control stacked vertically,
    frame 0 (the minimum) at the top. */
enum class FilmStrip
{
    bigKnob,   // "big_knob.png": Input, Mix and Output, 140 x 140 frames
    bare,      // "bare.png": attack, release and band volumes, 120 x 120 frames
    smallKnob, // "small_knob.png": Noise, 98 x 98 frames
    meter      // "meter.png": the level meter, 252 x 80 frames
};

/** Frames in every film strip. */
inline constexpr int filmStripFrames = 129;

/** Size in pixels of one frame of a strip. */
juce::Rectangle<int> getFilmStripFrameSize (FilmStrip strip) noexcept;

/** Original file name of a strip, e.g. "big_knob.png". */
const char* getFilmStripFileName (FilmStrip strip) noexcept;

/** The decoded film strips, shared by every holder in the process.

    The first holder decodes the four strips; later holders (a second plug-in instance,
    an editor opened again) get the same images without decoding or copying, since
    juce::Image shares its pixels between copies. The images are freed when the last
    holder goes. Safe to create from any thread. */
class SharedFilmStrips
{
public:
    SharedFilmStrips();

    /** The decoded strip; a copy of a juce::Image shares the pixels of the original.
        Invalid only if the embedded file could not be decoded. */
    juce::Image get (FilmStrip strip) const;

private:
    struct Decoded
    {
        Decoded();
        std::array<juce::Image, 4> images; // one per FilmStrip, in enum order
    };

    juce::SharedResourcePointer<Decoded> decoded; // the process-wide set
};
} // namespace zarvex::resources
