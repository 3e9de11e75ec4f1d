// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapJuceWrapper.h"

#include "formats/clap/ClapEditorHost.h"
#include "formats/clap/ClapLiveInstances.h"
#include "formats/clap/ClapMessageLoop.h"
#include "core/settings/SafeXml.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace zarvex::clap
{
namespace
{
    // Changes the host makes reach JUCE's listeners like any other change; these flags
    // keep them from being echoed back to the host as the plug-in's own changes.
    thread_local bool applyingHostChange = false;  // inside a host-driven parameter change
    thread_local bool insideProcess = false;       // on the audio thread inside process or flush

    constexpr std::uint32_t messageTimerPeriodMs = 20;       // JUCE's messages and timers
    constexpr std::uint32_t largestProcessorBlock = 16384;   // longer host blocks are split
    constexpr double highestSampleRate = 10'000'000.0;       // beyond any real interface
    constexpr std::uint64_t largestState = 64u * 1024u * 1024u; // refuse bigger state streams
    constexpr std::size_t stateReadChunk = 64 * 1024;

    /** Copies text into a C buffer of capacity bytes, cutting at a character boundary. */
    void copyText (const juce::String& text, char* destination, std::size_t capacity) noexcept
    {
        if (destination == nullptr || capacity == 0)
            return;

        const char* source = text.toRawUTF8();
        std::size_t length = std::strlen (source);

        if (length >= capacity)
        {
            length = capacity - 1;

            // Never leave half of a multi-byte character at the end.
            while (length > 0 && (static_cast<unsigned char> (source[length]) & 0xc0) == 0x80)
                --length;
        }

        std::memcpy (destination, source, length);
        destination[length] = '\0';
    }

    struct PortsConfig
    {
        Id id;
        const char* name;
        int inputs, outputs;
    };

    // The layouts the processor accepts, stereo first as it is the default.
    constexpr PortsConfig portsConfigs[] {
        { 0, "Stereo", 2, 2 },
        { 1, "Mono", 1, 1 },
        { 2, "Mono to Stereo", 1, 2 },
    };

    const char* portTypeFor (int channels) noexcept
    {
        return channels == 1 ? portMono : (channels == 2 ? portStereo : nullptr);
    }

    juce::AudioChannelSet channelSetFor (int channels)
    {
        return channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    }
} // namespace

//==============================================================================
/** The host's transport as JUCE's play head: the copy taken at the start of a block,
    updated by transport events within it. Audio thread only. */
class ClapJuceWrapper::PlayHead final : public juce::AudioPlayHead
{
public:
    void update (const EventTransport* transport, double rate) noexcept
    {
        sampleRate = rate;
        hasTransport = transport != nullptr;

        if (transport != nullptr)
            current = *transport;
    }

    juce::Optional<PositionInfo> getPosition() const override
    {
        if (! hasTransport)
            return {};

        PositionInfo info;
        const auto flags = current.flags;
        info.setIsPlaying ((flags & transportIsPlaying) != 0);
        info.setIsRecording ((flags & transportIsRecording) != 0);
        info.setIsLooping ((flags & transportIsLoopActive) != 0);

        if ((flags & transportHasTempo) != 0 && std::isfinite (current.tempo) && current.tempo > 0.0)
            info.setBpm (current.tempo);

        if ((flags & transportHasTimeSignature) != 0 && current.timeSigNumerator > 0 && current.timeSigDenominator > 0)
            info.setTimeSignature (juce::AudioPlayHead::TimeSignature { current.timeSigNumerator, current.timeSigDenominator });

        if ((flags & transportHasBeatsTimeline) != 0)
        {
            info.setPpqPosition ((double) current.songPosBeats / fixedPointFactor);
            info.setPpqPositionOfLastBarStart ((double) current.barStart / fixedPointFactor);
            info.setBarCount (current.barNumber);
            info.setLoopPoints (juce::AudioPlayHead::LoopPoints { (double) current.loopStartBeats / fixedPointFactor,
                                                                  (double) current.loopEndBeats / fixedPointFactor });
        }

        if ((flags & transportHasSecondsTimeline) != 0)
        {
            const double seconds = (double) current.songPosSeconds / fixedPointFactor;
            info.setTimeInSeconds (seconds);
            info.setTimeInSamples ((juce::int64) (seconds * sampleRate));
        }

        return info;
    }

private:
    EventTransport current {};   // last transport the host gave
    bool hasTransport = false;   // the host gave one for this block
    double sampleRate = 44100.0; // for the position in samples
};

//==============================================================================
ClapJuceWrapper::ClapJuceWrapper (const Host& h, const PluginDescriptor& descriptor)
    : host (h)
{
    clapPlugin = makePluginCalls();
    clapPlugin.desc = &descriptor;
    clapPlugin.pluginData = this;
    LiveInstances::add (&clapPlugin);
}

ClapJuceWrapper::~ClapJuceWrapper()
{
    // From here on every call the host makes with this instance is refused.
    LiveInstances::remove (&clapPlugin);

    guiDestroy();

    if (active.load())
        deactivate();

    if (hostTimers != nullptr && timerId != invalidId && hostTimers->unregisterTimer != nullptr)
        hostTimers->unregisterTimer (&host, timerId);

    fdBridge.reset();

    if (processor != nullptr)
    {
        processor->removeListener (this);
        processor->setPlayHead (nullptr);
        processor.reset();
    }

    // Let JUCE finish what the processor left queued before it may shut down.
    dispatchPendingJuceMessages();
    juceInitialiser.reset();
}

ClapJuceWrapper* ClapJuceWrapper::fromClapPlugin (const Plugin* plugin) noexcept
{
    // Nothing is read through a pointer before it is known to be one of ours: then it
    // is the plug-in structure inside a live instance, which points back to it.
    if (! LiveInstances::contains (plugin))
        return nullptr;

    return static_cast<ClapJuceWrapper*> (plugin->pluginData);
}

Id ClapJuceWrapper::paramIdForIdentifier (const juce::String& identifier) noexcept
{
    return static_cast<Id> (identifier.hashCode());
}

template <typename Extension>
const Extension* ClapJuceWrapper::hostExtension (const char* id) const noexcept
{
    if (host.getExtension == nullptr)
        return nullptr;

    return static_cast<const Extension*> (host.getExtension (&host, id));
}

void ClapJuceWrapper::requestMainThreadCallback() const
{
    if (host.requestCallback != nullptr)
        host.requestCallback (&host);
}

//==============================================================================
bool ClapJuceWrapper::init()
{
    if (initialised.load() || processor != nullptr)
        return false;

    // The host's main thread becomes JUCE's message thread for as long as this
    // instance lives; JUCE counts its initialisers, so instances share one setup.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    processor.reset (createPluginFilter());

    if (processor == nullptr)
        return false;

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);
    playHead = std::make_unique<PlayHead>();
    processor->setPlayHead (playHead.get());

    auto* bypassParameter = processor->getBypassParameter();
    const auto& parameters = processor->getParameters();
    params.reserve ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        ParamEntry entry;
        entry.parameter = parameter;

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            entry.id = paramIdForIdentifier (withId->paramID);
        else
            entry.id = paramIdForIdentifier (juce::String (parameter->getParameterIndex()));

        entry.stepped = parameter->isBoolean() || (parameter->isDiscrete() && parameter->getNumSteps() == 2);
        entry.bypass = parameter == bypassParameter
                       || (bypassParameter == nullptr && parameter->getName (64) == "DSP Bypass");

        // Ids are the hosts' keys to automation: a clash would route one parameter's
        // automation to another, so such a build refuses to start.
        if (entry.id == invalidId || findParam (entry.id) != nullptr)
            return false;

        params.push_back (entry);
    }

    pendingForHost = std::make_unique<std::atomic<std::uint32_t>[]> (params.size());
    pendingFromHost = std::make_unique<std::atomic<bool>[]> (params.size());

    for (size_t i = 0; i < params.size(); ++i)
    {
        pendingForHost[i].store (0);
        pendingFromHost[i].store (false);
    }

    gestureOpen.assign (params.size(), false);

    hostParams = hostExtension<HostParams> (extParams);
    hostLatency = hostExtension<HostLatency> (extLatency);
    hostState = hostExtension<HostState> (extState);
    hostGui = hostExtension<HostGui> (extGui);
    hostTimers = hostExtension<HostTimerSupport> (extTimerSupport);
    hostFds = hostExtension<HostPosixFdSupport> (extPosixFdSupport);

    if (hostTimers != nullptr && hostTimers->registerTimer != nullptr)
    {
        Id id = invalidId;

        if (hostTimers->registerTimer (&host, messageTimerPeriodMs, &id))
            timerId = id;
    }

    if (hostFds != nullptr && hostFds->registerFd != nullptr && hostFds->unregisterFd != nullptr)
        fdBridge = std::make_unique<HostFdBridge> (host, *hostFds, [this] { requestMainThreadCallback(); });

    lastReportedLatency = processor->getLatencySamples();
    processor->addListener (this);
    initialised.store (true);
    return true;
}

