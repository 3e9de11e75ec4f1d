// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zarvex::clap
{
class ClapEditorHost;
class HostFdBridge;

/** One CLAP plug-in instance: owns the juce::AudioProcessor made by
    createPluginFilter and serves every call the host makes on the instance.

    Threads, as the host must keep them:
    - main thread: init, destroy, activate, deactivate, every extension except the
      ones below, on_main_thread, timers and descriptors; it is JUCE's message thread.
    - audio thread: start/stop processing, reset, process, and params flush while
      active. Nothing here allocates or waits on it: the processor runs under a
      try-lock of its callback lock, and changes for the host go through atomic flags.

    Every entry point checks its arguments and the instance's state and refuses what
    it cannot serve (false, null, zero or a process error) without changing anything.
*/
class ClapJuceWrapper final : private juce::AudioProcessorListener
{
public:
    ClapJuceWrapper (const Host& host, const PluginDescriptor& descriptor);
    ~ClapJuceWrapper() override;

    /** The CLAP face of this instance, handed to the host. */
    const Plugin* getClapPlugin() const noexcept { return &clapPlugin; }

    /** The processor, once init has made it. */
    juce::AudioProcessor* getProcessor() const noexcept { return processor.get(); }

    /** The instance behind a plug-in pointer from the host, or null if it is not one of ours. */
    static ClapJuceWrapper* fromClapPlugin (const Plugin* plugin) noexcept;

    // Lifecycle
    bool init();
    bool activate (double sampleRate, std::uint32_t minFrames, std::uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    std::int32_t process (const Process* process);
    const void* getExtension (const char* id) const;
    void onMainThread();

    // Audio ports and their configurations
    std::uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (std::uint32_t index, bool isInput, AudioPortInfo* info) const;
    std::uint32_t audioPortsConfigCount() const;
    bool audioPortsConfigInfo (std::uint32_t index, AudioPortsConfig* config) const;
    bool selectAudioPortsConfig (Id configId);

    // Parameters
    std::uint32_t paramCount() const;
    bool paramInfo (std::uint32_t index, ParamInfo* info) const;
    bool paramValue (Id paramId, double* value) const;
    bool paramValueToText (Id paramId, double value, char* display, std::uint32_t size) const;
    bool paramTextToValue (Id paramId, const char* display, double* value) const;
    void paramFlush (const InputEvents* in, const OutputEvents* out);

    // State
    bool saveState (const OutputStream* stream);
    bool loadState (const InputStream* stream);

    // Latency, tail, render mode
    std::uint32_t latency() const;
    std::uint32_t tail() const;
    bool setRenderMode (std::int32_t mode);

    // Main-thread services
    void onTimer (Id timerId);
    void onFd (int fd, std::uint32_t flags);

    // Editor
    bool guiIsApiSupported (const char* api, bool isFloating) const;
    bool guiGetPreferredApi (const char** api, bool* isFloating) const;
    bool guiCreate (const char* api, bool isFloating);
    void guiDestroy();
    bool guiSetScale (double scale);
    bool guiGetSize (std::uint32_t* width, std::uint32_t* height) const;
    bool guiCanResize() const;
    bool guiGetResizeHints (GuiResizeHints* hints) const;
    bool guiAdjustSize (std::uint32_t* width, std::uint32_t* height) const;
    bool guiSetSize (std::uint32_t width, std::uint32_t height);
    bool guiSetParent (const Window* window);
    bool guiShow();
    bool guiHide();

    /** The host parameter id of an identifier text: the text's juce::String hash. */
    static Id paramIdForIdentifier (const juce::String& identifier) noexcept;

    /** The plug-in functions every instance hands to the host (desc and data left empty). */
    static Plugin makePluginCalls() noexcept;

private:
    /** One parameter as the host sees it. */
    struct ParamEntry
    {
        juce::AudioProcessorParameter* parameter = nullptr; // owned by the processor
        Id id = invalidId;                                  // host id
        bool stepped = false;                               // a switch: 0 or 1
        bool bypass = false;                                // the processor's bypass
    };

    class PlayHead;

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    template <typename Extension>
    const Extension* hostExtension (const char* id) const noexcept;

    const ParamEntry* findParam (Id id) const noexcept;
    static double toHostValue (const ParamEntry& entry, double value) noexcept;
    static bool isPlausibleText (const ParamEntry& entry, const juce::String& text);
    static float valueShowingText (const juce::AudioProcessorParameter& parameter, float parsed, const juce::String& wanted);
    static bool isCompleteStateBlob (const juce::MemoryBlock& state);

    bool buffersAreUsable (const Process& p) const noexcept;
    void clearOutputs (const Process& p) const noexcept;
    void applyInputEvent (const EventHeader& event);
    void renderSegment (const Process& p, std::uint32_t start, std::uint32_t end);
    void sendOutputEvents (const OutputEvents* out);
    void notifyListenersOfHostChanges();
    void queueForHost (int index, std::uint32_t bits);
    void requestMainThreadCallback() const;

    static constexpr std::uint32_t pendingValue = 1u << 0;           // value changed
    static constexpr std::uint32_t pendingBegin = 1u << 1;           // gesture began
    static constexpr std::uint32_t pendingEnd = 1u << 2;             // gesture ended

    const Host& host;                                    // the host, valid until destroy
    Plugin clapPlugin {};                                // what the host calls

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceInitialiser; // JUCE for this instance
    std::unique_ptr<juce::AudioProcessor> processor;     // the product processor
    std::unique_ptr<PlayHead> playHead;                  // transport as JUCE sees it
    std::vector<ParamEntry> params;                      // in host order, fixed after init

    // Host extensions, fetched in init.
    const HostParams* hostParams = nullptr;
    const HostLatency* hostLatency = nullptr;
    const HostState* hostState = nullptr;
    const HostGui* hostGui = nullptr;
    const HostTimerSupport* hostTimers = nullptr;
    const HostPosixFdSupport* hostFds = nullptr;

    Id timerId = invalidId;                              // the 20 ms message timer
    std::unique_ptr<HostFdBridge> fdBridge;              // JUCE descriptors in the host's reactor

    // Processing state.
    std::atomic<bool> initialised { false };             // init succeeded
    std::atomic<bool> active { false };                  // between activate and deactivate
    std::atomic<bool> activating { false };              // inside activate
    std::atomic<bool> processing { false };              // between start and stop processing
    std::atomic<bool> resetPending { false };            // a reset that found the processor busy
    double sampleRate = 44100.0;                         // rate of the current activation
    std::uint32_t blockLimit = 0;                        // largest block handed to the processor
    int inputChannels = 0, outputChannels = 0;           // main bus layout of the activation
    juce::AudioBuffer<float> workBuffer;                 // processing happens here, alias-free
    std::vector<float*> workChannels;                    // channel pointers of workBuffer
    juce::MidiBuffer midi;                               // always empty; processBlock wants one

    // Changes travelling to the host.
    std::unique_ptr<std::atomic<std::uint32_t>[]> pendingForHost; // per parameter: pending* bits
    std::unique_ptr<std::atomic<bool>[]> pendingFromHost; // per parameter: listeners not yet told
    std::vector<bool> gestureOpen;                       // per parameter, consumer side only
    std::atomic<bool> restartRequested { false };        // asked for a restart since activation
    std::atomic<bool> stateDirty { false };              // mark_dirty on the main thread
    std::atomic<std::uint32_t> rescanFlags { 0 };        // params rescan on the main thread
    int lastReportedLatency = 0;                         // what the host was last told (main thread)
    std::atomic<bool> loadingState { false };            // inside a state load

    // Editor.
    std::unique_ptr<ClapEditorHost> editorHost;          // exists between gui create and destroy

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapJuceWrapper)
};
} // namespace zarvex::clap
