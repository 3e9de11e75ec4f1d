// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <juce_core/juce_core.h>

namespace zarvex::resources
{
/** One file compiled into the plug-in: constant bytes that live as long as the loaded
    library. Nothing is copied; decoding is left to the caller. */
struct EmbeddedResource
{
    const char* data = nullptr; // first byte, or null when no such resource exists
    int size = 0;               // byte count

    bool isValid() const noexcept { return data != nullptr && size > 0; }
};

/** Number of embedded files. */
int getNumResources() noexcept;

/** Identifier of the resource at index (0 .. getNumResources() - 1), e.g. "big_knob_png";
    null when out of range. */
const char* getIdentifier (int index) noexcept;

/** The resource with the given identifier ("OpenSansBold_ttf", "noiserecording_wav", ...). */
EmbeddedResource findByIdentifier (const char* identifier) noexcept;

/** The resource made from the given original file name ("noise-recording.wav", ...). */
EmbeddedResource findByFileName (const juce::String& fileName);

/** Original file name of the resource with the given identifier; empty when unknown. */
juce::String getFileName (const char* identifier);

/** Identifier derived from a file name: every "-" removed, every "." turned into "_". */
juce::String identifierForFileName (const juce::String& fileName);
} // namespace zarvex::resources
