// SPDX-License-Identifier: GPL-3.0-or-later
// The C face of an instance: every function the host may call, and the extension
// tables that hold them. Each finds its instance among the live ones (refusing any
// other pointer before reading through it), hands the call to the part that serves it
// and lets no exception cross into the host. The lookup takes no lock and allocates
// nothing, so audio-thread entries check their pointer like all others; that the
// instance then outlives the call is the host's part (it destroys an instance only on
// its main thread, once the instance's audio-thread calls have ended).
//
// Each entry names the thread the host may call it on. A main-thread entry called on
// any other thread is refused in every build (false, null, zero or nothing done), as if
// the instance could not serve it: carried out, it would make windows, run JUCE's
// messages and timers or free the editor on a thread where the main thread may be using
// them at the same time. Debug builds also raise JUCE's assertion there, so that the
// host's developer hears of it. Which thread is the main thread each instance knows
// (ClapJuceWrapper::isMainThread). Audio-thread entries are not checked: a host may run
// them on any thread, even its main thread, as long as no two run at once.
#include "formats/clap/ClapJuceWrapper.h"

#include "formats/clap/ClapAudioPorts.h"
#include "formats/clap/ClapGuiBridge.h"
#include "formats/clap/ClapParameterBridge.h"
#include "formats/clap/ClapState.h"

#include <cstring>

namespace zarvex::clap
{
namespace
{
    /** Runs call on the live instance behind plugin; fallback when there is none or the
        call throws. */
    template <typename Result, typename Call>
    Result withWrapper (const Plugin* plugin, Result fallback, Call&& call) noexcept
    {
        auto* wrapper = ClapJuceWrapper::fromClapPlugin (plugin);

        if (wrapper == nullptr)
            return fallback;

        try
        {
            return call (*wrapper);
        }
        catch (...)
        {
            return fallback;
        }
    }

    template <typename Call>
    void withWrapper (const Plugin* plugin, Call&& call) noexcept
    {
        withWrapper (plugin, false, [&] (ClapJuceWrapper& w) { call (w); return true; });
    }

    /** True when the calling thread may make a main-thread call on this instance. */
    bool mayCallFromHere (const ClapJuceWrapper& wrapper) noexcept
    {
        if (wrapper.isMainThread())
            return true;

        jassertfalse; // the host called a main-thread function from another thread
        return false;
    }

    /** The same for a main-thread entry: refused (fallback) on any other thread. */
    template <typename Result, typename Call>
    Result onHostMainThread (const Plugin* plugin, Result fallback, Call&& call) noexcept
    {
        return withWrapper (plugin, fallback, [&] (ClapJuceWrapper& w) -> Result
        {
            return mayCallFromHere (w) ? call (w) : fallback;
        });
    }

    template <typename Call>
    void onHostMainThread (const Plugin* plugin, Call&& call) noexcept
    {
        onHostMainThread (plugin, false, [&] (ClapJuceWrapper& w) { call (w); return true; });
    }

    /** A main-thread call on a part of the instance (processor, parameters, editor),
        which exists only once init has succeeded. */
    template <auto getPart, typename Result, typename Call>
    Result withPart (const Plugin* plugin, Result fallback, Call&& call) noexcept
    {
        return onHostMainThread (plugin, fallback, [&] (ClapJuceWrapper& w) -> Result
        {
            auto* part = (w.*getPart)();
            return part != nullptr ? call (*part) : fallback;
        });
    }

    template <auto getPart, typename Call>
    void withPart (const Plugin* plugin, Call&& call) noexcept
    {
        withPart<getPart> (plugin, false, [&] (auto& part) { call (part); return true; });
    }

    constexpr auto processorOf = &ClapJuceWrapper::getProcessor;
    constexpr auto parametersOf = &ClapJuceWrapper::getParameters;
    constexpr auto guiOf = &ClapJuceWrapper::getGui;

    //==============================================================================
    const PluginAudioPorts audioPortsCalls {
        // count: main thread
        [] (const Plugin* p, bool isInput)
        {
            return withPart<processorOf> (p, 0u, [&] (auto& processor) { return ClapAudioPorts::count (processor, isInput); });
        },
        // get: main thread
        [] (const Plugin* p, std::uint32_t index, bool isInput, AudioPortInfo* info)
        {
            return withPart<processorOf> (p, false, [&] (auto& processor) { return ClapAudioPorts::info (processor, index, isInput, info); });
        },
    };