bool ClapJuceWrapper::activate (double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    if (! initialised.load() || active.load())
        return false;

    if (! std::isfinite (rate) || rate <= 0.0 || rate > highestSampleRate || maxFrames == 0 || minFrames > maxFrames)
        return false;

    const auto layout = processor->getBusesLayout();
    const int ins = layout.getMainInputChannels();
    const int outs = layout.getMainOutputChannels();

    if (! processor->checkBusesLayoutSupported (layout) || outs < 1 || outs > 2 || ins > 2)
        return false;

    const auto limit = std::min (maxFrames, largestProcessorBlock);
    const int channels = std::max (ins, outs);

    workBuffer.setSize (channels, (int) limit, false, true, false);
    workChannels.assign ((size_t) channels, nullptr);

    for (int ch = 0; ch < channels; ++ch)
        workChannels[(size_t) ch] = workBuffer.getWritePointer (ch);

    midi.ensureSize (256);
    midi.clear();

    sampleRate = rate;
    blockLimit = limit;
    inputChannels = ins;
    outputChannels = outs;

    {
        // Latency reports from inside prepareToPlay are answered below, not with a
        // restart request (the flag is lowered however prepareToPlay ends).
        struct Activating
        {
            std::atomic<bool>& flag;
            explicit Activating (std::atomic<bool>& f) : flag (f) { flag.store (true); }
            ~Activating() { flag.store (false); }
        } scope (activating);

        processor->setRateAndBufferSizeDetails (rate, (int) limit);
        processor->prepareToPlay (rate, (int) limit);
    }

    restartRequested.store (false);
    resetPending.store (false); // prepareToPlay has just reset the processor
    active.store (true);

    // A latency that changed since the host was last told (while preparing, or while
    // deactivated) is told now: activation is the one time CLAP allows it, and the host
    // reads the value once this call returns.
    const int latencyNow = processor->getLatencySamples();

    if (latencyNow != lastReportedLatency)
    {
        lastReportedLatency = latencyNow;

        if (hostLatency != nullptr && hostLatency->changed != nullptr)
            hostLatency->changed (&host);
    }

    return true;
}

void ClapJuceWrapper::deactivate()
{
    if (! active.load())
        return;

    processing.store (false);
    active.store (false);
    processor->releaseResources();

    // A latency change that arrived while active was answered with a restart request;
    // the host learns the value when it activates the plug-in again.
    restartRequested.store (false);
}

bool ClapJuceWrapper::startProcessing()
{
    if (! active.load())
        return false;

    processing.store (true);
    return true;
}

void ClapJuceWrapper::stopProcessing()
{
    processing.store (false);
}

