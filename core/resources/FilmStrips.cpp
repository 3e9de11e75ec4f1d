// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resources/FilmStrips.h"

#include "core/resources/EmbeddedResources.h"

namespace zarvex::resources
{
namespace
{
struct StripInfo
{
    const char* identifier; // embedded resource
    const char* fileName;   // its original file name
    int frameWidth, frameHeight;
};

constexpr std::array<StripInfo, 4> stripInfo { {
    { "big_knob_png", "big_knob.png", 140, 140 },
    { "bare_png", "bare.png", 120, 120 },
    { "small_knob_png", "small_knob.png", 98, 98 },
    { "meter_png", "meter.png", 252, 80 },
} };

const StripInfo& infoFor (FilmStrip strip) noexcept
{
    return stripInfo[(size_t) strip];
}
} // namespace

juce::Rectangle<int> getFilmStripFrameSize (FilmStrip strip) noexcept
{
    const auto& info = infoFor (strip);
    return { info.frameWidth, info.frameHeight };
}

const char* getFilmStripFileName (FilmStrip strip) noexcept
{
    return infoFor (strip).fileName;
}

SharedFilmStrips::Decoded::Decoded()
{
    for (size_t i = 0; i < images.size(); ++i)
    {
        const auto resource = findByIdentifier (stripInfo[i].identifier);

        if (resource.isValid())
            images[i] = juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size);
    }
}

SharedFilmStrips::SharedFilmStrips() = default;

juce::Image SharedFilmStrips::get (FilmStrip strip) const
{
    return decoded->images[(size_t) strip];
}
} // namespace zarvex::resources
