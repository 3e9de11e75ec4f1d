// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapJuceWrapper.h"

#include "formats/clap/ClapAudioPorts.h"
#include "formats/clap/ClapAudioProcessing.h"
#include "formats/clap/ClapGuiBridge.h"
#include "formats/clap/ClapLatencyPolicy.h"
#include "formats/clap/ClapLiveInstances.h"
#include "formats/clap/ClapMessageLoop.h"
#include "formats/clap/ClapParameterBridge.h"
#include "formats/clap/ClapState.h"

#include <cmath>
#include <limits>

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter();

namespace zarvex::clap
{
namespace
{
    constexpr std::uint32_t messageTimerPeriodMs = 20; // JUCE's messages and timers
} // namespace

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

    gui.reset();

    if (active.load())
        deactivate();

    if (hostTimers != nullptr && timerId != invalidId && hostTimers->unregisterTimer != nullptr)
        hostTimers->unregisterTimer (&host, timerId);

    fdBridge.reset();

    if (processor != nullptr)
        processor->removeListener (this);

    audio.reset();
    parameters.reset();
    processor.reset();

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

juce::AudioProcessor* ClapJuceWrapper::getProcessor() const noexcept
{
    return initialised.load() ? processor.get() : nullptr;
}

ClapParameterBridge* ClapJuceWrapper::getParameters() const noexcept
{
    return initialised.load() ? parameters.get() : nullptr;
}

ClapGuiBridge* ClapJuceWrapper::getGui() const noexcept
{
    return initialised.load() ? gui.get() : nullptr;
}

bool ClapJuceWrapper::isMainThread() const noexcept
{
    if (auto* check = hostThreadCheck.load(); check != nullptr && check->isMainThread != nullptr)
        return check->isMainThread (&host);

    const auto known = mainThread.load();
    return known == std::thread::id() || known == std::this_thread::get_id();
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
    // The first init names the main thread: the host's thread-check where it offers one
    // (a host may ask it from any thread), else the calling thread itself.
    if (mainThread.load() == std::thread::id())
    {
        hostThreadCheck.store (hostExtension<HostThreadCheck> (extThreadCheck));

        if (isMainThread())
            mainThread.store (std::this_thread::get_id());
    }

    if (! isMainThread() || initialised.load() || processor != nullptr)
        return false;

    // The host's main thread becomes JUCE's message thread for as long as this
    // instance lives; JUCE counts its initialisers, so instances share one setup.
    juceInitialiser = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    processor.reset (createPluginFilter());

    if (processor == nullptr)
        return false;

    processor->setProcessingPrecision (juce::AudioProcessor::singlePrecision);

    hostParams = hostExtension<HostParams> (extParams);
    hostLatency = hostExtension<HostLatency> (extLatency);
    hostState = hostExtension<HostState> (extState);
    hostGui = hostExtension<HostGui> (extGui);
    hostTimers = hostExtension<HostTimerSupport> (extTimerSupport);
    hostFds = hostExtension<HostPosixFdSupport> (extPosixFdSupport);

    parameters = ClapParameterBridge::create (*processor, host, hostParams, processing);

    if (parameters == nullptr)
        return false;

    audio = std::make_unique<ClapAudioProcessing> (*processor, *parameters);

    if (hostTimers != nullptr && hostTimers->registerTimer != nullptr)
    {
        Id id = invalidId;

        if (hostTimers->registerTimer (&host, messageTimerPeriodMs, &id))
            timerId = id;
    }

    // Without the timer, JUCE's listeners hear of the host's changes from a main-thread
    // callback asked for each time.
    parameters->setMainThreadCallbackForListeners (timerId == invalidId);

    if (hostFds != nullptr && hostFds->registerFd != nullptr && hostFds->unregisterFd != nullptr)
        fdBridge = std::make_unique<HostFdBridge> (host, *hostFds, [this] { requestMainThreadCallback(); });

    // JUCE's messages, timers and window events run only in the time the host lends
    // through its timer or its descriptor callbacks; without either, an editor would
    // show but never answer, so none is made.
    const bool messageLoopRuns = timerId != invalidId || fdBridge != nullptr;
    gui = std::make_unique<ClapGuiBridge> (*processor, host, hostGui, messageLoopRuns);

    latencyPolicy = std::make_unique<ClapLatencyPolicy> (processor->getLatencySamples());
    processor->addListener (this);
    initialised.store (true);
    return true;
}

bool ClapJuceWrapper::activate (double rate, std::uint32_t minFrames, std::uint32_t maxFrames)
{
    if (! initialised.load() || active.load() || ! audio->canActivate (rate, minFrames, maxFrames))
        return false;

    // Latency reports from inside prepareToPlay are answered below, not with a restart
    // request.
    latencyPolicy->activationStarted();

    try
    {
        audio->prepare (rate, maxFrames);
    }
    catch (...)
    {
        latencyPolicy->deactivated();
        throw;
    }

    const bool latencyChanged = latencyPolicy->activationSucceeded (processor->getLatencySamples());
    active.store (true);

    // The host reads the latency once this call returns; activation is the one time it
    // may be told of a change.
    if (latencyChanged && hostLatency != nullptr && hostLatency->changed != nullptr)
        hostLatency->changed (&host);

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
    latencyPolicy->deactivated();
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
    if (active.load())
        audio->reset();
}

std::int32_t ClapJuceWrapper::process (const Process* p)
{
    if (p == nullptr || ! active.load())
        return processError;

    return audio->process (*p);
}

void ClapJuceWrapper::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    if (details.latencyChanged && latencyPolicy->latencyChanged() && host.requestRestart != nullptr)
    {
        // The latency may only change while deactivated: the host is asked to cycle the
        // plug-in, and learns the new value on the next activation.
        host.requestRestart (&host);
    }

