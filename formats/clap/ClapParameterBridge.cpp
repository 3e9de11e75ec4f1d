// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/clap/ClapParameterBridge.h"

#include "formats/clap/ClapText.h"
#include "core/parameters/ParameterTextParsing.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zarvex::clap
{
namespace
{
    // Changes the host makes reach JUCE's listeners like any other change; these flags
    // keep them from being echoed back to the host as the plug-in's own changes.
    thread_local bool applyingHostChange = false; // inside a host-driven parameter change
    thread_local bool insideAudioCall = false;    // on the audio thread inside process or flush

    constexpr std::size_t longestHostText = 1024; // longer texts from the host are refused

    /** The word that keeps what one parameter owes the host, from the low bits up:
         0-15  per slot: the mark there is a gesture end (else a begin)
        16-31  per slot: the value changed before that mark (after the mark before it)
        32-35  the slot of the first pending mark; the others follow it, wrapping round
        40-44  how many marks are pending, 0 to 16
        48     the value changed after the last pending mark (with none: since the last send)
        49     a begin found no room; its end is dropped too, the values between stay
               plain values
        Producers only add marks after the last one and set value bits; the one consumer
        (whoever sends to the host) only takes marks from the front. */
    namespace marks
    {
        constexpr unsigned capacity = 16;
        constexpr std::uint64_t allValuesBefore = 0xffffull << 16;
        constexpr std::uint64_t valueAfter = 1ull << 48;
        constexpr std::uint64_t beginDropped = 1ull << 49;

        constexpr std::uint64_t isEnd (unsigned slot) noexcept { return 1ull << slot; }
        constexpr std::uint64_t valueBefore (unsigned slot) noexcept { return 1ull << (16 + slot); }
        constexpr unsigned first (std::uint64_t word) noexcept { return (unsigned) (word >> 32) & 15u; }
        constexpr unsigned count (std::uint64_t word) noexcept { return (unsigned) (word >> 40) & 31u; }
        constexpr unsigned slot (std::uint64_t word, unsigned position) noexcept { return (first (word) + position) % capacity; }
        constexpr bool owesHost (std::uint64_t word) noexcept { return count (word) > 0 || (word & valueAfter) != 0; }

        constexpr std::uint64_t withFirstAndCount (std::uint64_t word, unsigned newFirst, unsigned newCount) noexcept
        {
            return (word & ~((15ull << 32) | (31ull << 40))) | ((std::uint64_t) (newFirst % capacity) << 32)
                   | ((std::uint64_t) newCount << 40);
        }
    } // namespace marks
} // namespace

//==============================================================================
ClapParameterBridge::AudioThreadCall::AudioThreadCall (bool isAudioThread) noexcept
    : previous (insideAudioCall)
{
    insideAudioCall = isAudioThread;
}

ClapParameterBridge::AudioThreadCall::~AudioThreadCall()
{
    insideAudioCall = previous;
}

ClapParameterBridge::ScopedHostRestore::ScopedHostRestore (ClapParameterBridge& b) noexcept
    : bridge (b)
{
    bridge.restoringHostState.store (true);
}

ClapParameterBridge::ScopedHostRestore::~ScopedHostRestore()
{
    bridge.restoringHostState.store (false);
}

//==============================================================================
std::unique_ptr<ClapParameterBridge> ClapParameterBridge::create (juce::AudioProcessor& processor, const Host& host,
                                                                  const HostParams* hostParams, const std::atomic<bool>& processing)
{
    std::unique_ptr<ClapParameterBridge> bridge (new ClapParameterBridge (processor, host, hostParams, processing));

    // Ids are the hosts' keys to automation: a clash would route one parameter's
    // automation to another, so such a build refuses to start.
    for (auto entry = bridge->entries.begin(); entry != bridge->entries.end(); ++entry)
        if (entry->id == invalidId || std::any_of (bridge->entries.begin(), entry, [&] (const Entry& e) { return e.id == entry->id; }))
            return nullptr;

    processor.addListener (bridge.get());
    return bridge;
}

ClapParameterBridge::ClapParameterBridge (juce::AudioProcessor& p, const Host& h, const HostParams* hp,
                                          const std::atomic<bool>& processingFlag)
    : processor (p), host (h), hostParams (hp), processing (processingFlag)
{
    auto* bypassParameter = processor.getBypassParameter();
    const auto& parameters = processor.getParameters();
    entries.reserve ((size_t) parameters.size());

    for (auto* parameter : parameters)
    {
        Entry entry;
        entry.parameter = parameter;

        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter))
            entry.id = idForIdentifier (withId->paramID);
        else
            entry.id = idForIdentifier (juce::String (parameter->getParameterIndex()));

        entry.stepped = parameter->isBoolean() || (parameter->isDiscrete() && parameter->getNumSteps() == 2);
        entry.bypass = parameter == bypassParameter
                       || (bypassParameter == nullptr && parameter->getName (64) == "DSP Bypass");
        entries.push_back (entry);
    }

    static_assert (PendingForHost::markCapacity == marks::capacity);
    pendingForHost = std::make_unique<PendingForHost[]> (entries.size());
    pendingFromHost = std::make_unique<std::atomic<bool>[]> (entries.size());

    for (size_t i = 0; i < entries.size(); ++i)
        pendingFromHost[i].store (false);

    gestureOpen.assign (entries.size(), false);
}

