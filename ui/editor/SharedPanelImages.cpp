// SPDX-License-Identifier: GPL-3.0-or-later
#include "SharedPanelImages.h"

#include "ui/toolkit/EmbeddedArt.h"

#include <atomic>

namespace
{
std::atomic<int> decodedPictures { 0 }; // pictures decoded and alive in the process
} // namespace

struct SharedPanelImages::Decoded
{
    ~Decoded() { decodedPictures -= (int) images.size(); }

    // Editors of several instances may open at once. A plain mutex, on which a second
    // thread sleeps while the first decodes: JUCE's CriticalSection is a priority-
    // inheriting mutex, whose waiters the kernel may keep spinning while the holder runs.
    std::mutex lock;
    std::map<juce::String, juce::Image> images;   // by file name
};

SharedPanelImages::SharedPanelImages() = default;
SharedPanelImages::~SharedPanelImages() = default;

juce::Image SharedPanelImages::get (const juce::String& fileName) const
{
    std::call_once (acquireOnce, [this] { decoded = std::make_unique<juce::SharedResourcePointer<Decoded>>(); });

    auto& set = decoded->get();
    const std::lock_guard<std::mutex> lock (set.lock);
    const auto found = set.images.find (fileName);

    if (found != set.images.end())
        return found->second;

    auto image = quenzil::EmbeddedArt::loadImage (fileName);
    set.images.emplace (fileName, image);
    ++decodedPictures;
    return image;
}

int SharedPanelImages::getNumDecoded()
{
    return decodedPictures.load();
}