    if ((details.nonParameterStateChanged || details.programChanged) && ! parameters->isRestoringHostState())
    {
        stateDirty.store (true);
        requestMainThreadCallback();
    }
}

void ClapJuceWrapper::onMainThread()
{
    if (! initialised.load())
        return;

    parameters->onMainThread();

    if (stateDirty.exchange (false) && hostState != nullptr && hostState->markDirty != nullptr)
        hostState->markDirty (&host);

    if (fdBridge != nullptr && fdBridge->needsSync())
        fdBridge->sync();

    parameters->notifyListenersOfHostChanges();

    // A host without timer support gives JUCE no other chance to run its messages.
    if (timerId == invalidId)
        dispatchPendingJuceMessages();
}

//==============================================================================
bool ClapJuceWrapper::selectAudioPortsConfig (Id configId)
{
    // The layout is part of what an activation fixes.
    if (! initialised.load() || active.load())
        return false;

    return ClapAudioPorts::selectConfig (*processor, configId);
}

void ClapJuceWrapper::paramFlush (const InputEvents* in, const OutputEvents* out)
{
    if (initialised.load())
        parameters->flush (in, out, active.load());
}

bool ClapJuceWrapper::loadState (const InputStream* stream)
{
    return initialised.load() && ClapState::load (*processor, *parameters, stream);
}

//==============================================================================
std::uint32_t ClapJuceWrapper::latency() const
{
    // What the host was told: a change made since then (the host was asked for a
    // restart, or the plug-in is deactivated) counts from the next activation on.
    return initialised.load() ? latencyPolicy->reportedLatency() : 0u;
}

std::uint32_t ClapJuceWrapper::tail() const
{
    if (! initialised.load())
        return 0;

    const double samples = processor->getTailLengthSeconds() * audio->getSampleRate();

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

    parameters->notifyListenersOfHostChanges();
    dispatchPendingJuceMessages();
}

void ClapJuceWrapper::onFd (int fd, std::uint32_t)
{
    if (fdBridge != nullptr)
        fdBridge->onFd (fd);
}
} // namespace zarvex::clap
