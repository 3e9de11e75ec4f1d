// SPDX-License-Identifier: GPL-3.0-or-later
// The most basic VST2 host: the plug-in's library opened with dlopen, an effect made
// through VSTPluginMain and driven only through the AEffect and its dispatcher, with
// the ABI's own numbers.
#pragma once

#include "Vst2Abi.h"

#include <atomic>
#include <string>
#include <vector>

namespace zarvex::test::vst2
{
/** What plug-ins have told the host, counted over every raw effect of the process. */
struct HostLog
{
    std::atomic<int> automate { 0 };      // audioMasterAutomate
    std::atomic<int> beginEdit { 0 };     // audioMasterBeginEdit
    std::atomic<int> endEdit { 0 };       // audioMasterEndEdit
    std::atomic<int> ioChanged { 0 };     // audioMasterIOChanged
    std::atomic<int> updateDisplay { 0 }; // audioMasterUpdateDisplay
    std::atomic<int> unknown { 0 };       // opcodes no host knows

    /** Time the host spends in each begin-edit, automate and end-edit callback, as a host
        does for its undo, automation and project bookkeeping (0: none). */
    std::atomic<int> editCallbackMicroseconds { 0 };
};

HostLog& hostLog();

/** One plug-in instance: dlopen, VSTPluginMain, effOpen; effClose and dlclose when
    destroyed. */
class RawEffect
{
public:
    RawEffect();
    ~RawEffect();
    RawEffect (const RawEffect&) = delete;
    RawEffect& operator= (const RawEffect&) = delete;

    bool isValid() const noexcept { return effect != nullptr; }
    AEffect* get() const noexcept { return effect; }

    VstIntPtr dispatch (VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f) const;

    /** A text opcode's answer, read from a 256-byte buffer. */
    std::string text (VstInt32 opcode, VstInt32 index = 0) const;

    /** effSetSampleRate, effSetBlockSize, effMainsChanged on, effStartProcess. */
    void resume (float sampleRate, int maximumBlockSize);

    /** effStopProcess, effMainsChanged off. */
    void suspend();

    bool isResumed() const noexcept { return resumed; }

    void process (float** inputs, float** outputs, int frames) const;
    void setParameter (int index, float value) const;
    float getParameter (int index) const;

    /** Sends an arrangement of the given channel counts, with consistent speakers. */
    VstIntPtr setArrangement (VstInt32 inType, int inChannels, VstInt32 outType, int outChannels) const;

    /** The channel counts effGetSpeakerArrangement reports, or -1 when it fails. */
    std::pair<int, int> getArrangementChannels() const;

    /** effGetChunk, copied at once as a host must. */
    std::vector<char> getChunk (bool programOnly) const;
    void setChunk (const std::vector<char>& chunk, bool programOnly) const;

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
    bool resumed = false;
};

/** Planar audio with a channel-pointer array, as a host hands it over. */
class PlanarAudio
{
public:
    PlanarAudio (int numChannels, int numFrames, float initialValue = 0.0f);

    float** channels() noexcept { return pointers.data(); }
    float* channel (int c) noexcept { return pointers[(size_t) c]; }
    int getNumFrames() const noexcept { return frames; }

    bool isFinite (int numChannels, int numFrames) const;
    float peak (int numChannels, int numFrames) const;

private:
    int frames;
    std::vector<std::vector<float>> data;
    std::vector<float*> pointers;
};
} // namespace zarvex::test::vst2