void ClapJuceWrapper::reset()
{
    if (! active.load())
        return;

    // A reconfiguration (an oversampling change, a state load) rewrites the filter and
    // compressor states while processing is suspended, without holding the callback
    // lock: clearing them meanwhile would race with it. Like a block, the reset then
    // does not wait; it is carried out before the next block that runs.
    const juce::ScopedTryLock lock (processor->getCallbackLock());

    if (lock.isLocked() && ! processor->isSuspended())
    {
        resetPending.store (false);
        processor->reset();
    }
    else
    {
        resetPending.store (true);
    }
}

//==============================================================================
bool ClapJuceWrapper::buffersAreUsable (const Process& p) const noexcept
{
    auto usable = [] (const AudioBuffer* buffers, std::uint32_t count, int needed)
    {
        if (needed == 0)
            return true;

        if (buffers == nullptr || count < 1 || buffers[0].data32 == nullptr || buffers[0].channelCount < (std::uint32_t) needed)
            return false;

        for (std::uint32_t ch = 0; ch < buffers[0].channelCount; ++ch)
            if (buffers[0].data32[ch] == nullptr)
                return false;

        return true;
    };

    return usable (p.audioInputs, p.audioInputsCount, inputChannels)
           && usable (p.audioOutputs, p.audioOutputsCount, outputChannels);
}

void ClapJuceWrapper::clearOutputs (const Process& p) const noexcept
{
    if (p.audioOutputs == nullptr)
        return;

    for (std::uint32_t port = 0; port < p.audioOutputsCount; ++port)
    {
        const auto& buffer = p.audioOutputs[port];

        if (buffer.data32 == nullptr)
            continue;

        for (std::uint32_t ch = 0; ch < buffer.channelCount; ++ch)
            if (buffer.data32[ch] != nullptr)
                std::fill (buffer.data32[ch], buffer.data32[ch] + p.framesCount, 0.0f);
    }
}

std::int32_t ClapJuceWrapper::process (const Process* p)
{
    if (p == nullptr || ! active.load())
        return processError;

    const juce::ScopedNoDenormals noDenormals;
    const juce::ScopedValueSetter<bool> onAudioThread (insideProcess, true);

    if (! buffersAreUsable (*p))
    {
        clearOutputs (*p);
        return processError;
    }

    playHead->update (p->transport, sampleRate);

    const std::uint32_t frames = p->framesCount;
    std::uint32_t position = 0;

    const auto* in = p->inEvents;
    const std::uint32_t eventCount = (in != nullptr && in->size != nullptr && in->get != nullptr) ? in->size (in) : 0;

    // Parameter changes take effect at their frame: the block is split there.
    for (std::uint32_t i = 0; i < eventCount; ++i)
    {
        const auto* event = in->get (in, i);

        if (event == nullptr || event->size < sizeof (EventHeader))
            continue;

        const std::uint32_t at = std::min (event->time, frames);

        if (at > position)
        {
            renderSegment (*p, position, at);
            position = at;
        }

        applyInputEvent (*event);
    }

    renderSegment (*p, position, frames);
    p->audioOutputs[0].constantMask = 0; // every output sample was written
    sendOutputEvents (p->outEvents);
    return processContinue;
}

void ClapJuceWrapper::applyInputEvent (const EventHeader& event)
{
    if (event.spaceId != coreEventSpace)
        return;

    if (event.type == eventTransport && event.size >= sizeof (EventTransport))
    {
        playHead->update (reinterpret_cast<const EventTransport*> (&event), sampleRate);
        return;
    }

    if (event.type != eventParamValue || event.size < sizeof (EventParamValue))
        return;

    const auto& change = reinterpret_cast<const EventParamValue&> (event);
    const auto* entry = findParam (change.paramId);

    if (entry == nullptr || ! std::isfinite (change.value))
        return;

    // The value takes effect at once; JUCE's listeners (which may post messages or
    // allocate) hear of it on the main thread, unless this already is the main thread.
    const auto value = (float) toHostValue (*entry, change.value);
    const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);
    entry->parameter->setValue (value);

    if (insideProcess)
    {
        // Without a host timer, a main-thread callback carries the news instead.
        if (! pendingFromHost[(size_t) (entry - params.data())].exchange (true) && timerId == invalidId)
            requestMainThreadCallback();
    }
    else
        entry->parameter->sendValueChangedMessageToListeners (value);
}

void ClapJuceWrapper::notifyListenersOfHostChanges()
{
    const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);

    for (size_t i = 0; i < params.size(); ++i)
        if (pendingFromHost[i].exchange (false))
            params[i].parameter->sendValueChangedMessageToListeners (params[i].parameter->getValue());
}

void ClapJuceWrapper::renderSegment (const Process& p, std::uint32_t start, std::uint32_t end)
{
    const int channels = (int) workChannels.size();

    while (start < end)
    {
        const std::uint32_t n = std::min (end - start, blockLimit);

        for (int ch = 0; ch < channels; ++ch)
        {
            float* work = workChannels[(size_t) ch];

            if (ch < inputChannels)
                std::memcpy (work, p.audioInputs[0].data32[ch] + start, n * sizeof (float));
            else
                std::fill (work, work + n, 0.0f);
        }

        juce::AudioBuffer<float> block (workChannels.data(), channels, (int) n);

        {
            // A reconfiguration on the message thread holds this lock while it
            // suspends processing; the block then plays silence rather than wait.
            const juce::ScopedTryLock lock (processor->getCallbackLock());

            if (lock.isLocked() && ! processor->isSuspended())
            {
                if (resetPending.exchange (false))
                    processor->reset();

                midi.clear();
                processor->processBlock (block, midi);
            }
            else
            {
                block.clear();
            }
        }

        const auto& out = p.audioOutputs[0];

        for (std::uint32_t ch = 0; ch < out.channelCount; ++ch)
        {
            float* destination = out.data32[ch] + start;

            if ((int) ch < outputChannels)
                std::memcpy (destination, workChannels[ch], n * sizeof (float));
            else
                std::fill (destination, destination + n, 0.0f);
        }

        start += n;
    }
}

//==============================================================================
// Parameter changes made by the plug-in (editor, presets, randomizer) travel to the
// host as per-parameter flags: any thread sets them without waiting, and the audio
// thread (process) or the flush caller turns them into events.

