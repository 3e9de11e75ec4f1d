// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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

/** The decoded film strips, shared by every holder in the process, and every strip cut
    into its frames.

    Holding one costs nothing: the strips are decoded when a holder first asks for one
    (the first editor, in practice), so making a plug-in instance (a host's scan) decodes
    nothing. The first request in the process decodes the four strips and cuts them into
    frames; later requests from any holder (a second plug-in instance, an editor opened
    again) get the same images without decoding or copying, since juce::Image shares its
    pixels between copies. The images are freed when the last holder that asked goes.
    Safe to use from any thread. */
class SharedFilmStrips
{
public:
    SharedFilmStrips();
    ~SharedFilmStrips();

    /** The decoded strip; a copy of a juce::Image shares the pixels of the original.
        Invalid only if the embedded file could not be decoded. */
    juce::Image get (FilmStrip strip) const;

    /** The strip's frames, frame 0 first, each a sub-image sharing the strip's pixels.
        The same image objects for every holder: a renderer that caches images (OpenGL
        turns each into a texture, and allows no texture as tall as a whole strip) sees
        one image per frame for the life of the process. Empty if the strip is invalid. */
    const juce::Array<juce::Image>& getFrames (FilmStrip strip) const;

    /** True while some holder in the process keeps decoded strips. */
    static bool areDecoded() noexcept;

private:
    /** The process-wide set. Making it costs nothing: juce::SharedResourcePointer makes
        it under a spin lock, which a second thread asking meanwhile would busy-wait on.
        The strips are decoded afterwards, under the set's own mutex, on which such a
        thread sleeps instead. */
    struct Decoded
    {
        ~Decoded();

        /** Decodes the strips unless that is done already; later callers wait for the
            first one. */
        void decodeOnce();

        std::mutex decodingLock;                        // held while the strips decode
        std::atomic<bool> decoded { false };            // the strips below are ready
        std::array<juce::Image, 4> images;              // one per FilmStrip, in enum order
        std::array<juce::Array<juce::Image>, 4> frames; // each strip's frames, in enum order
    };

    /** The process-wide set, decoded on the first call from any holder. */
    const Decoded& getDecoded() const;

    mutable std::once_flag acquireOnce;                                   // guards shared
    mutable std::unique_ptr<juce::SharedResourcePointer<Decoded>> shared;  // set on first use

    JUCE_DECLARE_NON_COPYABLE (SharedFilmStrips)
};
} // namespace zarvex::resources
