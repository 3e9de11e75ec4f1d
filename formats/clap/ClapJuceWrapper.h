// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <thread>

namespace zarvex::clap
{
class ClapAudioProcessing;
class ClapGuiBridge;
class ClapLatencyPolicy;
class ClapParameterBridge;
class HostFdBridge;

/** One CLAP plug-in instance: owns the juce::AudioProcessor made by createPluginFilter
    and the parts that serve the host (parameters, audio, editor), and keeps the
    instance's lifecycle: init, activation, processing state, the host's extensions,
    main-thread callbacks, timers and descriptors, and when the host hears of latency.

    The host's C calls reach it through the functions of ClapPluginCalls.cpp, which also
    say on which thread each may come.

    Threads, as the host must keep them:
    - main thread: init, destroy, activate, deactivate, every extension except the ones
      below, on_main_thread, timers and descriptors; it is JUCE's message thread. The
      host names it through its thread-check extension where it offers one; otherwise it
      is the thread that called init. A main-thread call from any other thread is
      refused, in every build: JUCE's windows, timers and messages belong to one thread.
    - audio thread: start/stop processing, reset, process, and params flush while
      active. Nothing here allocates or waits on it: the processor runs under a try-lock
      of its callback lock, and changes for the host go through atomic flags.
    - any thread: get_extension and the tail.

    Every entry point checks its arguments and the instance's state and refuses what
    it cannot serve (false, null, zero or a process error) without changing anything. */
class ClapJuceWrapper final : private juce::AudioProcessorListener
{
public:
    ClapJuceWrapper (const Host& host, const PluginDescriptor& descriptor);
    ~ClapJuceWrapper() override;

    /** Whether the calling thread is the host's main thread: the host's thread-check
        says so where the host offers one, else it is the thread that called init.
        Before init, any thread may be. Any thread may ask. */
    bool isMainThread() const noexcept;

    /** Between activate and deactivate. */
    bool isActive() const noexcept { return active.load(); }

    /** The CLAP face of this instance, handed to the host. */
    const Plugin* getClapPlugin() const noexcept { return &clapPlugin; }

    /** The instance behind a plug-in pointer from the host, or null if it is not a live
        instance of ours. Reads nothing through a pointer that is not. */
    static ClapJuceWrapper* fromClapPlugin (const Plugin* plugin) noexcept;

    // The processor and the parts serving the host, once init has made them (null before).
    juce::AudioProcessor* getProcessor() const noexcept;
    ClapParameterBridge* getParameters() const noexcept;
    ClapGuiBridge* getGui() const noexcept;

    // Lifecycle
    bool init();
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    std::int32_t process (const Process* process);
    void onMainThread();

    // What depends on the lifecycle state
    bool selectAudioPortsConfig (Id configId);
    void paramFlush (const InputEvents* in, const OutputEvents* out);
    bool loadState (const InputStream* stream);

    // Latency, tail, render mode
    std::uint32_t latency() const;
    std::uint32_t tail() const;
    bool setRenderMode (std::int32_t mode);

    // Main-thread services
    void onTimer (Id timerId);
    void onFd (int fd, std::uint32_t flags);

    /** The plug-in functions every instance hands to the host (desc and data left empty). */
    static Plugin makePluginCalls() noexcept;

    /** The extension table of that id, or null. The tables are the same for all
        instances and every host, also one that lends no main-thread time (neither
        timers nor descriptors): a scanner asks with such a bare host whether there is
        an editor, for the real host that opens it. Only creating one is refused there
        (ClapGuiBridge), as JUCE's message loop would never run in it. */
    const void* getExtension (const char* id) const noexcept;

private:
    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const noexcept;
    void requestMainThreadCallback() const;

    const Host& host;                                    // the host, valid until destroy
    Plugin clapPlugin {};                                // what the host calls

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser; // JUCE for this instance
    std::unique_ptr<juce::AudioProcessor> processor;     // the product processor
    std::unique_ptr<ClapParameterBridge> parameters;     // the parameters as the host sees them
    std::unique_ptr<ClapAudioProcessing> audio;          // runs the host's blocks
    std::unique_ptr<ClapGuiBridge> gui;                  // the editor in the host's window
    std::unique_ptr<ClapLatencyPolicy> latencyPolicy;    // when the host hears of latency

    // Host extensions, fetched in init.
    const HostParams* hostParams = nullptr;
    const HostLatency* hostLatency = nullptr;
    const HostState* hostState = nullptr;
    const HostGui* hostGui = nullptr;
    const HostTimerSupport* hostTimers = nullptr;
    const HostPosixFdSupport* hostFds = nullptr;
    std::atomic<const HostThreadCheck*> hostThreadCheck { nullptr }; // fetched by the first init

    std::atomic<std::thread::id> mainThread {};          // the thread that called init, once known

    Id timerId = invalidId;                              // the 20 ms message timer
    std::unique_ptr<HostFdBridge> fdBridge;              // JUCE descriptors in the host's reactor

    std::atomic<bool> initialised { false };             // init succeeded
    std::atomic<bool> active { false };                  // between activate and deactivate
    std::atomic<bool> processing { false };              // between start and stop processing
    std::atomic<bool> stateDirty { false };              // mark_dirty on the main thread

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapJuceWrapper)
};
} // namespace zarvex::clap