void ClapJuceWrapper::queueForHost (int index, std::uint32_t bits)
{
    if (applyingHostChange || loadingState.load() || index < 0 || (size_t) index >= params.size() || pendingForHost == nullptr)
        return;

    pendingForHost[(size_t) index].fetch_or (bits);

    // While processing, the next block carries the change; otherwise the host is
    // asked for a flush, which may not be asked from the audio thread.
    if (! processing.load() && ! insideProcess && hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush (&host);
}

void ClapJuceWrapper::sendOutputEvents (const OutputEvents* out)
{
    if (pendingForHost == nullptr)
        return;

    const bool canPush = out != nullptr && out->tryPush != nullptr;

    for (size_t i = 0; i < params.size(); ++i)
    {
        if (pendingForHost[i].load (std::memory_order_relaxed) == 0)
            continue;

        if (! canPush)
            return; // keep them for a call that can deliver

        const auto bits = pendingForHost[i].exchange (0);
        const auto& entry = params[i];
        std::remove_const_t<decltype (bits)> notSent = 0;

        auto pushGesture = [&] (EventType type)
        {
            EventParamGesture gesture {};
            gesture.header = { (std::uint32_t) sizeof (EventParamGesture), 0, coreEventSpace, (std::uint16_t) type, 0 };
            gesture.paramId = entry.id;
            return out->tryPush (out, &gesture.header);
        };

        if ((bits & pendingBegin) != 0 && ! gestureOpen[i])
        {
            if (pushGesture (eventParamGestureBegin))
                gestureOpen[i] = true;
            else
                notSent |= pendingBegin;
        }

        if ((bits & pendingValue) != 0)
        {
            EventParamValue change {};
            change.header = { (std::uint32_t) sizeof (EventParamValue), 0, coreEventSpace, (std::uint16_t) eventParamValue, 0 };
            change.paramId = entry.id;
            change.cookie = nullptr;
            change.noteId = -1;
            change.portIndex = -1;
            change.channel = -1;
            change.key = -1;
            change.value = toHostValue (entry, entry.parameter->getValue());

            if (! out->tryPush (out, &change.header))
                notSent |= pendingValue;
        }

        if ((bits & pendingEnd) != 0 && gestureOpen[i])
        {
            if (pushGesture (eventParamGestureEnd))
                gestureOpen[i] = false;
            else
                notSent |= pendingEnd;
        }

        // A full host queue keeps what it refused for the next call.
        if (notSent != 0)
            pendingForHost[i].fetch_or (notSent);
    }
}

void ClapJuceWrapper::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    queueForHost (index, pendingValue);
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    queueForHost (index, pendingBegin);
}

void ClapJuceWrapper::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    queueForHost (index, pendingEnd);
}

void ClapJuceWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged)
    {
        if (activating.load())
        {
            // activate() reports it once prepareToPlay is done.
        }
        else if (active.load())
        {
            // The latency may only change while deactivated: ask the host to cycle
            // the plug-in, and it learns the new value on the next activation.
            if (! restartRequested.exchange (true) && host.requestRestart != nullptr)
                host.requestRestart (&host);
        }
        // Deactivated: nothing now. The host may be told of a latency only while it
        // activates the plug-in, and activate() compares with what it was told last.
    }

    // A state load tells the host itself that the values changed (a values rescan).
    if (details.parameterInfoChanged && ! loadingState.load())
    {
        rescanFlags.fetch_or (paramRescanInfo | paramRescanText);
        requestMainThreadCallback();
    }

    if ((details.nonParameterStateChanged || details.programChanged) && ! loadingState.load())
    {
        stateDirty.store (true);
        requestMainThreadCallback();
    }
}

