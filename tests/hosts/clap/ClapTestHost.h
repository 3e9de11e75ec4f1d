// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A small CLAP host for tests: loads the plug-in library, answers the plug-in's host
// calls with counters, and offers helpers for events, audio and state streams.

#include "formats/clap/ClapAbi.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace zarvex::test::clap
{
namespace abi = zarvex::clap;

/** The loaded plug-in library (loaded once per test program by main). */
struct Library
{
    static const abi::PluginEntry* entry();  // the exported clap_entry
    static const abi::PluginFactory* factory(); // after entry()->init
    static std::string path();               // the library's file
    static bool load (const std::string& file); // dlopen with RTLD_NOW and init the entry
    static void unload();                    // deinit and dlclose
};

/** What the plug-in told the host through the host's interfaces. */
class TestHost
{
public:
    TestHost();
    TestHost (const TestHost&) = delete;
    TestHost& operator= (const TestHost&) = delete;

    const abi::Host* get() const noexcept { return &host; }

    /** Runs the plug-in's registered timers and descriptor callbacks once. */
    void pumpMainThread (const abi::Plugin* plugin);

    // The extensions the host offers; set before the plug-in's init.
    bool offersTimers = true;      // timer-support
    bool offersFds = true;         // posix-fd-support
    bool offersThreadCheck = false; // thread-check, naming the thread that made the host
    bool offersNothing = false;    // a bare host, as scanners make: no extension at all
    std::thread::id mainThread = std::this_thread::get_id();

    int restartRequests = 0;       // request_restart calls
    int callbackRequests = 0;      // request_callback calls
    int flushRequests = 0;         // params request_flush calls
    int latencyChanges = 0;        // latency changed calls
    int latencyChangesOutsideActivation = 0; // of those, made while the host was not activating
    bool activating = false;       // set by the host around plugin activate calls
    int dirtyMarks = 0;            // state mark_dirty calls
    std::vector<std::uint32_t> rescans;            // params rescan flags, in order
    std::vector<std::pair<abi::Id, std::uint32_t>> timers; // registered timers: id, period
    std::set<int> fds;                              // registered descriptors
    std::vector<std::pair<std::uint32_t, std::uint32_t>> resizeRequests; // gui request_resize

private:
    static const void* getExtension (const abi::Host* host, const char* id);
    static TestHost& self (const abi::Host* host);

    abi::Host host {};
    abi::Id nextTimerId = 7;
};

/** One plug-in instance with its extensions; destroyed with the object. */
class Instance
{
public:
    explicit Instance (TestHost& host, bool initialise = true);
    ~Instance();
    Instance (const Instance&) = delete;
    Instance& operator= (const Instance&) = delete;

    const abi::Plugin* plugin = nullptr;
    const abi::PluginParams* params = nullptr;
    const abi::PluginState* state = nullptr;
    const abi::PluginAudioPorts* audioPorts = nullptr;
    const abi::PluginAudioPortsConfig* portsConfig = nullptr;
    const abi::PluginLatency* latency = nullptr;
    const abi::PluginTail* tail = nullptr;
    const abi::PluginRender* render = nullptr;
    const abi::PluginTimerSupport* timerSupport = nullptr;
    const abi::PluginPosixFdSupport* fdSupport = nullptr;
    const abi::PluginGui* gui = nullptr;

    bool activate (double rate, std::uint32_t maxFrames);
    void deactivate();

    /** Host id of the parameter at index (from get_info). */
    abi::Id paramId (std::uint32_t index) const;
    double value (abi::Id id) const;
    std::string text (abi::Id id, double value) const;

    /** Sets parameters through params flush, as a host does while not processing. */
    void flushValues (const std::vector<std::pair<abi::Id, double>>& values);

    std::vector<std::uint8_t> save() const;
    bool load (const std::vector<std::uint8_t>& bytes) const;

    TestHost& host;
    bool active = false;
    bool processing = false;
};

/** Owns events in memory and presents them as an input list. */
class EventList
{
public:
    EventList();
    void addValue (std::uint32_t time, abi::Id id, double value, std::uint16_t space = abi::coreEventSpace);
    void addGesture (std::uint32_t time, abi::Id id, bool begin);
    void addRaw (const void* event, std::size_t size);
    const abi::InputEvents* get() const noexcept { return &list; }
    std::size_t size() const noexcept { return events.size(); }

private:
    std::vector<std::vector<std::uint8_t>> events;
    abi::InputEvents list {};
};

/** Collects what the plug-in pushes. */
class OutputList
{
public:
    OutputList();
    const abi::OutputEvents* get() const noexcept { return &list; }
    std::vector<std::vector<std::uint8_t>> events;

private:
    abi::OutputEvents list {};
};

/** Audio of a few channels, processed in place or from separate input buffers. */
struct AudioIo
{
    AudioIo (int inputChannels, int outputChannels, std::uint32_t frames, bool inPlace);

    std::vector<std::vector<float>> inputs, outputs;
    std::vector<float*> inputPointers, outputPointers;
    abi::AudioBuffer inputBuffer {}, outputBuffer {};
    bool inPlace;

    /** Fills the inputs with a deterministic test signal starting at frame offset. */
    void fillSignal (std::uint64_t offset);
    /** The output channel ch as the plug-in left it. */
    const std::vector<float>& output (int ch) const;
};

/** Calls process on one block; events may be null. */
std::int32_t processBlock (const abi::Plugin* plugin, AudioIo& io, std::uint32_t frames,
                           const abi::InputEvents* in = nullptr, const abi::OutputEvents* out = nullptr,
                           std::int64_t steadyTime = 0);
std::int32_t processBlock (const Instance& instance, AudioIo& io, std::uint32_t frames,
                           const abi::InputEvents* in = nullptr, const abi::OutputEvents* out = nullptr,
                           std::int64_t steadyTime = 0);

/** The same through a copy of the plug-in's functions, for a plug-in pointer that must
    not be read (null, made up or destroyed). */
std::int32_t processBlockThrough (const abi::Plugin& calls, const abi::Plugin* plugin, AudioIo& io, std::uint32_t frames,
                                  const abi::InputEvents* in = nullptr, const abi::OutputEvents* out = nullptr,
                                  std::int64_t steadyTime = 0);

/** A state blob in the processor's container: magic, text length, XML, zero. */
std::vector<std::uint8_t> stateBlobOf (const std::string& xml);

/** The host id a parameter identifier text hashes to (31-based string hash). */
abi::Id hashOfIdentifier (const std::string& identifier);

/** State streams with configurable behaviour. */
struct MemoryOutputStream
{
    explicit MemoryOutputStream (std::uint64_t maxPerCall = UINT64_MAX, bool failAfterFirst = false);
    abi::OutputStream stream {};
    std::vector<std::uint8_t> bytes;
    std::uint64_t maxPerCall;
    bool failAfterFirst;
    int calls = 0;
};

struct MemoryInputStream
{
    explicit MemoryInputStream (std::vector<std::uint8_t> data, std::uint64_t maxPerCall = UINT64_MAX);
    abi::InputStream stream {};
    std::vector<std::uint8_t> bytes;
    std::uint64_t position = 0;
    std::uint64_t maxPerCall;
    bool failAtEnd = false;   // report an error instead of the end
    bool endless = false;     // never end: keeps returning data
};
} // namespace zarvex::test::clap
