// SPDX-License-Identifier: GPL-3.0-or-later
#include "RawHost.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace zarvex::test::vst2
{
namespace
{
/** The time information the host reports: exactly the ABI's 88 bytes on the heap, so
    a plug-in reading past them is caught by memory checkers. SMPTE is valid, so the
    plug-in reads those fields too. Made when the program starts, so that the host
    itself allocates nothing on the audio thread. */
const std::unique_ptr<abi::TimeInfo> timeInfo = []
{
    // make_unique already value-initialises. Every position field (PPQ, bars, SMPTE offset) stays
    // zero; only the fields below get values.
    auto t = std::make_unique<abi::TimeInfo>();
    *t = {};
    t->sampleRate = 48000.0;
    t->tempo = 120.0;
    t->timeSigNumerator = 4;
    t->timeSigDenominator = 4;
    t->smpteFrameRate = abi::kVstSmpte25fps;
    t->flags = abi::kVstTransportPlaying | abi::kVstTempoValid | abi::kVstTimeSigValid | abi::kVstPpqPosValid
             | abi::kVstBarsValid | abi::kVstSmpteValid;
    return t;
}();

// Every audioMasterGetTime answer points at this one object, made before any test runs.
abi::TimeInfo* hostTimeInfo()
{
    return timeInfo.get();
}

/** Busy for the host's configured bookkeeping time. */
void spendEditBookkeepingTime()
{
    // The cost is read on every callback, so a test can change it between callbacks; zero or
    // negative means no delay.
    const auto cost = std::chrono::microseconds (hostLog().editCallbackMicroseconds.load());

    if (cost.count() <= 0)
        return;

    // Spins on the steady clock instead of sleeping, so the calling thread stays occupied for the
    // whole cost, for example 200 microseconds.
    const auto end = std::chrono::steady_clock::now() + cost;
    while (std::chrono::steady_clock::now() < end)
    {
    }
}

VstIntPtr VSTCALLBACK hostCallback (AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Counted opcodes bump their hostLog field; the listed ones just return 0. Opcodes from 0 to
    // 49 that are not listed also return 0 uncounted, and only those outside that range count as
    // unknown.
    switch (opcode)
    {
        case abi::audioMasterVersion:                return 2400;
        case abi::audioMasterAutomate:               ++hostLog().automate; spendEditBookkeepingTime(); return 0;
        case abi::audioMasterIOChanged:              ++hostLog().ioChanged; return 1;
        case abi::audioMasterUpdateDisplay:          ++hostLog().updateDisplay; return 1;
        case abi::audioMasterBeginEdit:              ++hostLog().beginEdit; spendEditBookkeepingTime(); return 0;
        case abi::audioMasterEndEdit:                ++hostLog().endEdit; spendEditBookkeepingTime(); return 0;
        // The flags the plug-in asks for in value are ignored; the full structure is always
        // returned.
        case abi::audioMasterGetTime:                return (VstIntPtr) hostTimeInfo();
        case abi::audioMasterCurrentId:
        case abi::audioMasterIdle:
        case abi::audioMasterSizeWindow:
        case abi::audioMasterGetCurrentProcessLevel:
        case 6:  // audioMasterWantMidi
        case 16: // audioMasterGetSampleRate
        case 17: // audioMasterGetBlockSize
        case 32: // audioMasterGetVendorString
        case 33: // audioMasterGetProductString
        case 34: // audioMasterGetVendorVersion
        case 37: // audioMasterCanDo
            return 0;
        default:
            if (opcode < 0 || opcode > 49)
                ++hostLog().unknown;
            return 0;
    }
}

using EntryPoint = AEffect* (*) (audioMasterCallback);

// The struct is zeroed first, and at most eight speakers are written. One channel gets kSpeakerM
// and two get L and R. Any other count cycles through the six surround speakers, so eight gives L,
// R, C, Lfe, Ls, Rs, L, R; zero channels writes none.
void fillArrangement (abi::SpeakerArrangement& a, VstInt32 type, int channels)
{
    std::memset (&a, 0, sizeof (a));
    a.type = type;
    a.numChannels = channels;
    const VstInt32 stereo[] = { abi::kSpeakerL, abi::kSpeakerR };
    const VstInt32 surround[] = { abi::kSpeakerL, abi::kSpeakerR, abi::kSpeakerC, abi::kSpeakerLfe, abi::kSpeakerLs, abi::kSpeakerRs };

    for (int i = 0; i < std::min (channels, 8); ++i)
        a.speakers[i].type = channels == 1 ? abi::kSpeakerM : channels == 2 ? stereo[i] : surround[i % 6];
}
} // namespace

HostLog& hostLog()
{
    // Function-local static, built on the first call and shared by every RawEffect in the process.
    static HostLog log;
    return log;
}

// On any failure, whether dlopen, dlsym or the entry returning null, effect stays null and isValid
// is false. effOpen is sent only to an effect that was built.
RawEffect::RawEffect()
    : library (dlopen (ZARVEX_VST2_PATH, RTLD_NOW | RTLD_LOCAL))
{
    if (library == nullptr)
        return;

    if (auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain")))
        effect = entry (hostCallback);

    if (effect != nullptr)
        dispatch (abi::effOpen);
}

RawEffect::~RawEffect()
{
    // The order matters: suspend if still resumed, then effClose, and only then dlclose, which
    // unmaps the code the dispatcher runs from.
    if (effect != nullptr)
    {
        if (resumed)
            suspend();

        dispatch (abi::effClose);
    }

    if (library != nullptr)
        dlclose (library);
}

VstIntPtr RawEffect::dispatch (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) const
{
    // There is no null check, so callers must check isValid first.
    return effect->dispatcher (effect, opcode, index, value, ptr, opt);
}

std::string RawEffect::text (VstInt32 opcode, VstInt32 index) const
{
    char buffer[256] = {};
    dispatch (opcode, index, 0, buffer, 0.0f);
    // The last byte is forced to zero so the string ends inside the buffer even if the plug-in
    // fills all 256 bytes.
    buffer[255] = 0;
    return buffer;
}

void RawEffect::resume (float sampleRate, int maximumBlockSize)
{
    // The sample rate travels in opt and the block size in value. Both are sent before mains goes
    // on, then processing starts.
    dispatch (abi::effSetSampleRate, 0, 0, nullptr, sampleRate);
    dispatch (abi::effSetBlockSize, 0, maximumBlockSize);
    dispatch (abi::effMainsChanged, 0, 1);
    dispatch (abi::effStartProcess);
    resumed = true;
}

void RawEffect::suspend()
{
    // The reverse of resume: processing stops before mains goes off.
    dispatch (abi::effStopProcess);
    dispatch (abi::effMainsChanged, 0, 0);
    resumed = false;
}

void RawEffect::process (float** inputs, float** outputs, int frames) const
{
    effect->processReplacing (effect, inputs, outputs, frames);
}

void RawEffect::setParameter (int index, float value) const
{
    effect->setParameter (effect, index, value);
}

float RawEffect::getParameter (int index) const
{
    return effect->getParameter (effect, index);
}

VstIntPtr RawEffect::setArrangement (VstInt32 inType, int inChannels, VstInt32 outType, int outChannels) const
{
    // Both arrangements live on the stack and are valid only during the dispatch; the input's
    // address travels in value.
    abi::SpeakerArrangement in, out;
    fillArrangement (in, inType, inChannels);
    fillArrangement (out, outType, outChannels);
    return dispatch (abi::effSetSpeakerArrangement, 0, (VstIntPtr) &in, &out);
}

std::pair<int, int> RawEffect::getArrangementChannels() const
{
    abi::SpeakerArrangement* in = nullptr;
    abi::SpeakerArrangement* out = nullptr;

    if (dispatch (abi::effGetSpeakerArrangement, 0, (VstIntPtr) &in, &out) == 0 || in == nullptr || out == nullptr)
        return { -1, -1 };

    return { in->numChannels, out->numChannels };
}

std::vector<char> RawEffect::getChunk (bool programOnly) const
{
    void* data = nullptr;
    // Index 1 asks for the current program only. The size is the dispatcher's return value, and
    // the bytes stay owned by the plug-in, so they are copied before anything else is dispatched.
    const auto size = dispatch (abi::effGetChunk, programOnly ? 1 : 0, 0, &data);

    if (data == nullptr || size <= 0)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    return { bytes, bytes + size };
}

void RawEffect::setChunk (const std::vector<char>& chunk, bool programOnly) const
{
    // An empty chunk is sent as a null pointer with size 0.
    dispatch (abi::effSetChunk, programOnly ? 1 : 0, (VstIntPtr) chunk.size(),
              chunk.empty() ? nullptr : const_cast<char*> (chunk.data()));
}

// Each channel holds at least one float, even for zero frames, so every channel pointer is
// non-null.
PlanarAudio::PlanarAudio (int numChannels, int numFrames, float initialValue)
    : frames (numFrames),
      data ((size_t) numChannels, std::vector<float> ((size_t) std::max (numFrames, 1), initialValue))
{
    // The pointers are taken once data is complete; data is never resized afterwards, so they stay
    // valid.
    for (auto& c : data)
        pointers.push_back (c.data());
}

// Only the first numChannels by numFrames samples are checked; the caller must stay within the
// sizes given at construction.
bool PlanarAudio::isFinite (int numChannels, int numFrames) const
{
    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            if (! std::isfinite (data[(size_t) c][(size_t) i]))
                return false;

    return true;
}

// The largest absolute sample, or 0 for an empty range. A NaN never replaces p, because std::max
// keeps p when the comparison is false.
float PlanarAudio::peak (int numChannels, int numFrames) const
{
    float p = 0.0f;

    for (int c = 0; c < numChannels; ++c)
        for (int i = 0; i < numFrames; ++i)
            p = std::max (p, std::abs (data[(size_t) c][(size_t) i]));

    return p;
}
} // namespace zarvex::test::vst2