void ClapJuceWrapper::onMainThread()
{
    if (! initialised.load())
        return;

    if (const auto flags = rescanFlags.exchange (0); flags != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, flags);

    if (stateDirty.exchange (false) && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (&host);

    if (fdBridge != nullptr && fdBridge->needsSync())
        fdBridge->sync();

    notifyListenersOfHostChanges();

    // A host without timer support gives JUCE no other chance to run its messages.
    if (timerId == invalidId)
        dispatchPendingJuceMessages();
}

//==============================================================================
std::uint32_t ClapJuceWrapper::audioPortCount (bool isInput) const
{
    if (! initialised.load())
        return 0;

    const auto layout = processor->getBusesLayout();
    const int channels = isInput ? layout.getMainInputChannels() : layout.getMainOutputChannels();
    return channels > 0 ? 1u : 0u;
}

bool ClapJuceWrapper::audioPortInfo (std::uint32_t index, bool isInput, AudioPortInfo* info) const
{
    if (info == nullptr || index >= audioPortCount (isInput))
        return false;

    const auto layout = processor->getBusesLayout();
    const int ins = layout.getMainInputChannels();
    const int outs = layout.getMainOutputChannels();
    const int channels = isInput ? ins : outs;

    std::memset (info, 0, sizeof (AudioPortInfo));
    info->id = 0;
    copyText (isInput ? "Input" : "Output", info->name, sizeof (info->name));
    info->flags = audioPortIsMain;
    info->channelCount = (std::uint32_t) channels;
    info->portType = portTypeFor (channels);
    // The host may hand one buffer for both directions only when their widths agree.
    info->inPlacePair = ins == outs ? 0 : invalidId;
    return true;
}

std::uint32_t ClapJuceWrapper::audioPortsConfigCount() const
{
    return initialised.load() ? (std::uint32_t) std::size (portsConfigs) : 0u;
}

bool ClapJuceWrapper::audioPortsConfigInfo (std::uint32_t index, AudioPortsConfig* config) const
{
    if (config == nullptr || index >= audioPortsConfigCount())
        return false;

    const auto& c = portsConfigs[index];
    std::memset (config, 0, sizeof (AudioPortsConfig));
    config->id = c.id;
    copyText (c.name, config->name, sizeof (config->name));
    config->inputPortCount = 1;
    config->outputPortCount = 1;
    config->hasMainInput = true;
    config->mainInputChannelCount = (std::uint32_t) c.inputs;
    config->mainInputPortType = portTypeFor (c.inputs);
    config->hasMainOutput = true;
    config->mainOutputChannelCount = (std::uint32_t) c.outputs;
    config->mainOutputPortType = portTypeFor (c.outputs);
    return true;
}

bool ClapJuceWrapper::selectAudioPortsConfig (Id configId)
{
    // The layout is part of what an activation fixes.
    if (! initialised.load() || active.load())
        return false;

    for (const auto& c : portsConfigs)
    {
        if (c.id != configId)
            continue;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (channelSetFor (c.inputs));
        layout.outputBuses.add (channelSetFor (c.outputs));
        return processor->setBusesLayout (layout);
    }

    return false;
}

//==============================================================================
const ClapJuceWrapper::ParamEntry* ClapJuceWrapper::findParam (Id id) const noexcept
{
    for (const auto& entry : params)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

double ClapJuceWrapper::toHostValue (const ParamEntry& entry, double value) noexcept
{
    const double limited = std::clamp (value, 0.0, 1.0);
    return entry.stepped ? (limited >= 0.5 ? 1.0 : 0.0) : limited;
}

std::uint32_t ClapJuceWrapper::paramCount() const
{
    return initialised.load() ? (std::uint32_t) params.size() : 0u;
}

bool ClapJuceWrapper::paramInfo (std::uint32_t index, ParamInfo* info) const
{
    if (info == nullptr || index >= paramCount())
        return false;

    const auto& entry = params[index];
    std::memset (info, 0, sizeof (ParamInfo));
    info->id = entry.id;
    info->flags = paramIsAutomatable;

    if (entry.stepped)
        info->flags |= paramIsStepped;

    if (entry.bypass)
        info->flags |= paramIsBypass;

    if (! entry.parameter->isAutomatable())
        info->flags &= ~(std::uint32_t) paramIsAutomatable;

    info->cookie = nullptr;
    copyText (entry.parameter->getName ((int) nameSize - 1), info->name, sizeof (info->name));
    info->module[0] = '\0';
    info->minValue = 0.0;
    info->maxValue = 1.0;
    info->defaultValue = toHostValue (entry, entry.parameter->getDefaultValue());
    return true;
}

bool ClapJuceWrapper::paramValue (Id paramId, double* value) const
{
    const auto* entry = initialised.load() ? findParam (paramId) : nullptr;

    if (entry == nullptr || value == nullptr)
        return false;

    *value = toHostValue (*entry, entry->parameter->getValue());
    return true;
}

bool ClapJuceWrapper::paramValueToText (Id paramId, double value, char* display, std::uint32_t size) const
{
    const auto* entry = initialised.load() ? findParam (paramId) : nullptr;

    if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    const auto text = entry->parameter->getText ((float) toHostValue (*entry, value), (int) std::min<std::uint32_t> (size - 1, 1024));
    copyText (text, display, size);
    return true;
}

bool ClapJuceWrapper::isPlausibleText (const ParamEntry& entry, const juce::String& text)
{
    const auto trimmed = text.trim().toLowerCase();

    if (trimmed.isEmpty())
        return false;

    auto* parameter = entry.parameter;

    // The parameter's own texts at the ends and at its default always read back.
    for (float v : { 0.0f, 1.0f, parameter->getDefaultValue() })
        if (trimmed == parameter->getText (v, 1024).trim().toLowerCase())
            return true;

    if (entry.stepped)
    {
        static const juce::StringArray words { "on", "off", "yes", "no", "true", "false",
                                               "enable", "enabled", "disable", "disabled" };

        if (words.contains (trimmed))
            return true;

        const auto digits = trimmed.trimCharactersAtStart ("+-");
        return digits.isNotEmpty() && digits.containsOnly ("0123456789");
    }

    // A number must lead: an optional sign, then digits, optionally around a point.
    auto rest = trimmed.trimCharactersAtStart ("+-");

    if (rest.startsWith ("inf"))
        return true;

    if (rest.startsWithChar ('.'))
        rest = rest.substring (1);

    return rest.isNotEmpty() && juce::CharacterFunctions::isDigit (rest[0]);
}

bool ClapJuceWrapper::paramTextToValue (Id paramId, const char* display, double* value) const
{
    const auto* entry = initialised.load() ? findParam (paramId) : nullptr;

    if (entry == nullptr || display == nullptr || value == nullptr)
        return false;

    // A host's text is outside input: JUCE's UTF-8 reader trusts lead bytes and would read
    // past the terminator of a malformed sequence, so such a text is refused first.
    const auto length = std::strlen (display);

    if (length > 1024 || ! juce::CharPointer_UTF8::isValidString (display, (int) length))
        return false;

    const auto text = juce::String::fromUTF8 (display, (int) length);

    if (! isPlausibleText (*entry, text))
        return false;

    const auto wanted = text.trim();
    const double parsed = entry->parameter->getValueForText (wanted);

    if (! std::isfinite (parsed))
        return false;

    *value = toHostValue (*entry, entry->stepped ? parsed : valueShowingText (*entry->parameter, (float) parsed, wanted));
    return true;
}

float ClapJuceWrapper::valueShowingText (const juce::AudioProcessorParameter& parameter, float parsed, const juce::String& wanted)
{
    // A text read back must show as the same text, or a host that converts to text,
    // back to a value and to text again sees the display jump (a value parsed from
    // "53%" may sit a hair below 0.53 and truncate to "52%"). The nearest value that
    // does show the text is found by walking outwards from the parsed one.
    const float start = juce::jlimit (0.0f, 1.0f, parsed);

    auto shows = [&parameter, &wanted] (float v) { return v >= 0.0f && v <= 1.0f && parameter.getText (v, 1024) == wanted; };

    if (shows (start))
        return start;

    float up = start, down = start;

    for (int step = 0; step < 64; ++step)
    {
        up = std::nextafter (up, 2.0f);
        down = std::nextafter (down, -1.0f);

        if (shows (up))
            return up;

        if (shows (down))
            return down;
    }

    for (float distance : { 1.0e-6f, 1.0e-5f, 1.0e-4f })
    {
        if (shows (start + distance))
            return start + distance;

        if (shows (start - distance))
            return start - distance;
    }

    return start;
}

void ClapJuceWrapper::paramFlush (const InputEvents* in, const OutputEvents* out)
{
    // The host never calls flush at the same time as process, but it may call it between
    // blocks while processing; the changes are applied either way.
    if (! initialised.load())
        return;

    const juce::ScopedValueSetter<bool> onAudioThread (insideProcess, active.load());

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        const auto count = in->size (in);

        for (std::uint32_t i = 0; i < count; ++i)
            if (const auto* event = in->get (in, i); event != nullptr && event->size >= sizeof (EventHeader))
                applyInputEvent (*event);
    }

    sendOutputEvents (out);
}

//==============================================================================
bool ClapJuceWrapper::saveState (const OutputStream* stream)
{
    if (! initialised.load() || stream == nullptr || stream->write == nullptr)
        return false;

    juce::MemoryBlock state;
    processor->getStateInformation (state);

    const auto* bytes = static_cast<const char*> (state.getData());
    std::uint64_t written = 0;
    const std::uint64_t total = state.getSize();

    // Hosts may take the data in small pieces.
    while (written < total)
    {
        const auto n = stream->write (stream, bytes + written, total - written);

        if (n <= 0 || (std::uint64_t) n > total - written)
            return false;

        written += (std::uint64_t) n;
    }

    return true;
}

bool ClapJuceWrapper::loadState (const InputStream* stream)
{
    if (! initialised.load() || stream == nullptr || stream->read == nullptr)
        return false;

    juce::MemoryBlock state;
    std::vector<char> chunk (stateReadChunk);

    for (;;)
    {
        const auto n = stream->read (stream, chunk.data(), chunk.size());

        if (n == 0)
            break;

        if (n < 0 || (std::uint64_t) n > chunk.size() || state.getSize() + (std::uint64_t) n > largestState)
            return false;

        state.append (chunk.data(), (size_t) n);
    }

    // Only what the processor itself wrote is handed to it: anything else would at
    // best be ignored and at worst half-applied.
    if (! isCompleteStateBlob (state))
        return false;

    {
        loadingState.store (true);
        processor->setStateInformation (state.getData(), (int) state.getSize());
        loadingState.store (false);
    }

    // The host re-reads the values instead of receiving them as automation.
    for (size_t i = 0; i < params.size(); ++i)
        pendingForHost[i].fetch_and (~pendingValue);

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, paramRescanValues);

    return true;
}

