// SPDX-License-Identifier: GPL-3.0-or-later
// A plug-in pointer is dereferenced only when it belongs to an instance that exists:
// made-up, copied and destroyed instances are refused by every entry point without
// anything being read through them. The sanitizer build of this program stops at the
// first such read.
#include "ClapTestHost.h"
#include "ClapWrapperFixture.h"
#include "formats/clap/ClapLiveInstances.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zarvex::test::clap
{
namespace
{
    using zarvex::clap::LiveInstances;

    /** Every function a host can reach, taken from a live instance: the plug-in's own
        functions and its extension tables. */
    struct EntryPoints
    {
        explicit EntryPoints (const abi::Plugin* live)
            : calls (*live)
        {
            auto ext = [live] (const char* id) { return live->getExtension (live, id); };
            audioPorts = static_cast<const abi::PluginAudioPorts*> (ext (abi::extAudioPorts));
            portsConfig = static_cast<const abi::PluginAudioPortsConfig*> (ext (abi::extAudioPortsConfig));
            params = static_cast<const abi::PluginParams*> (ext (abi::extParams));
            state = static_cast<const abi::PluginState*> (ext (abi::extState));
            latency = static_cast<const abi::PluginLatency*> (ext (abi::extLatency));
            tail = static_cast<const abi::PluginTail*> (ext (abi::extTail));
            render = static_cast<const abi::PluginRender*> (ext (abi::extRender));
            timers = static_cast<const abi::PluginTimerSupport*> (ext (abi::extTimerSupport));
            fds = static_cast<const abi::PluginPosixFdSupport*> (ext (abi::extPosixFdSupport));
            gui = static_cast<const abi::PluginGui*> (ext (abi::extGui));

            MemoryOutputStream out;
            savedState = live->getExtension (live, abi::extState) != nullptr && state->save (live, &out.stream) ? out.bytes : std::vector<std::uint8_t> {};
        }

        bool complete() const
        {
            return audioPorts != nullptr && portsConfig != nullptr && params != nullptr && state != nullptr && latency != nullptr
                   && tail != nullptr && render != nullptr && timers != nullptr && fds != nullptr && gui != nullptr
                   && ! savedState.empty();
        }

        abi::Plugin calls;                                  // copy of the plug-in's function table
        const abi::PluginAudioPorts* audioPorts = nullptr;
        const abi::PluginAudioPortsConfig* portsConfig = nullptr;
        const abi::PluginParams* params = nullptr;
        const abi::PluginState* state = nullptr;
        const abi::PluginLatency* latency = nullptr;
        const abi::PluginTail* tail = nullptr;
        const abi::PluginRender* render = nullptr;
        const abi::PluginTimerSupport* timers = nullptr;
        const abi::PluginPosixFdSupport* fds = nullptr;
        const abi::PluginGui* gui = nullptr;
        std::vector<std::uint8_t> savedState;               // a state a live instance would accept
    };

    /** One entry point called with a pointer; true when the call was refused. Calls
        without a result count as refused when they return at all. */
    struct EntryCall
    {
        const char* name;
        std::function<bool (const EntryPoints&, const abi::Plugin*)> refuses;
    };

    /** Every entry point, ending with destroy. */
    std::vector<EntryCall> everyEntryPoint()
    {
        using E = const EntryPoints&;
        using P = const abi::Plugin*;
        const auto done = [] { return true; };

        return {
            { "init", [] (E e, P p) { return ! e.calls.init (p); } },
            { "activate", [] (E e, P p) { return ! e.calls.activate (p, 48000.0, 1, 64); } },
            { "start_processing", [] (E e, P p) { return ! e.calls.startProcessing (p); } },
            { "process", [] (E e, P p)
              {
                  AudioIo io (2, 2, 64, false);
                  return processBlockThrough (e.calls, p, io, 64) == abi::processError
                         && e.calls.process (p, nullptr) == abi::processError;
              } },
            { "reset", [done] (E e, P p) { e.calls.reset (p); return done(); } },
            { "stop_processing", [done] (E e, P p) { e.calls.stopProcessing (p); return done(); } },
            { "deactivate", [done] (E e, P p) { e.calls.deactivate (p); return done(); } },
            { "get_extension", [] (E e, P p) { return e.calls.getExtension (p, abi::extParams) == nullptr; } },
            { "on_main_thread", [done] (E e, P p) { e.calls.onMainThread (p); return done(); } },
            { "audio_ports.count", [] (E e, P p) { return e.audioPorts->count (p, true) == 0 && e.audioPorts->count (p, false) == 0; } },
            { "audio_ports.get", [] (E e, P p) { abi::AudioPortInfo info {}; return ! e.audioPorts->get (p, 0, true, &info); } },
            { "audio_ports_config.count", [] (E e, P p) { return e.portsConfig->count (p) == 0; } },
            { "audio_ports_config.get", [] (E e, P p) { abi::AudioPortsConfig c {}; return ! e.portsConfig->get (p, 0, &c); } },
            { "audio_ports_config.select", [] (E e, P p) { return ! e.portsConfig->select (p, 0); } },
            { "params.count", [] (E e, P p) { return e.params->count (p) == 0; } },
            { "params.get_info", [] (E e, P p) { abi::ParamInfo info {}; return ! e.params->getInfo (p, 0, &info); } },
            { "params.get_value", [] (E e, P p) { double v = 0.0; return ! e.params->getValue (p, hashOfIdentifier ("12"), &v); } },
            { "params.value_to_text", [] (E e, P p)
              {
                  char text[64] {};
                  return ! e.params->valueToText (p, hashOfIdentifier ("12"), 0.5, text, sizeof (text));
              } },
            { "params.text_to_value", [] (E e, P p) { double v = 0.0; return ! e.params->textToValue (p, hashOfIdentifier ("12"), "50%", &v); } },
            { "params.flush", [done] (E e, P p)
              {
                  EventList in;
                  in.addValue (0, hashOfIdentifier ("12"), 0.9);
                  OutputList out;
                  e.params->flush (p, in.get(), out.get());
                  return done();
              } },
            { "state.save", [] (E e, P p) { MemoryOutputStream out; return ! e.state->save (p, &out.stream); } },
            { "state.load", [] (E e, P p) { MemoryInputStream in (e.savedState); return ! e.state->load (p, &in.stream); } },
            { "latency.get", [] (E e, P p) { return e.latency->get (p) == 0; } },
            { "tail.get", [] (E e, P p) { return e.tail->get (p) == 0; } },
            { "render.has_hard_realtime_requirement", [] (E e, P p) { return ! e.render->hasHardRealtimeRequirement (p); } },
            { "render.set", [] (E e, P p) { return ! e.render->set (p, abi::renderOffline); } },
            { "timer_support.on_timer", [done] (E e, P p) { e.timers->onTimer (p, 7); return done(); } },
            { "posix_fd_support.on_fd", [done] (E e, P p) { e.fds->onFd (p, 0, abi::posixFdRead); return done(); } },
            { "gui.is_api_supported", [] (E e, P p) { return ! e.gui->isApiSupported (p, abi::windowApiX11, false); } },
            { "gui.get_preferred_api", [] (E e, P p)
              {
                  const char* api = nullptr;
                  bool floating = true;
                  return ! e.gui->getPreferredApi (p, &api, &floating);
              } },
            { "gui.create", [] (E e, P p) { return ! e.gui->create (p, abi::windowApiX11, false); } },
            { "gui.set_scale", [] (E e, P p) { return ! e.gui->setScale (p, 2.0); } },
            { "gui.get_size", [] (E e, P p) { std::uint32_t w = 0, h = 0; return ! e.gui->getSize (p, &w, &h); } },
            { "gui.can_resize", [] (E e, P p) { return ! e.gui->canResize (p); } },
            { "gui.get_resize_hints", [] (E e, P p) { abi::GuiResizeHints hints {}; return ! e.gui->getResizeHints (p, &hints); } },
            { "gui.adjust_size", [] (E e, P p) { std::uint32_t w = 500, h = 200; return ! e.gui->adjustSize (p, &w, &h); } },
            { "gui.set_size", [] (E e, P p) { return ! e.gui->setSize (p, 500, 200); } },
            { "gui.set_parent", [] (E e, P p) { abi::Window w {}; w.api = abi::windowApiX11; w.x11 = 1; return ! e.gui->setParent (p, &w); } },
            { "gui.set_transient", [] (E e, P p) { abi::Window w {}; w.api = abi::windowApiX11; w.x11 = 1; return ! e.gui->setTransient (p, &w); } },
            { "gui.suggest_title", [done] (E e, P p) { e.gui->suggestTitle (p, "title"); return done(); } },
            { "gui.show", [] (E e, P p) { return ! e.gui->show (p); } },
            { "gui.hide", [] (E e, P p) { return ! e.gui->hide (p); } },
            { "gui.destroy", [done] (E e, P p) { e.gui->destroy (p); return done(); } },
            { "destroy", [done] (E e, P p) { e.calls.destroy (p); return done(); } },
        };
    }

    /** Calls every entry point with the pointer; stops at the first that is served. */
    void expectEveryEntryRefuses (const EntryPoints& entries, const abi::Plugin* pointer, const char* what)
    {
        for (const auto& entry : everyEntryPoint())
            ASSERT_TRUE (entry.refuses (entries, pointer)) << entry.name << " served " << what;
    }

    /** The live instance answers as an initialised, inactive instance still. */
    void expectIntact (const Fixture& f)
    {
        EXPECT_EQ (f.params->count (f.plugin), 16u);
        double mix = -1.0;
        EXPECT_TRUE (f.params->getValue (f.plugin, f.id (mixIndex), &mix));
        EXPECT_NE (mix, 0.9) << "a refused flush changed the instance";
        EXPECT_TRUE (f.plugin->activate (f.plugin, 48000.0, 1, 64)) << "the instance was left active";
        f.plugin->deactivate (f.plugin);
    }
} // namespace

TEST (ClapLiveInstance, AMadeUpPluginStructureIsRefusedUnread)
{
    Fixture f;
    ASSERT_TRUE (f.ok);
    const EntryPoints entries (f.plugin);
    ASSERT_TRUE (entries.complete());

    // Its data points at memory that is no instance; reading the instance's fields there
    // is undefined even when they happen to look harmless.
    abi::Plugin fake = *f.plugin;
    std::vector<std::uint64_t> notAnInstance (512, 0);
    fake.pluginData = notAnInstance.data();

    expectEveryEntryRefuses (entries, &fake, "a made-up instance");
    expectEveryEntryRefuses (entries, nullptr, "a null pointer");
    expectIntact (f);
}

TEST (ClapLiveInstance, ACopyOfAnInstanceIsNotTheInstance)
{
    // A host must hand back the very pointer it was given; a copy of the structure is
    // not it, however faithfully it points at the instance's data.
    Fixture f;
    ASSERT_TRUE (f.ok);
    const EntryPoints entries (f.plugin);
    ASSERT_TRUE (entries.complete());

    const abi::Plugin copy = *f.plugin;
    expectEveryEntryRefuses (entries, &copy, "a copied instance");
    expectIntact (f);
}

TEST (ClapLiveInstance, ADestroyedInstanceIsRefused)
{
    Fixture survivor;
    ASSERT_TRUE (survivor.ok);

    TestHost host;
    auto* wrapper = new zarvex::clap::ClapJuceWrapper (*host.get(), descriptor);
    const auto* plugin = wrapper->getClapPlugin();
    ASSERT_TRUE (plugin->init (plugin));
    const EntryPoints entries (plugin);
    ASSERT_TRUE (entries.complete());

    entries.calls.destroy (plugin);

    // The pointer now names freed memory: every call, a second destroy included, must be
    // refused before reading it.
    expectEveryEntryRefuses (entries, plugin, "a destroyed instance");
    expectIntact (survivor);
}

//==============================================================================
TEST (ClapLiveInstances, KnowEveryListedPointerAndNoOther)
{
    // More than a usual session holds, so the list has to grow, and is then reused.
    std::vector<abi::Plugin> structures (300);

    for (auto& s : structures)
        LiveInstances::add (&s);

    for (size_t i = 0; i < structures.size(); i += 2)
        LiveInstances::remove (&structures[i]);

    for (size_t i = 0; i < structures.size(); ++i)
        EXPECT_EQ (LiveInstances::contains (&structures[i]), i % 2 == 1) << i;

    std::vector<abi::Plugin> later (150);

    for (auto& s : later)
        LiveInstances::add (&s);

    for (auto& s : later)
        EXPECT_TRUE (LiveInstances::contains (&s));

    abi::Plugin never {};
    EXPECT_FALSE (LiveInstances::contains (&never));
    EXPECT_FALSE (LiveInstances::contains (nullptr));

    for (auto* list : { &structures, &later })
        for (auto& s : *list)
            LiveInstances::remove (&s);

    for (auto& s : structures)
        EXPECT_FALSE (LiveInstances::contains (&s));
}

TEST (ClapLiveInstances, LookupsNeverMissALivePointerWhileOthersComeAndGo)
{
    // The audio thread checks its instance while the main thread creates and destroys
    // others, growing the list meanwhile. (That the audio thread allocates nothing on
    // the way is checked with the whole process call.)
    abi::Plugin steady {};
    LiveInstances::add (&steady);

    std::atomic<bool> stop { false }, missed { false };
    std::atomic<int> lookups { 0 };

    std::thread audio ([&]
    {
        while (! stop.load() || lookups.load() < 1000)
        {
            if (! LiveInstances::contains (&steady))
                missed = true;

            ++lookups;
        }
    });

    for (int round = 0; round < 50; ++round)
    {
        std::vector<abi::Plugin> others ((size_t) (50 + round * 4));

        for (auto& s : others)
            LiveInstances::add (&s);

        for (auto& s : others)
            LiveInstances::remove (&s);
    }

    stop = true;
    audio.join();
    LiveInstances::remove (&steady);

    EXPECT_FALSE (missed.load());
    EXPECT_FALSE (LiveInstances::contains (&steady));
}
} // namespace zarvex::test::clap