ClapParameterBridge::~ClapParameterBridge()
{
    processor.removeListener (this);
}

Id ClapParameterBridge::idForIdentifier (const juce::String& identifier) noexcept
{
    return static_cast<Id> (identifier.hashCode());
}

const ClapParameterBridge::Entry* ClapParameterBridge::find (Id id) const noexcept
{
    for (const auto& entry : entries)
        if (entry.id == id)
            return &entry;

    return nullptr;
}

double ClapParameterBridge::toHostValue (const Entry& entry, double value) noexcept
{
    const double limited = std::clamp (value, 0.0, 1.0);
    return entry.stepped ? (limited >= 0.5 ? 1.0 : 0.0) : limited;
}

void ClapParameterBridge::requestMainThreadCallback() const
{
    if (host.requestCallback != nullptr)
        host.requestCallback (&host);
}

//==============================================================================
std::uint32_t ClapParameterBridge::count() const noexcept
{
    return (std::uint32_t) entries.size();
}

bool ClapParameterBridge::info (std::uint32_t index, ParamInfo* info) const
{
    if (info == nullptr || index >= count())
        return false;

    const auto& entry = entries[index];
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

bool ClapParameterBridge::value (Id paramId, double* value) const
{
    const auto* entry = find (paramId);

    if (entry == nullptr || value == nullptr)
        return false;

    *value = toHostValue (*entry, entry->parameter->getValue());
    return true;
}

bool ClapParameterBridge::valueToText (Id paramId, double value, char* display, std::uint32_t size) const
{
    const auto* entry = find (paramId);

    if (entry == nullptr || display == nullptr || size == 0 || ! std::isfinite (value))
        return false;

    const auto text = entry->parameter->getText ((float) toHostValue (*entry, value),
                                                 (int) std::min<std::uint32_t> (size - 1, longestHostText));
    copyText (text, display, size);
    return true;
}

bool ClapParameterBridge::textToValue (Id paramId, const char* display, double* value) const
{
    const auto* entry = find (paramId);

    if (entry == nullptr || display == nullptr || value == nullptr)
        return false;

    // A host's text is outside input: JUCE's UTF-8 reader trusts lead bytes and would read
    // past the terminator of a malformed sequence, so such a text is refused first.
    const auto length = std::strlen (display);

    if (length > longestHostText || ! juce::CharPointer_UTF8::isValidString (display, (int) length))
        return false;

    const auto read = quenzil::ParameterTextParsing::readValue (*entry->parameter, entry->stepped,
                                                               juce::String::fromUTF8 (display, (int) length));

    if (! read.has_value())
        return false;

    *value = toHostValue (*entry, *read);
    return true;
}

//==============================================================================
void ClapParameterBridge::flush (const InputEvents* in, const OutputEvents* out, bool active)
{
    // The host never calls flush at the same time as process, but it may call it between
    // blocks while processing; the changes are applied either way.
    const AudioThreadCall onAudioThread (active);

    if (in != nullptr && in->size != nullptr && in->get != nullptr)
    {
        const auto eventCount = in->size (in);

        for (std::uint32_t i = 0; i < eventCount; ++i)
            if (const auto* event = in->get (in, i); event != nullptr && event->size >= sizeof (EventHeader))
                applyEvent (*event);
    }

    sendOutputEvents (out);
}

void ClapParameterBridge::applyEvent (const EventHeader& event)
{
    if (event.spaceId != coreEventSpace || event.type != eventParamValue || event.size < sizeof (EventParamValue))
        return;

    const auto& change = reinterpret_cast<const EventParamValue&> (event);
    const auto* entry = find (change.paramId);

    if (entry == nullptr || ! std::isfinite (change.value))
        return;

    // The value takes effect at once; JUCE's listeners (which may post messages or
    // allocate) hear of it on the main thread, unless this already is the main thread.
    const auto newValue = (float) toHostValue (*entry, change.value);
    const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);
    entry->parameter->setValue (newValue);

    if (insideAudioCall)
    {
        // Without a host timer, a main-thread callback carries the news instead.
        if (! pendingFromHost[(size_t) (entry - entries.data())].exchange (true) && requestCallbackForListeners)
            requestMainThreadCallback();
    }
    else
    {
        entry->parameter->sendValueChangedMessageToListeners (newValue);
    }
}