bool ClapJuceWrapper::isCompleteStateBlob (const juce::MemoryBlock& state)
{
    // The processor's blob is JUCE's XML container: a magic number, the length of the
    // text, the text and a terminating zero. JUCE's reader accepts a blob cut short
    // and parses what is left, which would apply half a state; so the container must
    // hold all the text it announces, and the text must parse without error.
    constexpr std::uint32_t xmlMagic = 0x21324356;
    constexpr size_t headerSize = 8;

    if (state.getSize() < headerSize + 1)
        return false;

    const auto* bytes = static_cast<const std::uint8_t*> (state.getData());
    const auto readInt = [bytes] (size_t at)
    {
        return (std::uint32_t) bytes[at] | ((std::uint32_t) bytes[at + 1] << 8)
               | ((std::uint32_t) bytes[at + 2] << 16) | ((std::uint32_t) bytes[at + 3] << 24);
    };

    const auto textLength = (size_t) readInt (4);

    if (readInt (0) != xmlMagic || textLength == 0 || textLength > state.getSize() - headerSize - 1
        || bytes[headerSize + textLength] != 0)
        return false;

    // Host state is outside input: read with the same guarded parser as every other
    // outside XML (no DOCTYPE or entities, no descent into nested elements).
    const auto xml = quenzil::SafeXml::parseText (juce::String::fromUTF8 (reinterpret_cast<const char*> (bytes + headerSize),
                                                                           (int) textLength));
    return xml != nullptr;
}

//==============================================================================
std::uint32_t ClapJuceWrapper::latency() const
{
    if (! initialised.load())
        return 0;

    // What the host was told: a change made since then (the host was asked for a
    // restart, or the plug-in is deactivated) counts from the next activation on.
    return (std::uint32_t) std::max (0, lastReportedLatency);
}

std::uint32_t ClapJuceWrapper::tail() const
{
    if (! initialised.load())
        return 0;

    const double samples = processor->getTailLengthSeconds() * sampleRate;

    if (! std::isfinite (samples) || samples <= 0.0)
        return 0;

    return (std::uint32_t) std::min (samples, (double) std::numeric_limits<std::int32_t>::max());
}

bool ClapJuceWrapper::setRenderMode (std::int32_t mode)
{
    if (! initialised.load() || (mode != renderRealtime && mode != renderOffline))
        return false;

    processor->setNonRealtime (mode == renderOffline);
    return true;
}

//==============================================================================
void ClapJuceWrapper::onTimer (Id id)
{
    if (! initialised.load() || id != timerId)
        return;

    notifyListenersOfHostChanges();
    dispatchPendingJuceMessages();
}

void ClapJuceWrapper::onFd (int fd, std::uint32_t)
{
    if (fdBridge != nullptr)
        fdBridge->onFd (fd);
}

//==============================================================================
bool ClapJuceWrapper::guiIsApiSupported (const char* api, bool isFloating) const
{
    return initialised.load() && processor->hasEditor() && api != nullptr && ! isFloating
           && std::strcmp (api, windowApiX11) == 0;
}

bool ClapJuceWrapper::guiGetPreferredApi (const char** api, bool* isFloating) const
{
    if (! initialised.load() || ! processor->hasEditor() || api == nullptr || isFloating == nullptr)
        return false;

    *api = windowApiX11;
    *isFloating = false;
    return true;
}

