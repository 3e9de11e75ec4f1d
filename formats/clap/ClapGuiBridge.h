// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace zarvex::clap
{
class ClapEditorHost;

/** The host's editor calls: an embedded X11 window holding the processor's editor,
    sized in physical pixels for the host and logical pixels for JUCE, with the editor's
    own size changes passed on as resize requests. Main thread. */
class ClapGuiBridge
{
public:
    /** messageLoopRuns: the host lends JUCE main-thread time (timers or descriptors);
        without it no editor is made, as it would never answer. The editor is offered all
        the same: plug-in scanners ask with a bare host and note once whether there is
        one, for the real host that opens it later. */
    ClapGuiBridge (juce::AudioProcessor& processor, const Host& host, const HostGui* hostGui, bool messageLoopRuns);
    ~ClapGuiBridge();

    bool isApiSupported (const char* api, bool isFloating) const;
    bool getPreferredApi (const char** api, bool* isFloating) const;
    bool create (const char* api, bool isFloating);
    void destroy();
    bool setScale (double scale);
    bool getSize (std::uint32_t* width, std::uint32_t* height) const;
    bool canResize() const;
    bool getResizeHints (GuiResizeHints* hints) const;
    bool adjustSize (std::uint32_t* width, std::uint32_t* height) const;
    bool setSize (std::uint32_t width, std::uint32_t height);
    bool setParent (const Window* window);
    bool show();
    bool hide();

private:
    juce::AudioProcessor& processor;                     // makes the editor
    const Host& host;                                    // the host, valid until destroy
    const HostGui* hostGui;                              // its editor interface, or null
    const bool messageLoopRuns;                          // JUCE's messages and events get dispatched
    std::unique_ptr<ClapEditorHost> editorHost;          // exists between create and destroy

    JUCE_DECLARE_NON_COPYABLE (ClapGuiBridge)
};
} // namespace zarvex::clap