    const PluginAudioPortsConfig audioPortsConfigCalls {
        // count: main thread
        [] (const Plugin* p)
        {
            return withPart<processorOf> (p, 0u, [] (auto&) { return ClapAudioPorts::configCount(); });
        },
        // get: main thread
        [] (const Plugin* p, std::uint32_t index, AudioPortsConfig* config)
        {
            return withPart<processorOf> (p, false, [&] (auto&) { return ClapAudioPorts::configInfo (index, config); });
        },
        // select: main thread, deactivated
        [] (const Plugin* p, Id configId)
        {
            return onHostMainThread (p, false, [&] (auto& w) { return w.selectAudioPortsConfig (configId); });
        },
    };

    const PluginParams paramsCalls {
        // count: main thread
        [] (const Plugin* p)
        {
            return withPart<parametersOf> (p, 0u, [] (auto& params) { return params.count(); });
        },
        // get_info: main thread
        [] (const Plugin* p, std::uint32_t index, ParamInfo* info)
        {
            return withPart<parametersOf> (p, false, [&] (auto& params) { return params.info (index, info); });
        },
        // get_value: main thread
        [] (const Plugin* p, Id id, double* value)
        {
            return withPart<parametersOf> (p, false, [&] (auto& params) { return params.value (id, value); });
        },
        // value_to_text: main thread
        [] (const Plugin* p, Id id, double value, char* display, std::uint32_t size)
        {
            return withPart<parametersOf> (p, false, [&] (auto& params) { return params.valueToText (id, value, display, size); });
        },
        // text_to_value: main thread
        [] (const Plugin* p, Id id, const char* display, double* value)
        {
            return withPart<parametersOf> (p, false, [&] (auto& params) { return params.textToValue (id, display, value); });
        },
        // flush: the audio thread while active, else the main thread
        [] (const Plugin* p, const InputEvents* in, const OutputEvents* out)
        {
            withWrapper (p, [&] (auto& w)
            {
                if (w.isActive() || mayCallFromHere (w))
                    w.paramFlush (in, out);
            });
        },
    };

    const PluginState stateCalls {
        // save: main thread
        [] (const Plugin* p, const OutputStream* stream)
        {
            return withPart<processorOf> (p, false, [&] (auto& processor) { return ClapState::save (processor, stream); });
        },
        // load: main thread
        [] (const Plugin* p, const InputStream* stream)
        {
            return onHostMainThread (p, false, [&] (auto& w) { return w.loadState (stream); });
        },
    };

    const PluginLatency latencyCalls {
        // get: main thread
        [] (const Plugin* p)
        {
            return onHostMainThread (p, 0u, [] (auto& w) { return w.latency(); });
        },
    };

    const PluginTail tailCalls {
        // get: main or audio thread
        [] (const Plugin* p) { return withWrapper (p, 0u, [] (auto& w) { return w.tail(); }); },
    };

    const PluginRender renderCalls {
        // has_hard_realtime_requirement: main thread; never: offline rendering is welcome
        [] (const Plugin* p) { return onHostMainThread (p, false, [] (auto&) { return false; }); },
        // set: main thread
        [] (const Plugin* p, std::int32_t mode)
        {
            return onHostMainThread (p, false, [&] (auto& w) { return w.setRenderMode (mode); });
        },
    };

    const PluginTimerSupport timerCalls {
        // on_timer: main thread
        [] (const Plugin* p, Id id)
        {
            onHostMainThread (p, [&] (auto& w) { w.onTimer (id); });
        },
    };

    const PluginPosixFdSupport fdCalls {
        // on_fd: main thread
        [] (const Plugin* p, int fd, std::uint32_t flags)
        {
            onHostMainThread (p, [&] (auto& w) { w.onFd (fd, flags); });
        },
    };