void ClapParameterBridge::notifyListenersOfHostChanges()
{
    const juce::ScopedValueSetter<bool> fromHost (applyingHostChange, true);

    for (size_t i = 0; i < entries.size(); ++i)
        if (pendingFromHost[i].exchange (false))
            entries[i].parameter->sendValueChangedMessageToListeners (entries[i].parameter->getValue());
}

void ClapParameterBridge::onMainThread()
{
    if (const auto flags = rescanFlags.exchange (0); flags != 0 && hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, flags);
}

void ClapParameterBridge::valuesRestoredByHost()
{
    for (size_t i = 0; i < entries.size(); ++i)
        pendingForHost[i].marks.fetch_and (~(marks::valueAfter | marks::allValuesBefore));

    if (hostParams != nullptr && hostParams->rescan != nullptr)
        hostParams->rescan (&host, paramRescanValues);
}

//==============================================================================
// Parameter changes made by the plug-in (editor, presets, randomizer) travel to the
// host through one word per parameter: any thread adds to it without waiting, and the
// audio thread (process) or the flush caller turns it into events. Gestures keep their
// order: a knob let go and grabbed again before the host's next flush reaches it as two
// gestures, each with its value.

bool ClapParameterBridge::isChangeForHost (int index) const noexcept
{
    return ! applyingHostChange && ! restoringHostState.load() && index >= 0 && (size_t) index < entries.size();
}

void ClapParameterBridge::hostShouldFlush()
{
    // While processing, the next block carries the change; otherwise the host is
    // asked for a flush, which may not be asked from the audio thread.
    if (! processing.load() && ! insideAudioCall && hostParams != nullptr && hostParams->requestFlush != nullptr)
        hostParams->requestFlush (&host);
}

void ClapParameterBridge::valueChangedForHost (int index)
{
    if (! isChangeForHost (index))
        return;

    pendingForHost[(size_t) index].marks.fetch_or (marks::valueAfter);
    hostShouldFlush();
}

