// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/resources/FilmStrips.h"

#include "core/resources/EmbeddedResources.h"

#include <future>
#include <system_error>

namespace zarvex::resources
{
namespace
{
// One row per FilmStrip. Rows are looked up by the enumerator's value, so their order must follow
// the enum: bigKnob, bare, smallKnob, meter.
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

// Counts the Decoded sets whose decodeOnce has finished and which are not yet destroyed;
// areDecoded only reads it.
std::atomic<int> liveDecodedSets { 0 }; // decoded sets alive in the process

const StripInfo& infoFor (FilmStrip strip) noexcept
{
    // There is no range check: strip must be one of the four enumerators, or the read falls
    // outside the table.
    return stripInfo[(size_t) strip];
}
} // namespace

juce::Rectangle<int> getFilmStripFrameSize (FilmStrip strip) noexcept
{
    const auto& info = infoFor (strip);
    // The rectangle sits at (0, 0) and only its size matters; the meter gives 252 x 80.
    return { info.frameWidth, info.frameHeight };
}

const char* getFilmStripFileName (FilmStrip strip) noexcept
{
    return infoFor (strip).fileName;
}

void SharedFilmStrips::Decoded::decodeOnce()
{
    // This is the fast path. The acquire load pairs with the release store at the end, so a caller
    // that sees true also sees images and frames fully written.
    if (decoded.load (std::memory_order_acquire))
        return;

    const std::lock_guard<std::mutex> lock (decodingLock);

    // A thread that waited on the lock while another decoded finds true here and returns without
    // decoding again. The mutex already orders this read, so relaxed is enough.
    if (decoded.load (std::memory_order_relaxed))
        return;

    const auto decode = [] (size_t i)
    {
        // A missing resource, or data loadFrom cannot read, gives an invalid image rather than an
        // exception.
        const auto resource = findByIdentifier (stripInfo[i].identifier);
        return resource.isValid() ? juce::ImageFileFormat::loadFrom (resource.data, (size_t) resource.size)
                                  : juce::Image();
    };

    // The four strips decode side by side: this is most of the first editor's opening.
    // Where no thread can be started, the strip decodes here instead.
    std::array<std::future<juce::Image>, 4> decoding;

    for (size_t i = 0; i < images.size(); ++i)
    {
        try
        {
            // When no thread can start, std::async throws. The future then stays invalid, and the
            // loop below decodes that strip on this thread.
            decoding[i] = std::async (std::launch::async, decode, i);
        }
        catch (const std::system_error&)
        {
        }
    }

    for (size_t i = 0; i < images.size(); ++i)
    {
        // get() blocks until that strip's thread is done.
        images[i] = decoding[i].valid() ? decoding[i].get() : decode (i);

        const auto& image = images[i];
        const int frameHeight = stripInfo[i].frameHeight;

        // A strip shorter than 129 frames gets no frames, and getFrames returns it empty; the big
        // knob needs 129 x 140 = 18060 rows. Rows past frame 128 are ignored.
        if (! image.isValid() || image.getHeight() < filmStripFrames * frameHeight)
            continue;

        frames[i].ensureStorageAllocated (filmStripFrames);

        // Frame n starts at row n times the frame height; meter frame 2 starts at y = 160.
        for (int frame = 0; frame < filmStripFrames; ++frame)
            frames[i].add (image.getClippedImage ({ 0, frame * frameHeight, image.getWidth(), frameHeight }));
    }

    // The count goes up before the flag is published, so areDecoded is already true once any
    // caller's decodeOnce returns.
    ++liveDecodedSets;
    decoded.store (true, std::memory_order_release);
}

SharedFilmStrips::Decoded::~Decoded()
{
    // Only a set that finished decoding was counted, so only such a set takes itself off the
    // count.
    if (decoded.load())
        --liveDecodedSets;
}

SharedFilmStrips::SharedFilmStrips() = default;
SharedFilmStrips::~SharedFilmStrips() = default;

const SharedFilmStrips::Decoded& SharedFilmStrips::getDecoded() const
{
    // call_once lets concurrent first calls on one holder create its pointer only once. A holder
    // that never asks holds no pointer, so it keeps no set alive.
    std::call_once (acquireOnce, [this] { shared = std::make_unique<juce::SharedResourcePointer<Decoded>>(); });
    auto& set = shared->get();
    // This runs on every call; after the first decode it returns on the acquire load.
    set.decodeOnce();
    return set;
}

juce::Image SharedFilmStrips::get (FilmStrip strip) const
{
    return getDecoded().images[(size_t) strip];
}

const juce::Array<juce::Image>& SharedFilmStrips::getFrames (FilmStrip strip) const
{
    return getDecoded().frames[(size_t) strip];
}

bool SharedFilmStrips::areDecoded() noexcept
{
    return liveDecodedSets.load() > 0;
}
} // namespace zarvex::resources
