// SPDX-License-Identifier: GPL-3.0-or-later
// The numbers and layouts of the VST2 ABI as hosts send and expect them, written out
// here rather than taken from the headers the plug-in is built with, so the tests
// speak to the plug-in the way a real host does even where those headers are wrong.
#pragma once

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <cstddef>
#include <cstdint>

namespace zarvex::test::vst2::abi
{
// Plug-in opcodes (host to plug-in).
constexpr VstInt32 effOpen = 0, effClose = 1, effSetProgram = 2, effGetProgram = 3, effSetProgramName = 4,
                   effGetProgramName = 5, effGetParamLabel = 6, effGetParamDisplay = 7, effGetParamName = 8,
                   effSetSampleRate = 10, effSetBlockSize = 11, effMainsChanged = 12, effEditGetRect = 13,
                   effEditOpen = 14, effEditClose = 15, effEditIdle = 19, effIdentify = 22, effGetChunk = 23,
                   effSetChunk = 24, effProcessEvents = 25, effCanBeAutomated = 26, effString2Parameter = 27,
                   effGetProgramNameIndexed = 29, effGetInputProperties = 33, effGetOutputProperties = 34,
                   effGetPlugCategory = 35, effSetSpeakerArrangement = 42, effSetBypass = 44, effGetEffectName = 45,
                   effGetVendorString = 47, effGetProductString = 48, effGetVendorVersion = 49, effCanDo = 51,
                   effGetTailSize = 52, effKeysRequired = 57, effGetVstVersion = 58, effGetSpeakerArrangement = 69,
                   effStartProcess = 71, effStopProcess = 72, effSetProcessPrecision = 77,
                   effGetNumMidiInputChannels = 78, effGetNumMidiOutputChannels = 79;

// Host opcodes (plug-in to host).
constexpr VstInt32 audioMasterAutomate = 0, audioMasterVersion = 1, audioMasterCurrentId = 2, audioMasterIdle = 3,
                   audioMasterGetTime = 7, audioMasterIOChanged = 13, audioMasterSizeWindow = 15,
                   audioMasterGetCurrentProcessLevel = 23, audioMasterUpdateDisplay = 42,
                   audioMasterBeginEdit = 43, audioMasterEndEdit = 44;

constexpr VstInt32 kSpeakerArrEmpty = -1, kSpeakerArrMono = 0, kSpeakerArrStereo = 1, kSpeakerArr40Music = 11,
                   kSpeakerArr51 = 15;
constexpr VstInt32 kSpeakerM = 0, kSpeakerL = 1, kSpeakerR = 2, kSpeakerC = 3, kSpeakerLfe = 4, kSpeakerLs = 5,
                   kSpeakerRs = 6;

constexpr VstInt32 kVstPinIsActive = 1, kVstPinIsStereo = 2, kVstPinUseSpeaker = 4;
constexpr VstInt32 kVstProcessPrecision32 = 0, kVstProcessPrecision64 = 1;

constexpr VstInt32 kVstTransportPlaying = 1 << 1, kVstNanosValid = 1 << 8, kVstPpqPosValid = 1 << 9,
                   kVstTempoValid = 1 << 10, kVstBarsValid = 1 << 11, kVstTimeSigValid = 1 << 13,
                   kVstSmpteValid = 1 << 14;
constexpr VstInt32 kVstSmpte25fps = 1;

/** The host's time information: 88 bytes, SMPTE fields before the flags. */
struct TimeInfo
{
    double samplePos, sampleRate, nanoSeconds, ppqPos, tempo, barStartPos, cycleStartPos, cycleEndPos;
    std::int32_t timeSigNumerator, timeSigDenominator, smpteOffset, smpteFrameRate, samplesToNextClock, flags;
};
static_assert (sizeof (TimeInfo) == 88);
static_assert (offsetof (TimeInfo, flags) == 84);

/** One pin's description: 128 bytes with a reserved tail. */
struct PinProperties
{
    char label[64];
    std::int32_t flags;
    std::int32_t arrangementType;
    char shortLabel[8];
    char future[48];
};
static_assert (sizeof (PinProperties) == 128);

/** One speaker of an arrangement: 112 bytes. */
struct SpeakerProperties
{
    float azimuth, elevation, radius, reserved;
    char name[64];
    std::int32_t type;
    char future[28];
};
static_assert (sizeof (SpeakerProperties) == 112);

/** A speaker arrangement with the eight speakers the ABI builds in. */
struct SpeakerArrangement
{
    std::int32_t type;
    std::int32_t numChannels;
    SpeakerProperties speakers[8];
};

/** The editor rectangle: four shorts, top, left, bottom, right. */
struct Rect
{
    std::int16_t top, left, bottom, right;
};

// The plug-in is compiled with the shim's names; they must carry the same numbers and
// layouts, or a real host and the plug-in disagree about what a call means.
static_assert (::effSetBypass == effSetBypass && ::effGetTailSize == effGetTailSize);
static_assert (::effKeysRequired == effKeysRequired && ::effGetVstVersion == effGetVstVersion);
static_assert (::effGetNumMidiInputChannels == effGetNumMidiInputChannels);
static_assert (::effGetNumMidiOutputChannels == effGetNumMidiOutputChannels);
static_assert (::effSetSpeakerArrangement == effSetSpeakerArrangement && ::effGetSpeakerArrangement == effGetSpeakerArrangement);
static_assert (::effSetProcessPrecision == effSetProcessPrecision && ::effCanDo == effCanDo);
static_assert (::audioMasterIOChanged == audioMasterIOChanged && ::audioMasterUpdateDisplay == audioMasterUpdateDisplay);
static_assert (::audioMasterIdle == audioMasterIdle && ::audioMasterSizeWindow == audioMasterSizeWindow);
static_assert (::kVstPinIsActive == kVstPinIsActive && ::kVstPinIsStereo == kVstPinIsStereo);
static_assert (::kVstPinUseSpeaker == kVstPinUseSpeaker && ::kSpeakerArr51 == kSpeakerArr51);
static_assert (::kSpeakerC == kSpeakerC && ::kVstSmpte25fps == kVstSmpte25fps);
static_assert (sizeof (::VstTimeInfo) == sizeof (TimeInfo) && offsetof (::VstTimeInfo, flags) == offsetof (TimeInfo, flags));
static_assert (offsetof (::VstTimeInfo, smpteFrameRate) == offsetof (TimeInfo, smpteFrameRate));
static_assert (sizeof (::VstPinProperties) == sizeof (PinProperties));
static_assert (sizeof (::VstSpeakerArrangement) == sizeof (SpeakerArrangement));
static_assert (offsetof (::AEffect, uniqueID) == 112 && offsetof (::AEffect, processReplacing) == 120);
} // namespace zarvex::test::vst2::abi
