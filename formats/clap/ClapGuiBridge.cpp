// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapGuiBridge.h"

#include "formats/clap/ClapEditorHost.h"
#include "formats/clap/ClapMessageLoop.h"

#include <algorithm>
#include <cstring>

namespace zarvex::clap
{
namespace
{
    // A host width of 3000000 is treated as 1048576 before it is divided by the scale.
    constexpr double largestHostSize = 1 << 20; // host sizes beyond this are taken as this
} // namespace

// loopRuns is recorded for create, which refuses to build an editor when it is false.
ClapGuiBridge::ClapGuiBridge (juce::AudioProcessor& p, const Host& h, const HostGui* g, bool loopRuns)
    : processor (p), host (h), hostGui (g), messageLoopRuns (loopRuns)
{
}

ClapGuiBridge::~ClapGuiBridge()
{
    destroy();
}

bool ClapGuiBridge::isApiSupported (const char* api, bool isFloating) const
{
    // Only embedded X11 windows are offered, and only when the processor has an editor.
    return processor.hasEditor() && api != nullptr && ! isFloating && std::strcmp (api, windowApiX11) == 0;
}

bool ClapGuiBridge::getPreferredApi (const char** api, bool* isFloating) const
{
    if (! processor.hasEditor() || api == nullptr || isFloating == nullptr)
        return false;

    *api = windowApiX11;
    *isFloating = false;
    return true;
}

bool ClapGuiBridge::create (const char* api, bool isFloating)
{
    // An editor that JUCE's loop never serves would show but answer nothing.
    if (! messageLoopRuns || editorHost != nullptr || ! isApiSupported (api, isFloating) || ! isWindowSystemAvailable())
        return false;

    // The callback turns the editor's logical size into physical pixels; for example, 800 x 300 at
    // scale 1.5 asks the host for 1200 x 450. While the new host is still being built, editorHost
    // is null, so no request is sent.
    auto created = std::make_unique<ClapEditorHost> (processor, [this] (int width, int height)
    {
        if (hostGui != nullptr && hostGui->requestResize != nullptr && editorHost != nullptr)
        {
            const double scale = editorHost->getPlatformScale();
            hostGui->requestResize (&host,
                                    (std::uint32_t) juce::roundToInt (width * scale),
                                    (std::uint32_t) juce::roundToInt (height * scale));
        }
    });

    // An editor host without an editor is discarded, so editorHost stays null and later calls
    // return false.
    if (! created->hasEditor())
        return false;

    editorHost = std::move (created);
    return true;
}

void ClapGuiBridge::destroy()
{
    if (editorHost == nullptr)
        return;

    editorHost.reset();
    // Pushes the pending window-system requests from removing the window so they take effect
    // without waiting.
    flushWindowSystem();
}

bool ClapGuiBridge::setScale (double scale)
{
    // JUCE takes the scale of X11 screens from the desktop settings itself; applying
    // the host's figure as well would scale twice, so the call is declined.
    juce::ignoreUnused (scale);
    return false;
}

bool ClapGuiBridge::getSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (editorHost == nullptr || width == nullptr || height == nullptr)
        return false;

    // Sizes given to the host are physical: the logical size times the platform scale, rounded.
    const double scale = editorHost->getPlatformScale();
    *width = (std::uint32_t) juce::roundToInt (editorHost->getWidth() * scale);
    *height = (std::uint32_t) juce::roundToInt (editorHost->getHeight() * scale);
    return true;
}

bool ClapGuiBridge::canResize() const
{
    return editorHost != nullptr && editorHost->isEditorResizable();
}

bool ClapGuiBridge::getResizeHints (GuiResizeHints* hints) const
{
    if (hints == nullptr || ! canResize())
        return false;

    const double scale = editorHost->getPlatformScale();
    hints->canResizeHorizontally = true;
    hints->canResizeVertically = true;
    hints->preserveAspectRatio = false;
    hints->aspectRatioWidth = 0;
    hints->aspectRatioHeight = 0;

    // The ratio is given as the current physical size; for example, 1000 x 330 logical at scale 2
    // gives a ratio of 2000:660.
    if (auto* constrainer = editorHost->getEditorConstrainer(); constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0)
    {
        hints->preserveAspectRatio = true;
        hints->aspectRatioWidth = (std::uint32_t) juce::jmax (1, juce::roundToInt (editorHost->getWidth() * scale));
        hints->aspectRatioHeight = (std::uint32_t) juce::jmax (1, juce::roundToInt (editorHost->getHeight() * scale));
    }

    return true;
}

bool ClapGuiBridge::adjustSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (width == nullptr || height == nullptr || ! canResize())
        return false;

    const double scale = editorHost->getPlatformScale();
    // The host's physical size is capped, divided by the scale, constrained in logical pixels and
    // multiplied back, so the answer is a size the editor can actually take.
    const auto logical = editorHost->constrainSize (juce::roundToInt (std::min<double> (*width, largestHostSize) / scale),
                                                    juce::roundToInt (std::min<double> (*height, largestHostSize) / scale));
    *width = (std::uint32_t) juce::roundToInt (logical.getWidth() * scale);
    *height = (std::uint32_t) juce::roundToInt (logical.getHeight() * scale);
    return true;
}

bool ClapGuiBridge::setSize (std::uint32_t width, std::uint32_t height)
{
    if (editorHost == nullptr || width == 0 || height == 0)
        return false;

    const double scale = editorHost->getPlatformScale();

    // A fixed-size editor accepts only its current physical size.
    if (! editorHost->isEditorResizable())
    {
        std::uint32_t currentWidth = 0, currentHeight = 0;
        return getSize (&currentWidth, &currentHeight) && currentWidth == width && currentHeight == height;
    }

    // setSizeFromHost marks the resize as host-driven, so it does not trigger a requestResize back
    // to the host.
    editorHost->setSizeFromHost (juce::roundToInt (std::min<double> (width, largestHostSize) / scale),
                                 juce::roundToInt (std::min<double> (height, largestHostSize) / scale));
    return true;
}

bool ClapGuiBridge::setParent (const Window* window)
{
    if (editorHost == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, windowApiX11) != 0 || window->x11 == 0)
        return false;

    // A parent the host has already destroyed would take the editor with it and answer
    // every request of JUCE's with an error in the host's handler.
    if (! isExistingWindow (window->x11))
        return false;

    editorHost->attachToHostWindow (window->x11);
    flushWindowSystem();
    // Success depends on whether the component actually reached the desktop inside the host's
    // window.
    return editorHost->isOnDesktop();
}

bool ClapGuiBridge::show()
{
    if (editorHost == nullptr)
        return false;

    editorHost->setVisible (true);
    // Flushed so that the visibility change reaches the window system now.
    flushWindowSystem();
    return true;
}

bool ClapGuiBridge::hide()
{
    if (editorHost == nullptr)
        return false;

    editorHost->setVisible (false);
    flushWindowSystem();
    return true;
}
} // namespace zarvex::clap
