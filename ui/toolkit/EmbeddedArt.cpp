// SPDX-License-Identifier: GPL-3.0-or-later
#include "EmbeddedArt.h"

#include "core/resources/EmbeddedResources.h"

namespace quenzil
{
juce::Image EmbeddedArt::loadImage (const juce::String& fileName)
{
    // Looks the name up among the compiled-in files; an unknown name yields an invalid resource,
    // and the default-constructed image returned then is invalid too.
    const auto resource = zarvex::resources::findByFileName (fileName);

    if (! resource.isValid())
        return {};

    // The decoder is chosen by the data's own bytes, not the file extension.
    return juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
}

std::unique_ptr<juce::Drawable> EmbeddedArt::loadIcon (const juce::String& fileName, juce::Colour replacingBlack)
{
    const auto resource = zarvex::resources::findByFileName (fileName);

    if (! resource.isValid())
        return {};

    auto drawable = juce::Drawable::createFromImageData (resource.data, (size_t) resource.size);

    // Only fully opaque pure black is swapped; grey or semi-transparent black keeps its colour.
    if (drawable != nullptr)
        drawable->replaceColour (juce::Colour (0xff000000), replacingBlack);

    return drawable;
}
} // namespace quenzil
