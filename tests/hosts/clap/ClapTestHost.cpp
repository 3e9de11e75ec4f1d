// SPDX-License-Identifier: GPL-3.0-or-later
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

namespace zarvex::test::clap
{
namespace
{
    // One library per test program: the handle, its entry and its path live at file scope and are
    // shared by every Library call.
    void* libraryHandle = nullptr;
    const abi::PluginEntry* loadedEntry = nullptr;
    std::string libraryPath;
} // namespace

const abi::PluginEntry* Library::entry() { return loadedEntry; }

bool Library::load (const std::string& file)
{
    // The path is recorded before loading, so path() names the file even when the load fails.
    libraryPath = file;
    // RTLD_NOW: every symbol must resolve at load time, as strict hosts demand.
    libraryHandle = dlopen (file.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (libraryHandle == nullptr)
    {
        std::cerr << "cannot load " << file << ": " << dlerror() << "\n";
        return false;
    }

    // The entry is used only once its init has accepted the library's path; a missing symbol or a
    // refused init both make load return false.
    loadedEntry = static_cast<const abi::PluginEntry*> (dlsym (libraryHandle, "clap_entry"));

    if (loadedEntry == nullptr || ! loadedEntry->init (file.c_str()))
    {
        std::cerr << "no usable clap_entry in " << file << "\n";
        return false;
    }

    return true;
}

void Library::unload()
{
    if (loadedEntry != nullptr)
        loadedEntry->deinit();

    if (libraryHandle != nullptr)
        dlclose (libraryHandle);

    // Both are cleared so a second unload, or one after a failed load, calls neither deinit nor
    // dlclose again.
    loadedEntry = nullptr;
    libraryHandle = nullptr;
}
std::string Library::path() { return libraryPath; }

const abi::PluginFactory* Library::factory()
{
    return static_cast<const abi::PluginFactory*> (loadedEntry->getFactory (abi::pluginFactoryId));
}

// The blob is the magic word, then the text length, each as four little-endian bytes, then the XML
// and a terminating zero; for a 5-character text the length bytes are 05 00 00 00 and the blob is
// 8 + 5 + 1 = 14 bytes long.
std::vector<std::uint8_t> stateBlobOf (const std::string& xml)
{
    std::vector<std::uint8_t> blob;
    auto putInt = [&blob] (std::uint32_t v)
    {
        // Low byte first: shifts of 0, 8, 16 and 24 bits take the bytes from least to most
        // significant.
        for (int i = 0; i < 4; ++i)
            blob.push_back ((std::uint8_t) (v >> (8 * i)));
    };

    putInt (0x21324356u);
    putInt ((std::uint32_t) xml.size());
    blob.insert (blob.end(), xml.begin(), xml.end());
    blob.push_back (0);
    return blob;
}

abi::Id hashOfIdentifier (const std::string& identifier)
{
    // Each character multiplies the running value by 31 and adds its byte, wrapping modulo 2^32;
    // for "ab" that is 97, then 31 * 97 + 98 = 3105.
    std::uint32_t h = 0;

    for (unsigned char c : identifier)
        h = 31u * h + c;

    return h;
}

//==============================================================================
TestHost::TestHost()
{
    host.clapVersion = abi::ourVersion;
    // hostData points back at this object, so the static callbacks find the TestHost through
    // self(); the deleted copy keeps that pointer valid.
    host.hostData = this;
    host.name = "Zarvex test host";
    host.vendor = "Brindlewax";
    host.url = "";
    host.version = "1.0";
    host.getExtension = &TestHost::getExtension;
    // Requests are only counted; the plug-in's main-thread callback runs when a test calls
    // pumpMainThread.
    host.requestRestart = [] (const abi::Host* h) { ++self (h).restartRequests; };
    host.requestProcess = [] (const abi::Host*) {};
    host.requestCallback = [] (const abi::Host* h) { ++self (h).callbackRequests; };
}

TestHost& TestHost::self (const abi::Host* h)
{
    return *static_cast<TestHost*> (h->hostData);
}

const void* TestHost::getExtension (const abi::Host* asker, const char* extensionId)
{
    // These tables are static and shared by every TestHost; each callback reaches its own host's
    // counters through self(h), so one table serves many hosts.
    static const abi::HostParams params {
        [] (const abi::Host* h, std::uint32_t flags) { self (h).rescans.push_back (flags); },
        [] (const abi::Host*, abi::Id, std::uint32_t) {},
        [] (const abi::Host* h) { ++self (h).flushRequests; },
    };
    static const abi::HostLatency latency { [] (const abi::Host* h)
    {
        auto& me = self (h);
        ++me.latencyChanges;

        // Instance::activate raises activating around the plug-in's activate, so a latency change
        // made during activation is not counted here.
        if (! me.activating)
            ++me.latencyChangesOutsideActivation;
    } };
    static const abi::HostState state { [] (const abi::Host* h) { ++self (h).dirtyMarks; } };
    static const abi::HostTimerSupport timers {
        [] (const abi::Host* h, std::uint32_t period, abi::Id* id)
        {
            // Ids come from nextTimerId and increase by one per registration, so each registered
            // timer gets a distinct id.
            auto& me = self (h);
            *id = me.nextTimerId++;
            me.timers.emplace_back (*id, period);
            return true;
        },
        [] (const abi::Host* h, abi::Id id)
        {
            auto& t = self (h).timers;
            const auto before = t.size();
            t.erase (std::remove_if (t.begin(), t.end(), [id] (auto& e) { return e.first == id; }), t.end());
            // Unregistering reports success only when an entry with that id was actually removed.
            return t.size() != before;
        },
    };
    static const abi::HostPosixFdSupport fds {
        [] (const abi::Host* h, int fd, std::uint32_t) { return self (h).fds.insert (fd).second; },
        [] (const abi::Host*, int, std::uint32_t) { return true; },
        [] (const abi::Host* h, int fd) { return self (h).fds.erase (fd) == 1; },
    };
    static const abi::HostGui gui {
        [] (const abi::Host*) {},
        [] (const abi::Host* h, std::uint32_t w, std::uint32_t hh) { self (h).resizeRequests.emplace_back (w, hh); return true; },
        [] (const abi::Host*) { return true; },
        [] (const abi::Host*) { return true; },
        [] (const abi::Host*, bool) {},
    };

    static const abi::HostThreadCheck threadCheck {
        [] (const abi::Host* h) { return std::this_thread::get_id() == self (h).mainThread; },
        [] (const abi::Host* h) { return std::this_thread::get_id() != self (h).mainThread; },
    };

    // A null id is refused before self() is used.
    if (extensionId == nullptr)
        return nullptr;

    const std::string name (extensionId);
    const auto& me = self (asker);

    // A bare host answers no extension at all, overriding the individual offer flags.
    if (me.offersNothing)
        return nullptr;

    if (name == abi::extParams) return &params;
    if (name == abi::extLatency) return &latency;
    if (name == abi::extState) return &state;
    if (name == abi::extTimerSupport) return me.offersTimers ? &timers : nullptr;
    if (name == abi::extPosixFdSupport) return me.offersFds ? &fds : nullptr;
    if (name == abi::extThreadCheck) return me.offersThreadCheck ? &threadCheck : nullptr;
    if (name == abi::extGui) return &gui;
    return nullptr;
}

void TestHost::pumpMainThread (const abi::Plugin* plugin)
{
    auto* timerSupport = static_cast<const abi::PluginTimerSupport*> (plugin->getExtension (plugin, abi::extTimerSupport));
    auto* fdSupport = static_cast<const abi::PluginPosixFdSupport*> (plugin->getExtension (plugin, abi::extPosixFdSupport));

    // The descriptors and timers are iterated over copies, because a callback may register or
    // unregister entries and would otherwise invalidate the iteration.
    for (const auto& fd : std::vector<int> (fds.begin(), fds.end()))
        fdSupport->onFd (plugin, fd, abi::posixFdRead);

    for (const auto& timer : std::vector<std::pair<abi::Id, std::uint32_t>> (timers))
        timerSupport->onTimer (plugin, timer.first);

    if (callbackRequests > 0)
    {
        // The count is cleared before the callback, so a request made from inside onMainThread is
        // served by the next pump rather than lost.
        callbackRequests = 0;
        plugin->onMainThread (plugin);
    }
}

//==============================================================================
Instance::Instance (TestHost& h, bool initialise)
    : host (h)
{
    // When creation fails every extension pointer stays null and the destructor does nothing.
    plugin = Library::factory()->createPlugin (Library::factory(), host.get(), "com.Brindlewax.Zarvex");

    if (plugin == nullptr)
        return;

    // If init fails the plugin is kept without extensions, and the destructor still destroys it;
    // with initialise false the extensions are queried from an uninitialised plugin.
    if (initialise && ! plugin->init (plugin))
        return;

    auto ext = [this] (const char* id) { return plugin->getExtension (plugin, id); };
    params = static_cast<const abi::PluginParams*> (ext (abi::extParams));
    state = static_cast<const abi::PluginState*> (ext (abi::extState));
    audioPorts = static_cast<const abi::PluginAudioPorts*> (ext (abi::extAudioPorts));
    portsConfig = static_cast<const abi::PluginAudioPortsConfig*> (ext (abi::extAudioPortsConfig));
    latency = static_cast<const abi::PluginLatency*> (ext (abi::extLatency));
    tail = static_cast<const abi::PluginTail*> (ext (abi::extTail));
    render = static_cast<const abi::PluginRender*> (ext (abi::extRender));
    timerSupport = static_cast<const abi::PluginTimerSupport*> (ext (abi::extTimerSupport));
    fdSupport = static_cast<const abi::PluginPosixFdSupport*> (ext (abi::extPosixFdSupport));
    gui = static_cast<const abi::PluginGui*> (ext (abi::extGui));
}

Instance::~Instance()
{
    if (plugin == nullptr)
        return;

    // Teardown follows the order CLAP requires: stop processing, then deactivate, then destroy.
    if (processing)
        plugin->stopProcessing (plugin);

    if (active)
        plugin->deactivate (plugin);

    plugin->destroy (plugin);
}

bool Instance::activate (double rate, std::uint32_t maxFrames)
{
    host.activating = true;
    // A minimum of one frame and the given maximum are passed; processing is started only after a
    // successful activation.
    active = plugin->activate (plugin, rate, 1, maxFrames);
    host.activating = false;

    if (active)
        processing = plugin->startProcessing (plugin);

    return active;
}

void Instance::deactivate()
{
    if (processing)
        plugin->stopProcessing (plugin);

    if (active)
        plugin->deactivate (plugin);

    // Both flags are cleared even when nothing was active, so the destructor will not repeat these
    // calls.
    active = processing = false;
}

abi::Id Instance::paramId (std::uint32_t index) const
{
    abi::ParamInfo info {};
    return params->getInfo (plugin, index, &info) ? info.id : abi::invalidId;
}

double Instance::value (abi::Id id) const
{
    // A refused query yields -1.0 and an id that get_info refuses yields invalidId, so tests can
    // tell refusal from a real value.
    double v = -1.0;
    return params->getValue (plugin, id, &v) ? v : -1.0;
}

std::string Instance::text (abi::Id id, double v) const
{
    char buffer[256] {};
    return params->valueToText (plugin, id, v, buffer, sizeof (buffer)) ? std::string (buffer) : std::string ("<refused>");
}

void Instance::flushValues (const std::vector<std::pair<abi::Id, double>>& values)
{
    EventList events;

    // All values are placed at time 0; anything the plug-in pushes back is collected and
    // discarded.
    for (const auto& [id, v] : values)
        events.addValue (0, id, v);

    OutputList out;
    params->flush (plugin, events.get(), out.get());
}

std::vector<std::uint8_t> Instance::save() const
{
    MemoryOutputStream out;
    // A failed save returns an empty vector, discarding any bytes already written.
    return state->save (plugin, &out.stream) ? out.bytes : std::vector<std::uint8_t> {};
}

bool Instance::load (const std::vector<std::uint8_t>& bytes) const
{
    MemoryInputStream in (bytes);
    return state->load (plugin, &in.stream);
}

//==============================================================================
EventList::EventList()
{
    // ctx points at this object, so the callbacks read this EventList's events; an index past the
    // end yields null.
    list.ctx = this;
    list.size = [] (const abi::InputEvents* l) { return (std::uint32_t) static_cast<EventList*> (l->ctx)->events.size(); };
    list.get = [] (const abi::InputEvents* l, std::uint32_t i) -> const abi::EventHeader*
    {
        auto& all = static_cast<EventList*> (l->ctx)->events;
        return i < all.size() ? reinterpret_cast<const abi::EventHeader*> (all[i].data()) : nullptr;
    };
}

void EventList::addRaw (const void* event, std::size_t size)
{
    // Stored with 8-byte alignment, as a host's event arena would be.
    std::vector<std::uint8_t> bytes ((size + 7) & ~std::size_t (7));
    std::memcpy (bytes.data(), event, size);
    events.push_back (std::move (bytes));
}

void EventList::addValue (std::uint32_t time, abi::Id id, double v, std::uint16_t space)
{
    abi::EventParamValue e {};
    e.header = { (std::uint32_t) sizeof (e), time, space, abi::eventParamValue, 0 };
    e.paramId = id;
    // -1 for note id, port, channel and key means the value applies to all of them, as CLAP
    // defines.
    e.noteId = -1;
    e.portIndex = e.channel = e.key = -1;
    e.value = v;
    addRaw (&e, sizeof (e));
}

void EventList::addGesture (std::uint32_t time, abi::Id id, bool begin)
{
    abi::EventParamGesture e {};
    e.header = { (std::uint32_t) sizeof (e), time, abi::coreEventSpace,
                 (std::uint16_t) (begin ? abi::eventParamGestureBegin : abi::eventParamGestureEnd), 0 };
    e.paramId = id;
    addRaw (&e, sizeof (e));
}

OutputList::OutputList()
{
    list.ctx = this;
    list.tryPush = [] (const abi::OutputEvents* l, const abi::EventHeader* e)
    {
        auto* bytes = reinterpret_cast<const std::uint8_t*> (e);
        // Each pushed event is copied by its header's size and always accepted.
        static_cast<OutputList*> (l->ctx)->events.emplace_back (bytes, bytes + e->size);
        return true;
    };
}

//==============================================================================
AudioIo::AudioIo (int inputChannels, int outputChannels, std::uint32_t frames, bool processInPlace)
    : inPlace (processInPlace)
{
    outputs.assign ((size_t) outputChannels, std::vector<float> (frames, 0.0f));

    if (inPlace)
    {
        // In place: the input channels are the first output channels.
        for (auto& o : outputs)
            outputPointers.push_back (o.data());

        // The input list aliases the first output channels and inputs stays empty, so the plug-in
        // reads and writes the same memory.
        for (int ch = 0; ch < inputChannels; ++ch)
            inputPointers.push_back (outputs[(size_t) ch].data());
    }
    else
    {
        inputs.assign ((size_t) inputChannels, std::vector<float> (frames, 0.0f));

        for (auto& i : inputs)
            inputPointers.push_back (i.data());

        for (auto& o : outputs)
            outputPointers.push_back (o.data());
    }

    // Only 32-bit data is offered; 64-bit data is null and latency and the constant mask are zero.
    inputBuffer = { inputPointers.data(), nullptr, (std::uint32_t) inputChannels, 0, 0 };
    outputBuffer = { outputPointers.data(), nullptr, (std::uint32_t) outputChannels, 0, 0 };
}

void AudioIo::fillSignal (std::uint64_t offset)
{
    const auto frames = outputs.empty() ? 0 : outputs[0].size();

    for (size_t ch = 0; ch < inputPointers.size(); ++ch)
        for (size_t i = 0; i < frames; ++i)
        {
            // Frames are counted from offset, so consecutive blocks filled with offsets 0, 64, 128
            // join into one continuous signal.
            const double t = (double) (offset + i);
            // Two sines with peaks of 0.5 and 0.1 keep every sample within ±0.6; channel 0 uses
            // rate 0.031, channel 1 0.0465.
            inputPointers[ch][i] = (float) (0.5 * std::sin (0.031 * t * (1.0 + 0.5 * (double) ch)) + 0.1 * std::sin (0.0007 * t));
        }

    // Separate outputs are zeroed so the last block's output cannot pass for new output; in place
    // they hold the input and are left alone.
    if (! inPlace)
        for (auto& o : outputs)
            std::fill (o.begin(), o.end(), 0.0f);
}

const std::vector<float>& AudioIo::output (int ch) const
{
    return outputs[(size_t) ch];
}

std::int32_t processBlock (const Instance& instance, AudioIo& io, std::uint32_t frames,
                           const abi::InputEvents* in, const abi::OutputEvents* out, std::int64_t steadyTime)
{
    return processBlock (instance.plugin, io, frames, in, out, steadyTime);
}

std::int32_t processBlock (const abi::Plugin* plugin, AudioIo& io, std::uint32_t frames,
                           const abi::InputEvents* in, const abi::OutputEvents* out, std::int64_t steadyTime)
{
    return processBlockThrough (*plugin, plugin, io, frames, in, out, steadyTime);
}

std::int32_t processBlockThrough (const abi::Plugin& calls, const abi::Plugin* plugin, AudioIo& io, std::uint32_t frames,
                                  const abi::InputEvents* in, const abi::OutputEvents* out, std::int64_t steadyTime)
{
    // These stand in for absent event lists and live until process returns.
    EventList empty;
    OutputList sink;

    abi::Process p {};
    p.steadyTime = steadyTime;
    p.framesCount = frames;
    p.transport = nullptr;
    // With no input channels the plug-in gets no input port at all rather than an empty buffer.
    p.audioInputs = io.inputPointers.empty() ? nullptr : &io.inputBuffer;
    p.audioInputsCount = io.inputPointers.empty() ? 0 : 1;
    p.audioOutputs = &io.outputBuffer;
    p.audioOutputsCount = 1;
    p.inEvents = in != nullptr ? in : empty.get();
    p.outEvents = out != nullptr ? out : sink.get();
    // The function is taken from calls but the plugin pointer is passed untouched, so a null or
    // destroyed plugin pointer is never dereferenced here.
    return calls.process (plugin, &p);
}

//==============================================================================
MemoryOutputStream::MemoryOutputStream (std::uint64_t maxPerCallIn, bool failAfterFirstIn)
    : maxPerCall (maxPerCallIn), failAfterFirst (failAfterFirstIn)
{
    stream.ctx = this;
    stream.write = [] (const abi::OutputStream* s, const void* data, std::uint64_t size) -> std::int64_t
    {
        auto& me = *static_cast<MemoryOutputStream*> (s->ctx);

        // With failAfterFirst the first write succeeds, since calls is still zero, and every later
        // write returns -1.
        if (me.failAfterFirst && me.calls++ > 0)
            return -1;

        // Each write accepts at most maxPerCall bytes, so a plug-in must loop: with maxPerCall 3,
        // a 10-byte write returns 3.
        const auto n = std::min (size, me.maxPerCall);
        auto* source = static_cast<const std::uint8_t*> (data);
        me.bytes.insert (me.bytes.end(), source, source + n);
        return (std::int64_t) n;
    };
}

MemoryInputStream::MemoryInputStream (std::vector<std::uint8_t> data, std::uint64_t maxPerCallIn)
    : bytes (std::move (data)), maxPerCall (maxPerCallIn)
{
    stream.ctx = this;
    stream.read = [] (const abi::InputStream* s, void* buffer, std::uint64_t size) -> std::int64_t
    {
        auto& me = *static_cast<MemoryInputStream*> (s->ctx);

        if (me.endless)
        {
            const auto n = std::min<std::uint64_t> (size, me.maxPerCall);
            // The endless mode fills each request up to maxPerCall and never reaches an end.
            std::memset (buffer, 'x', n);
            return (std::int64_t) n;
        }

        const auto left = me.bytes.size() - me.position;

        if (left == 0)
            return me.failAtEnd ? -1 : 0;

        // Reads are capped by the request, the remaining bytes and maxPerCall: 10 bytes read with
        // maxPerCall 4 come back as 4, 4, 2, then 0, or -1 when failAtEnd is set.
        const auto n = std::min<std::uint64_t> ({ size, left, me.maxPerCall });
        std::memcpy (buffer, me.bytes.data() + me.position, n);
        me.position += n;
        return (std::int64_t) n;
    };
}
} // namespace zarvex::test::clap