    const PluginGui guiCalls {
        // Every editor call: main thread.
        // is_api_supported
        [] (const Plugin* p, const char* api, bool floating)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.isApiSupported (api, floating); });
        },
        // get_preferred_api
        [] (const Plugin* p, const char** api, bool* floating)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.getPreferredApi (api, floating); });
        },
        // create
        [] (const Plugin* p, const char* api, bool floating)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.create (api, floating); });
        },
        // destroy
        [] (const Plugin* p)
        {
            withPart<guiOf> (p, [] (auto& gui) { gui.destroy(); });
        },
        // set_scale
        [] (const Plugin* p, double scale)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.setScale (scale); });
        },
        // get_size
        [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.getSize (width, height); });
        },
        // can_resize
        [] (const Plugin* p)
        {
            return withPart<guiOf> (p, false, [] (auto& gui) { return gui.canResize(); });
        },
        // get_resize_hints
        [] (const Plugin* p, GuiResizeHints* hints)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.getResizeHints (hints); });
        },
        // adjust_size
        [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.adjustSize (width, height); });
        },
        // set_size
        [] (const Plugin* p, std::uint32_t width, std::uint32_t height)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.setSize (width, height); });
        },
        // set_parent
        [] (const Plugin* p, const Window* window)
        {
            return withPart<guiOf> (p, false, [&] (auto& gui) { return gui.setParent (window); });
        },
        // set_transient: embedded only, so no floating window to place
        [] (const Plugin* p, const Window*) { return onHostMainThread (p, false, [] (auto&) { return false; }); },
        // suggest_title: an embedded window has no title of its own
        [] (const Plugin* p, const char*) { onHostMainThread (p, [] (auto&) {}); },
        // show
        [] (const Plugin* p)
        {
            return withPart<guiOf> (p, false, [] (auto& gui) { return gui.show(); });
        },
        // hide
        [] (const Plugin* p)
        {
            return withPart<guiOf> (p, false, [] (auto& gui) { return gui.hide(); });
        },
    };

    struct ExtensionEntry
    {
        const char* id;
        const void* calls;
    };

    const ExtensionEntry extensions[] {
        { extAudioPorts, &audioPortsCalls },
        { extAudioPortsConfig, &audioPortsConfigCalls },
        { extParams, &paramsCalls },
        { extState, &stateCalls },
        { extLatency, &latencyCalls },
        { extTail, &tailCalls },
        { extRender, &renderCalls },
        { extTimerSupport, &timerCalls },
        { extPosixFdSupport, &fdCalls },
        { extGui, &guiCalls },
    };
} // namespace

const void* ClapJuceWrapper::getExtension (const char* id) const noexcept
{
    if (id == nullptr)
        return nullptr;

    for (const auto& extension : extensions)
        if (std::strcmp (extension.id, id) == 0)
            return extension.calls;

    return nullptr;
}

Plugin ClapJuceWrapper::makePluginCalls() noexcept
{
    Plugin calls {};

    // init: main thread; names it where the host has no thread-check (ClapJuceWrapper::init)
    calls.init = [] (const Plugin* p)
    {
        return withWrapper (p, false, [] (auto& w) { return w.init(); });
    };

    // destroy: main thread; a second destroy finds no instance
    calls.destroy = [] (const Plugin* p)
    {
        onHostMainThread (p, [] (auto& w) { delete &w; });
    };

    // activate: main thread
    calls.activate = [] (const Plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
    {
        return onHostMainThread (p, false, [&] (auto& w) { return w.activate (rate, minFrames, maxFrames); });
    };

    // deactivate: main thread
    calls.deactivate = [] (const Plugin* p)
    {
        onHostMainThread (p, [] (auto& w) { w.deactivate(); });
    };

    // start_processing: audio thread
    calls.startProcessing = [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.startProcessing(); }); };

    // stop_processing: audio thread
    calls.stopProcessing = [] (const Plugin* p) { withWrapper (p, [] (auto& w) { w.stopProcessing(); }); };

    // reset: audio thread
    calls.reset = [] (const Plugin* p) { withWrapper (p, [] (auto& w) { w.reset(); }); };

    // process: audio thread
    calls.process = [] (const Plugin* p, const Process* process)
    { return withWrapper (p, (std::int32_t) processError, [&] (auto& w) { return w.process (process); }); };

    // get_extension: any thread
    calls.getExtension = [] (const Plugin* p, const char* id)
    { return withWrapper (p, (const void*) nullptr, [&] (auto& w) { return w.getExtension (id); }); };

    // on_main_thread: main thread
    calls.onMainThread = [] (const Plugin* p)
    {
        onHostMainThread (p, [] (auto& w) { w.onMainThread(); });
    };

    return calls;
}
} // namespace zarvex::clap

