// SPDX-License-Identifier: GPL-3.0-or-later
// The one place of the CLAP client that talks to X11 directly. JUCE declares its
// window-system classes only when asked to include the X headers, whose macros
// (None, Bool, Status ...) must not leak into the rest of the client.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "formats/clap/ClapMessageLoop.h"

namespace zarvex::clap
{
void flushWindowSystem()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();

    if (windowSystem == nullptr)
        return;

    if (auto* display = windowSystem->getDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        juce::X11Symbols::getInstance()->xFlush (display);
    }
}
} // namespace zarvex::clap

namespace zarvex::clap
{
bool isWindowSystemAvailable()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    return windowSystem != nullptr && windowSystem->getDisplay() != nullptr;
}
} // namespace zarvex::clap