bool ClapJuceWrapper::guiCreate (const char* api, bool isFloating)
{
    if (editorHost != nullptr || ! guiIsApiSupported (api, isFloating) || ! isWindowSystemAvailable())
        return false;

    auto created = std::make_unique<ClapEditorHost> (*processor, [this] (int width, int height)
    {
        if (hostGui != nullptr && hostGui->requestResize != nullptr && editorHost != nullptr)
        {
            const double scale = editorHost->getPlatformScale();
            hostGui->requestResize (&host,
                                    (std::uint32_t) juce::roundToInt (width * scale),
                                    (std::uint32_t) juce::roundToInt (height * scale));
        }
    });

    if (! created->hasEditor())
        return false;

    editorHost = std::move (created);
    return true;
}

void ClapJuceWrapper::guiDestroy()
{
    if (editorHost == nullptr)
        return;

    editorHost.reset();
    flushWindowSystem();
}

bool ClapJuceWrapper::guiSetScale (double scale)
{
    // JUCE takes the scale of X11 screens from the desktop settings itself; applying
    // the host's figure as well would scale twice, so the call is declined.
    juce::ignoreUnused (scale);
    return false;
}

bool ClapJuceWrapper::guiGetSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (editorHost == nullptr || width == nullptr || height == nullptr)
        return false;

    const double scale = editorHost->getPlatformScale();
    *width = (std::uint32_t) juce::roundToInt (editorHost->getWidth() * scale);
    *height = (std::uint32_t) juce::roundToInt (editorHost->getHeight() * scale);
    return true;
}

bool ClapJuceWrapper::guiCanResize() const
{
    return editorHost != nullptr && editorHost->isEditorResizable();
}

bool ClapJuceWrapper::guiGetResizeHints (GuiResizeHints* hints) const
{
    if (hints == nullptr || ! guiCanResize())
        return false;

    const double scale = editorHost->getPlatformScale();
    hints->canResizeHorizontally = true;
    hints->canResizeVertically = true;
    hints->preserveAspectRatio = false;
    hints->aspectRatioWidth = 0;
    hints->aspectRatioHeight = 0;

    if (auto* constrainer = editorHost->getEditorConstrainer(); constrainer != nullptr && constrainer->getFixedAspectRatio() > 0.0)
    {
        hints->preserveAspectRatio = true;
        hints->aspectRatioWidth = (std::uint32_t) juce::jmax (1, juce::roundToInt (editorHost->getWidth() * scale));
        hints->aspectRatioHeight = (std::uint32_t) juce::jmax (1, juce::roundToInt (editorHost->getHeight() * scale));
    }

    return true;
}

bool ClapJuceWrapper::guiAdjustSize (std::uint32_t* width, std::uint32_t* height) const
{
    if (width == nullptr || height == nullptr || ! guiCanResize())
        return false;

    const double scale = editorHost->getPlatformScale();
    const auto logical = editorHost->constrainSize (juce::roundToInt (std::min<double> (*width, 1 << 20) / scale),
                                                    juce::roundToInt (std::min<double> (*height, 1 << 20) / scale));
    *width = (std::uint32_t) juce::roundToInt (logical.getWidth() * scale);
    *height = (std::uint32_t) juce::roundToInt (logical.getHeight() * scale);
    return true;
}

bool ClapJuceWrapper::guiSetSize (std::uint32_t width, std::uint32_t height)
{
    if (editorHost == nullptr || width == 0 || height == 0)
        return false;

    const double scale = editorHost->getPlatformScale();

    if (! editorHost->isEditorResizable())
    {
        std::uint32_t currentWidth = 0, currentHeight = 0;
        return guiGetSize (&currentWidth, &currentHeight) && currentWidth == width && currentHeight == height;
    }

    editorHost->setSizeFromHost (juce::roundToInt (std::min<double> (width, 1 << 20) / scale),
                                 juce::roundToInt (std::min<double> (height, 1 << 20) / scale));
    return true;
}

bool ClapJuceWrapper::guiSetParent (const Window* window)
{
    if (editorHost == nullptr || window == nullptr || window->api == nullptr
        || std::strcmp (window->api, windowApiX11) != 0 || window->x11 == 0)
        return false;

    editorHost->attachToHostWindow (window->x11);
    flushWindowSystem();
    return editorHost->isOnDesktop();
}

bool ClapJuceWrapper::guiShow()
{
    if (editorHost == nullptr)
        return false;

    editorHost->setVisible (true);
    flushWindowSystem();
    return true;
}

bool ClapJuceWrapper::guiHide()
{
    if (editorHost == nullptr)
        return false;

    editorHost->setVisible (false);
    flushWindowSystem();
    return true;
}

//==============================================================================
// The C face: every function the host may call, each finding its instance and
// refusing when the plug-in pointer is not a live instance of ours. No exception
// crosses into the host.
namespace
{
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
    void withWrapperVoid (const Plugin* plugin, Call&& call) noexcept
    {
        if (auto* wrapper = ClapJuceWrapper::fromClapPlugin (plugin))
        {
            try
            {
                call (*wrapper);
            }
            catch (...)
            {
            }
        }
    }

    const PluginAudioPorts audioPortsCalls {
        [] (const Plugin* p, bool isInput) { return withWrapper (p, 0u, [&] (auto& w) { return w.audioPortCount (isInput); }); },
        [] (const Plugin* p, std::uint32_t index, bool isInput, AudioPortInfo* info)
        { return withWrapper (p, false, [&] (auto& w) { return w.audioPortInfo (index, isInput, info); }); },
    };

    const PluginAudioPortsConfig audioPortsConfigCalls {
        [] (const Plugin* p) { return withWrapper (p, 0u, [] (auto& w) { return w.audioPortsConfigCount(); }); },
        [] (const Plugin* p, std::uint32_t index, AudioPortsConfig* config)
        { return withWrapper (p, false, [&] (auto& w) { return w.audioPortsConfigInfo (index, config); }); },
        [] (const Plugin* p, Id configId) { return withWrapper (p, false, [&] (auto& w) { return w.selectAudioPortsConfig (configId); }); },
    };

