// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "formats/clap/ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

namespace zarvex::clap
{
/** The processor's parameters as the host sees them: ids, info, values and texts, and
    changes in both directions.

    From the host: value events (in process or flush) set the parameter at once; JUCE's
    listeners hear of it on the main thread when the change came on the audio thread.
    To the host: changes, gestures included, that the plug-in makes itself (editor,
    presets, randomizer) are kept per parameter, which any thread may add to without
    waiting, and leave as events with the next block or flush: gesture begins and ends
    in the order they came, each with the value it closed on, and the latest value
    otherwise. Changes the host made, and values a host state restore sets, are not sent
    back.

    Threads: the queries (count, info, value, texts) on the main thread; flush on the
    audio thread while the plug-in is active, else on the main thread; applyEvent and
    sendOutputEvents on the thread that processes; onMainThread on the main thread. */
class ClapParameterBridge final : private juce::AudioProcessorListener
{
public:
    /** The bridge for the processor's parameters, or null when two of them would share a
        host id (the hosts' key to automation). */
    static std::unique_ptr<ClapParameterBridge> create (juce::AudioProcessor& processor, const Host& host,
                                                        const HostParams* hostParams, const std::atomic<bool>& processing);
    ~ClapParameterBridge() override;

    /** The host id of an identifier text: the text's juce::String hash. */
    static Id idForIdentifier (const juce::String& identifier) noexcept;

    // The host's queries.
    std::uint32_t count() const noexcept;
    bool info (std::uint32_t index, ParamInfo* info) const;
    bool value (Id paramId, double* value) const;
    bool valueToText (Id paramId, double value, char* display, std::uint32_t size) const;
    bool textToValue (Id paramId, const char* display, double* value) const;

    /** Applies the host's events and hands it the plug-in's pending changes; active tells
        whether this runs on the audio thread. */
    void flush (const InputEvents* in, const OutputEvents* out, bool active);

    /** Applies one event of the host (parameter values; others are ignored). */
    void applyEvent (const EventHeader& event);

    /** Pushes the pending changes to the host; what its queue refuses stays pending. */
    void sendOutputEvents (const OutputEvents* out);

    /** Main-thread work: the rescans asked for, and listeners told of host changes made
        on the audio thread. */
    void onMainThread();

    /** Tells JUCE's listeners of the host's changes made on the audio thread. Main thread. */
    void notifyListenersOfHostChanges();

    /** Without a host timer, a main-thread callback is asked for whenever a change from
        the audio thread waits for its listeners. */
    void setMainThreadCallbackForListeners (bool shouldRequest) noexcept { requestCallbackForListeners = shouldRequest; }

    /** Marks the calling thread as the one processing for as long as it lives: host
        changes made meanwhile reach listeners later, on the main thread. */
    class AudioThreadCall
    {
    public:
        explicit AudioThreadCall (bool isAudioThread) noexcept;
        ~AudioThreadCall();

    private:
        bool previous;
        JUCE_DECLARE_NON_COPYABLE (AudioThreadCall)
    };

    /** A host state restore runs while it lives: the values it sets are not edits to be
        sent back, and nothing else of it is reported. */
    class ScopedHostRestore
    {
    public:
        explicit ScopedHostRestore (ClapParameterBridge& bridge) noexcept;
        ~ScopedHostRestore();

    private:
        ClapParameterBridge& bridge;
        JUCE_DECLARE_NON_COPYABLE (ScopedHostRestore)
    };

    /** True while a host state restore runs. */
    bool isRestoringHostState() const noexcept { return restoringHostState.load(); }

    /** After a host state restore: the host reads the values again (one values rescan)
        instead of receiving them as automation. Main thread. */
    void valuesRestoredByHost();

private:
    /** One parameter as the host sees it. */
    struct Entry
    {
        juce::AudioProcessorParameter* parameter = nullptr; // owned by the processor
        Id id = invalidId;                                  // host id
        bool stepped = false;                               // a switch: 0 or 1
        bool bypass = false;                                // the processor's bypass
    };

    ClapParameterBridge (juce::AudioProcessor& processor, const Host& host, const HostParams* hostParams,
                         const std::atomic<bool>& processing);

    // juce::AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    /** What one parameter has for the host that has not been sent: up to markCapacity
        gesture marks (begins and ends) in order, whether the value changed before each
        and after the last, all in one atomic word (see ClapParameterBridge.cpp); the
        value at each mark is kept beside it. */
    struct PendingForHost
    {
        static constexpr unsigned markCapacity = 16;

        std::atomic<std::uint64_t> marks { 0 };
        std::atomic<float> valueAtMark[markCapacity] {};
    };

    const Entry* find (Id id) const noexcept;
    static double toHostValue (const Entry& entry, double value) noexcept;
    bool isChangeForHost (int index) const noexcept;
    void valueChangedForHost (int index);
    void gestureMarkForHost (int index, bool isEnd);
    void hostShouldFlush();
    void sendPendingToHost (size_t index, const OutputEvents& out);
    void requestMainThreadCallback() const;

    juce::AudioProcessor& processor;                    // owner of the parameters
    const Host& host;                                   // the host, valid until destroy
    const HostParams* hostParams;                       // its parameter interface, or null
    const std::atomic<bool>& processing;                // the wrapper's: between start and stop processing
    std::vector<Entry> entries;                         // in host order, fixed

    std::unique_ptr<PendingForHost[]> pendingForHost;    // per parameter: what the host is owed
    std::unique_ptr<std::atomic<bool>[]> pendingFromHost; // per parameter: listeners not yet told
    std::vector<bool> gestureOpen;                       // per parameter, consumer side only
    std::atomic<std::uint32_t> rescanFlags { 0 };        // params rescan on the main thread
    std::atomic<bool> restoringHostState { false };      // inside a host state restore
    bool requestCallbackForListeners = false;            // no host timer carries listener news

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClapParameterBridge)
};
} // namespace zarvex::clap