void ClapParameterBridge::gestureMarkForHost (int index, bool isEnd)
{
    if (! isChangeForHost (index))
        return;

    auto& pending = pendingForHost[(size_t) index];
    const float value = entries[(size_t) index].parameter->getValue();
    auto word = pending.marks.load (std::memory_order_acquire);

    for (;;)
    {
        auto next = word;
        const auto count = marks::count (word);

        if ((word & marks::beginDropped) != 0)
        {
            if (isEnd)
                next &= ~marks::beginDropped;
        }
        else if (count + (isEnd ? 1u : 2u) > marks::capacity)
        {
            // A begin goes only with room for its end, so that no gesture the host
            // hears of stays open.
            if (! isEnd)
                next |= marks::beginDropped;
        }
        else
        {
            const auto slot = marks::slot (word, count);
            pending.valueAtMark[slot].store (value, std::memory_order_relaxed);
            next = marks::withFirstAndCount (word, marks::first (word), count + 1)
                   & ~(marks::isEnd (slot) | marks::valueBefore (slot) | marks::valueAfter);

            if (isEnd)
                next |= marks::isEnd (slot);

            if ((word & marks::valueAfter) != 0)
                next |= marks::valueBefore (slot);
        }

        if (next == word || pending.marks.compare_exchange_weak (word, next, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }

    hostShouldFlush();
}

void ClapParameterBridge::sendOutputEvents (const OutputEvents* out)
{
    const bool canPush = out != nullptr && out->tryPush != nullptr;

    for (size_t i = 0; i < entries.size(); ++i)
    {
        if (! marks::owesHost (pendingForHost[i].marks.load (std::memory_order_relaxed)))
            continue;

        if (! canPush)
            return; // keep them for a call that can deliver

        sendPendingToHost (i, *out);
    }
}

void ClapParameterBridge::sendPendingToHost (size_t index, const OutputEvents& out)
{
    auto& pending = pendingForHost[index];
    const auto& entry = entries[index];

    auto pushValue = [&] (double value)
    {
        EventParamValue change {};
        change.header = { (std::uint32_t) sizeof (EventParamValue), 0, coreEventSpace, (std::uint16_t) eventParamValue, 0 };
        change.paramId = entry.id;
        change.cookie = nullptr;
        change.noteId = -1;
        change.portIndex = -1;
        change.channel = -1;
        change.key = -1;
        change.value = toHostValue (entry, value);
        return out.tryPush (&out, &change.header);
    };

    auto pushGesture = [&] (EventType type)
    {
        EventParamGesture gesture {};
        gesture.header = { (std::uint32_t) sizeof (EventParamGesture), 0, coreEventSpace, (std::uint16_t) type, 0 };
        gesture.paramId = entry.id;
        return out.tryPush (&out, &gesture.header);
    };

    // The marks, in order, each after the value it followed. What the host's queue
    // refuses stays owed, in its place, for the next call.
    const auto word = pending.marks.load (std::memory_order_acquire);
    const auto count = marks::count (word);
    unsigned sent = 0;            // marks dealt with, from the front
    bool sentValueOfNext = false; // the value before mark `sent` went, the mark did not

    for (; sent < count; ++sent)
    {
        const auto slot = marks::slot (word, sent);

        if ((word & marks::valueBefore (slot)) != 0)
        {
            if (! pushValue (pending.valueAtMark[slot].load (std::memory_order_relaxed)))
                break;

            sentValueOfNext = true;
        }

        // A begin while the host's gesture is open, or an end while it is closed, has
        // nothing to tell (a producer that nested them); the others go.
        const bool isEnd = (word & marks::isEnd (slot)) != 0;

        if (isEnd == gestureOpen[index])
        {
            if (! pushGesture (isEnd ? eventParamGestureEnd : eventParamGestureBegin))
                break;

            gestureOpen[index] = ! isEnd;
        }

        sentValueOfNext = false;
    }

    if (sent > 0 || sentValueOfNext)
    {
        auto current = pending.marks.load (std::memory_order_acquire);

        for (;;)
        {
            auto next = current;

            for (unsigned position = 0; position < sent; ++position)
            {
                const auto slot = marks::slot (current, position);
                next &= ~(marks::isEnd (slot) | marks::valueBefore (slot));
            }

            if (sentValueOfNext)
                next &= ~marks::valueBefore (marks::slot (current, sent));

            next = marks::withFirstAndCount (next, marks::first (current) + sent, marks::count (current) - sent);

            if (pending.marks.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_acquire))
                break;
        }
    }

    if (sent < count)
        return;

    // The latest value, if it changed after the last mark. It leaves the word before it
    // is read, so that a change meanwhile is owed again rather than lost.
    auto current = pending.marks.load (std::memory_order_acquire);
    bool taken = false;

    while (! taken && marks::count (current) == 0 && (current & marks::valueAfter) != 0)
        taken = pending.marks.compare_exchange_weak (current, current & ~marks::valueAfter,
                                                     std::memory_order_acq_rel, std::memory_order_acquire);

    if (! taken || pushValue (entry.parameter->getValue()))
        return;

    // Refused: owed again, ahead of any mark that came meanwhile.
    current = pending.marks.load (std::memory_order_acquire);

    for (;;)
    {
        const auto owed = marks::count (current) == 0 ? marks::valueAfter : marks::valueBefore (marks::slot (current, 0));

        if (pending.marks.compare_exchange_weak (current, current | owed, std::memory_order_acq_rel, std::memory_order_acquire))
            break;
    }
}

void ClapParameterBridge::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float)
{
    valueChangedForHost (index);
}

void ClapParameterBridge::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    gestureMarkForHost (index, false);
}

void ClapParameterBridge::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    gestureMarkForHost (index, true);
}

void ClapParameterBridge::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // A state restore tells the host itself that the values changed (a values rescan).
    if (details.parameterInfoChanged && ! restoringHostState.load())
    {
        rescanFlags.fetch_or (paramRescanInfo | paramRescanText);
        requestMainThreadCallback();
    }
}
} // namespace zarvex::clap