    const PluginParams paramsCalls {
        [] (const Plugin* p) { return withWrapper (p, 0u, [] (auto& w) { return w.paramCount(); }); },
        [] (const Plugin* p, std::uint32_t index, ParamInfo* info)
        { return withWrapper (p, false, [&] (auto& w) { return w.paramInfo (index, info); }); },
        [] (const Plugin* p, Id id, double* value) { return withWrapper (p, false, [&] (auto& w) { return w.paramValue (id, value); }); },
        [] (const Plugin* p, Id id, double value, char* display, std::uint32_t size)
        { return withWrapper (p, false, [&] (auto& w) { return w.paramValueToText (id, value, display, size); }); },
        [] (const Plugin* p, Id id, const char* display, double* value)
        { return withWrapper (p, false, [&] (auto& w) { return w.paramTextToValue (id, display, value); }); },
        [] (const Plugin* p, const InputEvents* in, const OutputEvents* out)
        { withWrapperVoid (p, [&] (auto& w) { w.paramFlush (in, out); }); },
    };

    const PluginState stateCalls {
        [] (const Plugin* p, const OutputStream* stream) { return withWrapper (p, false, [&] (auto& w) { return w.saveState (stream); }); },
        [] (const Plugin* p, const InputStream* stream) { return withWrapper (p, false, [&] (auto& w) { return w.loadState (stream); }); },
    };

    const PluginLatency latencyCalls {
        [] (const Plugin* p) { return withWrapper (p, 0u, [] (auto& w) { return w.latency(); }); },
    };

    const PluginTail tailCalls {
        [] (const Plugin* p) { return withWrapper (p, 0u, [] (auto& w) { return w.tail(); }); },
    };

    const PluginRender renderCalls {
        [] (const Plugin*) { return false; },
        [] (const Plugin* p, std::int32_t mode) { return withWrapper (p, false, [&] (auto& w) { return w.setRenderMode (mode); }); },
    };

    const PluginTimerSupport timerCalls {
        [] (const Plugin* p, Id id) { withWrapperVoid (p, [&] (auto& w) { w.onTimer (id); }); },
    };

    const PluginPosixFdSupport fdCalls {
        [] (const Plugin* p, int fd, std::uint32_t flags) { withWrapperVoid (p, [&] (auto& w) { w.onFd (fd, flags); }); },
    };

    const PluginGui guiCalls {
        [] (const Plugin* p, const char* api, bool floating)
        { return withWrapper (p, false, [&] (auto& w) { return w.guiIsApiSupported (api, floating); }); },
        [] (const Plugin* p, const char** api, bool* floating)
        { return withWrapper (p, false, [&] (auto& w) { return w.guiGetPreferredApi (api, floating); }); },
        [] (const Plugin* p, const char* api, bool floating) { return withWrapper (p, false, [&] (auto& w) { return w.guiCreate (api, floating); }); },
        [] (const Plugin* p) { withWrapperVoid (p, [] (auto& w) { w.guiDestroy(); }); },
        [] (const Plugin* p, double scale) { return withWrapper (p, false, [&] (auto& w) { return w.guiSetScale (scale); }); },
        [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height)
        { return withWrapper (p, false, [&] (auto& w) { return w.guiGetSize (width, height); }); },
        [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.guiCanResize(); }); },
        [] (const Plugin* p, GuiResizeHints* hints) { return withWrapper (p, false, [&] (auto& w) { return w.guiGetResizeHints (hints); }); },
        [] (const Plugin* p, std::uint32_t* width, std::uint32_t* height)
        { return withWrapper (p, false, [&] (auto& w) { return w.guiAdjustSize (width, height); }); },
        [] (const Plugin* p, std::uint32_t width, std::uint32_t height)
        { return withWrapper (p, false, [&] (auto& w) { return w.guiSetSize (width, height); }); },
        [] (const Plugin* p, const Window* window) { return withWrapper (p, false, [&] (auto& w) { return w.guiSetParent (window); }); },
        [] (const Plugin*, const Window*) { return false; }, // embedded only: no floating window
        [] (const Plugin*, const char*) {},
        [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.guiShow(); }); },
        [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.guiHide(); }); },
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

const void* ClapJuceWrapper::getExtension (const char* id) const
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
    calls.init = [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.init(); }); };
    calls.destroy = [] (const Plugin* p)
    {
        if (auto* wrapper = ClapJuceWrapper::fromClapPlugin (p))
        {
            try
            {
                delete wrapper;
            }
            catch (...)
            {
            }
        }
    };
    calls.activate = [] (const Plugin* p, double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
    { return withWrapper (p, false, [&] (auto& w) { return w.activate (rate, minFrames, maxFrames); }); };
    calls.deactivate = [] (const Plugin* p) { withWrapperVoid (p, [] (auto& w) { w.deactivate(); }); };
    calls.startProcessing = [] (const Plugin* p) { return withWrapper (p, false, [] (auto& w) { return w.startProcessing(); }); };
    calls.stopProcessing = [] (const Plugin* p) { withWrapperVoid (p, [] (auto& w) { w.stopProcessing(); }); };
    calls.reset = [] (const Plugin* p) { withWrapperVoid (p, [] (auto& w) { w.reset(); }); };
    calls.process = [] (const Plugin* p, const Process* process)
    { return withWrapper (p, (std::int32_t) processError, [&] (auto& w) { return w.process (process); }); };
    calls.getExtension = [] (const Plugin* p, const char* id)
    { return withWrapper (p, (const void*) nullptr, [&] (auto& w) { return w.getExtension (id); }); };
    calls.onMainThread = [] (const Plugin* p) { withWrapperVoid (p, [] (auto& w) { w.onMainThread(); }); };
    return calls;
}
} // namespace zarvex::clap
